#include "settings_ui/settings_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "cineshelf_version.h"
#include "library/owner_lock.h"
#include "library/password.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "online/tmdb.h"
#include "platform/element_id.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/removed_films_dialog.h"
#include "settings_ui/settings_window_ids.h"
#include "style/button_style.h"
#include "style/pickers.h"
#include "style/scroll_bar.h"
#include "style/theme.h"
#include "style/window_frame.h"
#include "views/image_list.h"
#include "views/poster_look.h"

namespace cineshelf {
namespace {

constexpr QSize kWindowSize{700, 540};
constexpr int kHeaderHeight = 44;
constexpr int kNavigationWidth = 132;
constexpr int kFolderRowHeight = 22;
// The password fields hold at most this many characters.
constexpr int kPasswordMaxLength = 259;

const QColor kBorder{255, 255, 255, 25};

// Folder rows keep the path's own bytes: a name that is not valid UTF-8 is saved unchanged.
constexpr int kPathBytesRole = Qt::UserRole;

// Folder rows of one fixed height.
class FolderRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kFolderRowHeight};
    }
};

// The window's own title bar: dragging it moves the window.
class Header : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (StartWindowMove(this, event)) return;
        QWidget::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme::kPanelBackground);
        painter.fillRect(QRect(0, height() - 1, width(), 1), kBorder);
    }
};

// The navigation column's background.
class NavigationColumn : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme::kPanelBackground);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), kBorder);
    }
};

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// Characters (code points) of a UTF-8 text, as the settings file counts them.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0x2028)) ||
           text.contains(QChar(0x2029));
}

// A filter field is one ";"-separated list on one line of the settings file: a pasted line
// break separates two entries.
QString FilterText(const QPlainTextEdit* edit) {
    QString text = edit->toPlainText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    for (const QChar lineBreak : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) {
        text.replace(lineBreak, u';');
    }
    return text;
}

// Labels in the first column sit level with the first line of their control.
void AddFormRow(QGridLayout* form, int row, QWidget* label, QWidget* control) {
    form->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    form->addWidget(control, row, 1);
}

void AddFormRow(QGridLayout* form, int row, QWidget* label, QLayout* controls) {
    form->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    form->addLayout(controls, row, 1);
}

void Check(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

// The checked option's setting text, or nothing when no option is checked.
std::optional<std::string_view> CheckedText(
    const QButtonGroup* group, std::initializer_list<std::pair<int, std::string_view>> texts) {
    const int id = group->checkedId();
    for (const auto& [option, text] : texts) {
        if (option == id) return text;
    }
    return std::nullopt;
}

}  // namespace

int SliderPosition(std::string_view stored, int fallback, int maximum) {
    while (!stored.empty() && (stored.front() == ' ' || stored.front() == '\t')) {
        stored.remove_prefix(1);
    }
    while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\t')) {
        stored.remove_suffix(1);
    }
    if (!stored.empty() && stored.front() == '+') stored.remove_prefix(1);
    double value = 0;
    const char* end = stored.data() + stored.size();
    const auto [stop, error] = std::from_chars(stored.data(), end, value);
    double position = fallback;
    if (!stored.empty() && error == std::errc() && stop == end && std::isfinite(value)) {
        position = std::round(value);
    }
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(maximum)));
}

SettingsWindow::SettingsWindow(QWidget* mainWindow, ImageList& wall, SettingsPage page,
                               Notifier* notifier)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint),
      mainWindow_(mainWindow),
      wall_(wall),
      ownNotifier_(notifier == nullptr ? std::make_unique<MessageBoxNotifier>() : nullptr),
      notifier_(notifier == nullptr ? ownNotifier_.get() : notifier) {
    setWindowTitle(QStringLiteral("设置"));
    setModal(true);
    setFixedSize(kWindowSize);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    outer->addWidget(BuildHeader());

    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(BuildNavigation());

    auto* right = new QVBoxLayout();
    right->setContentsMargins(28, 20, 28, 16);
    right->setSpacing(12);
    pages_ = new QStackedWidget(this);
    for (QWidget* built : {BuildLibraryPage(), BuildPosterPage(), BuildPlayPage(),
                           BuildNetworkPage(), BuildSecurityPage(), BuildAboutPage()}) {
        pages_->addWidget(built);
    }
    right->addWidget(pages_, 1);
    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(
        MakeHint(QStringLiteral("海报墙的外观改动会立即预览;按“保存”后写入设置。"), this), 1);
    QPushButton* save =
        MakeTextButton(this, settings_id::kSaveButton, QStringLiteral("保存"), [this] { Save(); });
    save->setMinimumWidth(96);
    footer->addWidget(save);
    right->addLayout(footer);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    const Settings atOpen = GetSettings();
    lookAtOpen_ = {atOpen.cornerRadius, atOpen.titleAlign, atOpen.dateStyle};
    LoadValues();
    ConnectHandlers();
    ShowPage(page == SettingsPage::kPosterWall ? settings_id::kPosterButton
                                               : settings_id::kLibraryButton);
}

SettingsWindow::~SettingsWindow() = default;

QWidget* SettingsWindow::BuildHeader() {
    auto* header = new Header(this);
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 10, 0);
    QLabel* title = MakeLabel(QStringLiteral("设置"), header, theme::kText, 11, QFont::DemiBold);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title);
    row->addStretch(1);
    auto* close = new QToolButton(header);
    SetElementId(close, settings_id::kCloseButton);
    close->setFixedSize(28, 28);
    StyleImageButton(close, QStringLiteral("SysBtn\\设置关闭.png"),
                     QStringLiteral("SysBtn\\设置关闭.png"), QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return header;
}

QWidget* SettingsWindow::BuildNavigation() {
    auto* column = new NavigationColumn(this);
    column->setFixedWidth(kNavigationWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 12, 1, 12);
    layout->setSpacing(2);
    navigation_ = new QButtonGroup(this);
    navigation_->setExclusive(true);
    const std::pair<int, const char*> entries[] = {
        {settings_id::kLibraryButton, "媒体库"}, {settings_id::kPosterButton, "海报墙"},
        {settings_id::kPlayButton, "播放"},      {settings_id::kNetworkButton, "联网"},
        {settings_id::kSecurityButton, "安全"},  {settings_id::kAboutButton, "关于"}};
    for (const auto& [id, text] : entries) {
        auto* button = new QPushButton(QString::fromUtf8(text), column);
        SetElementId(button, id);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(38);
        button->setFont(theme::UiFont(10));
        button->setStyleSheet(QStringLiteral(
            "QPushButton { color: rgba(255, 255, 255, 150); background: transparent;"
            " border: none; text-align: left; padding-left: 24px; }"
            "QPushButton:hover { color: rgba(255, 255, 255, 220);"
            " background: rgba(255, 255, 255, 12); }"
            "QPushButton:checked { color: rgba(255, 255, 255, 255);"
            " background: rgba(255, 255, 255, 22); border-left: 3px solid rgb(64, 158, 255);"
            " padding-left: 21px; }"));
        navigation_->addButton(button, id);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return column;
}

QWidget* SettingsWindow::BuildLibraryPage() {
    auto* page = new QWidget(this);
    SetElementId(page, settings_id::kLibraryPage);
    QVBoxLayout* layout = MakePageLayout(page, QStringLiteral("媒体库"));
    QGridLayout* form = MakeForm();

    formats_ = MakeFilterEdit(page, settings_id::kFormatEdit, 3);
    noFolders_ = MakeFilterEdit(page, settings_id::kNoFoldersEdit, 2);
    noText_ = MakeFilterEdit(page, settings_id::kNoTextEdit, 2);
    for (QPlainTextEdit* edit : {formats_, noFolders_, noText_}) edit->installEventFilter(this);
    AddFormRow(form, 0, MakeLabel(QStringLiteral("视频格式"), page), formats_);
    AddFormRow(form, 1, MakeLabel(QStringLiteral("排除文件夹"), page), noFolders_);
    AddFormRow(form, 2, MakeLabel(QStringLiteral("忽略关键字"), page), noText_);

    auto* defaultsRow = new QHBoxLayout();
    defaultsRow->addWidget(MakeHint(QStringLiteral("多项之间用英文分号“;”分隔。"), page), 1);
    defaultsRow->addWidget(MakeTextButton(page, settings_id::kDefaultsButton,
                                          QStringLiteral("恢复默认"),
                                          [this] { RestoreFilterDefaults(); }));
    form->addLayout(defaultsRow, 3, 1);

    folders_ = new QListWidget(page);
    SetElementId(folders_, settings_id::kFolderList);
    folders_->setSelectionMode(QAbstractItemView::SingleSelection);
    folders_->setUniformItemSizes(true);
    folders_->setItemDelegate(new FolderRowDelegate(folders_));
    folders_->setTextElideMode(Qt::ElideMiddle);
    folders_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleScrollBar(folders_);
    auto* folderButtons = new QVBoxLayout();
    folderButtons->setSpacing(8);
    folderButtons->addWidget(MakeTextButton(
        page, settings_id::kAddFolderButton, QStringLiteral("添加"), [this] { AddFolder(); },
        QStringLiteral("SysBtn\\ADD.png")));
    folderButtons->addWidget(MakeTextButton(page, settings_id::kRemoveFolderButton,
                                            QStringLiteral("移除"),
                                            [this] { RemoveSelectedFolder(); }));
    folderButtons->addWidget(MakeTextButton(page, settings_id::kRemoveAllFoldersButton,
                                            QStringLiteral("全部移除"),
                                            [this] { folders_->clear(); }));
    folderButtons->addStretch(1);
    auto* folderRow = new QHBoxLayout();
    folderRow->setSpacing(10);
    folderRow->addWidget(folders_, 1);
    folderRow->addLayout(folderButtons);
    form->addWidget(MakeLabel(QStringLiteral("媒体库文件夹"), page), 4, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    form->addLayout(folderRow, 4, 1);
    form->setRowStretch(4, 1);

    // Shown once the window knows the library store (SetRemovedFilms).
    removedRow_ = new QWidget(page);
    auto* removedLayout = new QHBoxLayout(removedRow_);
    removedLayout->setContentsMargins(0, 0, 0, 0);
    removedLayout->setSpacing(10);
    removedText_ = MakeHint(QString(), removedRow_);
    SetElementId(removedText_, settings_id::kRemovedFilmsText);
    removedLayout->addWidget(removedText_, 1);
    restoreRemoved_ =
        MakeTextButton(removedRow_, settings_id::kRestoreRemovedButton,
                       QStringLiteral("恢复已删除的影片"), [this] { RestoreRemovedFilms(); });
    // Wide enough for its whole text.
    restoreRemoved_->setMinimumWidth(
        restoreRemoved_->fontMetrics().horizontalAdvance(QStringLiteral("恢复已删除的影片")) + 36);
    removedLayout->addWidget(restoreRemoved_);
    removedLabel_ = MakeLabel(QStringLiteral("删除的影片"), page);
    form->addWidget(removedLabel_, 5, 0, Qt::AlignLeft | Qt::AlignVCenter);
    form->addWidget(removedRow_, 5, 1);
    removedLabel_->setVisible(false);
    removedRow_->setVisible(false);

    watchLibrary_ = MakeCheckBox(
        QStringLiteral("监视媒体库"), settings_id::kWatchLibraryCheck,
        QStringLiteral("窗口开着时, 媒体库文件夹里复制进来、移动、改名或删除的视频, 以及改写的 "
                       "NFO 和海报, 自动同步到库中"),
        page);
    form->addWidget(watchLibrary_, 6, 1, Qt::AlignLeft | Qt::AlignVCenter);
    skipExtras_ = MakeCheckBox(
        QStringLiteral("忽略样片、花絮与回收站"), settings_id::kSkipExtrasCheck,
        QStringLiteral("扫描和监视时不收入样片 (名称中有 sample)、花絮 (extras、trailers 等文件夹, "
                       "-trailer 等结尾的文件) 以及回收站和缩略图文件夹 (.Trash-*、$RECYCLE.BIN、"
                       "@eaDir 等)"),
        page);
    form->addWidget(skipExtras_, 7, 1, Qt::AlignLeft | Qt::AlignVCenter);

    layout->addLayout(form, 1);
    return page;
}

QWidget* SettingsWindow::BuildPosterPage() {
    auto* page = new QWidget(this);
    SetElementId(page, settings_id::kPosterPage);
    QVBoxLayout* layout = MakePageLayout(page, QStringLiteral("海报墙"));
    QGridLayout* form = MakeForm();
    form->setVerticalSpacing(16);

    auto optionRow = [page](QButtonGroup* group,
                            std::initializer_list<std::pair<int, const char*>> options) {
        auto* row = new QHBoxLayout();
        row->setSpacing(24);
        for (const auto& [id, text] : options) {
            row->addWidget(MakeOption(page, group, id, QString::fromUtf8(text)));
        }
        row->addStretch(1);
        return row;
    };
    auto sliderRow = [page](int id, int maximum, QSlider*& slider) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        slider = new QSlider(Qt::Horizontal, page);
        SetElementId(slider, id);
        slider->setRange(0, maximum);
        slider->setFocusPolicy(Qt::NoFocus);
        slider->setCursor(Qt::PointingHandCursor);
        QLabel* value = MakeLabel(QStringLiteral("0 px"), page);
        value->setFixedWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000 px")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        connect(slider, &QSlider::valueChanged, value,
                [value](int position) { value->setText(QStringLiteral("%1 px").arg(position)); });
        row->addWidget(slider, 1);
        row->addWidget(value);
        return row;
    };

    alignment_ = new QButtonGroup(this);
    subtitle_ = new QButtonGroup(this);
    int row = 0;
    AddFormRow(form, row++, MakeLabel(QStringLiteral("海报圆角"), page),
               sliderRow(settings_id::kRadiusSlider, kRadiusMaximum, radius_));
    AddFormRow(form, row++, MakeLabel(QStringLiteral("横向间隔"), page),
               sliderRow(settings_id::kColumnSpaceSlider, kColumnSpaceMaximum, columnSpace_));
    AddFormRow(form, row++, MakeLabel(QStringLiteral("纵向间隔"), page),
               sliderRow(settings_id::kRowSpaceSlider, kRowSpaceMaximum, rowSpace_));
    AddFormRow(form, row++, MakeLabel(QStringLiteral("标题对齐"), page),
               optionRow(alignment_, {{settings_id::kAlignLeft, "左对齐"},
                                      {settings_id::kAlignCentre, "居中"},
                                      {settings_id::kAlignRight, "右对齐"}}));
    AddFormRow(form, row++, MakeLabel(QStringLiteral("副标题"), page),
               optionRow(subtitle_, {{settings_id::kSubtitleFullDate, "年月日"},
                                     {settings_id::kSubtitleYear, "仅年份"},
                                     {settings_id::kSubtitleNone, "不显示"}}));

    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsWindow::BuildPlayPage() {
    auto* page = new QWidget(this);
    SetElementId(page, settings_id::kPlayPage);
    QVBoxLayout* layout = MakePageLayout(page, QStringLiteral("播放"));
    QGridLayout* form = MakeForm();

    player_ = new QLineEdit(page);
    SetElementId(player_, settings_id::kPlayerEdit);
    player_->setMaxLength(static_cast<int>(kMaxSettingLength));
    player_->setPlaceholderText(QStringLiteral("未设置:使用系统默认程序"));
    player_->setMinimumHeight(28);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(player_, 1);
    row->addWidget(MakeTextButton(page, settings_id::kPickPlayerButton, QStringLiteral("选择…"),
                                  [this] { PickPlayer(); }));
    row->addWidget(MakeTextButton(page, settings_id::kClearPlayerButton, QStringLiteral("清除"),
                                  [this] { player_->clear(); }));
    AddFormRow(form, 0, MakeLabel(QStringLiteral("外部播放器"), page), row);
    form->addWidget(
        MakeHint(
            QStringLiteral("播放影片时用这个程序打开影片文件;留空则用系统为该文件关联的程序。"),
            page),
        1, 1);

    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsWindow::BuildNetworkPage() {
    auto* page = new QWidget(this);
    SetElementId(page, settings_id::kNetworkPage);
    QVBoxLayout* layout = MakePageLayout(page, QStringLiteral("联网"));
    QGridLayout* form = MakeForm();

    // Common languages to pick; any other language tag can be typed.
    language_ = new QComboBox(page);
    SetElementId(language_, settings_id::kLanguageBox);
    language_->setEditable(true);
    language_->setInsertPolicy(QComboBox::NoInsert);
    const std::pair<const char*, const char*> languages[] = {
        {"zh-CN", "简体中文"}, {"zh-TW", "繁體中文(台湾)"}, {"zh-HK", "繁體中文(香港)"},
        {"en-US", "English"},  {"ja-JP", "日本語"},         {"ko-KR", "한국어"},
        {"fr-FR", "Français"}, {"de-DE", "Deutsch"},        {"es-ES", "Español"}};
    for (const auto& [tag, name] : languages) {
        language_->addItem(QString::fromLatin1(tag));
        language_->setItemData(language_->count() - 1, QString::fromUtf8(name), Qt::ToolTipRole);
    }
    language_->setMinimumHeight(28);
    language_->setMinimumWidth(160);
    auto* row = new QHBoxLayout();
    row->addWidget(language_);
    row->addStretch(1);
    AddFormRow(form, 0, MakeLabel(QStringLiteral("影片信息语言"), page), row);
    form->addWidget(
        MakeHint(QStringLiteral("从影片数据库获取标题和简介时使用的语言,也可以输入其他语言代码,"
                                "如 it-IT。没有这种语言的简介时,依次使用同一语言其他地区、"
                                "英文和影片原语言的简介。"),
                 page),
        1, 1);

    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsWindow::BuildSecurityPage() {
    auto* page = new QWidget(this);
    SetElementId(page, settings_id::kSecurityPage);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    passwordHeading_ = MakePageTitle(QString(), page);
    SetElementId(passwordHeading_, settings_id::kPasswordHeading);
    layout->addWidget(passwordHeading_);

    QGridLayout* form = MakeForm();
    auto passwordEdit = [page](int id) {
        auto* edit = new QLineEdit(page);
        SetElementId(edit, id);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(kPasswordMaxLength);
        edit->setMinimumHeight(28);
        return edit;
    };
    // A stored password is changed or removed only by whoever knows it.
    currentPassword_ = passwordEdit(settings_id::kCurrentPasswordEdit);
    QLabel* currentLabel = MakeLabel(QStringLiteral("当前密码"), page);
    currentPasswordRow_ = {currentLabel, currentPassword_};
    password_ = passwordEdit(settings_id::kPasswordEdit);
    passwordRepeat_ = passwordEdit(settings_id::kPasswordRepeatEdit);
    form->addWidget(currentLabel, 0, 0, Qt::AlignVCenter);
    form->addWidget(currentPassword_, 0, 1);
    form->addWidget(MakeLabel(QStringLiteral("新密码"), page), 1, 0, Qt::AlignVCenter);
    form->addWidget(password_, 1, 1);
    form->addWidget(MakeLabel(QStringLiteral("确认密码"), page), 2, 0, Qt::AlignVCenter);
    form->addWidget(passwordRepeat_, 2, 1);
    form->addWidget(
        MakeHint(QStringLiteral("两次输入相同的密码,保存后生效;两栏都留空则不改动现有密码。"
                                "修改或清除已有的密码需要输入当前密码。"),
                 page),
        3, 1);
    clearPassword_ =
        MakeTextButton(page, settings_id::kClearPasswordButton, QStringLiteral("清除密码"), [this] {
            // The new password fields mean nothing while checked.
            const bool clearing = clearPassword_->isChecked();
            password_->setEnabled(!clearing);
            passwordRepeat_->setEnabled(!clearing);
            password_->setPlaceholderText(
                clearing ? QStringLiteral("保存后清除密码;再按一次“清除密码”取消") : QString());
        });
    clearPassword_->setCheckable(true);
    clearPassword_->setToolTip(QStringLiteral("保存时清除管理员密码 (需要当前密码)"));
    form->addWidget(clearPassword_, 4, 1, Qt::AlignLeft);

    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsWindow::BuildAboutPage() {
    auto* page = new QWidget(this);
    SetElementId(page, settings_id::kAboutPage);
    QVBoxLayout* layout = MakePageLayout(page, QStringLiteral("关于"));
    layout->addSpacing(24);
    layout->addWidget(MakeLabel(QStringLiteral("CineShelf"), page, theme::WithAlpha(Qt::white, 240),
                                20, QFont::DemiBold),
                      0, Qt::AlignHCenter);
    layout->addWidget(MakeLabel(QStringLiteral("个人影片库管理"), page, kHintText, 10), 0,
                      Qt::AlignHCenter);
    auto* versionRow = new QHBoxLayout();
    versionRow->addStretch(1);
    versionRow->addWidget(MakeLabel(QStringLiteral("版本"), page, kHintText));
    QLabel* version = MakeLabel(QString::fromLatin1(kCineShelfVersion), page);
    SetElementId(version, settings_id::kVersionText);
    versionRow->addWidget(version);
    versionRow->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(versionRow);
    layout->addStretch(1);
    return page;
}

void SettingsWindow::LoadValues() {
    // The sliders, the folder list and the heading show the settings in memory; the fields
    // and options show what the file holds.
    const Settings settings = GetSettings();
    radius_->setValue(SliderPosition(settings.cornerRadius,
                                     PosterCornerRadius(settings.cornerRadius), kRadiusMaximum));
    columnSpace_->setValue(SliderPosition(
        settings.horizontalGap, PosterSpacing(settings.horizontalGap), kColumnSpaceMaximum));
    rowSpace_->setValue(SliderPosition(settings.verticalGap, PosterSpacing(settings.verticalGap),
                                       kRowSpaceMaximum));

    // The alignment and the subtitle show what the wall uses now (the key's default is the
    // loader's "中", so a file without it shows the centred titles the wall draws).
    const std::string& align = settings.titleAlign;
    if (align == "左") Check(alignment_, settings_id::kAlignLeft);
    if (align == "中") Check(alignment_, settings_id::kAlignCentre);
    if (align == "右") Check(alignment_, settings_id::kAlignRight);
    const std::string& mode = settings.dateStyle;
    if (mode == kSubtitleFullDate) Check(subtitle_, settings_id::kSubtitleFullDate);
    if (mode == kSubtitleYear) Check(subtitle_, settings_id::kSubtitleYear);
    if (mode == kSubtitleNone) Check(subtitle_, settings_id::kSubtitleNone);

    // Without the key the field shows the patterns the scan uses then: an empty field saved as
    // it is would make every later scan find no video at all.
    formats_->setPlainText(
        Utf8(ReadSetting(ini::kFilterSection, ini::kVideoPatterns, kDefaultVideoPatterns)));
    noFolders_->setPlainText(Utf8(ReadSetting(ini::kFilterSection, ini::kExcludedFolders)));
    noText_->setPlainText(Utf8(ReadSetting(ini::kFilterSection, ini::kIgnoredWords)));
    watchLibrary_->setChecked(WatchesLibrary(settings));
    skipExtras_->setChecked(SkipsExtras(settings));

    for (const std::string& folder : settings.libraryFolders) {
        const QByteArray bytes = QByteArray::fromStdString(folder);
        auto* row = new QListWidgetItem(QFile::decodeName(bytes), folders_);
        row->setData(kPathBytesRole, bytes);
    }

    playerBytes_ = ReadSetting(ini::kPlaySection, ini::kPlayer);
    player_->setText(QFile::decodeName(QByteArray::fromStdString(playerBytes_)));
    playerShown_ = player_->text();
    language_->setCurrentText(QString::fromStdString(
        UsableLanguage(ReadSetting(ini::kNetwork, ini::kTmdbLanguage, kDefaultTmdbLanguage))));

    passwordHeading_->setText(settings.password.empty() ? QStringLiteral("创建管理员密码")
                                                        : QStringLiteral("修改管理员密码"));
    // The file decides, not memory: the lock reads the file too.
    storedPassword_ = StoredPasswordForm();
    for (QWidget* part : currentPasswordRow_) part->setVisible(!storedPassword_.empty());
    clearPassword_->setVisible(!storedPassword_.empty());
}

void SettingsWindow::ConnectHandlers() {
    // Connected after the initial selections: opening the window leaves the wall as it is.
    connect(navigation_, &QButtonGroup::idClicked, this, &SettingsWindow::ShowPage);
    for (QSlider* slider : {radius_, columnSpace_, rowSpace_}) {
        connect(slider, &QSlider::valueChanged, this,
                [this, slider](int position) { SliderMoved(slider, position); });
    }
    for (QButtonGroup* group : {alignment_, subtitle_}) {
        connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
            if (checked) OptionChecked(id);
        });
    }
}

void SettingsWindow::ShowPage(int navigationId) {
    // The navigation buttons in the order of the pages.
    const int buttons[] = {settings_id::kLibraryButton,  settings_id::kPosterButton,
                           settings_id::kPlayButton,     settings_id::kNetworkButton,
                           settings_id::kSecurityButton, settings_id::kAboutButton};
    for (int page = 0; page < static_cast<int>(std::size(buttons)); ++page) {
        if (buttons[page] != navigationId) continue;
        if (QAbstractButton* navigation = navigation_->button(navigationId)) {
            navigation->setChecked(true);
        }
        pages_->setCurrentIndex(page);
    }
}

void SettingsWindow::SliderMoved(QSlider* slider, int position) {
    if (slider == radius_) {
        ChangeSettings(
            [position](Settings& settings) { settings.cornerRadius = std::to_string(position); });
    } else if (slider == columnSpace_) {
        wall_.SetColumnSpace(position);
    } else if (slider == rowSpace_) {
        wall_.SetRowSpace(position);
        wall_.SetGroupHeight(-position);
    }
    wall_.RefreshData();
    wall_.Redraw();
}

void SettingsWindow::OptionChecked(int id) {
    std::string_view align;
    std::string_view mode;
    switch (id) {
        case settings_id::kAlignLeft:
            align = "左";
            break;
        case settings_id::kAlignCentre:
            align = "中";
            break;
        case settings_id::kAlignRight:
            align = "右";
            break;
        case settings_id::kSubtitleFullDate:
            mode = kSubtitleFullDate;
            break;
        case settings_id::kSubtitleYear:
            mode = kSubtitleYear;
            break;
        case settings_id::kSubtitleNone:
            mode = kSubtitleNone;
            break;
        default:
            return;
    }
    std::string currentMode;
    ChangeSettings([&](Settings& settings) {
        if (!align.empty()) settings.titleAlign = std::string(align);
        if (!mode.empty()) settings.dateStyle = std::string(mode);
        currentMode = settings.dateStyle;
    });
    const QSize size = PosterItemSize(currentMode);
    wall_.SetItemSize(size.width(), size.height());
    wall_.RefreshData();
    wall_.Redraw();
}

void SettingsWindow::AddFolder() {
    const QString folder = AppPickers().PickFolder(this);
    if (folder.isEmpty()) return;
    // "|" joins the folders in the settings file and a line break would end the value: such
    // a path could not come back as the same folder.
    if (!CanKeepLibraryFolder(folder.toStdString())) {
        Notify(QString::fromUtf8(kUnkeepableFolderText) + folder, QStringLiteral("提示"));
        return;
    }
    auto* row = new QListWidgetItem(folder, folders_);
    row->setData(kPathBytesRole, QFile::encodeName(folder));
}

void SettingsWindow::RemoveSelectedFolder() {
    const QList<QListWidgetItem*> selected = folders_->selectedItems();
    if (selected.isEmpty()) return;
    delete selected.first();
}

void SettingsWindow::PickPlayer() {
    const QString program = AppPickers().PickProgram(this);
    if (!program.isEmpty()) player_->setText(program);
}

void SettingsWindow::SetRemovedFilms(VideoDatabase* store, std::function<void(int)> restored) {
    store_ = store;
    onRestored_ = std::move(restored);
    removedLabel_->setVisible(store_ != nullptr);
    removedRow_->setVisible(store_ != nullptr);
    ShowRemovedCount();
}

void SettingsWindow::ShowRemovedCount() {
    if (store_ == nullptr) return;
    std::size_t count = 0;
    try {
        count = store_->RemovedItems().size();
    } catch (const std::exception&) {
        // The store cannot be read now: nothing to offer.
    }
    removedText_->setText(count == 0
                              ? QStringLiteral("没有删除的影片。")
                              : QStringLiteral("%1 部影片已从媒体库删除,扫描时跳过。").arg(count));
    restoreRemoved_->setEnabled(count > 0);
}

void SettingsWindow::RestoreRemovedFilms() {
    if (store_ == nullptr) return;
    RemovedFilmsDialog list(*store_, *notifier_, this);
    list.exec();
    const int restored = list.Restored();
    ShowRemovedCount();
    if (restored > 0) {
        removedText_->setText(
            QStringLiteral("已恢复 %1 部影片到媒体库,关闭设置后显示。").arg(restored));
    }
    if (onRestored_ && restored > 0) onRestored_(restored);
}

void SettingsWindow::RestoreFilterDefaults() {
    formats_->setPlainText(Utf8(kDefaultVideoPatterns));
    noFolders_->setPlainText(Utf8(kDefaultExcludedFolders));
    noText_->setPlainText(Utf8(kDefaultIgnoredWords));
}

bool SettingsWindow::Save() {
    const QString password = password_->text();
    if (password != passwordRepeat_->text()) {
        Notify(QStringLiteral("请重新输入密码"), QStringLiteral("密码错误"));
        return false;
    }
    // Characters beyond code 254 do not survive the scrambler: such a password could never
    // be entered again.
    for (const QChar character : password) {
        if (character.unicode() < 1 || character.unicode() > 254) {
            Notify(QStringLiteral("密码只能使用英文字母、数字和常用符号,请重新输入密码"),
                   QStringLiteral("密码错误"));
            return false;
        }
    }
    const bool clearing = clearPassword_->isChecked() && !storedPassword_.empty();
    if ((clearing || !password.isEmpty()) && !storedPassword_.empty() &&
        !PasswordMatches(storedPassword_, Utf8(currentPassword_->text()))) {
        Notify(QStringLiteral("当前密码不正确,未保存任何设置"),
               QString::fromUtf8(kWrongPasswordText));
        currentPassword_->setFocus();
        currentPassword_->selectAll();
        return false;
    }

    std::string folderList;
    for (int row = 0; row < folders_->count(); ++row) {
        if (row > 0) folderList += '|';
        folderList += folders_->item(row)->data(kPathBytesRole).toByteArray().toStdString();
    }
    const QString playerText = player_->text();
    if (HasLineBreak(playerText)) {
        Notify(QStringLiteral("播放器路径中不能含有换行符。"), QStringLiteral("提示"));
        return false;
    }
    // The player path keeps the bytes it was read with unless it was changed here.
    const std::string player =
        playerText == playerShown_ ? playerBytes_ : QFile::encodeName(playerText).toStdString();

    struct Value {
        std::string_view section;
        std::string_view key;
        std::string text;
        const char* name;
    };
    std::vector<Value> values;
    values.push_back(
        {ini::kFilterSection, ini::kVideoPatterns, Utf8(FilterText(formats_)), "视频格式"});
    values.push_back(
        {ini::kFilterSection, ini::kExcludedFolders, Utf8(FilterText(noFolders_)), "排除文件夹"});
    values.push_back(
        {ini::kFilterSection, ini::kIgnoredWords, Utf8(FilterText(noText_)), "忽略关键字"});
    if (auto align = CheckedText(alignment_, {{settings_id::kAlignLeft, "左"},
                                              {settings_id::kAlignCentre, "中"},
                                              {settings_id::kAlignRight, "右"}})) {
        values.push_back({ini::kPosterSection, ini::kTitleAlign, std::string(*align), "标题对齐"});
    }
    if (auto mode = CheckedText(subtitle_, {{settings_id::kSubtitleFullDate, kSubtitleFullDate},
                                            {settings_id::kSubtitleYear, kSubtitleYear},
                                            {settings_id::kSubtitleNone, kSubtitleNone}})) {
        values.push_back({ini::kPosterSection, ini::kDateStyle, std::string(*mode), "副标题"});
    }
    values.push_back(
        {ini::kPosterSection, ini::kCornerRadius, std::to_string(radius_->value()), "海报圆角"});
    values.push_back({ini::kPosterSection, ini::kHorizontalGap,
                      std::to_string(columnSpace_->value()), "横向间隔"});
    values.push_back(
        {ini::kPosterSection, ini::kVerticalGap, std::to_string(rowSpace_->value()), "纵向间隔"});
    values.push_back({ini::kFilterSection, ini::kLibraryFolders, folderList, "媒体库文件夹"});
    // As the language: a file without the key keeps going without it while it stays on.
    if (!watchLibrary_->isChecked() ||
        !ReadSetting(ini::kFilterSection, ini::kWatchLibrary).empty()) {
        values.push_back({ini::kFilterSection, ini::kWatchLibrary,
                          watchLibrary_->isChecked() ? "1" : "0", "监视媒体库"});
    }
    if (!skipExtras_->isChecked() || !ReadSetting(ini::kFilterSection, ini::kSkipExtras).empty()) {
        values.push_back({ini::kFilterSection, ini::kSkipExtras,
                          skipExtras_->isChecked() ? "1" : "0", "忽略样片、花絮与回收站"});
    }
    values.push_back({ini::kPlaySection, ini::kPlayer, player, "外部播放器"});
    const std::string language = language_->currentText().trimmed().toStdString();
    if (UsableLanguage(language) != language) {
        Notify(QStringLiteral("影片信息语言应为语言代码,如 zh-CN 或 en-US。"),
               QStringLiteral("提示"));
        return false;
    }
    // A file without the key keeps going without it while the default is chosen.
    if (language != kDefaultTmdbLanguage ||
        !ReadSetting(ini::kNetwork, ini::kTmdbLanguage).empty()) {
        values.push_back({ini::kNetwork, ini::kTmdbLanguage, language, "影片信息语言"});
    }

    // A longer value would come back cut: refuse it before anything is written.
    for (const Value& value : values) {
        if (CharacterCount(value.text) > kMaxSettingLength) {
            Notify(QStringLiteral("“%1”的内容超过%2个字符,无法保存。")
                       .arg(QString::fromUtf8(value.name))
                       .arg(kMaxSettingLength),
                   QStringLiteral("提示"));
            return false;
        }
    }

    try {
        if (clearing) {
            WriteSetting(ini::kSecuritySection, ini::kPassword, "");
        } else if (!password.isEmpty()) {
            WriteSetting(ini::kSecuritySection, ini::kPassword,
                         ScramblePassword(Utf8(password), kPasswordKey));
        }
        for (const Value& value : values) WriteSetting(value.section, value.key, value.text);
    } catch (const std::exception& error) {
        // The window stays open with everything the user entered.
        Notify(QStringLiteral("设置保存失败:%1").arg(QString::fromUtf8(error.what())),
               QStringLiteral("提示"));
        return false;
    }

    LoadSettings();
    wall_.RefreshData();
    wall_.Redraw();
    accept();
    return true;
}

void SettingsWindow::done(int result) {
    if (result != QDialog::Accepted) RestoreWallLook();
    QDialog::done(result);
}

void SettingsWindow::RestoreWallLook() {
    Settings settings;
    ChangeSettings([&](Settings& current) {
        current.cornerRadius = lookAtOpen_.radius;
        current.titleAlign = lookAtOpen_.align;
        current.dateStyle = lookAtOpen_.mode;
        settings = current;
    });
    wall_.SetColumnSpace(PosterSpacing(settings.horizontalGap));
    wall_.SetRowSpace(PosterSpacing(settings.verticalGap));
    wall_.SetGroupHeight(-PosterSpacing(settings.verticalGap));
    const QSize size = PosterItemSize(settings.dateStyle);
    wall_.SetItemSize(size.width(), size.height());
    wall_.RefreshData();
    wall_.Redraw();
}

void SettingsWindow::Notify(const QString& text, const QString& caption) {
    notifier_->Show(this, text, caption);
}

void SettingsWindow::paintEvent(QPaintEvent*) { PaintWindowFrame(this, kBorder); }

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    // The filter fields wrap long lists but hold one line: Enter adds no line break.
    if (event->type() == QEvent::KeyPress &&
        (watched == formats_ || watched == noFolders_ || watched == noText_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QDialog::eventFilter(watched, event);
}

int ShowSettingsWindow(QWidget* mainWindow, ImageList& wall, SettingsPage page,
                       VideoDatabase* store, std::function<void(int)> restored) {
    SettingsWindow form(mainWindow, wall, page);
    if (store != nullptr) form.SetRemovedFilms(store, std::move(restored));
    return form.exec();
}

}  // namespace cineshelf
