#include "app/empty_library_hint.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "style/button_style.h"
#include "style/theme.h"

namespace cineshelf {

EmptyLibraryHint::EmptyLibraryHint(QWidget* covered)
    : QWidget(covered),
      heading_(new QLabel(this)),
      body_(new QLabel(this)),
      addFolder_(new QPushButton(this)) {
    setObjectName(QStringLiteral("empty-library-hint"));
    addFolder_->setObjectName(QStringLiteral("empty-library-add-folder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    heading_->setFont(theme::UiFont(14, QFont::DemiBold));
    heading_->setAlignment(Qt::AlignCenter);
    body_->setFont(theme::UiFont(10));
    body_->setAlignment(Qt::AlignCenter);
    body_->setWordWrap(true);
    body_->setText(
        QStringLiteral("添加存放影片的文件夹, 程序会找出其中的视频和它们的 NFO、海报。\n"
                       "也可以把影片文件或文件夹直接拖到这个窗口上。"));
    QPalette palette = body_->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 170));
    body_->setPalette(palette);
    StyleTextButton(addFolder_, QStringLiteral("SysBtn\\ADD.png"), QStringLiteral("添加文件夹"));
    addFolder_->setMinimumSize(120, 32);
    layout->addWidget(heading_);
    layout->addWidget(body_);
    layout->addWidget(addFolder_, 0, Qt::AlignHCenter);
    connect(addFolder_, &QPushButton::clicked, this, &EmptyLibraryHint::addFolderClicked);
    SetHasLibraryFolders(false);
    covered->installEventFilter(this);
    hide();
}

void EmptyLibraryHint::SetHasLibraryFolders(bool hasFolders) {
    heading_->setText(hasFolders ? QStringLiteral("媒体库文件夹中还没有找到影片")
                                 : QStringLiteral("媒体库还是空的"));
    Centre();
}

QString EmptyLibraryHint::Text() const { return heading_->text() + "\n" + body_->text(); }

void EmptyLibraryHint::Centre() {
    QWidget* covered = parentWidget();
    if (covered == nullptr) return;
    const int width = std::min(covered->width() - 16, 460);
    const int height = std::min(covered->height(), layout()->heightForWidth(width) > 0
                                                       ? layout()->heightForWidth(width)
                                                       : sizeHint().height());
    setGeometry((covered->width() - width) / 2, (covered->height() - height) / 3, width, height);
}

bool EmptyLibraryHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Centre();
    return false;
}

}  // namespace cineshelf
