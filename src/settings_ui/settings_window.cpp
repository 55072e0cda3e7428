/*
 * Builds the frameless modal settings window: a draggable header, a navigation column whose button
 * group switches a stack of six pages, and a footer whose 保存 button runs Save. The constructor
 * loads each page. Save checks the password page, collects each page's values in a fixed order and
 * refuses any value too long for the file. It then writes all entries, the password first, in one
 * WriteSettings call, and redraws the wall. Any close other than an accepted save goes through
 * done, where the poster page undoes its live preview.
 */
#include "settings_ui/settings_window.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "library/settings.h"
#include "platform/element_id.h"
#include "settings_ui/about_page.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/library_page.h"
#include "settings_ui/network_page.h"
#include "settings_ui/play_page.h"
#include "settings_ui/security_page.h"
#include "settings_ui/settings_window_ids.h"
#include "style/button_style.h"
#include "style/theme.h"
#include "style/window_frame.h"
#include "views/image_list.h"

namespace cineshelf {
namespace {

constexpr QSize kWindowSize{700, 540};
constexpr int kHeaderHeight = 44;
constexpr int kNavigationWidth = 132;

// White at alpha 25 of 255, used for the header, navigation and window frame lines.
const QColor kBorder{255, 255, 255, 25};

// The window's own title bar: dragging it moves the window.
class Header : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A press that starts a window move is consumed; any other press goes on to QWidget.
        if (StartWindowMove(this, event)) return;
        QWidget::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme::kPanelBackground);
        // A one-pixel border line along the bottom edge.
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
        // A one-pixel border line along the right edge, beside the pages.
        painter.fillRect(QRect(width() - 1, 0, 1, height()), kBorder);
    }
};

// Characters (code points) of a UTF-8 text, as the settings file counts them.
std::size_t CharacterCount(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "海报" is 6 bytes and 2
    // characters, and "abc" is 3 of each.
    std::size_t count = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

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
    library_ = new LibraryPage(*notifier_, pages_);
    poster_ = new PosterPage(wall_, pages_);
    play_ = new PlayPage(pages_);
    network_ = new NetworkPage(pages_);
    security_ = new SecurityPage(pages_);
    // In the order of the navigation buttons.
    for (QWidget* shown : std::initializer_list<QWidget*>{library_, poster_, play_, network_,
                                                          security_, new AboutPage(pages_)}) {
        pages_->addWidget(shown);
    }
    right->addWidget(pages_, 1);
    right->addWidget(BuildFooter());
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    // The sliders, the folder list and the heading show the settings in memory; the fields
    // and options show what the file holds.
    const Settings settings = GetSettings();
    library_->Load(settings);
    poster_->Load(settings);
    play_->Load();
    network_->Load();
    security_->Load(settings);
    connect(navigation_, &QButtonGroup::idClicked, this, &SettingsWindow::ShowPage);
    // Any page other than kPosterWall opens on the library page.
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

QWidget* SettingsWindow::BuildFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(
        MakeHint(QStringLiteral("海报墙的外观改动会立即预览;按“保存”后写入设置。"), footer), 1);
    QPushButton* save = MakeTextButton(footer, settings_id::kSaveButton, QStringLiteral("保存"),
                                       [this] { Save(); });
    save->setMinimumWidth(96);
    row->addWidget(save);
    return footer;
}

void SettingsWindow::ShowPage(int navigationId) {
    // The navigation buttons in the order of the pages.
    const int buttons[] = {settings_id::kLibraryButton,  settings_id::kPosterButton,
                           settings_id::kPlayButton,     settings_id::kNetworkButton,
                           settings_id::kSecurityButton, settings_id::kAboutButton};
    for (int page = 0; page < static_cast<int>(std::size(buttons)); ++page) {
        // An id not in the list changes neither the checked button nor the page.
        if (buttons[page] != navigationId) continue;
        if (QAbstractButton* navigation = navigation_->button(navigationId)) {
            navigation->setChecked(true);
        }
        pages_->setCurrentIndex(page);
    }
}

void SettingsWindow::SetRemovedFilms(VideoDatabase* store, std::function<void(int)> restored) {
    library_->SetRemovedFilms(store, std::move(restored));
}

void SettingsWindow::RestoreRemovedFilms() { library_->RestoreRemovedFilms(); }

void SettingsWindow::RestoreFilterDefaults() { library_->RestoreFilterDefaults(); }

bool SettingsWindow::Save() {
    // The password first: a wrong current one saves nothing at all.
    if (auto refusal = security_->Check()) {
        Notify(refusal->text, refusal->caption);
        return false;
    }
    // In the order the file has always been written in.
    std::vector<SettingToSave> values;
    library_->CollectFilters(values);
    poster_->Collect(values);
    library_->CollectFolders(values);
    // The network page is asked only when the play page accepted, so at most one refusal is shown.
    std::optional<SaveRefusal> refusal = play_->Collect(values);
    if (!refusal) refusal = network_->Collect(values);
    if (refusal) {
        Notify(refusal->text, refusal->caption);
        return false;
    }
    // A longer value would come back cut: refuse it before anything is written.
    for (const SettingToSave& value : values) {
        // A value of exactly kMaxSettingLength characters passes and one more is refused; the
        // message names the value by its page label.
        if (CharacterCount(value.text) > kMaxSettingLength) {
            Notify(QStringLiteral("“%1”的内容超过%2个字符,无法保存。")
                       .arg(QString::fromUtf8(value.name))
                       .arg(kMaxSettingLength),
                   QStringLiteral("提示"));
            return false;
        }
    }

    // One write of the file: every setting is saved, or none.
    const std::optional<std::string> password = security_->NewStoredForm();
    std::vector<IniEntry> entries;
    // An empty stored form is written too, which clears the password; with no value the password
    // key is not among the entries.
    if (password) entries.push_back({ini::kSecuritySection, ini::kPassword, *password});
    for (const SettingToSave& value : values) {
        entries.push_back({value.section, value.key, value.text});
    }
    try {
        // A failed write returns before LoadSettings and accept, so memory, the wall and the
        // window stay as they were.
        WriteSettings(entries);
    } catch (const std::exception& error) {
        // The window stays open with everything the user entered.
        Notify(QStringLiteral("设置保存失败:%1").arg(QString::fromUtf8(error.what())),
               QStringLiteral("提示"));
        return false;
    }

    // LoadSettings runs only after a successful write, and then the wall is refreshed and redrawn
    // with the result.
    LoadSettings();
    wall_.RefreshData();
    wall_.Redraw();
    // accept reaches done with Accepted, so the previewed look stays on the wall.
    accept();
    return true;
}

void SettingsWindow::done(int result) {
    // The close button, Escape and any other reject put the wall back as it was when the window
    // opened.
    if (result != QDialog::Accepted) poster_->RestoreWallLook();
    QDialog::done(result);
}

void SettingsWindow::Notify(const QString& text, const QString& caption) {
    notifier_->Show(this, text, caption);
}

void SettingsWindow::paintEvent(QPaintEvent*) { PaintWindowFrame(this, kBorder); }

int ShowSettingsWindow(QWidget* mainWindow, ImageList& wall, SettingsPage page,
                       VideoDatabase* store, std::function<void(int)> restored) {
    // The window lives on the stack. exec returns when it closes, with Accepted only after Save
    // succeeded.
    SettingsWindow form(mainWindow, wall, page);
    // Without a store the removed-films feature of the library page is not set up.
    if (store != nullptr) form.SetRemovedFilms(store, std::move(restored));
    return form.exec();
}

}  // namespace cineshelf
