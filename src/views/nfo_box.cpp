/*
 * Puts the selected film's details into the panel that BuildDetailPanel lays out, and paints its
 * poster underneath them. ShowFilm always clears first, then fills the lines, actor labels, plot
 * and fan-art from what ReadDetailTexts returns, and keeps the poster path or note in members. The
 * poster is not a child widget: an event filter on the poster box calls PaintPoster on each of its
 * Paint events. That painter reads the file, fades it through the mask loaded in the constructor,
 * and draws it only while both shown flags are true. Each setter that changes what the poster
 * shows calls update() on the poster box so the filter runs again.
 */
#include "views/nfo_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>
#include <filesystem>

#include "platform/element_id.h"
#include "platform/text.h"
#include "style/pictures.h"
#include "style/theme.h"
#include "views/fan_art.h"
#include "views/nfo_box_layout.h"
#include "views/nfo_box_lines.h"
#include "views/panel_fitter.h"
#include "views/plot_view.h"

namespace cineshelf {
namespace {

// Builds a style-sheet colour from the four 0–255 channels, so (255, 255, 255, 235) becomes
// "rgba(255, 255, 255, 235)".
QString Rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

}  // namespace

NfoBox::NfoBox(QWidget* parent) : QWidget(parent) {
    SetElementId(this, panel_id::kContainer);
    setFixedWidth(kDetailPanelWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::kPanelBackground);
    setPalette(palette);
    // The parts must exist before the next two lines, which use the poster box and actor pointers
    // they hold.
    parts_ = BuildDetailPanel(this);
    parts_.posterBox->installEventFilter(this);
    connect(parts_.actors, &ActorLabels::actorClicked, this, &NfoBox::actorClicked);

    // Multi-line with word wrap and no scroll bars; the selection is invisible. It stays
    // editable, but nothing typed there is kept.
    PlotView* plot = parts_.plot;
    plot->SetTextColor(theme::kPlotText);
    plot->setAcceptRichText(false);
    plot->setLineWrapMode(QTextEdit::WidgetWidth);
    plot->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    plot->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plot->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plot->setFrameShape(QFrame::NoFrame);
    plot->document()->setDocumentMargin(0);
    plot->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; border: none; "
                       "padding: 0px 6px; color: %1; selection-background-color: %2; "
                       "selection-color: %1; }")
            .arg(Rgba(theme::kPlotText), Rgba(theme::kPlotSelection)));

    // If this picture fails to load, mask_ stays null and PaintPoster skips poster files, though
    // it still draws a poster note.
    mask_ = LoadPicture(QStringLiteral("SysBtn\\mask.png")).toImage();
}

void NfoBox::SetLine(TextShape* line, const std::string& text) { line->setText(ToQString(text)); }

void NfoBox::SetPlot(const QString& text) {
    QTextEdit* plot = parts_.plot;
    plot->setPlainText(text);
    // Fixed rows: 14 pixels of text and 2 between rows.
    QTextCursor cursor(plot->document());
    // setPlainText resets the block formats, so the fixed row height is merged into every
    // paragraph on each call. Each row is 14 + 2 = 16 pixels.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat rows;
    rows.setLineHeight(kPlotRowHeight + kPlotRowSpace, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(rows);
    // Leaves the caret at the start, so the plot is shown from its first row with nothing
    // selected.
    plot->moveCursor(QTextCursor::Start);
}

void NfoBox::Clear() {
    SetPlot(QString());
    parts_.actors->DeleteAllLabels();
    posterPath_.clear();
    posterNote_.clear();
    parts_.title->clear();
    parts_.fanArt->SetPicture({});
    SetLine(parts_.dateLine, {});
    SetLine(parts_.techLine, {});
    SetLine(parts_.genreLine, {});
}

void NfoBox::ShowFilm(const std::string& videoPath, const std::string& info) {
    // Actor labels are appended with AddLabel, so without this clear the previous film's actors
    // would stay.
    Clear();
    parts_.fanArt->SetPicture(std::filesystem::path(videoPath));
    // An empty path leaves the panel cleared. Repainting wipes the old poster, since posterPath_
    // is now empty.
    if (videoPath.empty()) {
        parts_.posterBox->update();
        return;
    }

    const DetailTexts texts = ReadDetailTexts(std::filesystem::path(videoPath), info);
    posterPath_ = texts.posterPath;
    posterNote_ = texts.posterNote;
    SetLine(parts_.title, texts.title);
    SetLine(parts_.dateLine, texts.dateLine);
    SetLine(parts_.genreLine, texts.genreLine);
    for (const std::string& actor : texts.actors) parts_.actors->AddLabel(ToQString(actor));
    SetPlot(ToQString(texts.plot));
    SetLine(parts_.techLine, texts.techLine);
    parts_.posterBox->update();
}

void NfoBox::SetPosterShown(bool show) {
    posterShown_ = show;
    parts_.posterBox->update();
}

void NfoBox::SetPanelShown(bool show) {
    panelShown_ = show;
    // Hiding the widget hides the whole panel. The flag also stops the poster painting.
    setVisible(show);
    parts_.posterBox->update();
}

// The fitter can still leave a switched-on block out when the panel has no room for it.
void NfoBox::SetActorsShown(bool show) { parts_.fitter->SetSwitchedOff(parts_.actors, !show); }

void NfoBox::SetPlotShown(bool show) { parts_.fitter->SetSwitchedOff(parts_.plot, !show); }

void NfoBox::PaintPoster() {
    if (!panelShown_ || !posterShown_) return;
    // With no poster but a note, the note is drawn in grey, centred in the upper half of the
    // poster rectangle.
    if (posterPath_.empty() && !posterNote_.empty()) {
        QPainter painter(parts_.posterBox);
        painter.setPen(QColor(170, 170, 170));
        painter.drawText(QRect(0, 0, kPosterWidth, kPosterHeight / 2), Qt::AlignCenter,
                         ToQString(posterNote_));
        return;
    }
    if (posterPath_.empty() || mask_.isNull()) return;
    // Read at every repaint and dropped after drawing: a thumbnail rewritten by the metadata
    // editor shows at the next repaint.
    const QImage poster = ReadImageFile(posterPath_);
    if (poster.isNull()) return;

    // The buffer covers only the part that both the poster rectangle and the mask cover. With a
    // 300×400 mask it would be 300×400, and the poster's bottom 50 rows would be dropped.
    const QRect area = QRect(0, 0, kPosterWidth, kPosterHeight).intersected(mask_.rect());
    const qreal ratio = parts_.posterBox->devicePixelRatioF();
    // The buffer is sized in device pixels, e.g. 600×900 at ratio 2, so the poster stays sharp on
    // high-density screens.
    QImage faded(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    faded.setDevicePixelRatio(ratio);
    faded.fill(Qt::transparent);
    {
        QPainter painter(&faded);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, kPosterWidth, kPosterHeight), poster);
        // The mask's alpha fades the poster into the panel's background.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(QRect(QPoint(0, 0), mask_.size()), mask_);
    }
    QPainter painter(parts_.posterBox);
    painter.drawImage(QPoint(0, 0), faded);
}

bool NfoBox::eventFilter(QObject* watched, QEvent* event) {
    // The poster goes under whatever the box itself paints; the event is left to the box.
    if (watched == parts_.posterBox && event->type() == QEvent::Paint) PaintPoster();
    return QObject::eventFilter(watched, event);
}

}  // namespace cineshelf
