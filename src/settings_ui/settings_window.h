#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "platform/notifier.h"
#include "settings_ui/poster_page.h"

class QButtonGroup;
class QStackedWidget;

namespace cineshelf {

class ImageList;
class LibraryPage;
class NetworkPage;
class PlayPage;
class PosterPage;
class SecurityPage;
class VideoDatabase;

// The settings window: a modal dialog over the main window in which every setting is edited.
// The poster-wall look is previewed on `wall` while it is open; the settings file is written
// only by the save button, which then reloads the settings and closes the window.
// Constructing it builds and fills it; exec() (ShowSettingsWindow) runs it.
// The pages the window can open on.
enum class SettingsPage { kLibrary, kPosterWall };

class SettingsWindow : public QDialog {
    Q_OBJECT
  public:
    // Opens on `page`. `notifier` shows the message boxes (a QMessageBox when null); it must
    // outlive the window.
    SettingsWindow(QWidget* mainWindow, ImageList& wall, SettingsPage page = SettingsPage::kLibrary,
                   Notifier* notifier = nullptr);
    ~SettingsWindow() override;

    // The save button: checks the password pair and the values, writes every setting, reloads
    // the settings and closes the window. False, with a message box and the window still
    // open, when the passwords differ or a value cannot be saved.
    bool Save();
    // The defaults button: the default texts into the three filter fields; nothing is written.
    void RestoreFilterDefaults();

    // Closing without saving (the close button, Esc) puts back the wall's look as it was
    // when the window opened: the live preview of the corner, alignment, subtitle and gaps.
    void done(int result) override;
    // The library page's films the user removed from the library: their number, and a button
    // that puts them back into `store` at once and then calls `restored` with how many came
    // back. Without a store the row stays hidden.
    void SetRemovedFilms(VideoDatabase* store, std::function<void(int restored)> restored);
    // The restore button: the list of removed films, to bring back one, several or all.
    void RestoreRemovedFilms();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* BuildHeader();
    QWidget* BuildNavigation();
    QWidget* BuildFooter();
    void ShowPage(int navigationId);
    void Notify(const QString& text, const QString& caption);

    QPointer<QWidget> mainWindow_;
    ImageList& wall_;
    std::unique_ptr<Notifier> ownNotifier_;
    Notifier* notifier_;

    QStackedWidget* pages_ = nullptr;
    QButtonGroup* navigation_ = nullptr;
    LibraryPage* library_ = nullptr;
    PosterPage* poster_ = nullptr;
    PlayPage* play_ = nullptr;
    NetworkPage* network_ = nullptr;
    SecurityPage* security_ = nullptr;
};

// Builds the settings window over `mainWindow`, opened on `page`, and runs it modally.
// QDialog::Accepted when the settings were saved, QDialog::Rejected when the window was closed
// without saving. With a `store`, the library page offers to bring back removed films
// (SetRemovedFilms).
int ShowSettingsWindow(QWidget* mainWindow, ImageList& wall, SettingsPage page,
                       VideoDatabase* store = nullptr,
                       std::function<void(int restored)> restored = {});

}  // namespace cineshelf
