#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "settings_ui/setting_to_save.h"

class QLineEdit;

namespace cineshelf {

// The settings window's 播放 page: the external player (empty: the desktop's program).
class PlayPage : public QWidget {
    Q_OBJECT
  public:
    explicit PlayPage(QWidget* parent);

    void Load();
    // Refuses a player path with a line break; else adds the player.
    std::optional<SaveRefusal> Collect(std::vector<SettingToSave>& values) const;

  private:
    void PickPlayer();

    QLineEdit* player_ = nullptr;
    std::string playerBytes_;  // the player path as read from the file
    QString playerShown_;      // and as the field first showed it
};

}  // namespace cineshelf
