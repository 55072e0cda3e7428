/*
 * Paints each poster-wall item and makes its rename box. paint reads the item's record through the
 * model's item role and takes the item's animated frame and play sizes from PosterHover. It asks
 * PosterCache for the thumbnail and falls back to a placeholder or a faint loading card, then
 * draws the lock mark, title, subtitle and play picture, all placed by the poster_look geometry
 * functions relative to ItemOrigin. The placeholder and play pictures are built on first use into
 * mutable members and kept until Release. The rename box is a borderless QLineEdit; the event
 * filter handles its Enter, Esc and Tab keys itself.
 */
#include "views/poster_delegate.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "style/pictures.h"
#include "style/theme.h"
#include "views/image_list_model.h"
#include "views/poster_cache.h"
#include "views/poster_hover.h"

namespace cineshelf {

namespace {

// While a poster is being read its frame shows as a faint card.
const QColor kLoadingFill{255, 255, 255, 14};

// Used only when neither placeholder file loads. Its 300 x 450 size has the 2:3 shape of the 160 x
// 240 rest frame, so stretching it into a frame does not distort it.
QPixmap DrawnPlaceholder() {
    QImage image(300, 450, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 450);
    fill.setColorAt(0, QColor(62, 62, 68));
    fill.setColorAt(1, QColor(40, 40, 45));
    painter.fillRect(image.rect(), fill);
    // A film frame with its perforations.
    const QRectF strip(90, 165, 120, 120);
    painter.setPen(QPen(QColor(255, 255, 255, 70), 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(strip, 12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    // Four holes run down each side of the frame, 26 apart. Their tops are at 177, 203, 229 and
    // 255, so the last ends at 269, inside the frame's 165 to 285.
    for (int i = 0; i < 4; ++i) {
        painter.drawRect(QRectF(102, 177 + i * 26, 10, 14));
        painter.drawRect(QRectF(188, 177 + i * 26, 10, 14));
    }
    // A right-pointing triangle inside the film frame.
    painter.drawPolygon(QPolygonF({{138, 205}, {138, 245}, {170, 225}}));
    painter.end();
    return QPixmap::fromImage(image);
}

// The fallback play picture, `side` physical pixels square; the caller sets its device pixel
// ratio.
QImage DrawnPlayPicture(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor white = theme::WithAlpha(Qt::white, theme::kPlayPictureAlpha);
    const qreal pen = side / 15.0;
    painter.setPen(QPen(white, pen));
    painter.setBrush(QColor(0, 0, 0, 70));
    // The circle is inset by half the pen width so the whole stroke stays inside the image. For
    // side 60 the pen is 4 and the circle spans 2 to 58.
    painter.drawEllipse(QRectF(pen / 2, pen / 2, side - pen, side - pen));
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    const qreal s = side;
    painter.drawPolygon(
        QPolygonF({{s * 0.40, s * 0.30}, {s * 0.40, s * 0.70}, {s * 0.72, s * 0.50}}));
    painter.end();
    return image;
}

// The picture stretched into `frame`, its corners rounded by `radius`.
// The mark of a private film: a small padlock on a dark disc in the poster's top right corner.
void DrawLockMark(QPainter& painter, const QRect& frame) {
    // The disc grows with the frame but stays between 16 and 26 pixels: 160 wide gives 22, 180
    // gives 25, and any width under 112 gives 16.
    const int size = std::clamp(frame.width() / 7, 16, 26);
    const QRectF disc(frame.right() - size - 5, frame.top() + 5, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawEllipse(disc);
    // The padlock is laid out on a 16-unit grid scaled to the disc, so it keeps its proportions at
    // every disc size.
    const qreal unit = size / 16.0;
    const QRectF body(disc.left() + 4.5 * unit, disc.top() + 7.5 * unit, 7 * unit, 5 * unit);
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(body, unit, unit);
    QPen shackle(QColor(255, 255, 255, 230), 1.4 * unit);
    painter.setPen(shackle);
    painter.setBrush(Qt::NoBrush);
    const QRectF arc(disc.left() + 5.8 * unit, disc.top() + 3.6 * unit, 4.4 * unit, 6 * unit);
    // Qt angles are in sixteenths of a degree, so this draws the upper half of the ellipse, from 0
    // to 180 degrees, as the shackle.
    painter.drawArc(arc, 0, 180 * 16);
    painter.drawLine(QPointF(arc.left(), arc.center().y()), QPointF(arc.left(), body.top()));
    painter.drawLine(QPointF(arc.right(), arc.center().y()), QPointF(arc.right(), body.top()));
}

void DrawPoster(QPainter& painter, const QRect& frame, const QPixmap& picture, int radius) {
    // An empty frame or a null picture draws nothing at all.
    if (frame.isEmpty() || picture.isNull()) return;
    const qreal limit = std::min(frame.width(), frame.height()) / 2.0;
    // The radius is at most half the shorter side. With 0 or less the picture is drawn with square
    // corners.
    const qreal r = std::min<qreal>(radius, limit);
    if (r <= 0) {
        painter.drawPixmap(frame, picture);
        return;
    }
    // A texture brush keeps the rounded edge antialiased, which a clip path would not.
    QBrush brush(picture);
    QTransform transform;
    transform.translate(frame.left(), frame.top());
    // The brush maps the picture's logical size onto the frame. A 300 x 450 picture at ratio 1 in
    // a 160 x 240 frame is scaled by 160/300 and 240/450, both about 0.533.
    transform.scale(qreal(frame.width()) * picture.devicePixelRatio() / picture.width(),
                    qreal(frame.height()) * picture.devicePixelRatio() / picture.height());
    brush.setTransform(transform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(frame, r, r);
}

}  // namespace

// cache and hover are held by reference, so both must outlive the delegate.
PosterDelegate::PosterDelegate(PosterCache& cache, PosterHover& hover, QObject* parent)
    : QStyledItemDelegate(parent), cache_(cache), hover_(hover), titleFont_(theme::UiFont(10)) {}

PosterDelegate::~PosterDelegate() = default;

void PosterDelegate::SetSpacing(int column, int row) {
    // Negative gaps are treated as 0.
    columnSpace_ = std::max(0, column);
    rowSpace_ = std::max(0, row);
}

// With the default item size and gaps, a cell is 192 x 322.
QSize PosterDelegate::CellSize() const {
    return {itemSize_.width() + columnSpace_, itemSize_.height() + rowSpace_};
}

// Built on first use and kept until Release. It tries the archive path first, then the bare file
// name, then the drawn picture.
const QPixmap& PosterDelegate::Placeholder() const {
    if (placeholder_.isNull()) {
        placeholder_ = LoadPicture(QStringLiteral("SysBtn\\NO.png"));
        if (placeholder_.isNull()) placeholder_ = LoadPicture(QStringLiteral("NO.png"));
        if (placeholder_.isNull()) placeholder_ = DrawnPlaceholder();
    }
    return placeholder_;
}

const QImage& PosterDelegate::PlayPicture(qreal dpr) const {
    // Rebuilt when it is missing or when the device pixel ratio differs from the one it was made
    // for, so the picture matches the device being painted.
    if (play_.isNull() || playDpr_ != dpr) {
        playDpr_ = dpr;
        const QColor fill = theme::WithAlpha(Qt::white, theme::kPlayPictureAlpha);
        play_ = LoadSvgImage(QStringLiteral("SysBtn\\Play.svg"), kPlayHoverSize, fill, dpr);
        if (play_.isNull()) {
            // The drawn fallback is made at physical size, 30 logical pixels times the ratio. It
            // is then tagged with the ratio so it still counts as 30 logical pixels.
            play_ = DrawnPlayPicture(qRound(kPlayHoverSize.width() * dpr));
            play_.setDevicePixelRatio(dpr);
        }
    }
    return play_;
}

void PosterDelegate::Release() {
    // Drops both cached pictures; the next Placeholder or PlayPicture call builds them again.
    placeholder_ = QPixmap();
    play_ = QImage();
}

QSize PosterDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every index gets the same cell size: the item plus its column and row gaps.
    return CellSize();
}

void PosterDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const PosterItemRef item = index.data(ImageListModel::ItemRole).value<PosterItemRef>();
    if (item.record == nullptr) return;  // an item without a record shows nothing
    const WallItem& record = *item.record;
    const QPoint origin = ItemOrigin(option.rect);
    // An untracked item comes back at rest size: a 160 x 240 frame and no play button.
    const PosterHover::Sizes sizes = hover_.SizesOf(item.id);
    // The frame is centred on the item's fixed centre point, so it sits at (10, 15) at rest and at
    // (0, 0) fully enlarged. It is then moved to the cell's item origin.
    const QRect frame = PosterFrameRect(sizes.frame).translated(origin);

    // Pen, brush, font and hints change below; save and restore keep them from leaking into the
    // next item.
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                            QPainter::TextAntialiasing);

    QPixmap picture;
    bool loading = false;
    // An item without a thumbnail path skips the cache and shows the placeholder.
    if (record.thumbnail.empty()) {
        picture = Placeholder();
    } else {
        // Only kReady keeps the fetched picture. A failed read shows the placeholder, and a
        // loading or missing entry shows the faint card instead of any picture.
        switch (cache_.Fetch(QString::fromStdString(record.thumbnail), &picture)) {
            case PosterCache::State::kReady:
                break;
            case PosterCache::State::kFailed:
                picture = Placeholder();
                break;
            case PosterCache::State::kLoading:
            case PosterCache::State::kMissing:
                loading = true;
                break;
        }
    }
    if (loading) {
        // Uses the same radius limit as DrawPoster, so the card has the shape the poster will
        // have.
        const qreal r =
            std::min<qreal>(look_.radius, std::min(frame.width(), frame.height()) / 2.0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kLoadingFill);
        painter->drawRoundedRect(frame, r, r);
    } else {
        DrawPoster(*painter, frame, picture, look_.radius);
    }
    // Drawn after the poster so the padlock sits on top of it.
    if (record.isPrivate) DrawLockMark(*painter, frame);

    painter->setFont(titleFont_);
    // Without a title alignment the text is left-aligned. The same flags are used for the subtitle
    // line.
    const int align = static_cast<int>(look_.titleAlign.value_or(Qt::AlignLeft) | Qt::AlignTop) |
                      Qt::TextSingleLine;
    // Both lines are elided with the title font's metrics, since the subtitle is drawn in that
    // font too.
    const QFontMetrics metrics(titleFont_);
    const QRect titleRect = TitleRect(frame);
    // The title of the item being renamed is left out, so the rename box's text is not drawn over
    // it.
    if (renaming_ != item.id) {
        painter->setPen(theme::kWallTitle);
        const QString title = metrics.elidedText(QString::fromStdString(record.title),
                                                 Qt::ElideRight, titleRect.width());
        painter->drawText(titleRect, align, title);
    }
    // An item without a date gets the no-date text in every mode. Otherwise an empty subtitle, as
    // under the none mode, draws no second line.
    const std::string subtitle = PosterSubtitle(record.date, look_.subtitleMode);
    if (!subtitle.empty()) {
        const QRect subtitleRect = SubtitleRect(frame);
        painter->setPen(theme::kWallSubtitle);
        painter->drawText(subtitleRect, align,
                          metrics.elidedText(QString::fromStdString(subtitle), Qt::ElideRight,
                                             subtitleRect.width()));
    }

    // At rest the play size is 0 x 0, so the button shows only while the item is enlarged or
    // animating.
    if (!sizes.play.isEmpty()) {
        const qreal dpr =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        // The picture is made at the full 30 x 30 hover size and scaled into the current animated
        // rectangle.
        painter->drawImage(PlayButtonRect(sizes.play).translated(origin), PlayPicture(dpr));
    }
    painter->restore();
}

QWidget* PosterDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const {
    // A borderless, transparent line edit laid over the title line, owned by `parent`.
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("rename-box"));
    box->setFrame(false);
    box->setFont(titleFont_);
    box->setMaxLength(259);
    box->setAttribute(Qt::WA_MacShowFocusRect, false);
    box->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; "
                       "padding: 0px; color: rgba(255, 255, 255, 255); "
                       "selection-background-color: rgba(255, 255, 255, 70); "
                       "selection-color: rgba(255, 255, 255, 255); }"));
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, theme::kRenameText);
    box->setPalette(palette);
    return box;
}

void PosterDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // An editor that is not a QLineEdit is left untouched.
    auto* box = qobject_cast<QLineEdit*>(editor);
    if (box == nullptr) return;
    box->setText(index.data(Qt::EditRole).toString());
    // The whole name starts selected, so typing replaces it.
    box->selectAll();
}

void PosterDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    if (auto* box = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, box->text(), Qt::EditRole);
    }
}

void PosterDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
    // The box is placed from the item width alone, at the fixed title line of an enlarged poster
    // (top 272, height 18). The frame's current animated size plays no part.
    editor->setGeometry(RenameBoxRect(itemSize_.width()).translated(ItemOrigin(option.rect)));
}

bool PosterDelegate::eventFilter(QObject* object, QEvent* event) {
    // Item views install the delegate as an event filter on its editors; returning true below
    // swallows the key.
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter commits and closes the box itself: a window that is not active (no
                // window manager gave it the focus) sees no focus change that could do it.
                if (auto* editor = qobject_cast<QWidget*>(object)) {
                    // Committing before closing lets the text reach the model while the editor
                    // still exists.
                    emit commitData(editor);
                    emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                }
                return true;
            case Qt::Key_Escape:
                // Esc cancels: the box closes and nothing is stored.
                if (auto* editor = qobject_cast<QWidget*>(object)) {
                    emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                }
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                return true;  // otherwise the box only ends by losing the focus
            default:
                break;
        }
    }
    // All other events, including other keys, get the base delegate's handling.
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace cineshelf
