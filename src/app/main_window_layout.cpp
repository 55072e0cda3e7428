/*
 * Builds the main window's widget tree in a fixed order and gives the frameless frame its mouse
 * and paint behaviour. BuildLayout runs the title bar, toolbar and body builders, which create the
 * buttons and panels and store them in the member pointers. BuildWall then puts the poster wall
 * into the wall layout that BuildBody made, and NameParts tags the parts with their element ids.
 * So BuildBody must come before BuildWall, and NameParts must come after every builder.
 * SetUpChrome styles and connects those same buttons, so it needs BuildLayout to have run, because
 * the pointers start as nullptr.
 */
#include "app/main_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/library_matching.h"
#include "app/main_window_ids.h"
#include "app/title_bar.h"
#include "library/settings.h"
#include "platform/element_id.h"
#include "style/button_style.h"
#include "style/theme.h"
#include "style/window_frame.h"
#include "views/image_list.h"
#include "views/nfo_box.h"
#include "views/search_edit.h"

// The main window's parts and frame: how it is laid out, how its buttons look and what they
// do, and how the frameless window is moved, resized and painted.
namespace cineshelf {
namespace {

// The outer layout's margin on each side: a band of the window's own area, one pixel wide, left
// around all of its parts.
constexpr int kResizeBorder = 1;
// The edge band a press resizes the window in: a little easier to catch than the border.
constexpr int kResizeGrip = kResizeBorder + 3;

}  // namespace

// For example, a free area of (0,0) 1366×728 gives the size 1280×728 at (43,0), and the minimum
// stays 844×640. A free area of 800×600 gives an 800×600 window whose minimum is also lowered to
// 800×600.
WindowPlacement PlaceMainWindow(const QRect& available, QSize preferred, QSize minimum) {
    // A rect with no width or height gives the preferred size at the origin and leaves the minimum
    // as it is.
    if (!available.isValid()) return {QRect(QPoint(0, 0), preferred), minimum};
    const QSize size = preferred.boundedTo(available.size());
    // Integer division sends an odd leftover pixel to the right or bottom: 1367 − 1280 = 87 leaves
    // 43 on the left and 44 on the right.
    const QPoint origin(available.x() + (available.width() - size.width()) / 2,
                        available.y() + (available.height() - size.height()) / 2);
    return {QRect(origin, size), minimum.boundedTo(available.size())};
}

void MainWindow::BuildLayout() {
    auto* outer = new QVBoxLayout(this);
    // The parts stop one border width short of the window's edge on every side.
    outer->setContentsMargins(kResizeBorder, kResizeBorder, kResizeBorder, kResizeBorder);
    outer->setSpacing(0);
    // The title bar (name, search box, the small icon buttons and the window buttons), the
    // toolbar, then the detail panel beside the wall with its status line and side buttons.
    outer->addWidget(BuildTitleBar());
    outer->addWidget(BuildToolbar());
    // Stretch 1 gives the body all the extra height, because the title bar and toolbar have fixed
    // heights.
    outer->addLayout(BuildBody(), 1);
    BuildWall();
    NameParts();
    // These are the sizes the window has until FitToScreen places it for a real screen, which can
    // lower the minimum.
    resize(kMainWindowPreferredSize);
    setMinimumSize(kMainWindowMinimumSize);
}

QWidget* MainWindow::BuildTitleBar() {
    auto* titleBar = new TitleBar(this);
    titleBar->setFixedHeight(44);
    auto* title = new QHBoxLayout(titleBar);
    title->setContentsMargins(14, 0, 8, 0);
    title->setSpacing(6);
    auto* name = new QLabel(QStringLiteral("CineShelf"), titleBar);
    name->setFont(theme::UiFont(11, QFont::DemiBold));
    // Presses on the name pass through to the title bar beneath it.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->addWidget(name);
    title->addStretch(1);
    searchEdit_ = new SearchEdit(titleBar);
    SetElementId(searchEdit_, main_id::kSearchHost);
    title->addWidget(searchEdit_);
    title->addSpacing(10);
    // Writes through pointers to the members, so each button is created and added left to right in
    // this order. The extra spacing before the minimise button separates the window buttons from
    // the icon buttons.
    for (QToolButton** button :
         {&unlockButton_, &categoryButton_, &viewOptionsButton_, &settingsButton_, &minimiseButton_,
          &maximiseButton_, &closeButton_}) {
        if (button == &minimiseButton_) title->addSpacing(10);
        *button = new QToolButton(titleBar);
        title->addWidget(*button);
    }

    return titleBar;
}

QWidget* MainWindow::BuildToolbar() {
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

    return toolbar;
}

QLayout* MainWindow::BuildBody() {
    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Takes no stretch, so the wall area beside it gets all the remaining width.
    nfoBox_ = new NfoBox(this);
    body->addWidget(nfoBox_);

    wallArea_ = new QWidget(this);
    wallLayout_ = new QVBoxLayout(wallArea_);
    wallLayout_->setContentsMargins(0, 0, 0, 0);
    wallLayout_->setSpacing(4);
    // Added to wallLayout_ before BuildWall adds the wall's view, so the status line sits above
    // the wall.
    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(12, 0, 12, 0);
    statusText_ = new QLabel(wallArea_);
    statusRow->addWidget(statusText_, 1);
    // Shown while an import runs: it stops after the video being stored.
    importStop_ = new QPushButton(QStringLiteral("停止导入"), wallArea_);
    importStop_->setObjectName(QStringLiteral("import-stop-button"));
    importStop_->setToolTip(QStringLiteral("停止导入; 已存入的影片保留在库中"));
    // Stays hidden until an import is running.
    importStop_->hide();
    statusRow->addWidget(importStop_);
    // Starts empty; its zero-margin row is there for the matching's buttons to be added to later.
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

    return body;
}

void MainWindow::BuildWall() {
    // Takes the keyboard focus away from edit boxes.
    focusSink_ = new QWidget(this);
    SetElementId(focusSink_, main_id::kFocusSink);
    focusSink_->setFocusPolicy(Qt::StrongFocus);
    focusSink_->setFixedSize(0, 0);
    focusSink_->move(0, 0);
    searchEdit_->SetFocusSink(focusSink_);
    // Needs statusText_, so BuildBody must already have run. The window owns the wall through
    // wall_, while the wall's view joins the wall area's layout.
    wall_ = std::make_unique<ImageList>(this, statusText_);
    wall_->SetFocusSink(focusSink_);
    // Stretch 1 lets the wall fill the height under the status row.
    wallLayout_->addWidget(wall_->View(), 1);
    // The keyboard starts on the wall, not in the search box that comes first in the tab
    // order: the arrows, F2 and Delete act on films from the first key.
    focusSink_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::NameParts() {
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
    // The search host and the focus sink are not in this list; their builders name them instead.
    for (const auto& [widget, id] : names) SetElementId(widget, id);
}

void MainWindow::FitToScreen(const QRect& available) {
    const WindowPlacement placement = PlaceMainWindow(available);
    // The minimum must go first: Qt clamps a geometry to the current minimum, so placing an
    // 800×600 window while the minimum is still 844×640 would enlarge it again.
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
    // The text buttons get a minimum size only, so they can still grow to fit their text.
    for (QPushButton* button : {addFolderButton_, addVideoButton_}) button->setMinimumSize(96, 28);
    matchButton_->setMinimumSize(136, 28);
    // Each title-bar and toolbar icon button is fixed at 30×30. The sort and clean-up buttons in
    // the status line keep the size their style gives them.
    for (QToolButton* button :
         {minimiseButton_, maximiseButton_, closeButton_, settingsButton_, backButton_,
          reloadButton_, unlockButton_, categoryButton_, viewOptionsButton_}) {
        button->setFixedSize(30, 30);
    }

    connect(minimiseButton_, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    // The button's icon is not changed here; changeEvent follows the state change that results
    // from the click.
    connect(maximiseButton_, &QAbstractButton::clicked, this, [this] { ToggleMaximised(this); });
    connect(closeButton_, &QAbstractButton::clicked, this, &QWidget::close);
    // The back button lists with empty text in kBack mode, the same call that Esc makes.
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

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // When the resize helper takes the press in the grip band, the base handler is not called for
    // it.
    if (StartWindowResize(this, event, kResizeGrip)) return;
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    // The cursor is updated on every move that reaches the window, and the move event then goes on
    // to the base handler.
    ShowResizeCursor(this, event, kResizeGrip);
    QWidget::mouseMoveEvent(event);
}

// The whole frame is drawn by the helper, and the event's region is not used.
void MainWindow::paintEvent(QPaintEvent*) { PaintWindowFrame(this); }

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // The button is still null if a state change arrives before BuildTitleBar has created it.
        if (maximiseButton_ != nullptr) {
            const bool maximised = isMaximized();
            // Swaps between the restore and maximise pictures and tooltips on every state change,
            // so the button matches the window however it was maximised or restored.
            StyleIconButton(maximiseButton_,
                            maximised ? "SysBtn\\Btn_restore_16.svg" : "SysBtn\\Btn_max_16.svg",
                            maximised ? "还原" : "最大化", 16, 16);
        }
    }
    QWidget::changeEvent(event);
}

}  // namespace cineshelf
