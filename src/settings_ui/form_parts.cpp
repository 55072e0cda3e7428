/*
 * Factories for the settings pages' controls and layouts. Each one builds a widget or layout,
 * gives it the dark theme's font, colours or style sheet, sets an element id where one is passed,
 * and returns it parented to the given widget. MakeLabel is the base that MakeHint and
 * MakePageTitle refine, and MakePageLayout puts a title first. MakeForm and the two AddFormRow
 * overloads set up the two-column grid that the pages fill.
 */
#include "settings_ui/form_parts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/element_id.h"
#include "style/button_style.h"
#include "style/scroll_bar.h"

namespace cineshelf {

QCheckBox* MakeCheckBox(const QString& text, int id, const QString& tip, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    SetElementId(box, id);
    box->setFont(theme::UiFont(theme::kUiFontPointSize));
    // The text colour goes through the palette, because the style sheet below sets only the
    // spacing and the indicator.
    QPalette checkPalette = box->palette();
    checkPalette.setColor(QPalette::WindowText, theme::kText);
    box->setPalette(checkPalette);
    box->setCursor(Qt::PointingHandCursor);
    // As the options: the palette's box hardly shows on the dark background.
    box->setStyleSheet(
        QStringLiteral("QCheckBox { spacing: 7px; }"
                       "QCheckBox::indicator { width: 12px; height: 12px; border-radius: 3px;"
                       " border: 1px solid rgba(255, 255, 255, 110); background: transparent; }"
                       "QCheckBox::indicator:hover { border-color: rgba(255, 255, 255, 190); }"
                       "QCheckBox::indicator:checked { border: 4px solid rgb(64, 158, 255);"
                       " width: 6px; height: 6px; background: white; }"));
    box->setToolTip(tip);
    return box;
}

QLabel* MakeLabel(const QString& text, QWidget* parent, const QColor& colour, qreal pointSize,
                  QFont::Weight weight) {
    auto* label = new QLabel(text, parent);
    // Plain text format, so text with markup-like characters shows exactly as given.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::UiFont(pointSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel* MakeHint(const QString& text, QWidget* parent) {
    QLabel* hint = MakeLabel(text, parent, kHintText);
    hint->setWordWrap(true);
    return hint;
}

QLabel* MakePageTitle(const QString& text, QWidget* parent) {
    return MakeLabel(text, parent, theme::WithAlpha(Qt::white, 235), 12, QFont::DemiBold);
}

QPushButton* MakeTextButton(QWidget* parent, int id, const QString& text,
                            std::function<void()> onClick, const QString& icon) {
    auto* button = new QPushButton(parent);
    SetElementId(button, id);
    // The parent is the connection's context: the handler is dropped when the parent is destroyed,
    // so onClick may capture it.
    QObject::connect(button, &QAbstractButton::clicked, parent, std::move(onClick));
    // Neither auto-default nor default, so pressing Enter in a field of a dialog does not press
    // this button.
    button->setAutoDefault(false);
    button->setDefault(false);
    // When StyleTextButton returns false, the result is a plain button that shows the text.
    if (!StyleTextButton(button, icon, text)) button->setText(text);
    // A button with an icon needs more room: it is 84 pixels wide instead of 72, and 28 high
    // either way.
    button->setMinimumSize(icon.isEmpty() ? 72 : 84, 28);
    return button;
}

QRadioButton* MakeOption(QWidget* parent, QButtonGroup* group, int id, const QString& text) {
    auto* option = new QRadioButton(text, parent);
    SetElementId(option, id);
    // No focus policy, so keyboard focus does not stop on each option.
    option->setFocusPolicy(Qt::NoFocus);
    option->setCursor(Qt::PointingHandCursor);
    // The palette's indicator hardly shows on the dark background: a light ring, and the
    // accent colour when checked.
    option->setStyleSheet(
        QStringLiteral("QRadioButton { spacing: 7px; }"
                       "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 7px;"
                       " border: 1px solid rgba(255, 255, 255, 110); background: transparent; }"
                       "QRadioButton::indicator:hover { border-color: rgba(255, 255, 255, 190); }"
                       "QRadioButton::indicator:checked { width: 6px; height: 6px;"
                       " border: 4px solid rgb(64, 158, 255); background: white; }"));
    // Registering the option under the same id lets code read the checked option back by id
    // through the group.
    group->addButton(option, id);
    return option;
}

QPlainTextEdit* MakeFilterEdit(QWidget* parent, int id, int lines) {
    auto* edit = new QPlainTextEdit(parent);
    SetElementId(edit, id);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setTabChangesFocus(true);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleScrollBar(edit);
    // The height fits exactly `lines` lines plus 14 pixels. For example, a line spacing of 17 and
    // 3 lines gives 17*3+14 = 65.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 14);
    return edit;
}

QGridLayout* MakeForm() {
    auto* form = new QGridLayout();
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(12);
    // The label column is at least 72 pixels wide, and column 1 takes all the extra width.
    form->setColumnMinimumWidth(0, 72);
    form->setColumnStretch(1, 1);
    return form;
}

QVBoxLayout* MakePageLayout(QWidget* page, const QString& title) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(MakePageTitle(title, page));
    return layout;
}

void AddFormRow(QGridLayout* form, int row, QWidget* label, QWidget* control) {
    // Top alignment keeps the label level with the first line of a tall control, such as a filter
    // edit.
    form->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    form->addWidget(control, row, 1);
}

void AddFormRow(QGridLayout* form, int row, QWidget* label, QLayout* controls) {
    // A row of controls has a single height, so the label is centred vertically on it.
    form->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    form->addLayout(controls, row, 1);
}

}  // namespace cineshelf
