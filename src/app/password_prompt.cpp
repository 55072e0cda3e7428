/*
 * A framed password dialog and a process-wide prompt that the windows ask through.
 * AppPasswordPrompt hands out the replacement set by SetAppPasswordPrompt if there is one, else a
 * built-in DialogPasswordPrompt. That prompt builds a PasswordDialog on the stack, runs it
 * modally, and returns the field's text only when the dialog was accepted. With a positive wait,
 * the constructor disables 确定 and starts a one-second timer whose Tick counts down and enables 确定
 * again at zero.
 */
#include "app/password_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "style/theme.h"
#include "style/window_frame.h"

namespace cineshelf {
namespace {

// Not owned here; null means AppPasswordPrompt falls back to its built-in dialog.
PasswordPrompt* replacement = nullptr;

QString WaitText(int seconds) { return QStringLiteral("密码错误,请等待 %1 秒后再试").arg(seconds); }

}  // namespace

// The wait is cut to whole seconds; zero or less means no countdown, no timer and an enabled 确定.
PasswordDialog::PasswordDialog(QWidget* owner, const QString& reason, std::chrono::seconds wait)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      secondsLeft_(static_cast<int>(wait.count())) {
    setObjectName(QStringLiteral("password-dialog"));
    setWindowTitle(QStringLiteral("管理员密码"));
    setFixedWidth(320);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("管理员密码"), this);
    title->setFont(theme::UiFont(11, QFont::DemiBold));
    layout->addWidget(title);
    auto* text = new QLabel(reason, this);
    text->setWordWrap(true);
    text->setFont(theme::UiFont());
    layout->addWidget(text);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("password-field"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setMinimumHeight(28);
    field_->setPlaceholderText(QStringLiteral("请输入管理员密码"));
    layout->addWidget(field_);

    waitText_ = new QLabel(this);
    waitText_->setFont(theme::UiFont());
    QPalette palette = waitText_->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 120, 110));
    waitText_->setPalette(palette);
    waitText_->hide();
    layout->addWidget(waitText_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("password-ok"));
    // As the default button, 确定 is pressed by Enter in the field as well as by a click.
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("password-cancel"));
    for (QPushButton* button : {ok_, cancel}) {
        button->setMinimumSize(72, 28);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The delay of the last miss runs on a timer: the window and this dialog stay live.
    if (secondsLeft_ > 0) {
        ok_->setEnabled(false);
        waitText_->setText(WaitText(secondsLeft_));
        waitText_->show();
        // Parented to the dialog, so it goes with it; countdown_ stays null when there is no wait,
        // and Tick is connected only here.
        countdown_ = new QTimer(this);
        countdown_->setInterval(1000);
        connect(countdown_, &QTimer::timeout, this, &PasswordDialog::Tick);
        countdown_->start();
    }
    field_->setFocus();
}

// Example: a wait of 3 shows 3 at opening, 2 after one second and 1 after two; the third tick
// reaches 0, stops the timer, hides the text and enables 确定 exactly three seconds after opening.
void PasswordDialog::Tick() {
    --secondsLeft_;
    if (secondsLeft_ > 0) {
        waitText_->setText(WaitText(secondsLeft_));
        return;
    }
    countdown_->stop();
    waitText_->hide();
    ok_->setEnabled(true);
}

QString PasswordDialog::Entered() const { return field_->text(); }

// The dialog is frameless, so this draws its whole frame in place of the default painting.
void PasswordDialog::paintEvent(QPaintEvent*) { PaintWindowFrame(this); }

// Presses that StartWindowMove takes drag the frameless dialog; any others get QDialog's handling.
void PasswordDialog::mousePressEvent(QMouseEvent* event) {
    if (StartWindowMove(this, event)) return;
    QDialog::mousePressEvent(event);
}

std::optional<QString> DialogPasswordPrompt::Ask(QWidget* owner, const QString& reason,
                                                 std::chrono::seconds wait) {
    // The dialog lives only for this call, so Entered is read before it is destroyed; accepting an
    // empty field yields an empty string, not nullopt.
    PasswordDialog dialog(owner, reason, wait);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Entered();
}

PasswordPrompt& AppPasswordPrompt() {
    // Created on the first call and kept for the process.
    static DialogPasswordPrompt dialog;
    return replacement != nullptr ? *replacement : dialog;
}

void SetAppPasswordPrompt(PasswordPrompt* prompt) { replacement = prompt; }

}  // namespace cineshelf
