#pragma once

#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "app/empty_library_hint.h"
#include "app/listing_overlay.h"
#include "app/wall_commands.h"
#include "core/film_library.h"
#include "library/owner_lock.h"
#include "library/video_db.h"
#include "platform/ui_thread_film_events.h"
#include "settings_ui/settings_window.h"
#include "views/image_list.h"
#include "views/nfo_box.h"
#include "views/no_result_note.h"
#include "views/search_edit.h"

class QLabel;
class QToolButton;
class QLayout;
class QMenu;
class QVBoxLayout;

namespace cineshelf {

class DeleteFollow;
class LibraryMatching;
class Notifier;

// The main window's size bounds.
inline constexpr QSize kMainWindowPreferredSize{1280, 800};
inline constexpr QSize kMainWindowMinimumSize{844, 640};

// Where the main window first opens on a screen whose free area is `available` (in the
// window's own pixels): the preferred size, shrunk to the area, centred in it. The minimum
// size yields to a smaller area too, so that the window never opens larger than the screen.
struct WindowPlacement {
    QRect geometry;
    QSize minimum;
};
WindowPlacement PlaceMainWindow(const QRect& available, QSize preferred = kMainWindowPreferredSize,
                                QSize minimum = kMainWindowMinimumSize);

// The main window: a frameless window with its own title bar and toolbar, the detail panel on
// the left and the poster wall on the right. It shows the film library it is given (which
// outlives it) and follows its film events.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(FilmLibrary& library, Notifier* notifier = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // Wires the window: chrome, store, search box, wall, detail panel, the first listing, the
    // probe worker, drops. Throws StoreError when the library cannot be opened.
    void InitMainWindow();

    FilmLibrary& Library() { return library_; }
    ImageList& Wall() { return *wall_; }
    NfoBox& DetailPanel() { return *nfoBox_; }
    SearchEdit& SearchBox() { return *searchEdit_; }
    ListingOverlay* Overlay() const { return overlay_; }

    // The listing driver, for the search box, the actor labels, the back and sort commands.
    void ListLibrary(const QString& text, ListingMode mode);
    // The sort menu's entries, an arrow by the chosen sort showing its direction.
    void AddSortEntries(QMenu& menu);
    // Sorts the library by `chosen` (the chosen sort again turns it round) and keeps the order
    // in the settings file for the next start.
    void SortLibrary(ListingMode chosen);
    // Lists the films that pass the filter panel's choices (an empty filter: the library).
    void FilterLibrary(const FilmFilter& filter);
    // The filter panel (分类查找) beside its button.
    void OpenFilterPanel();

    // Imports dropped (or picked) files and folders; refused with a notice while an import runs.
    void ImportPaths(const QStringList& paths);

    // Changes one column of one store row (the rename box, the metadata editor).
    void UpdateColumn(const ColumnUpdate& request);
    // Shows a film in the detail panel with its technical text (a selection on the wall).
    void ShowFilm(const QString& path, const QString& info);
    // Shows or hides the detail panel; while it is hidden the wall's columns are centred.
    void ShowDetailPanel(bool show);
    // The detail panel's poster painting on or off.
    void SetPosterPainting(bool paint);

    // The wall's commands (context menu, play button, keyboard).
    WallCommands& Commands() { return *commands_; }
    // The status line and the undo bar after a delete, and its undo.
    DeleteFollow& DeleteFollower() { return *deleteFollow_; }
    // The settings window, and the metadata editor for one film.
    void OpenSettings(SettingsPage page);
    void OpenMetadataEditor(const std::string& videoPath);
    // The whole-library matching (the toolbar's and the context menu's "自动匹配影片信息").
    LibraryMatching& Matching() { return *matching_; }
    // The view options popup under its button.
    void OpenViewOptions();

    // With a password set, the window starts locked: the commands that change the library or
    // its files (delete, rename, clean-up, the metadata editor, the settings window, adding
    // folders and videos) ask for it first, and a right answer unlocks the window until it
    // closes or the unlock button locks it again. True when the command may go on.
    bool ConfirmOwner();
    bool IsLocked() const { return library_.Lock().IsLocked(); }
    // The unlock button: asks and unlocks, or locks at once when unlocked.
    void ToggleLock();

    // Sizes and places the window for a screen whose free area is `available`.
    void FitToScreen(const QRect& available);

    // The hint of the empty wall and the import's stop button.
    EmptyLibraryHint* EmptyHint() const { return emptyHint_; }
    NoResultNote* NoResult() const { return noResultNote_; }
    QPushButton* ImportStopButton() const { return importStop_; }

    // Stops the workers and closes the store; the window is then only a picture.
    void Shutdown();

    // A notice owned by the window (an OK button).
    void ShowNotice(const std::string& text, const std::string& caption);

    // Shows the film in the detail panel with its technical text from the store.
    void ShowFilm(const std::string& path);
    // The film the detail panel was last asked to show.
    const std::string& ShownFilm() const { return shownFilm_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The layout (main_window_layout.cpp): its parts in order, then their names for tests.
    void BuildLayout();
    QWidget* BuildTitleBar();
    QWidget* BuildToolbar();
    QLayout* BuildBody();
    // The poster wall in its area, and the widget that takes the focus from edit boxes.
    void BuildWall();
    void NameParts();
    void SetUpChrome();
    // The steps of InitMainWindow: the store's workers and the listing, the wall's commands
    // and matching, then what the wall and the panels tell the window.
    void CreateLibraryWorkers();
    void CreateCommands();
    void ConnectWall();
    void SetUpShortcuts();
    void Reload();
    void AddFolder();
    void AddVideo();
    void ShowSortMenu();
    void PurgeMissing();
    void ShowImportProgress(const ImportProgress& progress);
    void UpdateEmptyHint();
    // Shows the film with the title the library holds for it (which a rename changes).
    void ShowFilmWithInfo(const std::string& path, const std::string& info);
    void ShowLibraryTitle(const std::string& path);
    // The unlock button's picture and tooltip for the lock's state.
    void ShowLockState();
    // Hides or shows the private films as the lock says, relisting what is shown when the wall
    // (listed with `wallHidesPrivate`) no longer agrees.
    void FollowLockInListing(bool wallHidesPrivate);
    // The first listing: the films that fill the screen at once, the rest of a large library
    // once the wall has been painted (true when that rest waits).
    bool ListFirstPage();
    void ListRestOfLibrary();

    // Whether the window is wired to the library (InitMainWindow) and not shut down.
    bool Wired() const { return uiThreadEvents_ != nullptr && !shutDown_; }

    FilmLibrary& library_;
    std::unique_ptr<Notifier> ownNotifier_;
    Notifier* notifier_;

    // The window's parts; the window owns them as their parent.
    SearchEdit* searchEdit_ = nullptr;
    NfoBox* nfoBox_ = nullptr;
    QLabel* statusText_ = nullptr;
    QToolButton* settingsButton_ = nullptr;
    QToolButton* minimiseButton_ = nullptr;
    QToolButton* maximiseButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QToolButton* reloadButton_ = nullptr;
    QToolButton* unlockButton_ = nullptr;
    QToolButton* categoryButton_ = nullptr;
    QToolButton* viewOptionsButton_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QToolButton* cleanUpButton_ = nullptr;
    QPushButton* addFolderButton_ = nullptr;
    QPushButton* addVideoButton_ = nullptr;
    QPushButton* matchButton_ = nullptr;
    QPointer<QWidget> matchStatus_;  // the matching's buttons in the status line

    std::unique_ptr<ImageList> wall_;
    // The library's film events, told to the window's side on the UI thread.
    std::unique_ptr<FilmEvents> windowEvents_;
    std::unique_ptr<UiThreadHandOver> handOver_;
    std::unique_ptr<UiThreadFilmEvents> uiThreadEvents_;
    std::unique_ptr<WallCommands> commands_;
    std::unique_ptr<DeleteFollow> deleteFollow_;
    std::unique_ptr<LibraryMatching> matching_;
    QPointer<ListingOverlay> overlay_;
    QPointer<QWidget> wallArea_;
    QPointer<QVBoxLayout> wallLayout_;
    QPointer<QWidget> focusSink_;
    QPointer<QPushButton> importStop_;
    QPointer<EmptyLibraryHint> emptyHint_;
    QPointer<NoResultNote> noResultNote_;
    std::string shownFilm_;  // the film the detail panel was last asked to show
    bool importActive_ = false;
    bool shutDown_ = false;
    bool restAfterPaint_ = false;  // the rest of the first listing waits for the wall's paint
};

}  // namespace cineshelf
