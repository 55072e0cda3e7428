#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace cineshelf {

// One value a settings page gives the save: its section and key in the settings file, its
// text, and its name on the page (for the message when it cannot be saved).
struct SettingToSave {
    std::string_view section;
    std::string_view key;
    std::string text;
    const char* name;
};

// Why a page refuses the save: the text and caption of the message box the user sees.
struct SaveRefusal {
    QString text;
    QString caption;
};

}  // namespace cineshelf
