/*
 * Skins QMenus with a translucent, frameless panel: a nine-part shadow picture around a flat body,
 * with entries, separators, ticks and submenu arrows drawn by hand. ApplyMenuSkin sets the window
 * flags and translucency, assigns the one shared MenuSkinStyle, installs the one shared
 * MenuSkinFilter and marks the menu with a dynamic property, so a second call does nothing. The
 * style supplies the margins and entry sizes the menu lays out with, and it paints the panel and
 * the entries. On each show, the filter shifts the menu left and up by the body inset, so the body
 * rather than the shadow sits at the asked position. Both shared objects are created on first use
 * and parented to the application.
 */
#include "style/menu_skin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "style/pictures.h"
#include "style/theme.h"

namespace cineshelf {

namespace {

// Dynamic property that marks a menu as skinned; HasMenuSkin reads it.
constexpr char kSkinProperty[] = "cineshelfMenuSkin";
constexpr int kSeparatorHeight = 9;
constexpr int kEntryRightPadding = 26;
constexpr int kShortcutGap = 20;
constexpr int kMinimumEntryWidth = 120;
constexpr int kIconSize = 16;

// The panel's opaque body: the window shrunk by the inset on every side, leaving the shadow border
// outside it.
QRect BodyRect(const QRect& window) {
    return window.adjusted(kMenuBodyInset, kMenuBodyInset, -kMenuBodyInset, -kMenuBodyInset);
}

// Draws the skinned menus: their panel (shadow frame and body) and their entries, and gives
// them the frame's margins and the entries' sizes.
class MenuSkinStyle : public QProxyStyle {
  public:
    // Fusion is the base style, so everything not overridden here looks the same whatever the
    // platform style is.
    MenuSkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Zero panel and frame widths mean the only space around the entries is the horizontal and
    // vertical margins returned here.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_MenuPanelWidth:
            case PM_MenuDesktopFrameWidth:
                return 0;
            case PM_MenuHMargin:
                return kMenuFrameLeftRight;
            case PM_MenuVMargin:
                return kMenuFrameTopBottom;
            case PM_SmallIconSize:
                return kIconSize;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Menu_Mask) return 0;  // the translucent window shapes itself
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Width is the text indent, the label and the right padding, plus the gap and the shortcut
    // when the text has a tab. Example: a 60-pixel label with no shortcut gives kMenuTextLeft +
    // 86, raised to 120 if smaller. Entries all share one height; separators are 9 pixels high.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || item == nullptr) {
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        }
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            return QSize(kMinimumEntryWidth, kSeparatorHeight);
        }
        const QFontMetrics metrics(item->font);
        const auto [label, shortcut] = SplitText(item->text);
        int width = kMenuTextLeft + metrics.horizontalAdvance(label) + kEntryRightPadding;
        if (!shortcut.isEmpty()) width += kShortcutGap + metrics.horizontalAdvance(shortcut);
        return QSize(std::max(width, kMinimumEntryWidth), kMenuEntryHeight);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // PE_FrameMenu draws nothing because the shadow picture serves as the frame; only
        // PE_PanelMenu is painted here.
        if (element == PE_FrameMenu) return;
        if (element != PE_PanelMenu) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRect window = widget != nullptr ? widget->rect() : option->rect;
        // Loaded on first use: the archive may be registered after the first menu is skinned.
        if (frame_.isNull()) frame_ = LoadPicture(QStringLiteral("menu_background.png"));
        painter->save();
        // Source mode first clears the translucent window to fully transparent, so the shadow's
        // partial alpha blends over nothing.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(window, Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawNinePart(
            *painter, window, frame_,
            QMargins(kMenuShadowBorder, kMenuShadowBorder, kMenuShadowBorder, kMenuShadowBorder));
        painter->fillRect(BodyRect(window), theme::kMenuBody);
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuEmptyArea) return;  // the panel is drawn already
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || item == nullptr) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        // Clips entries to the body, so a selected entry's highlight never reaches into the shadow
        // border.
        if (widget != nullptr) painter->setClipRect(BodyRect(widget->rect()), Qt::IntersectClip);
        DrawEntry(*item, painter);
        painter->restore();
    }

  private:
    // Qt menus carry the shortcut after a tab: "Open\tCtrl+O" splits into "Open" and "Ctrl+O".
    // Only the first tab splits; text without one is all label.
    static std::pair<QString, QString> SplitText(const QString& text) {
        const qsizetype tab = text.indexOf(u'\t');
        if (tab < 0) return {text, QString()};
        return {text.left(tab), text.mid(tab + 1)};
    }

    // Only enabled, selected entries are highlighted. An icon takes precedence over the tick, so a
    // checked entry with an icon shows only its icon.
    static void DrawEntry(const QStyleOptionMenuItem& item, QPainter* painter) {
        const QRect rect = item.rect;
        const bool enabled = (item.state & State_Enabled) != 0;
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            const int y = rect.center().y();
            painter->setPen(theme::WithAlpha(Qt::white, 30));
            painter->drawLine(rect.left() + kMenuIconLeft, y, rect.right() - kMenuIconLeft, y);
            return;
        }
        if (enabled && (item.state & State_Selected) != 0) {
            painter->fillRect(rect, theme::kMenuHover);
        }

        const QPoint iconCorner(rect.left() + kMenuIconLeft, rect.top() + kMenuIconTop);
        if (!item.icon.isNull()) {
            // Uses the icon's first listed size, or 16x16 when it lists none, at the painter's
            // pixel ratio, and dims it for disabled entries.
            const QList<QSize> sizes = item.icon.availableSizes();
            const QSize size = sizes.isEmpty() ? QSize(kIconSize, kIconSize) : sizes.first();
            const QPixmap pixmap = item.icon.pixmap(size, painter->device()->devicePixelRatioF(),
                                                    enabled ? QIcon::Normal : QIcon::Disabled);
            painter->drawPixmap(iconCorner, pixmap);
        } else if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked) {
            // A hand-drawn tick inside the 16-pixel icon square that starts at iconCorner.
            QPainterPath tick;
            tick.moveTo(iconCorner + QPointF(3, 8));
            tick.lineTo(iconCorner + QPointF(6.5, 11.5));
            tick.lineTo(iconCorner + QPointF(13, 4.5));
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(
                QPen(theme::kMenuText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(tick);
        }

        const QColor textColor = enabled ? theme::kMenuText : theme::WithAlpha(Qt::white, 90);
        painter->setPen(textColor);
        painter->setFont(item.font);
        const auto [label, shortcut] = SplitText(item.text);
        // Label and shortcut share one rect, aligned left and right respectively; the right edge
        // keeps half the padding, 13 pixels.
        const QRect textRect = rect.adjusted(kMenuTextLeft, 0, -kEntryRightPadding / 2, 0);
        // TextHideMnemonic keeps mnemonic ampersands from being underlined.
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic;
        painter->drawText(textRect, flags | Qt::AlignLeft, label);
        if (!shortcut.isEmpty()) painter->drawText(textRect, flags | Qt::AlignRight, shortcut);

        if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
            // A chevron whose tip sits 9 pixels in from the right edge, drawn in the text colour
            // so it dims with disabled entries.
            const QPointF tip(rect.right() - 9, rect.center().y() + 0.5);
            QPainterPath arrow;
            arrow.moveTo(tip + QPointF(-3, -4));
            arrow.lineTo(tip);
            arrow.lineTo(tip + QPointF(-3, 4));
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(textColor, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(arrow);
        }
    }

    // Mutable because it is cached from the const drawPrimitive; all skinned menus share it
    // through the single style.
    mutable QPixmap frame_;
};

// Moves a skinned menu as it is shown so its body, not its shadow, sits at the asked place.
class MenuSkinFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returns false, so the menu still handles Show itself. Every show moves the menu by the inset
    // from its position at that moment.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                menu->move(menu->pos() - QPoint(kMenuBodyInset, kMenuBodyInset));
            }
        }
        return false;
    }
};

// One style and one filter for all skinned menus, released with the application.
struct SkinShared {
    QPointer<MenuSkinStyle> style;
    QPointer<MenuSkinFilter> filter;
};

// The QPointers turn null if the style or filter is deleted along with the application object, so
// a later call creates them again. The style is parented after construction because QProxyStyle's
// constructor takes the base style, not a parent.
SkinShared& Shared() {
    static SkinShared shared;
    if (shared.style.isNull()) {
        shared.style = new MenuSkinStyle;
        shared.style->setParent(QCoreApplication::instance());
    }
    if (shared.filter.isNull()) shared.filter = new MenuSkinFilter(QCoreApplication::instance());
    return shared;
}

}  // namespace

void ApplyMenuSkin(QMenu* menu) {
    // The property check makes repeated calls no-ops, so the filter is never installed twice on
    // one menu.
    if (menu == nullptr || HasMenuSkin(menu)) return;
    SkinShared& shared = Shared();
    // Frameless and without the system shadow because the skin draws its own; translucency lets
    // the shadow picture's alpha show.
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint |
                         Qt::NoDropShadowWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setStyle(shared.style);
    menu->installEventFilter(shared.filter);
    menu->setProperty(kSkinProperty, true);
}

bool HasMenuSkin(const QMenu* menu) {
    return menu != nullptr && menu->property(kSkinProperty).toBool();
}

}  // namespace cineshelf
