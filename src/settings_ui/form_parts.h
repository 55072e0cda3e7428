#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

#include "style/theme.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

// The controls of the settings pages and their dialogs, in the settings' dark look. Each
// control with an element id is found by it in tests.
namespace cineshelf {

// The colour of hints under and beside the controls.
inline const QColor kHintText{255, 255, 255, 110};

// A check box: light text, and a box that shows on the dark background.
QCheckBox* MakeCheckBox(const QString& text, int id, const QString& tip, QWidget* parent);
QLabel* MakeLabel(const QString& text, QWidget* parent, const QColor& colour = theme::kText,
                  qreal pointSize = theme::kUiFontPointSize, QFont::Weight weight = QFont::Normal);
// A dimmer label that wraps.
QLabel* MakeHint(const QString& text, QWidget* parent);
QLabel* MakePageTitle(const QString& text, QWidget* parent);
// A button on the program's text-button pictures (a plain button when they are missing) that
// calls `onClick` when clicked.
QPushButton* MakeTextButton(QWidget* parent, int id, const QString& text,
                            std::function<void()> onClick, const QString& icon = {});
// One option of `group`, with `id` as both its element id and its id in the group.
QRadioButton* MakeOption(QWidget* parent, QButtonGroup* group, int id, const QString& text);
// An edit for one of the filter lists, `lines` lines high.
QPlainTextEdit* MakeFilterEdit(QWidget* parent, int id, int lines);
// A page's form: labels in the first column, controls in the stretching second.
QGridLayout* MakeForm();
// A row of a form. A label beside one control sits level with the control's first line; a
// label beside a row of controls is centred on it.
void AddFormRow(QGridLayout* form, int row, QWidget* label, QWidget* control);
void AddFormRow(QGridLayout* form, int row, QWidget* label, QLayout* controls);
// A page's layout, its title first.
QVBoxLayout* MakePageLayout(QWidget* page, const QString& title);

}  // namespace cineshelf
