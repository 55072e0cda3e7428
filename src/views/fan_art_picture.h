#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <filesystem>

namespace cineshelf {

// The fan-art picture of the detail panel: the picture found beside the video, fitted into a
// 290 × 195 box, the widget as high as the fitted picture.
class FanArtPicture : public QWidget {
    Q_OBJECT

  public:
    explicit FanArtPicture(QWidget* parent = nullptr);

    // Finds and shows the fan-art of the video `path`; an empty name, no fan-art file or
    // a picture that does not load hides the widget and holds no picture.
    void SetPicture(const std::filesystem::path& path);

    bool HasPicture() const { return !picture_.isNull(); }
    // The held picture's own size as (0, 0, width, height) and the rectangle it is drawn into.
    QRect FullRect() const { return fullRect_; }
    QRect FittedRect() const { return fittedRect_; }
    bool IsFanArtShown() const { return shown_; }

    // The view options' switch: sets the fan-art-shown flag and shows or hides the widget
    // (also when no picture is held, which shows it empty).
    void SetFanArtShown(bool show);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;  // scaled once to the fitted size: it is drawn at that size only
    QRect fullRect_;
    QRect fittedRect_;
    bool shown_ = true;
};

}  // namespace cineshelf
