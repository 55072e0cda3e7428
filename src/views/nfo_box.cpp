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

XNfoBox::XNfoBox(QObject* parent) : QObject(parent) {
    connect(&LableBox, &XLableBox::actorClicked, this, &XNfoBox::actorClicked);
}

void XNfoBox::Create(QWidget* hwnd, int pID) {
    window_ = hwnd;
    if (imgBox != nullptr) imgBox->removeEventFilter(this);
    imgBox = FindElement(hwnd, pID);
    Tltle = FindElementAs<TextShape>(hwnd, panel_id::kTitle);
    if (imgBox != nullptr) imgBox->installEventFilter(this);

    Edit = FindElementAs<QTextEdit>(hwnd, panel_id::kPlot);
    if (Edit != nullptr) {
        // Multi-line with word wrap and no scroll bars; the selection is invisible. It stays
        // editable, but nothing typed there is kept.
        Edit->setAcceptRichText(false);
        Edit->setLineWrapMode(QTextEdit::WidgetWidth);
        Edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        Edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Edit->setFrameShape(QFrame::NoFrame);
        Edit->document()->setDocumentMargin(0);
        Edit->setStyleSheet(
            QStringLiteral("QTextEdit { background: transparent; border: none; "
                           "padding: 0px 6px; color: %1; selection-background-color: %2; "
                           "selection-color: %1; }")
                .arg(Rgba(theme::kPlotText), Rgba(theme::kPlotSelection)));
    }

    container_ = FindElement(hwnd, panel_id::kContainer);
    dateLine_ = FindElementAs<TextShape>(hwnd, panel_id::kDateLine);
    techLine_ = FindElementAs<TextShape>(hwnd, panel_id::kTechLine);
    genreLine_ = FindElementAs<TextShape>(hwnd, panel_id::kGenreLine);

    LableBox.CreateEx(hwnd, panel_id::kActors);
    mShapePicture.Create(hwnd, panel_id::kFanArt);

    panelShown_ = true;
    posterShown_ = true;
    mask_ = LoadPicture(QStringLiteral("SysBtn\\mask.png")).toImage();
}

void XNfoBox::SetLine(TextShape* line, const std::string& text) {
    if (line != nullptr) line->setText(FromUtf8(text));
}

void XNfoBox::SetPlot(const QString& text) {
    if (Edit == nullptr) return;
    Edit->setPlainText(text);
    // Fixed rows: 14 pixels of text and 2 between rows.
    QTextCursor cursor(Edit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat rows;
    rows.setLineHeight(kPlotRowHeight + kPlotRowSpace, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(rows);
    Edit->moveCursor(QTextCursor::Start);
}

void XNfoBox::Clean() {
    SetPlot(QString());
    LableBox.DeleteAllLabels();
    posterPath_.clear();
    if (Tltle != nullptr) Tltle->clear();
    mShapePicture.SetImg({});
    SetLine(dateLine_, {});
    SetLine(techLine_, {});
    SetLine(genreLine_, {});
}

void XNfoBox::SetImage(const std::string& FileName, const std::string& Info) {
    Clean();
    mShapePicture.SetImg(std::filesystem::path(FileName));
    if (FileName.empty()) {
        if (imgBox != nullptr) imgBox->update();
        return;
    }

    const DetailTexts texts = ReadDetailTexts(std::filesystem::path(FileName), Info);
    posterPath_ = texts.posterPath;
    SetLine(Tltle, texts.title);
    SetLine(dateLine_, texts.dateLine);
    SetLine(genreLine_, texts.genreLine);
    for (const std::string& actor : texts.actors) LableBox.AddItem(FromUtf8(actor));
    SetPlot(FromUtf8(texts.plot));
    SetLine(techLine_, texts.techLine);
    if (imgBox != nullptr) imgBox->update();
}

void XNfoBox::IMGShow(bool pshow) {
    posterShown_ = pshow;
    if (imgBox != nullptr) imgBox->update();
}

void XNfoBox::Show(bool pshow) {
    panelShown_ = pshow;
    if (container_ != nullptr) container_->setVisible(pshow);
    if (imgBox != nullptr) imgBox->update();
}

void XNfoBox::PaintPoster() {
    if (!panelShown_ || !posterShown_ || posterPath_.empty() || mask_.isNull()) return;
    // Read at every repaint and dropped after drawing: a thumbnail rewritten by the metadata
    // editor shows at the next repaint.
    const QImage poster = ReadImageFile(posterPath_);
    if (poster.isNull()) return;

    const QRect area = QRect(0, 0, kPosterWidth, kPosterHeight).intersected(mask_.rect());
    const qreal ratio = imgBox->devicePixelRatioF();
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
    QPainter painter(imgBox);
    painter.drawImage(QPoint(0, 0), faded);
}

bool XNfoBox::eventFilter(QObject* watched, QEvent* event) {
    // The poster goes under whatever the box itself paints; the event is left to the box.
    if (watched == imgBox && event->type() == QEvent::Paint) PaintPoster();
    return QObject::eventFilter(watched, event);
}

}  // namespace cineshelf
