#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/delete_follow.h"
#include "app/empty_library_hint.h"
#include "app/filter_panel.h"
#include "app/library_matching.h"
#include "app/listing_overlay.h"
#include "app/main_window_ids.h"
#include "app/title_bar.h"
#include "app/view_options_popup.h"
#include "app/window_film_events.h"
#include "editor/nfo_form.h"
#include "library/password.h"
#include "library/settings.h"
#include "metadata/media_info.h"
#include "platform/element_id.h"
#include "platform/notifier.h"
#include "platform/text.h"
#include "scan/purge.h"
#include "settings_ui/settings_window.h"
#include "style/button_style.h"
#include "style/menu_skin.h"
#include "style/pickers.h"
#include "style/theme.h"
#include "style/window_frame.h"
#include "views/image_list_model.h"
#include "views/nfo_box_layout.h"

namespace cineshelf {
namespace {

// The rest of a large library's first listing comes after the wall's first paint, or after
// this long when the window has not been painted.
constexpr int kRestOfLibraryAtLatestMs = 500;

// Paths keep their bytes: Qt's local 8-bit encoding is UTF-8 here, and the store is keyed
// by the bytes the file system gave.
std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

MainWindow::MainWindow(FilmLibrary& library, Notifier* notifier, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      library_(library),
      ownNotifier_(notifier == nullptr ? std::make_unique<MessageBoxNotifier>() : nullptr),
      notifier_(notifier == nullptr ? ownNotifier_.get() : notifier) {
    setWindowTitle(QStringLiteral("CineShelf"));
    setAcceptDrops(true);
    setMouseTracking(true);
    BuildLayout();
}

MainWindow::~MainWindow() { Shutdown(); }

void MainWindow::OpenSettings(SettingsPage page) {
    if (shutDown_ || !ConfirmOwner()) return;
    // Films brought back on the library page appear once the window has closed.
    int restored = 0;
    ShowSettingsWindow(this, *wall_, page, &library_.Store(),
                       [&restored](int count) { restored += count; });
    if (shutDown_) return;
    // The password may have been set, changed or removed there.
    library_.Lock().PasswordChanged(StoredPasswordForm());
    ShowLockState();
    library_.UseSettings(GetSettings());
    library_.FollowLibraryFolders();
    if (library_.Store().PrivateHidden() != IsLocked()) {
        FollowLockInListing(library_.Store().PrivateHidden());
    } else if (restored > 0 && Wired()) {
        library_.RelistShown();
    }
}

// The editor is guarded as it opens: everything it does ends in its save.
void MainWindow::OpenMetadataEditor(const std::string& videoPath) {
    if (shutDown_ || !ConfirmOwner()) return;
    ShowNfoForm(this, videoPath, [this](const FilmSaved& saved) {
        library_.ApplyFilmSaved(saved);
        ShowFilm(saved.path);
    });
}

void MainWindow::OpenViewOptions() {
    cineshelf::OpenViewOptions(*this, viewOptionsButton_,
                               [this] { OpenSettings(SettingsPage::kPosterWall); });
}

void MainWindow::InitMainWindow() {
    SetUpChrome();
    library_.Open();
    library_.UseSettings(GetSettings());
    // A window that starts locked never shows the private films.
    library_.ReadOwnerLock();
    library_.Store().SetPrivateHidden(IsLocked());

    // The settings may have changed since the window was made.
    wall_->ApplySettings();
    overlay_ = new ListingOverlay(wall_->View());
    SetElementId(overlay_, main_id::kListingOverlay);

    emptyHint_ = new EmptyLibraryHint(wall_->View()->viewport());
    connect(emptyHint_, &EmptyLibraryHint::addFolderClicked, this, &MainWindow::AddFolder);
    noResultNote_ = new NoResultNote(wall_->View()->viewport());
    library_.Listing().SetLibraryOrder(OrderFromSetting(GetSettings().wallOrder));

    CreateLibraryWorkers();
    CreateCommands();
    ConnectWall();

    SetUpShortcuts();
    LoadMediaInfo();
    const bool restWaiting = ListFirstPage();
    library_.ProbeNewFilms();
    backButton_->setEnabled(false);
    qApp->installEventFilter(this);
    CheckUnlock({});
    ShowLockState();
    // A new library with its folders set: fill it now rather than wait for the reload button.
    if (wall_->Count(kLibraryGroup) == 0 && !GetSettings().libraryFolders.empty()) {
        library_.ScanLibraryFolders();
    }
    if (!restWaiting) library_.FollowLibraryFolders();
    UpdateEmptyHint();
}

void MainWindow::CreateLibraryWorkers() {
    windowEvents_ = std::make_unique<WindowFilmEvents>(*wall_, *this, *backButton_);
    handOver_ = std::make_unique<UiThreadHandOver>();
    uiThreadEvents_ = std::make_unique<UiThreadFilmEvents>(*windowEvents_, *handOver_);
    library_.Subscribe(*uiThreadEvents_);
    library_.Scanner().SetImportProgressHook([this](const ImportProgress& progress) {
        handOver_->Post([this, progress] { ShowImportProgress(progress); });
    });
    connect(importStop_, &QPushButton::clicked, this, [this] {
        library_.CancelImport();
        importStop_->setEnabled(false);
    });
}

void MainWindow::CreateCommands() {
    commands_ = std::make_unique<WallCommands>(
        *this, *wall_, *nfoBox_, library_.Store(), library_.Shown(), *notifier_,
        [this](const std::string& path) { OpenMetadataEditor(path); });
    commands_->SetOwnerCheck([this] { return ConfirmOwner(); });
    commands_->SetPrivacyAllowed([this] { return !IsLocked(); });
    deleteFollow_ = std::make_unique<DeleteFollow>(*wall_, *commands_, [this] {
        if (Wired()) library_.RelistShown();
    });
    // A save reaches the wall and the detail panel as the library's film events.
    matching_ = std::make_unique<LibraryMatching>(
        *this, matchStatus_, *wall_, library_, *notifier_,
        LibraryMatching::Hooks{[this] { return ConfirmOwner(); },
                               [this](QWidget* owner, const std::string& video) {
                                   bool saved = false;
                                   ShowNfoForm(
                                       owner, video,
                                       [&](const FilmSaved& film) {
                                           library_.ApplyFilmSaved(film);
                                           saved = true;
                                       },
                                       notifier_);
                                   return saved;
                               },
                               {}});
    matchStatus_->layout()->addWidget(matching_->ReviewButton());
    matchStatus_->layout()->addWidget(matching_->StopButton());
    connect(matchButton_, &QAbstractButton::clicked, this,
            [this] { matching_->MatchFilmsWithoutNfo(); });
    commands_->SetMatcher([this](const std::string& path) { matching_->MatchFilm(path); });
}

void MainWindow::ConnectWall() {
    wall_->SetContextMenuBuilder(
        [this](QMenu& menu, int, int) { commands_->BuildContextMenu(menu); });
    connect(wall_.get(), &ImageList::playRequested, this,
            [this](const QString& path) { commands_->Play(path); });
    connect(wall_.get(), &ImageList::filmSelected, this,
            qOverload<const QString&, const QString&>(&MainWindow::ShowFilm));
    connect(wall_.get(), &ImageList::titleRenamed, this,
            [this](const QString& path, const QString& title) {
                const std::string film = PathBytes(path);
                try {
                    library_.Store().RenameByUser(film, title.toStdString());
                } catch (const std::exception& e) {
                    ShowNotice(e.what(), "提示");
                }
                if (film == shownFilm_) ShowLibraryTitle(film);
            });
    connect(searchEdit_, &SearchEdit::searchRequested, this,
            [this](const QString& text) { ListLibrary(text, ListingMode::kSearch); });
    connect(nfoBox_, &NfoBox::actorClicked, this,
            [this](const QString& name) { ListLibrary(name, ListingMode::kActor); });

    // The hint follows what the wall shows: every listing and import ends with a bar text.
    connect(wall_.get(), &ImageList::barTextChanged, this, &MainWindow::UpdateEmptyHint);
    connect(&wall_->View()->Model(), &QAbstractItemModel::rowsInserted, this,
            &MainWindow::UpdateEmptyHint);
}

void MainWindow::ShowImportProgress(const ImportProgress& progress) {
    if (shutDown_) return;
    importActive_ = !progress.finished;
    importStop_->setVisible(importActive_);
    if (progress.finished || (progress.done == 0 && progress.total == 0)) {
        importStop_->setEnabled(true);
    }
    UpdateEmptyHint();
}

void MainWindow::UpdateEmptyHint() {
    if (!emptyHint_) return;
    const bool libraryShown =
        wall_->IsGroupExpanded(kLibraryGroup) && !wall_->IsGroupExpanded(kSearchGroup);
    const bool show = !shutDown_ && !importActive_ && libraryShown &&
                      wall_->Count(kLibraryGroup) == 0 && !library_.IsImporting();
    if (show && !emptyHint_->isVisible()) {
        emptyHint_->SetHasLibraryFolders(!GetSettings().libraryFolders.empty());
        emptyHint_->raise();
    }
    emptyHint_->setVisible(show);
    const bool noResult =
        !shutDown_ && wall_->IsGroupExpanded(kSearchGroup) && wall_->Count(kSearchGroup) == 0;
    noResultNote_->ShowFor(noResult ? QString::fromStdString(library_.Listing().ShownSearchText())
                                    : QString());
}

bool MainWindow::ListFirstPage() {
    // Enough films to cover the whole screen with posters, whatever size the window takes;
    // a small library is listed whole at once.
    constexpr int kSmallestFirstPage = 60;
    const QSize cell = wall_->View()->gridSize().expandedTo({1, 1});
    const QSize screenArea = screen() ? screen()->availableGeometry().size() : QSize(3840, 2160);
    const int onScreen =
        (screenArea.width() / cell.width() + 1) * (screenArea.height() / cell.height() + 2);
    if (!library_.Listing().ListFirstPage(
            static_cast<std::size_t>(std::max(onScreen, kSmallestFirstPage)))) {
        return false;
    }
    // The rest follows the first paint; a window that is not shown (or not painted) lists it
    // a moment later all the same.
    restAfterPaint_ = true;
    QTimer::singleShot(kRestOfLibraryAtLatestMs, this, [this] { ListRestOfLibrary(); });
    return true;
}

void MainWindow::ListRestOfLibrary() {
    restAfterPaint_ = false;
    if (!Wired()) return;
    // Nothing when a whole listing came between.
    library_.Listing().ListRestOfLibrary();
    // The watcher sets up its watches once the first listing is whole: on a small machine its
    // thousands of calls would slow the window's first paint. (Applying again changes nothing.)
    library_.FollowLibraryFolders();
}

void MainWindow::ListLibrary(const QString& text, ListingMode mode) {
    if (Wired()) library_.List(text.toStdString(), mode);
}

void MainWindow::FilterLibrary(const FilmFilter& filter) {
    if (Wired()) library_.Filter(filter);
}

void MainWindow::OpenFilterPanel() {
    if (!Wired()) return;
    cineshelf::OpenFilterPanel(*this, categoryButton_);
}

void MainWindow::ImportPaths(const QStringList& paths) {
    if (!Wired() || paths.isEmpty()) return;
    std::vector<std::string> bytes;
    for (const auto& path : paths) bytes.push_back(PathBytes(path));
    library_.Import(std::move(bytes));
}

void MainWindow::Reload() {
    library_.ScanLibraryFolders();
    library_.Scanner().FinishScanView(kLibraryGroup);
}

void MainWindow::AddFolder() {
    if (!ConfirmOwner()) return;
    const QString folder = AppPickers().PickFolder(this);
    if (!folder.isEmpty()) {
        try {
            if (AddLibraryFolder(PathBytes(folder)) == FolderAdded::kUnusable) {
                // Its films are imported all the same; only the folder is not remembered.
                ShowNotice(std::string(kUnkeepableFolderText) + PathBytes(folder), "提示");
            }
        } catch (const std::exception& e) {
            ShowNotice(e.what(), "提示");
        }
        ImportPaths({folder});
        library_.UseSettings(GetSettings());
        library_.FollowLibraryFolders();
    }
    wall_->Redraw();
}

void MainWindow::AddVideo() {
    if (!ConfirmOwner()) return;
    const QString file =
        AppPickers().PickVideoFile(this, QString::fromStdString(GetSettings().videoPatterns));
    if (!file.isEmpty()) ImportPaths({file});
    wall_->Redraw();
}

void MainWindow::ShowSortMenu() {
    QMenu menu(this);
    ApplyMenuSkin(&menu);
    AddSortEntries(menu);
    menu.exec(QCursor::pos());
}

void MainWindow::AddSortEntries(QMenu& menu) {
    // Each sort with the direction it starts in: newest first by release date, the others
    // from the smallest.
    struct Entry {
        const char* text;
        ListingMode sort;
        bool startsDescending;
    };
    const Entry entries[] = {{"按影片标题", ListingMode::kSortTitle, false},
                             {"按发布时间", ListingMode::kSortDate, true},
                             {"按添加时间", ListingMode::kSortAdded, false},
                             {"按影片时长", ListingMode::kSortRunningTime, false},
                             {"随机排序", ListingMode::kSortRandom, false}};
    const LibraryOrder current = library_.Listing().Order();
    for (const auto& entry : entries) {
        QString text = QString::fromUtf8(entry.text);
        if (entry.sort == current.sort && entry.sort != ListingMode::kSortRandom) {
            text += entry.startsDescending != current.reversed ? QStringLiteral(" ↓")
                                                               : QStringLiteral(" ↑");
        }
        QAction* action = menu.addAction(text);
        action->setCheckable(true);
        action->setChecked(entry.sort == current.sort);
        connect(action, &QAction::triggered, this,
                [this, sort = entry.sort] { SortLibrary(sort); });
    }
}

void MainWindow::SortLibrary(ListingMode chosen) {
    if (!Wired()) return;
    const LibraryOrder order = NextOrder(library_.Listing().Order(), chosen);
    library_.Listing().SortLibrary(order);
    try {
        WriteSetting(ini::kPosterSection, ini::kWallOrder, OrderSettingText(order));
        ChangeSettings([&](Settings& settings) { settings.wallOrder = OrderSettingText(order); });
    } catch (const std::exception& e) {
        ShowNotice(e.what(), "提示");  // sorted all the same; only the next start forgets it
    }
}

void MainWindow::PurgeMissing() {
    if (ConfirmOwner()) library_.PurgeMissingFilms();
}

void MainWindow::UpdateColumn(const ColumnUpdate& request) {
    try {
        library_.Store().UpdateItem(request.path, request.column, request.text);
    } catch (const std::exception& e) {
        ShowNotice(e.what(), "提示");
    }
}

void MainWindow::ShowFilm(const QString& path, const QString& info) {
    ShowFilmWithInfo(PathBytes(path), info.toStdString());
}

void MainWindow::ShowFilm(const std::string& path) {
    std::string info;
    try {
        if (!path.empty()) info = library_.Store().GetItem(path, FilmColumn::kInfo);
    } catch (const std::exception&) {
        // Shown without its technical line; the next probe fills it in.
    }
    ShowFilmWithInfo(path, info);
}

void MainWindow::ShowFilmWithInfo(const std::string& path, const std::string& info) {
    nfoBox_->ShowFilm(path, info);
    shownFilm_ = path;
    ShowLibraryTitle(path);
}

void MainWindow::ShowLibraryTitle(const std::string& path) {
    if (path.empty() || shutDown_) return;
    std::string title;
    try {
        title = library_.Store().GetItem(path, FilmColumn::kName);
    } catch (const std::exception&) {
        return;  // the NFO's title stays
    }
    if (!title.empty()) nfoBox_->TitleLine()->setText(QString::fromStdString(title));
}

void MainWindow::ShowDetailPanel(bool show) {
    // The wall centres its columns in whatever width it gets.
    nfoBox_->SetPanelShown(show);
    layout()->activate();
    update();
}

void MainWindow::SetPosterPainting(bool paint) {
    nfoBox_->SetPosterShown(paint);
    update();
}

void MainWindow::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Workers first: they use the store and the wall.
    if (handOver_) handOver_->Close();
    if (uiThreadEvents_) library_.Unsubscribe(*uiThreadEvents_);
    library_.StopWork();
    if (matching_) matching_->Shutdown();
    qApp->removeEventFilter(this);
    library_.Close();
    wall_->ReleasePictures();
}

// --- Notices -----------------------------------------------------------------------------

void MainWindow::ShowNotice(const std::string& text, const std::string& caption) {
    notifier_->Show(this, ToQString(text), ToQString(caption));
}

// --- Window events ----------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
    Shutdown();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const auto urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const auto& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    if (paths.isEmpty() || !IsLocked()) {
        ImportPaths(paths);
        return;
    }
    // Asked once the drop is over: a dialog inside the drag would hold the source waiting.
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            if (!shutDown_ && ConfirmOwner()) ImportPaths(paths);
        },
        Qt::QueuedConnection);
}

// The focus rule: a press anywhere in the window outside an edit box ends typing.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (restAfterPaint_ && event->type() == QEvent::Paint && watched == wall_->View()->viewport()) {
        restAfterPaint_ = false;
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] { ListRestOfLibrary(); });
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == this) {
            const bool editBox = qobject_cast<QLineEdit*>(widget) != nullptr ||
                                 qobject_cast<QTextEdit*>(widget) != nullptr ||
                                 qobject_cast<QTextEdit*>(widget->parentWidget()) != nullptr;
            if (!editBox && focusSink_) focusSink_->setFocus(Qt::MouseFocusReason);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace cineshelf
