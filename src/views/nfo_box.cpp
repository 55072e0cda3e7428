#include "views/nfo_box.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>
#include <filesystem>

#include "platform/element_id.h"
#include "style/pictures.h"
#include "style/theme.h"
#include "views/fan_art.h"
#include "views/nfo_box_layout.h"
#include "views/nfo_box_lines.h"

namespace cineshelf {
namespace {

QString Rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

NfoBox::NfoBox(QObject* parent) : QObject(parent) {
    connect(&actorLabels_, &ActorLabels::actorClicked, this, &NfoBox::actorClicked);
}

void NfoBox::Create(QWidget* window, int pID) {
    window_ = window;
    if (posterBox_ != nullptr) posterBox_->removeEventFilter(this);
    posterBox_ = FindElement(window, pID);
    title_ = FindElementAs<TextShape>(window, panel_id::kTitle);
    if (posterBox_ != nullptr) posterBox_->installEventFilter(this);

    plot_ = FindElementAs<QTextEdit>(window, panel_id::kPlot);
    if (plot_ != nullptr) {
        // Multi-line with word wrap and no scroll bars; the selection is invisible. It stays
        // editable, but nothing typed there is kept.
        plot_->setAcceptRichText(false);
        plot_->setLineWrapMode(QTextEdit::WidgetWidth);
        plot_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        plot_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plot_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plot_->setFrameShape(QFrame::NoFrame);
        plot_->document()->setDocumentMargin(0);
        plot_->setStyleSheet(
            QStringLiteral("QTextEdit { background: transparent; border: none; "
                           "padding: 0px 6px; color: %1; selection-background-color: %2; "
                           "selection-color: %1; }")
                .arg(Rgba(theme::kPlotText), Rgba(theme::kPlotSelection)));
    }

    container_ = FindElement(window, panel_id::kContainer);
    dateLine_ = FindElementAs<TextShape>(window, panel_id::kDateLine);
    techLine_ = FindElementAs<TextShape>(window, panel_id::kTechLine);
    genreLine_ = FindElementAs<TextShape>(window, panel_id::kGenreLine);

    actorLabels_.Create(window, panel_id::kActors);
    fanArt_.Create(window, panel_id::kFanArt);

    panelShown_ = true;
    posterShown_ = true;
    mask_ = LoadPicture(QStringLiteral("SysBtn\\mask.png")).toImage();
}

void NfoBox::SetLine(TextShape* line, const std::string& text) {
    if (line != nullptr) line->setText(FromUtf8(text));
}

void NfoBox::SetPlot(const QString& text) {
    if (plot_ == nullptr) return;
    plot_->setPlainText(text);
    // Fixed rows: 14 pixels of text and 2 between rows.
    QTextCursor cursor(plot_->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat rows;
    rows.setLineHeight(kPlotRowHeight + kPlotRowSpace, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(rows);
    plot_->moveCursor(QTextCursor::Start);
}

void NfoBox::Clear() {
    SetPlot(QString());
    actorLabels_.DeleteAllLabels();
    posterPath_.clear();
    if (title_ != nullptr) title_->clear();
    fanArt_.SetPicture({});
    SetLine(dateLine_, {});
    SetLine(techLine_, {});
    SetLine(genreLine_, {});
}

void NfoBox::ShowFilm(const std::string& FileName, const std::string& Info) {
    Clear();
    fanArt_.SetPicture(std::filesystem::path(FileName));
    if (FileName.empty()) {
        if (posterBox_ != nullptr) posterBox_->update();
        return;
    }

    const DetailTexts texts = ReadDetailTexts(std::filesystem::path(FileName), Info);
    posterPath_ = texts.posterPath;
    SetLine(title_, texts.title);
    SetLine(dateLine_, texts.dateLine);
    SetLine(genreLine_, texts.genreLine);
    for (const std::string& actor : texts.actors) actorLabels_.AddLabel(FromUtf8(actor));
    SetPlot(FromUtf8(texts.plot));
    SetLine(techLine_, texts.techLine);
    if (posterBox_ != nullptr) posterBox_->update();
}

void NfoBox::SetPosterShown(bool show) {
    posterShown_ = show;
    if (posterBox_ != nullptr) posterBox_->update();
}

void NfoBox::SetPanelShown(bool show) {
    panelShown_ = show;
    if (container_ != nullptr) container_->setVisible(show);
    if (posterBox_ != nullptr) posterBox_->update();
}

void NfoBox::PaintPoster() {
    if (!panelShown_ || !posterShown_ || posterPath_.empty() || mask_.isNull()) return;
    // Read at every repaint and dropped after drawing: a thumbnail rewritten by the metadata
    // editor shows at the next repaint.
    const QImage poster = ReadImageFile(posterPath_);
    if (poster.isNull()) return;

    const QRect area = QRect(0, 0, kPosterWidth, kPosterHeight).intersected(mask_.rect());
    const qreal ratio = posterBox_->devicePixelRatioF();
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
    QPainter painter(posterBox_);
    painter.drawImage(QPoint(0, 0), faded);
}

bool NfoBox::eventFilter(QObject* watched, QEvent* event) {
    // The poster goes under whatever the box itself paints; the event is left to the box.
    if (watched == posterBox_ && event->type() == QEvent::Paint) PaintPoster();
    return QObject::eventFilter(watched, event);
}

}  // namespace cineshelf
