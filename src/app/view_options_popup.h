#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

namespace cineshelf {

class MainWindow;

// The five switches of the detail panel. They live for the process only: all on at start,
// never written to the settings file.
struct ViewOptions {
    bool detailPanel = true;     // the whole panel
    bool actorLabels = true;     // the actor labels
    bool fanArt = true;          // the fan-art picture
    bool plot = true;            // the plot
    bool posterPainting = true;  // the poster, and the title's top margin
};
ViewOptions& CurrentViewOptions();

enum class ViewOption { kDetailPanel, kActorLabels, kFanArt, kPlot, kPosterPainting };

// The object names ("element-N") of the popup's parts, which tests find them by.
namespace view_option_id {
inline constexpr int kDetailPanel = 1;
inline constexpr int kActorLabels = 2;
inline constexpr int kFanArt = 3;
inline constexpr int kPlot = 4;
inline constexpr int kPosterPainting = 5;
inline constexpr int kSettingsButton = 6;
}  // namespace view_option_id

inline constexpr int kViewOptionsWidth = 130;
inline constexpr int kViewOptionsHeight = 165;

// Where the popup opens: 48 pixels left of the button (never left of the screen), 25 below
// the button's top. `windowRect` is the main window's frame on the screen, `buttonRect` the
// button in the window's coordinates.
QRect ViewOptionsGeometry(const QRect& windowRect, const QRect& buttonRect);

// The view options popup under the button. It closes as soon as it loses the focus (a
// press anywhere else); `openSettings` is what its settings button does after closing it.
class ViewOptionsPopup : public QWidget {
    Q_OBJECT
  public:
    ViewOptionsPopup(MainWindow& window, QWidget* button, std::function<void()> openSettings);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Applies one switch to the main window and records it.
void ApplyViewOption(MainWindow& window, ViewOption option, bool on);

// Opens the popup under `button`; it deletes itself when it closes.
ViewOptionsPopup* OpenViewOptions(MainWindow& window, QWidget* button,
                                  std::function<void()> openSettings);

}  // namespace cineshelf
