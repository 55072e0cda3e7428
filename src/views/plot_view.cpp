#include "views/plot_view.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextLine>
#include <cmath>
#include <vector>

namespace cineshelf {
namespace {

// One row of the plot and where its text lies in the box.
struct Row {
    QTextBlock block;
    QTextLine line;
    QPointF origin;  // the top left corner of the row's paragraph, in the box
    qreal top = 0;
    qreal bottom = 0;
};

struct RowPlan {
    std::vector<Row> rows;
    int first = 0;  // the first row shown
    int end = 0;    // one past the last row shown
    bool elided = false;
};

}  // namespace

PlotView::PlotView(QWidget* parent) : QTextEdit(parent) {}

template <typename Visit>
void PlotView::ForEachRow(Visit&& visit) const {
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (lines == nullptr) continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft() - scroll;
        for (int i = 0; i < lines->lineCount(); ++i) visit(block, lines->lineAt(i), origin);
    }
}

namespace {

// The rows whose text lies whole inside `height`, and whether text follows the last of them.
template <typename ForEach>
RowPlan PlanRows(ForEach&& forEach, const QFontMetricsF& metrics, int height) {
    RowPlan plan;
    forEach([&](const QTextBlock& block, const QTextLine& line, QPointF origin) {
        // The glyphs' own box: the fixed row height may be less than the font's line height.
        const qreal baseline = origin.y() + line.y() + line.ascent();
        plan.rows.push_back(
            Row{block, line, origin, baseline - metrics.ascent(), baseline + metrics.descent()});
    });
    const int count = static_cast<int>(plan.rows.size());
    while (plan.first < count && plan.rows[plan.first].top < -0.5) ++plan.first;
    plan.end = plan.first;
    while (plan.end < count && plan.rows[plan.end].bottom <= height + 0.5) ++plan.end;
    plan.elided = plan.end < count && plan.end > plan.first;
    return plan;
}

}  // namespace

PlotView::ShownRows PlotView::Shown() const {
    const RowPlan plan = PlanRows([this](auto&& visit) { ForEachRow(visit); },
                                  QFontMetricsF(font()), viewport()->height());
    ShownRows shown;
    shown.count = plan.end - plan.first;
    shown.elided = plan.elided;
    if (shown.count > 0) {
        const QPoint corner = viewport()->mapTo(this, QPoint(0, 0));
        shown.bottom = static_cast<int>(std::ceil(plan.rows[plan.end - 1].bottom)) + corner.y();
    }
    return shown;
}

void PlotView::paintEvent(QPaintEvent*) {
    const QFontMetricsF metrics(font());
    const RowPlan plan =
        PlanRows([this](auto&& visit) { ForEachRow(visit); }, metrics, viewport()->height());
    QPainter painter(viewport());
    painter.setFont(font());
    const auto drawRows = [&](QPointF shift) {
        for (int i = plan.first; i < plan.end; ++i) {
            const Row& row = plan.rows[i];
            if (i + 1 < plan.end || !plan.elided) {
                row.line.draw(&painter, row.origin + shift);
                continue;
            }
            // The last row shown, with more to come: the rest of the text, cut with an ellipsis.
            QString rest = row.block.text().mid(row.line.textStart());
            for (QTextBlock next = row.block.next(); next.isValid(); next = next.next()) {
                rest += u' ' + next.text();
            }
            const QString shown =
                metrics.elidedText(rest.simplified(), Qt::ElideRight, row.line.width());
            painter.drawText(QPointF(row.origin.x() + row.line.x(),
                                     row.origin.y() + row.line.y() + row.line.ascent()) +
                                 shift,
                             shown);
        }
    };
    // The plot may lie over the poster's lower part: a dark outline keeps it readable there.
    painter.setPen(kTextOutline);
    for (const QPointF step : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
        drawRows(step);
    }
    painter.setPen(textColor_);
    drawRows({});
    if (hasFocus() && !isReadOnly()) {
        painter.fillRect(cursorRect().adjusted(0, 0, 1 - cursorRect().width(), 0), textColor_);
    }
}

}  // namespace cineshelf
