#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "settings_ui/setting_to_save.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace cineshelf {

class Notifier;
class VideoDatabase;
struct Settings;

// The settings window's 媒体库 page: the video patterns, excluded folders and ignored words,
// the library folders, the removed films, and the watching and leaving-out switches.
class LibraryPage : public QWidget {
    Q_OBJECT
  public:
    LibraryPage(Notifier& notifier, QWidget* parent);

    void Load(const Settings& settings);
    // The three filter lists, then (CollectFolders) the folders and switches: the save keeps
    // the order in which the file has always been written.
    void CollectFilters(std::vector<SettingToSave>& values) const;
    void CollectFolders(std::vector<SettingToSave>& values) const;

    // The default texts into the three filter fields; nothing is written.
    void RestoreFilterDefaults();
    // The removed films of `store` (hidden without one), and what to call when some came back.
    void SetRemovedFilms(VideoDatabase* store, std::function<void(int restored)> restored);
    // The list of removed films, to bring back one, several or all.
    void RestoreRemovedFilms();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The library folders with their buttons, and the removed films, as rows of the form.
    void AddFolderRow(QGridLayout* form, int row);
    void AddRemovedRow(QGridLayout* form, int row);
    void AddFolder();
    void RemoveSelectedFolder();
    void ShowRemovedCount();

    Notifier& notifier_;
    QPlainTextEdit* formats_ = nullptr;
    QPlainTextEdit* noFolders_ = nullptr;
    QPlainTextEdit* noText_ = nullptr;
    QListWidget* folders_ = nullptr;
    QLabel* removedLabel_ = nullptr;
    QWidget* removedRow_ = nullptr;
    QLabel* removedText_ = nullptr;
    QPushButton* restoreRemoved_ = nullptr;
    QCheckBox* watchLibrary_ = nullptr;
    QCheckBox* skipExtras_ = nullptr;
    VideoDatabase* store_ = nullptr;
    std::function<void(int)> onRestored_;
};

}  // namespace cineshelf
