#pragma once

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "settings_ui/setting_to_save.h"

class QButtonGroup;
class QSlider;

namespace cineshelf {

class ImageList;
struct Settings;

// Slider ranges: corner radius, horizontal and vertical gap.
inline constexpr int kRadiusMaximum = 20;
inline constexpr int kColumnSpaceMaximum = 70;
inline constexpr int kRowSpaceMaximum = 50;

// Where a slider starts for a stored number: a decimal number (blanks around it, a fraction
// allowed) is rounded to the nearest whole number and clamped to 0..maximum; a text that is
// no number at all gives `fallback` (what the wall itself uses for it), also clamped.
int SliderPosition(std::string_view stored, int fallback, int maximum);

// The settings window's 海报墙 page: corner radius, gaps, title alignment and subtitle, each
// previewed on the wall at once while the window is open.
class PosterPage : public QWidget {
    Q_OBJECT
  public:
    PosterPage(ImageList& wall, QWidget* parent);

    // Shows `settings` and starts the preview from them (what RestoreWallLook goes back to).
    // Called once, when the window opens.
    void Load(const Settings& settings);
    void Collect(std::vector<SettingToSave>& values) const;
    // Puts back the wall's look as it was at Load: the window closed without saving.
    void RestoreWallLook();

  private:
    void SliderMoved(QSlider* slider, int position);
    void OptionChecked(int id);

    ImageList& wall_;
    // The settings the live preview changes in memory, as they were at opening.
    struct WallLook {
        std::string radius;
        std::string align;
        std::string mode;
    } lookAtOpen_;
    QButtonGroup* alignment_ = nullptr;
    QButtonGroup* subtitle_ = nullptr;
    QSlider* radius_ = nullptr;
    QSlider* columnSpace_ = nullptr;
    QSlider* rowSpace_ = nullptr;
};

}  // namespace cineshelf
