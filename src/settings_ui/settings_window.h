#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/notifier.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QPlainTextEdit;
class QComboBox;
class QSlider;
class QStackedWidget;

namespace cineshelf {

class VideoDatabase;
class ImageList;

// Slider ranges: corner radius, horizontal and vertical gap.
inline constexpr int kRadiusMaximum = 20;
inline constexpr int kColumnSpaceMaximum = 70;
inline constexpr int kRowSpaceMaximum = 50;

// Where a slider starts for a stored number: a decimal number (blanks around it, a fraction
// allowed) is rounded to the nearest whole number and clamped to 0..maximum; a text that is
// no number at all gives `fallback` (what the wall itself uses for it), also clamped.
int SliderPosition(std::string_view stored, int fallback, int maximum);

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
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildHeader();
    QWidget* BuildNavigation();
    QWidget* BuildLibraryPage();
    QWidget* BuildPosterPage();
    QWidget* BuildPlayPage();
    QWidget* BuildNetworkPage();
    QWidget* BuildSecurityPage();
    QWidget* BuildAboutPage();
    void LoadValues();
    void ConnectHandlers();
    void ShowPage(int navigationId);

    void SliderMoved(QSlider* slider, int position);
    void OptionChecked(int id);
    void AddFolder();
    void RemoveSelectedFolder();
    void PickPlayer();
    void ShowRemovedCount();

    void RestoreWallLook();
    void Notify(const QString& text, const QString& caption);

    QPointer<QWidget> mainWindow_;
    ImageList& wall_;
    // The settings the live preview changes in memory, as they were at opening.
    struct WallLook {
        std::string radius;
        std::string align;
        std::string mode;
    } lookAtOpen_;
    std::unique_ptr<Notifier> ownNotifier_;
    Notifier* notifier_;

    QStackedWidget* pages_ = nullptr;
    QButtonGroup* navigation_ = nullptr;
    QButtonGroup* alignment_ = nullptr;
    QButtonGroup* subtitle_ = nullptr;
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
    QSlider* radius_ = nullptr;
    QSlider* columnSpace_ = nullptr;
    QSlider* rowSpace_ = nullptr;
    QLineEdit* player_ = nullptr;
    QComboBox* language_ = nullptr;
    std::string playerBytes_;  // the player path as read from the file
    QString playerShown_;      // and as the field first showed it
    QLabel* passwordHeading_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* passwordRepeat_ = nullptr;
    QLineEdit* currentPassword_ = nullptr;
    QPushButton* clearPassword_ = nullptr;
    QList<QWidget*> currentPasswordRow_;  // the label and the field, shown together
    std::string storedPassword_;          // the scrambled password when the window opened
};

// Builds the settings window over `mainWindow`, opened on `page`, and runs it modally.
// QDialog::Accepted when the settings were saved, QDialog::Rejected when the window was closed
// without saving. With a `store`, the library page offers to bring back removed films
// (SetRemovedFilms).
int ShowSettingsWindow(QWidget* mainWindow, ImageList& wall, SettingsPage page,
                       VideoDatabase* store = nullptr,
                       std::function<void(int restored)> restored = {});

}  // namespace cineshelf
