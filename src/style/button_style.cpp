/*
 * Restyles QAbstractButtons in one of four looks by attaching a ButtonPainter child that filters
 * the button's events and paints it itself. Each public Style function calls Restyle, which
 * deletes an earlier painter found by its object name, sets the shared traits (no autofill
 * background, no focus, hand cursor) and returns a fresh painter whose image or picture fields the
 * caller then fills. The painter tracks hover from Enter and Leave events and works out a state
 * from enabled, down and hover. On each Paint event it draws the fields its look selects and
 * swallows the event, so the button's own style never paints. ButtonLook reads the look back by
 * finding the painter under the same object name.
 */
#include "style/button_style.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPointer>

#include "style/pictures.h"
#include "style/theme.h"

namespace cineshelf {

namespace {

// Object name of the painter child; Restyle and ButtonLook find the painter by it, so each restyle
// replaces the earlier painter instead of stacking a second one.
constexpr char kLookName[] = "cineshelf-button-look";
// Passed as all four margins to DrawNinePart for the text button's stretched background.
constexpr int kTextButtonBorder = 2;
constexpr int kTextButtonIconGap = 4;
// Size used for a text button's icon when the icon cannot be loaded as a flat pixmap; the QIcon is
// then rendered at 16x16.
constexpr QSize kTextButtonIconSize{16, 16};
// Pictures without an alpha of their own (image and text buttons) when disabled.
constexpr qreal kDisabledOpacity = 0.4;

enum class Look { Icon, Image, CheckIcon, Text };

// Names reported by ButtonLook; the empty return after the switch only covers values outside the
// enum.
QString LookText(Look look) {
    switch (look) {
        case Look::Icon:
            return QStringLiteral("icon");
        case Look::Image:
            return QStringLiteral("image");
        case Look::CheckIcon:
            return QStringLiteral("check-icon");
        case Look::Text:
            return QStringLiteral("text");
    }
    return {};
}

// Paints a styled button in place of its style: per-state pictures like a background
// manager would (normal, hover, pressed, checked, unchecked) and, for text buttons, the icon
// and the text. Lives as a child of the button and filters its events.
class ButtonPainter : public QObject {
    Q_OBJECT

  public:
    // Parenting to the button deletes the painter with it. Seeding hovered_ from underMouse lets a
    // button restyled under the cursor start in the hover state instead of waiting for an Enter
    // event, and update() repaints it in the new look at once.
    ButtonPainter(QAbstractButton* button, Look look)
        : QObject(button), button_(button), look_(look), hovered_(button->underMouse()) {
        setObjectName(QLatin1String(kLookName));
        button->installEventFilter(this);
        button->update();
    }

    Look look() const { return look_; }

    // Icon and check-icon buttons: ready-tinted images. Image and text buttons: pictures.
    QImage normalImage, hoverImage, disabledImage, checkedImage, uncheckedImage;
    QPixmap normalPicture, hoverPicture, iconPicture;

  protected:
    // Enter and Leave only flip hovered_ and schedule a repaint. Paint is handled here and returns
    // true, so the button's own paintEvent never runs. Every other event, and events for other
    // objects, pass through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_) return false;
        switch (event->type()) {
            case QEvent::Enter:
                hovered_ = true;
                button_->update();
                break;
            case QEvent::Leave:
                hovered_ = false;
                button_->update();
                break;
            case QEvent::Paint:
                Paint();
                return true;
            default:
                break;
        }
        return false;
    }

  private:
    enum class State { Normal, Hover, Pressed, Disabled };

    // Disabled outranks pressed, and pressed outranks hover, so a button pressed under the mouse
    // reports Pressed; Icon then draws normalImage, and Image and Text draw normalPicture.
    State CurrentState() const {
        if (!button_->isEnabled()) return State::Disabled;
        if (button_->isDown()) return State::Pressed;
        if (hovered_) return State::Hover;
        return State::Normal;
    }

    // CheckIcon chooses its image from isChecked alone and ignores hover and press. Only Image and
    // Text draw the button's text; the Icon look has none because its Style function empties it.
    void Paint() {
        QPainter painter(button_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const State state = CurrentState();
        switch (look_) {
            case Look::Icon:
                DrawCentred(painter, state == State::Disabled ? disabledImage
                                     : state == State::Hover  ? hoverImage
                                                              : normalImage);
                break;
            case Look::CheckIcon:
                if (state == State::Disabled) painter.setOpacity(kDisabledOpacity);
                DrawCentred(painter, button_->isChecked() ? checkedImage : uncheckedImage);
                break;
            case Look::Image:
                if (state == State::Disabled) painter.setOpacity(kDisabledOpacity);
                DrawCentred(painter, state == State::Hover ? hoverPicture : normalPicture);
                DrawText(painter, button_->rect(), Qt::AlignCenter);
                break;
            case Look::Text:
                PaintTextButton(painter, state);
                break;
        }
    }

    // Uses the device-independent size, so an image rendered at pixel ratio 2 as 32x32 covers
    // 16x16 logical pixels.
    void DrawCentred(QPainter& painter, const QImage& image) const {
        if (image.isNull()) return;
        const QSizeF size = image.deviceIndependentSize();
        painter.drawImage(Centred(size), image);
    }

    void DrawCentred(QPainter& painter, const QPixmap& picture) const {
        if (picture.isNull()) return;
        painter.drawPixmap(Centred(picture.deviceIndependentSize()), picture,
                           QRectF(picture.rect()));
    }

    // `size` centred in the button, shrunk (keeping its shape) when it does not fit.
    QRectF Centred(QSizeF size) const {
        // Example: a 40x20 picture in a 30x30 button scales to 30x15 and is placed at (0, 7.5); a
        // 10x10 picture stays 10x10 at (10, 10). Pictures smaller than the button are never
        // enlarged.
        const QSizeF room = button_->size();
        if (size.width() > room.width() || size.height() > room.height()) {
            size.scale(room, Qt::KeepAspectRatio);
        }
        return QRectF(
            QPointF((room.width() - size.width()) / 2, (room.height() - size.height()) / 2), size);
    }

    // Elides on the right to the rect's width, so text that is too long ends in an ellipsis
    // instead of being clipped. Text buttons use their own text colour; image buttons use the
    // general one.
    void DrawText(QPainter& painter, const QRect& rect, int alignment) const {
        const QString text = button_->text();
        if (text.isEmpty()) return;
        painter.setFont(button_->font());
        painter.setPen(look_ == Look::Text ? theme::kTextButtonText : theme::kText);
        const QString shown =
            QFontMetrics(button_->font()).elidedText(text, Qt::ElideRight, rect.width());
        painter.drawText(rect, alignment | Qt::TextSingleLine, shown);
    }

    void PaintTextButton(QPainter& painter, State state) const {
        if (state == State::Disabled) painter.setOpacity(kDisabledOpacity);
        const QMargins borders(kTextButtonBorder, kTextButtonBorder, kTextButtonBorder,
                               kTextButtonBorder);
        DrawNinePart(painter, button_->rect(), state == State::Hover ? hoverPicture : normalPicture,
                     borders);

        // Icon and text side by side, centred together.
        const QRect inner = button_->rect().marginsRemoved(QMargins(6, 0, 6, 0));
        // The icon is shrunk only when it is taller than the inner rect. A wide icon is not
        // limited here; the text width below then drops toward zero.
        QSizeF iconSize = iconPicture.isNull() ? QSizeF() : iconPicture.deviceIndependentSize();
        if (iconSize.height() > inner.height())
            iconSize.scale(QSizeF(inner.width(), inner.height()), Qt::KeepAspectRatio);
        // The gap is kept only when both an icon and text are present.
        const int gap = iconPicture.isNull() || button_->text().isEmpty() ? 0 : kTextButtonIconGap;
        const QFontMetrics metrics(button_->font());
        // Example: inner width 100, icon 16, gap 4 and a text advance of 120 give a text width of
        // min(120, 80) = 80, a total of 100 and x at inner.left. With an advance of 40 the total
        // is 60 and x is inner.left + 20.
        const int textWidth =
            std::min(metrics.horizontalAdvance(button_->text()),
                     std::max(0, inner.width() - static_cast<int>(iconSize.width()) - gap));
        const qreal total = iconSize.width() + gap + textWidth;
        qreal x = inner.left() + (inner.width() - total) / 2;
        if (!iconPicture.isNull()) {
            const QRectF target(QPointF(x, inner.top() + (inner.height() - iconSize.height()) / 2),
                                iconSize);
            painter.drawPixmap(target, iconPicture, QRectF(iconPicture.rect()));
            x += iconSize.width() + gap;
        }
        // The rect is one pixel wider than the measured text width, so text that exactly fits is
        // not elided.
        DrawText(painter, QRect(static_cast<int>(x), inner.top(), textWidth + 1, inner.height()),
                 Qt::AlignLeft | Qt::AlignVCenter);
    }

    QPointer<QAbstractButton> button_;
    Look look_;
    bool hovered_;
};

// Common to every look: no own background or frame, no focus, the hand cursor. Replaces an
// earlier look.
ButtonPainter* Restyle(QAbstractButton* button, Look look) {
    // Only a direct child with the look's object name is replaced, so one painter stays attached
    // and the button is never painted twice.
    if (auto* old = button->findChild<ButtonPainter*>(QLatin1String(kLookName),
                                                      Qt::FindDirectChildrenOnly)) {
        button->removeEventFilter(old);
        delete old;
    }
    button->setAutoFillBackground(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return new ButtonPainter(button, look);
}

void SetToolTip(QAbstractButton* button, const QString& toolTip) {
    if (!toolTip.isEmpty()) button->setToolTip(toolTip);
}

}  // namespace

// The three images are tinted with the theme's alphas and rendered once at the button's current
// device pixel ratio; a later ratio change does not re-render them. setIconSize records the
// requested size on the button, while drawing uses the images' own size.
void StyleIconButton(QAbstractButton* button, const QString& svgName, const QString& toolTip,
                     int width, int height) {
    if (button == nullptr) return;
    button->setText(QString());
    ButtonPainter* painter = Restyle(button, Look::Icon);
    const QSize size(width, height);
    const qreal dpr = button->devicePixelRatioF();
    painter->normalImage =
        LoadSvgImage(svgName, size, theme::WithAlpha(Qt::white, theme::kIconAlphaNormal), dpr);
    painter->hoverImage =
        LoadSvgImage(svgName, size, theme::WithAlpha(Qt::white, theme::kIconAlphaHover), dpr);
    painter->disabledImage =
        LoadSvgImage(svgName, size, theme::WithAlpha(Qt::white, theme::kIconAlphaDisabled), dpr);
    button->setIconSize(size);
    SetToolTip(button, toolTip);
}

// The text is not cleared here, unlike the icon looks, because the Image look paints the button's
// text over the picture.
void StyleImageButton(QAbstractButton* button, const QString& normalPicture,
                      const QString& hoverPicture, const QString& toolTip) {
    if (button == nullptr) return;
    ButtonPainter* painter = Restyle(button, Look::Image);
    painter->normalPicture = LoadPicture(normalPicture);
    painter->hoverPicture = LoadPicture(hoverPicture);
    SetToolTip(button, toolTip);
}

// Both states are rendered once at the button's current device pixel ratio, with the theme's
// checked and unchecked alphas.
void StyleCheckIconButton(QAbstractButton* button, const QString& uncheckedSvg,
                          const QString& checkedSvg, const QString& toolTip) {
    if (button == nullptr) return;
    button->setText(QString());
    button->setCheckable(true);
    ButtonPainter* painter = Restyle(button, Look::CheckIcon);
    const qreal dpr = button->devicePixelRatioF();
    painter->uncheckedImage = LoadSvgImage(
        uncheckedSvg, QSize(), theme::WithAlpha(Qt::white, theme::kCheckIconAlphaUnchecked), dpr);
    painter->checkedImage = LoadSvgImage(
        checkedSvg, QSize(), theme::WithAlpha(Qt::white, theme::kCheckIconAlphaChecked), dpr);
    SetToolTip(button, toolTip);
}

// Both backgrounds and the icon are loaded before Restyle, so a missing background returns false
// without replacing an earlier painter.
bool StyleTextButton(QAbstractButton* button, const QString& iconPicture, const QString& text) {
    if (button == nullptr) return false;
    button->setAutoFillBackground(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    QPixmap normal = LoadPicture(QStringLiteral("SysBtn/Button_normal.png"));
    QPixmap hover = LoadPicture(QStringLiteral("SysBtn/Button_hover.png"));
    // Drawn at the button's device pixel ratio from the icon's SVG where there is one.
    const QPixmap flat = LoadPicture(iconPicture);
    const QSize iconSize =
        flat.isNull() ? kTextButtonIconSize : flat.deviceIndependentSize().toSize();
    const QIcon sharp = LoadIcon(iconPicture);
    // The icon is rendered from the QIcon at the button's pixel ratio and at the flat picture's
    // logical size, so it stays sharp on high-density screens.
    QPixmap icon = sharp.isNull() ? QPixmap() : sharp.pixmap(iconSize, button->devicePixelRatioF());
    if (normal.isNull() || hover.isNull()) return false;

    ButtonPainter* painter = Restyle(button, Look::Text);
    painter->normalPicture = std::move(normal);
    painter->hoverPicture = std::move(hover);
    painter->iconPicture = icon;
    button->setText(text);
    // setIcon and setIconSize run only for a loaded icon, so a text button without one keeps
    // whatever icon it had; the painter still draws only iconPicture, which is then null.
    if (!icon.isNull()) {
        button->setIcon(sharp);
        button->setIconSize(icon.deviceIndependentSize().toSize());
    }
    button->setToolTip(text);
    return true;
}

// Empty for unstyled buttons and for text buttons whose backgrounds could not be loaded.
QString ButtonLook(const QAbstractButton* button) {
    if (button == nullptr) return {};
    const auto* painter =
        button->findChild<ButtonPainter*>(QLatin1String(kLookName), Qt::FindDirectChildrenOnly);
    return painter != nullptr ? LookText(painter->look()) : QString();
}

}  // namespace cineshelf

#include "button_style.moc"
