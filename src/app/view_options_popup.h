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
    bool detailPanel = true;     // the whole panel (message 1514)
    bool actorLabels = true;     // element 803
    bool fanArt = true;          // element 805 (event 1666)
    bool plot = true;            // element 802
    bool posterPainting = true;  // message 1515 and the title's top margin
};
ViewOptions& CurrentViewOptions();

// Element ids of the popup.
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
class SetLeftForm : public QWidget {
    Q_OBJECT
  public:
    SetLeftForm(MainWindow& window, QWidget* button, std::function<void()> openSettings);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void OptionChanged(int id, bool checked);

    MainWindow& window_;
};

// Applies one switch to the main window and records it.
void ApplyViewOption(MainWindow& window, int id, bool on);

// Opens the popup under `button`; it deletes itself when it closes.
SetLeftForm* OpenViewOptions(MainWindow& window, QWidget* button,
                             std::function<void()> openSettings);

}  // namespace cineshelf
