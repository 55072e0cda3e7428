#include "views/no_result_note.h"

#include <QEvent>
#include <algorithm>

#include "style/theme.h"

namespace cineshelf {

QString NoResultText(const QString& searched) {
    return QStringLiteral("没有找到 \"%1\"").arg(searched);
}

NoResultNote::NoResultNote(QWidget* covered) : QLabel(covered) {
    setObjectName(QStringLiteral("no-result-note"));
    setFont(theme::UiFont(14, QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    QPalette shade = palette();
    shade.setColor(QPalette::WindowText, QColor(255, 255, 255, 170));
    setPalette(shade);
    // Clicks and drops reach the wall beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    covered->installEventFilter(this);
    hide();
}

void NoResultNote::ShowFor(const QString& searched) {
    if (searched.isEmpty()) {
        hide();
        return;
    }
    setText(NoResultText(searched));
    Centre();
    raise();
    show();
}

void NoResultNote::Centre() {
    QWidget* covered = parentWidget();
    if (covered == nullptr) return;
    const int width = std::min(covered->width() - 16, 460);
    const int height = std::max(heightForWidth(width), sizeHint().height());
    setGeometry((covered->width() - width) / 2, (covered->height() - height) / 3, width, height);
}

bool NoResultNote::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Centre();
    return false;
}

}  // namespace cineshelf
