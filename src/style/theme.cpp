/*
 * Builds the parts of the dark look and installs them for the whole application. UiFont,
 * DarkPalette and DarkStyleSheet each return a new value. ApplyDarkTheme sets the Fusion style,
 * then the palette, font and style sheet on the application, so widgets created afterwards pick
 * all of them up.
 */
#include "style/theme.h"

#include <QApplication>
#include <QStringList>
#include <QStyleFactory>

namespace cineshelf::theme {

QFont UiFont(qreal pointSize, QFont::Weight weight) {
    QFont font;
    // The first installed family wins; glyphs it lacks come from fontconfig's fallback, so
    // Chinese never draws as boxes while some CJK font is installed.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback"),
                      QStringLiteral("DejaVu Sans")});
    // If none of the listed families is installed, font matching falls back to a sans-serif.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

// The colour is taken by value, so the caller's colour stays unchanged; WithAlpha(Qt::white, 80)
// gives 255,255,255,80.
QColor WithAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

QPalette DarkPalette() {
    QPalette palette;
    const QColor base(24, 24, 24);
    const QColor text(230, 230, 230);
    const QColor disabledText(110, 110, 110);
    // The Active and Inactive groups get the same colours here. Disabled is filled separately
    // below, where text, window text and button text use a dim grey instead.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, kWindowBackground);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, kPanelBackground);
        palette.setColor(group, QPalette::ToolTipBase, kMenuBody);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, WithAlpha(Qt::white, 80));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, kControlBackground);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Light, QColor(80, 80, 80));
        palette.setColor(group, QPalette::Midlight, QColor(62, 62, 62));
        palette.setColor(group, QPalette::Mid, QColor(44, 44, 44));
        palette.setColor(group, QPalette::Dark, QColor(20, 20, 20));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        palette.setColor(group, QPalette::Highlight, kAccent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, kAccent);
        palette.setColor(group, QPalette::LinkVisited, kAccent.lighter(120));
    }
    // Set after the loop, so it replaces the accent that the loop gave the Inactive group's
    // highlight.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(70, 70, 70));
    palette.setColor(QPalette::Disabled, QPalette::Window, kWindowBackground);
    palette.setColor(QPalette::Disabled, QPalette::Base, base);
    palette.setColor(QPalette::Disabled, QPalette::Button, kControlBackground);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return palette;
}

// Repeats the menu-body grey that the palette also gives ToolTipBase, and adds a faint white
// border and padding.
QString DarkStyleSheet() {
    // Only what the palette cannot say. Popup menus and scroll bars are left out on purpose:
    // a style sheet rule for them would override their skins.
    return QStringLiteral(
        "QToolTip { color: rgba(255, 255, 255, 220); background-color: rgb(43, 43, 43);"
        " border: 1px solid rgba(255, 255, 255, 40); padding: 3px 6px; }\n");
}

}  // namespace cineshelf::theme

namespace cineshelf {

void ApplyDarkTheme(QApplication& app) {
    // If Fusion cannot be created, the current style stays, and the palette, font and style sheet
    // are still applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")); fusion != nullptr) {
        QApplication::setStyle(fusion);  // the application owns it
    }
    QApplication::setPalette(theme::DarkPalette());
    QApplication::setFont(theme::UiFont());
    app.setStyleSheet(theme::DarkStyleSheet());
}

}  // namespace cineshelf
