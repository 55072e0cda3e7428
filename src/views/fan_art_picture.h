#pragma once

#include <QEvent>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <filesystem>

class QWidget;

namespace cineshelf {

// Element event 1666 (show or hide the detail panel's fan-art) as a Qt event, sent to the
// fan-art element (805). The view options popup sends it with SendFanArtVisibility.
class FanArtVisibilityEvent : public QEvent {
  public:
    explicit FanArtVisibilityEvent(bool show) : QEvent(EventType()), show_(show) {}
    static QEvent::Type EventType();
    bool show() const { return show_; }

  private:
    bool show_;
};

// Sends event 1666 to `element` at once: `show` true shows the fan-art from now on, false hides
// it. Returns whether the element handled it.
bool SendFanArtVisibility(QWidget* element, bool show);

// The fan-art picture of the detail panel (element 805): the picture found beside the video,
// fitted into a 290 × 195 box, its element as high as the fitted picture.
class FanArtPicture : public QObject {
    Q_OBJECT

  public:
    explicit FanArtPicture(QObject* parent = nullptr);

    // Takes element `pID` of the window `window`, makes it transparent and starts handling its
    // painting and event 1666. The fan-art-shown flag is set.
    void Create(QWidget* window, int pID);
    // Finds and shows the fan-art of the video `path`; an empty name, no fan-art file or
    // a picture that does not load hides the element and holds no picture.
    void SetPicture(const std::filesystem::path& path);

    QWidget* Element() const { return element_; }
    bool HasPicture() const { return !picture_.isNull(); }
    // The held picture's own size as (0, 0, width, height) and the rectangle it is drawn into.
    QRect FullRect() const { return fullRect_; }
    QRect FittedRect() const { return fittedRect_; }
    bool IsFanArtShown() const { return shown_; }

  public slots:
    // Event 1666: sets the fan-art-shown flag and shows or hides the element (also when no
    // picture is held, which shows the element empty).
    void SetFanArtShown(bool show);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Hide();

    QPointer<QWidget> element_;
    QPixmap picture_;  // scaled once to the fitted size: it is drawn at that size only
    QRect fullRect_;
    QRect fittedRect_;
    bool shown_ = true;
};

}  // namespace cineshelf
