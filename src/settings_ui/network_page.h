#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "settings_ui/setting_to_save.h"

class QComboBox;

namespace cineshelf {

// The settings window's 联网 page: the language of titles and plots from the movie database.
class NetworkPage : public QWidget {
    Q_OBJECT
  public:
    explicit NetworkPage(QWidget* parent);

    void Load();
    // Refuses a text that is no language tag; else adds the language where it is to be written.
    std::optional<SaveRefusal> Collect(std::vector<SettingToSave>& values) const;

  private:
    QComboBox* language_ = nullptr;
};

}  // namespace cineshelf
