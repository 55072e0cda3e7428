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
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/delete_follow.h"
#include "app/empty_library_hint.h"
#include "app/film_saved.h"
#include "app/filter_panel.h"
#include "app/library_matching.h"
#include "app/listing_overlay.h"
#include "app/main_window_ids.h"
#include "app/password_prompt.h"
#include "app/title_bar.h"
#include "app/view_options_popup.h"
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

constexpr int kResizeBorder = 1;
// The edge band a press resizes the window in: a little easier to catch than the border.
constexpr int kResizeGrip = kResizeBorder + 3;
// The rest of a large library's first listing comes after the wall's first paint, or after
// this long when the window has not been painted.
constexpr int kRestOfLibraryAtLatestMs = 500;

// The wall as the listing and the workers see it; a selected film also comes into view once
// the wall has done the scrolls it queued while filling (a listing selects its first film, an
// import its last).
class WindowLibraryView : public ImageListLibraryView {
  public:
    WindowLibraryView(ImageList& wall, MainWindow& window)
        : ImageListLibraryView(
              wall, [&window] { window.ShowFilm(std::string()); },
              [&window](const std::string& text, const std::string& caption) {
                  window.ShowNotice(text, caption);
              }),
          wall_(wall),
          window_(window) {}

    void SelectItem(int group, int index) override {
        ImageListLibraryView::SelectItem(group, index);
        QMetaObject::invokeMethod(
            wall_.View(),
            [view = wall_.View(), index] {
                if (view->model() != nullptr && index < view->model()->rowCount()) {
                    view->scrollTo(view->model()->index(index, 0));
                }
            },
            Qt::QueuedConnection);
    }

    // The detail panel follows a film the watcher moved, removed or refreshed.
    void RemoveItemsOf(const std::string& path) override {
        ImageListLibraryView::RemoveItemsOf(path);
        if (window_.ShownFilm() == path) window_.ShowFilm(std::string());
    }
    void MoveItemsOf(const std::string& from, const std::string& to,
                     const std::string& thumbnail) override {
        ImageListLibraryView::MoveItemsOf(from, to, thumbnail);
        if (window_.ShownFilm() == from) window_.ShowFilm(to);
    }
    void RefreshItemsOf(const std::string& path, const std::string& thumbnail) override {
        ImageListLibraryView::RefreshItemsOf(path, thumbnail);
        if (window_.ShownFilm() == path) window_.ShowFilm(path);
    }

  private:
    ImageList& wall_;
    MainWindow& window_;
};

// Paths keep their bytes: Qt's local 8-bit encoding is UTF-8 here, and the store is keyed
// by the bytes the file system gave.
std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

WindowPlacement PlaceMainWindow(const QRect& available, QSize preferred, QSize minimum) {
    if (!available.isValid()) return {QRect(QPoint(0, 0), preferred), minimum};
    const QSize size = preferred.boundedTo(available.size());
    const QPoint origin(available.x() + (available.width() - size.width()) / 2,
                        available.y() + (available.height() - size.height()) / 2);
    return {QRect(origin, size), minimum.boundedTo(available.size())};
}

MainWindow::MainWindow(Notifier* notifier, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      ownNotifier_(notifier == nullptr ? std::make_unique<MessageBoxNotifier>() : nullptr),
      notifier_(notifier == nullptr ? ownNotifier_.get() : notifier) {
    setWindowTitle(QStringLiteral("CineShelf"));
    setAcceptDrops(true);
    setMouseTracking(true);
    BuildLayout();
}

MainWindow::~MainWindow() { Shutdown(); }

void MainWindow::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kResizeBorder, kResizeBorder, kResizeBorder, kResizeBorder);
    outer->setSpacing(0);

    // Title bar: name, search box, the small icon buttons and the window buttons.
    auto* titleBar = new TitleBar(this);
    titleBar->setFixedHeight(44);
    auto* title = new QHBoxLayout(titleBar);
    title->setContentsMargins(14, 0, 8, 0);
    title->setSpacing(6);
    auto* name = new QLabel(QStringLiteral("CineShelf"), titleBar);
    name->setFont(theme::UiFont(11, QFont::DemiBold));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->addWidget(name);
    title->addStretch(1);
    searchEdit_ = new SearchEdit(titleBar);
    SetElementId(searchEdit_, main_id::kSearchHost);
    title->addWidget(searchEdit_);
    title->addSpacing(10);
    for (QToolButton** button :
         {&unlockButton_, &categoryButton_, &viewOptionsButton_, &settingsButton_, &minimiseButton_,
          &maximiseButton_, &closeButton_}) {
        if (button == &minimiseButton_) title->addSpacing(10);
        *button = new QToolButton(titleBar);
        title->addWidget(*button);
    }
    outer->addWidget(titleBar);

    // Toolbar.
    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(40);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(10, 4, 10, 4);
    tools->setSpacing(6);
    backButton_ = new QToolButton(toolbar);
    reloadButton_ = new QToolButton(toolbar);
    addFolderButton_ = new QPushButton(toolbar);
    addVideoButton_ = new QPushButton(toolbar);
    matchButton_ = new QPushButton(toolbar);
    tools->addWidget(backButton_);
    tools->addWidget(reloadButton_);
    tools->addSpacing(8);
    tools->addWidget(addFolderButton_);
    tools->addWidget(addVideoButton_);
    tools->addWidget(matchButton_);
    tools->addStretch(1);
    outer->addWidget(toolbar);

    // Body: the detail panel, then the wall with its status line and side buttons.
    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    nfoBox_ = new NfoBox(this);
    body->addWidget(nfoBox_);

    wallArea_ = new QWidget(this);
    wallLayout_ = new QVBoxLayout(wallArea_);
    wallLayout_->setContentsMargins(0, 0, 0, 0);
    wallLayout_->setSpacing(4);
    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(12, 0, 12, 0);
    statusText_ = new QLabel(wallArea_);
    statusRow->addWidget(statusText_, 1);
    // Shown while an import runs: it stops after the video being stored.
    importStop_ = new QPushButton(QStringLiteral("停止导入"), wallArea_);
    importStop_->setObjectName(QStringLiteral("import-stop-button"));
    importStop_->setToolTip(QStringLiteral("停止导入; 已存入的影片保留在库中"));
    importStop_->hide();
    statusRow->addWidget(importStop_);
    matchStatus_ = new QWidget(wallArea_);
    auto* matchStatus = new QHBoxLayout(matchStatus_);
    matchStatus->setContentsMargins(0, 0, 0, 0);
    matchStatus->setSpacing(6);
    statusRow->addWidget(matchStatus_);
    sortButton_ = new QToolButton(wallArea_);
    cleanUpButton_ = new QToolButton(wallArea_);
    statusRow->addWidget(sortButton_);
    statusRow->addWidget(cleanUpButton_);
    wallLayout_->addLayout(statusRow);
    body->addWidget(wallArea_, 1);
    outer->addLayout(body, 1);

    // Takes the keyboard focus away from edit boxes.
    focusSink_ = new QWidget(this);
    SetElementId(focusSink_, main_id::kFocusSink);
    focusSink_->setFocusPolicy(Qt::StrongFocus);
    focusSink_->setFixedSize(0, 0);
    focusSink_->move(0, 0);
    searchEdit_->SetFocusSink(focusSink_);
    wall_ = std::make_unique<ImageList>(this, statusText_);
    wall_->SetFocusSink(focusSink_);
    wallLayout_->addWidget(wall_->View(), 1);

    // The object names tests find the parts by.
    const std::pair<QWidget*, int> names[] = {{settingsButton_, main_id::kSettingsButton},
                                              {minimiseButton_, main_id::kMinimiseButton},
                                              {maximiseButton_, main_id::kMaximiseButton},
                                              {closeButton_, main_id::kCloseButton},
                                              {backButton_, main_id::kBackButton},
                                              {reloadButton_, main_id::kReloadButton},
                                              {unlockButton_, main_id::kUnlockButton},
                                              {addFolderButton_, main_id::kAddFolderButton},
                                              {addVideoButton_, main_id::kAddVideoButton},
                                              {matchButton_, main_id::kMatchButton},
                                              {viewOptionsButton_, main_id::kViewOptionsButton},
                                              {statusText_, main_id::kStatusText},
                                              {sortButton_, main_id::kSortButton},
                                              {cleanUpButton_, main_id::kCleanUpButton},
                                              {categoryButton_, main_id::kCategoryButton}};
    for (const auto& [widget, id] : names) SetElementId(widget, id);

    resize(kMainWindowPreferredSize);
    setMinimumSize(kMainWindowMinimumSize);
}

void MainWindow::FitToScreen(const QRect& available) {
    const WindowPlacement placement = PlaceMainWindow(available);
    setMinimumSize(placement.minimum);
    setGeometry(placement.geometry);
}

void MainWindow::SetUpChrome() {
    StyleIconButton(minimiseButton_, "SysBtn\\Btn_min_16.svg", "最小化", 16, 16);
    StyleIconButton(maximiseButton_, "SysBtn\\Btn_max_16.svg", "最大化", 16, 16);
    StyleIconButton(closeButton_, "SysBtn\\Btn_close_16.svg", "关闭", 16, 16);
    // The tooltips name the keyboard shortcuts as well.
    StyleIconButton(settingsButton_, "SysBtn\\Btn_SetMenu_16.svg", "菜单 (Ctrl+,)", 16, 16);
    StyleIconButton(backButton_, "SysBtn\\Btn_Back_16.svg", "返回 (Esc)", 16, 16);
    StyleIconButton(reloadButton_, "SysBtn\\Btn_Reload_16.svg", "重载媒体库 (F5)", 16, 16);
    StyleIconButton(categoryButton_, "SysBtn\\Filter.svg", "分类查找", 18, 18);
    StyleCheckIconButton(viewOptionsButton_, "SysBtn\\Btn_more.svg", "SysBtn\\Btn_more.svg",
                         "预览区设置");
    StyleIconButton(sortButton_, "SysBtn\\Btn_Sort_16.svg", "排序", 16, 16);
    StyleIconButton(cleanUpButton_, "SysBtn\\Btn_DeleteInvalid.svg", "删除失效数据", 16, 16);
    StyleTextButton(addFolderButton_, "SysBtn\\ADD.png", "添加文件夹");
    StyleTextButton(addVideoButton_, "SysBtn\\ADD.png", "添加视频");
    StyleTextButton(matchButton_, "SysBtn\\Search_normal.png", kMatchCommandText);
    matchButton_->setToolTip(
        QStringLiteral("按文件名在影片数据库中查找还没有 NFO 的影片, "
                       "有把握的直接保存影片信息和海报, 其余留待确认"));
    for (QPushButton* button : {addFolderButton_, addVideoButton_}) button->setMinimumSize(96, 28);
    matchButton_->setMinimumSize(136, 28);
    for (QToolButton* button :
         {minimiseButton_, maximiseButton_, closeButton_, settingsButton_, backButton_,
          reloadButton_, unlockButton_, categoryButton_, viewOptionsButton_}) {
        button->setFixedSize(30, 30);
    }

    connect(minimiseButton_, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(maximiseButton_, &QAbstractButton::clicked, this, [this] { ToggleMaximised(this); });
    connect(closeButton_, &QAbstractButton::clicked, this, &QWidget::close);
    connect(backButton_, &QAbstractButton::clicked, this,
            [this] { ListLibrary({}, ListingMode::kBack); });
    connect(reloadButton_, &QAbstractButton::clicked, this, &MainWindow::Reload);
    connect(unlockButton_, &QAbstractButton::clicked, this, &MainWindow::ToggleLock);
    connect(addFolderButton_, &QAbstractButton::clicked, this, &MainWindow::AddFolder);
    connect(addVideoButton_, &QAbstractButton::clicked, this, &MainWindow::AddVideo);
    connect(settingsButton_, &QAbstractButton::clicked, this,
            [this] { OpenSettings(SettingsPage::kLibrary); });
    connect(viewOptionsButton_, &QAbstractButton::clicked, this, &MainWindow::OpenViewOptions);
    connect(sortButton_, &QAbstractButton::clicked, this, &MainWindow::ShowSortMenu);
    connect(cleanUpButton_, &QAbstractButton::clicked, this, &MainWindow::PurgeMissing);
    connect(categoryButton_, &QAbstractButton::clicked, this, &MainWindow::OpenFilterPanel);
}

void MainWindow::SetUpShortcuts() {
    const auto add = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (QLineEdit* field = searchEdit_->Field()) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
        }
    });
    add(QKeySequence(Qt::Key_F5), [this] { Reload(); });
    // The search box takes Ctrl+Z for its own text while it has the focus.
    add(QKeySequence::Undo, [this] {
        if (deleteFollow_) deleteFollow_->Undo();
    });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { OpenFilterPanel(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { OpenSettings(SettingsPage::kLibrary); });
    if (QLineEdit* field = searchEdit_->Field()) field->setToolTip(QStringLiteral("搜索 (Ctrl+F)"));
}

// Keys that reach the window itself. A line edit passes Enter and Esc on to its parents, so
// keys typed into the search or rename box are left alone here.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    QWidget* focused = QApplication::focusWidget();
    const bool typing = qobject_cast<QLineEdit*>(focused) != nullptr ||
                        qobject_cast<QTextEdit*>(focused) != nullptr;
    // Esc leaves the search results also while the search box still has the focus, as it
    // has right after a search.
    if (commands_ != nullptr && typing && focused == searchEdit_->Field() &&
        event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier) &&
        backButton_->isEnabled()) {
        ListLibrary({}, ListingMode::kBack);
        if (focusSink_) focusSink_->setFocus(Qt::ShortcutFocusReason);
        event->accept();
        return;
    }
    if (commands_ == nullptr || typing || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Escape:
            if (backButton_->isEnabled()) ListLibrary({}, ListingMode::kBack);
            break;
        // The keys act on the film the panel shows (a listing selects one without a press).
        case Qt::Key_Return:
        case Qt::Key_Enter:
            wall_->AdoptSelection();
            commands_->PlayCurrent();
            break;
        case Qt::Key_F2:
            wall_->AdoptSelection();
            commands_->RenameCurrent();
            break;
        case Qt::Key_Delete:
            wall_->AdoptSelection();
            commands_->DeleteCurrent();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void MainWindow::OpenSettings(SettingsPage page) {
    if (shutDown_ || !ConfirmOwner()) return;
    // Films brought back on the library page appear once the window has closed.
    int restored = 0;
    ShowSettingsWindow(this, *wall_, page, &store_, [&restored](int count) { restored += count; });
    if (shutDown_) return;
    // The password may have been set, changed or removed there.
    lock_.PasswordChanged(StoredPasswordForm());
    ShowLockState();
    follow_->ApplySettings();
    if (store_.PrivateHidden() != lock_.IsLocked()) {
        FollowLockInListing(store_.PrivateHidden());
    } else if (restored > 0 && listing_) {
        listing_->RelistShown();
    }
}

// The editor is guarded as it opens: everything it does ends in its save.
void MainWindow::OpenMetadataEditor(const std::string& videoPath) {
    if (shutDown_ || !ConfirmOwner()) return;
    ShowNfoForm(this, videoPath, [this](const FilmSaved& saved) {
        ApplyFilmSaved(saved, *wall_, [this](const ColumnUpdate& update) { UpdateColumn(update); });
        ShowFilm(saved.path);
    });
}

void MainWindow::OpenViewOptions() {
    cineshelf::OpenViewOptions(*this, viewOptionsButton_,
                               [this] { OpenSettings(SettingsPage::kPosterWall); });
}

bool MainWindow::ConfirmOwner() {
    if (!lock_.IsLocked()) return true;
    const auto entered =
        AppPasswordPrompt().Ask(this, QStringLiteral("这项操作需要管理员密码。"), lock_.WaitLeft());
    if (!entered) return false;
    const auto attempt = lock_.Unlock(entered->toStdString());
    switch (attempt.outcome) {
        case OwnerLock::Outcome::kUnlocked:
            ChangeSettings([](Settings& settings) { settings.unlockState = 1; });
            ShowLockState();
            // The command asking goes on with the item it was given: the private films join
            // the wall at the next listing, not under its feet.
            store_.SetPrivateHidden(false);
            return true;
        case OwnerLock::Outcome::kWrong:
            ShowNotice(kWrongPasswordText, "提示");
            return false;
        case OwnerLock::Outcome::kTooSoon:
            ShowNotice(std::string(kWrongPasswordText) + ",请等待 " +
                           std::to_string(attempt.wait.count()) + " 秒后再试",
                       "提示");
            return false;
    }
    return false;
}

void MainWindow::ToggleLock() {
    // The wall was listed with private films hidden or shown as the store says now; an unlock
    // below changes the store's side at once.
    const bool wallHidesPrivate = store_.PrivateHidden();
    if (!lock_.HasPassword()) {
        ShowNotice("尚未设置管理员密码,可在设置的“安全设置”页中设置。", "提示");
    } else if (lock_.IsLocked()) {
        ConfirmOwner();
    } else {
        lock_.Relock();
        ChangeSettings([](Settings& settings) { settings.unlockState = 0; });
    }
    ShowLockState();
    FollowLockInListing(wallHidesPrivate);
}

void MainWindow::ShowLockState() {
    if (!lock_.HasPassword()) {
        StyleIconButton(unlockButton_, "SysBtn\\Unlock.svg", "未设置管理员密码", 20, 20);
    } else if (lock_.IsLocked()) {
        StyleIconButton(unlockButton_, "SysBtn\\Lock.svg", "解锁", 20, 20);
    } else {
        StyleIconButton(unlockButton_, "SysBtn\\Unlock.svg", "锁定", 20, 20);
    }
}

void MainWindow::FollowLockInListing(bool wallHidesPrivate) {
    const bool hidePrivate = lock_.IsLocked();
    if (!store_.IsOpen() || wallHidesPrivate == hidePrivate) return;
    store_.SetPrivateHidden(hidePrivate);
    if (listing_) listing_->RelistShown();
}

void MainWindow::InitMainWindow() {
    SetUpChrome();
    store_.Create();
    // A window that starts locked never shows the private films.
    store_.SetPrivateHidden(OwnerLock().IsLocked());

    // The settings may have changed since the window was made.
    wall_->ApplySettings();
    overlay_ = new ListingOverlay(wall_->View());
    SetElementId(overlay_, main_id::kListingOverlay);

    emptyHint_ = new EmptyLibraryHint(wall_->View()->viewport());
    connect(emptyHint_, &EmptyLibraryHint::addFolderClicked, this, &MainWindow::AddFolder);

    wallView_ = std::make_unique<WindowLibraryView>(*wall_, *this);
    handOver_ = std::make_unique<UiThreadHandOver>();
    workerView_ = std::make_unique<UiThreadLibraryView>(*wallView_, *handOver_);
    scanner_ = std::make_unique<LibraryScanner>(
        store_, *workerView_,
        [this](const std::string& path, const std::string& info) {
            // The probe worker waits until the window has taken the text.
            handOver_->Send([&] { ApplyProbeResult(path, info); });
        },
        DefaultThumbnailMaker());
    scanner_->SetImportProgressHook([this](const ImportProgress& progress) {
        handOver_->Post([this, progress] { ShowImportProgress(progress); });
    });
    connect(importStop_, &QPushButton::clicked, this, [this] {
        scanner_->CancelImport();
        importStop_->setEnabled(false);
    });
    listing_ = std::make_unique<LibraryListing>(store_, *scanner_, *workerView_, *this);
    follow_ = std::make_unique<LibraryFollow>(store_, *workerView_, *scanner_);

    commands_ = std::make_unique<WallCommands>(
        *this, *wall_, *nfoBox_, store_, *notifier_,
        [this](const std::string& path) { OpenMetadataEditor(path); });
    commands_->SetOwnerCheck([this] { return ConfirmOwner(); });
    commands_->SetPrivacyAllowed([this] { return !lock_.IsLocked(); });
    deleteFollow_ = std::make_unique<DeleteFollow>(*wall_, *commands_, [this] {
        if (listing_) listing_->RelistShown();
    });
    const auto applySaved = [this](const FilmSaved& saved) {
        ApplyFilmSaved(saved, *wall_, [this](const ColumnUpdate& update) { UpdateColumn(update); });
        if (saved.path == shownFilm_) ShowFilm(saved.path);
    };
    matching_ = std::make_unique<LibraryMatching>(
        *this, matchStatus_, *wall_, store_, *notifier_,
        LibraryMatching::Hooks{[this] { return ConfirmOwner(); },
                               applySaved,
                               [this, applySaved](QWidget* owner, const std::string& video) {
                                   bool saved = false;
                                   ShowNfoForm(
                                       owner, video,
                                       [&](const FilmSaved& film) {
                                           applySaved(film);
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
    wall_->SetContextMenuBuilder(
        [this](QMenu& menu, int, int) { commands_->BuildContextMenu(menu); });
    connect(wall_.get(), &ImageList::playRequested, this,
            [this](const QString& path) { commands_->Play(path); });
    connect(wall_.get(), &ImageList::filmSelected, this,
            qOverload<const QString&, const QString&>(&MainWindow::ShowFilm));
    connect(wall_.get(), &ImageList::titleRenamed, this,
            [this](const QString& path, const QString& title) {
                const std::string film = PathBytes(path);
                UpdateColumn({film, "name", title.toStdString()});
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

    SetUpShortcuts();
    LoadMediaInfo();
    const bool restWaiting = ListFirstPage();
    scanner_->StartProbe();
    EnableBackButton(false);
    qApp->installEventFilter(this);
    CheckUnlock({});
    lock_ = OwnerLock();
    ShowLockState();
    // A new library with its folders set: fill it now rather than wait for the reload button.
    if (wall_->Count(kLibraryGroup) == 0 && !GetSettings().libraryFolders.empty()) {
        scanner_->StartLibraryScan();
    }
    if (!restWaiting) follow_->ApplySettings();
    UpdateEmptyHint();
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
                      wall_->Count(kLibraryGroup) == 0 && !scanner_->IsImportRunning();
    if (show && !emptyHint_->isVisible()) {
        emptyHint_->SetHasLibraryFolders(!GetSettings().libraryFolders.empty());
        emptyHint_->raise();
    }
    emptyHint_->setVisible(show);
}

bool MainWindow::ListFirstPage() {
    // Enough films to cover the whole screen with posters, whatever size the window takes;
    // a small library is listed whole at once.
    constexpr int kSmallestFirstPage = 60;
    const QSize cell = wall_->View()->gridSize().expandedTo({1, 1});
    const QSize screenArea = screen() ? screen()->availableGeometry().size() : QSize(3840, 2160);
    const int onScreen =
        (screenArea.width() / cell.width() + 1) * (screenArea.height() / cell.height() + 2);
    if (!listing_->ListFirstPage(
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
    if (!listing_ || shutDown_) return;
    // Nothing when a whole listing came between.
    listing_->ListRestOfLibrary();
    // The watcher sets up its watches once the first listing is whole: on a small machine its
    // thousands of calls would slow the window's first paint. (Applying again changes nothing.)
    follow_->ApplySettings();
}

void MainWindow::ListLibrary(const QString& text, ListingMode mode) {
    if (listing_) listing_->ListLibrary(text.toStdString(), mode);
}

void MainWindow::FilterLibrary(const FilmFilter& filter) {
    if (listing_) listing_->FilterLibrary(filter);
}

void MainWindow::OpenFilterPanel() {
    if (!listing_ || shutDown_) return;
    cineshelf::OpenFilterPanel(*this, categoryButton_);
}

void MainWindow::ImportPaths(const QStringList& paths) {
    if (!scanner_ || paths.isEmpty()) return;
    std::vector<std::string> bytes;
    for (const auto& path : paths) bytes.push_back(PathBytes(path));
    scanner_->StartDropImport(std::move(bytes));
}

void MainWindow::Reload() {
    scanner_->StartLibraryScan();
    scanner_->FinishScanView(kLibraryGroup);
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
        follow_->ApplySettings();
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
    const std::pair<const char*, ListingMode> entries[] = {{"按影片标题", ListingMode::kSortTitle},
                                                           {"按发布时间", ListingMode::kSortDate},
                                                           {"随机排序", ListingMode::kSortRandom}};
    for (const auto& [text, mode] : entries) {
        connect(menu.addAction(QString::fromUtf8(text)), &QAction::triggered, this,
                [this, mode = mode] { ListLibrary({}, mode); });
    }
    menu.exec(QCursor::pos());
}

void MainWindow::PurgeMissing() {
    if (ConfirmOwner()) PurgeMissingVideos(store_, *workerView_, *listing_);
}

void MainWindow::UpdateColumn(const ColumnUpdate& request) {
    try {
        store_.UpdateItem(request.path, request.column, request.text);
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
        if (!path.empty()) info = store_.GetItem(path, "INFO");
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
        title = store_.GetItem(path, "name");
    } catch (const std::exception&) {
        return;  // the NFO's title stays
    }
    if (!title.empty()) nfoBox_->TitleLine()->setText(QString::fromStdString(title));
}

void MainWindow::ShowDetailPanel(bool show) {
    nfoBox_->SetPanelShown(show);
    const int margin = show ? 0 : WallCentringMargin(wall_->GetWidth(), wall_->ItemSize().width());
    wallLayout_->setContentsMargins(margin, 0, 0, 0);
    layout()->activate();
    update();
}

void MainWindow::SetPosterPainting(bool paint) {
    nfoBox_->SetPosterShown(paint);
    update();
}

void MainWindow::ApplyProbeResult(const std::string& path, const std::string& info) {
    if (shutDown_) return;
    try {
        store_.UpdateItem(path, "INFO", info);
    } catch (const std::exception&) {
        return;  // the store is closing; the next probe run reads the file again
    }
    if (info.empty()) return;
    wall_->UpdateItemsOf(path, [&](WallItem& record) { record.info = info; });
}

void MainWindow::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Workers first: they use the store and the wall.
    if (handOver_) handOver_->Close();
    if (follow_) follow_->Stop();
    if (scanner_) scanner_->StopWorkers();
    if (matching_) matching_->Shutdown();
    qApp->removeEventFilter(this);
    store_.Close();
    wall_->ReleasePictures();
}

// --- Notices and ListingControls --------------------------------------------------------

void MainWindow::ShowNotice(const std::string& text, const std::string& caption) {
    notifier_->Show(this, ToQString(text), ToQString(caption));
}

void MainWindow::EnableBackButton(bool enable) { backButton_->setEnabled(enable); }
void MainWindow::SetSearchText(const std::string& text) { searchEdit_->SetText(ToQString(text)); }
void MainWindow::ShowListingOverlay() {
    if (overlay_) overlay_->ShowOpaque();
}
void MainWindow::FadeOutListingOverlay() {
    if (overlay_) overlay_->FadeOut();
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
    if (paths.isEmpty() || !lock_.IsLocked()) {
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

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (StartWindowResize(this, event, kResizeGrip)) return;
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    ShowResizeCursor(this, event, kResizeGrip);
    QWidget::mouseMoveEvent(event);
}

void MainWindow::paintEvent(QPaintEvent*) { PaintWindowFrame(this); }

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        if (maximiseButton_ != nullptr) {
            const bool maximised = isMaximized();
            StyleIconButton(maximiseButton_,
                            maximised ? "SysBtn\\Btn_restore_16.svg" : "SysBtn\\Btn_max_16.svg",
                            maximised ? "还原" : "最大化", 16, 16);
        }
    }
    QWidget::changeEvent(event);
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
