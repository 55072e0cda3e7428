#include "views/search_edit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "style/button_style.h"
#include "style/pictures.h"
#include "style/theme.h"

namespace cineshelf {
namespace {

// Fixed borders of the stretched background picture: left, top, right, bottom.
const QMargins kBackgroundBorders(25, 15, 25, 15);

QString Rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

}  // namespace

SearchEdit::SearchEdit(QWidget* parent, QSize size) : QWidget(parent) {
    setFixedSize(size);

    auto* button = new QPushButton(QString(), this);
    button->setFixedSize(16, 16);
    button_ = button;

    auto* field = new QLineEdit(this);
    field->setFixedHeight(size.height());
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setPlaceholderText(kPlaceholder);
    field->setTextMargins(0, 0, 0, 0);
    field->setContentsMargins(0, 0, 0, 0);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, theme::kSearchText);
    palette.setColor(QPalette::PlaceholderText, theme::kSearchPlaceholder);
    palette.setColor(QPalette::Highlight, theme::kSearchSelection);
    palette.setColor(QPalette::HighlightedText, theme::kSearchText);
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    // Its own look wins over any look the program gives line edits in general.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                        "padding: 0px; margin: 0px; color: %1; "
                                        "selection-background-color: %2; selection-color: %1; }")
                             .arg(Rgba(theme::kSearchText), Rgba(theme::kSearchSelection)));
    field_ = field;

    // Button 8 pixels from the left and 6 from the top; the field takes what is left between
    // 4 pixels after the button and 24 before the right edge.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(8);
    auto* buttonColumn = new QVBoxLayout();
    buttonColumn->setContentsMargins(0, 6, 0, 0);
    buttonColumn->setSpacing(0);
    buttonColumn->addWidget(button);
    buttonColumn->addStretch(1);
    row->addLayout(buttonColumn);
    row->addSpacing(4);
    row->addWidget(field, 1);
    row->addSpacing(24);

    background_ = LoadPicture(QStringLiteral("SysBtn\\SearchEdit_BK.png"));

    StyleImageButton(button, QStringLiteral("SysBtn\\Search_normal.png"),
                     QStringLiteral("SysBtn\\Search_hover.png"), QString());
    connect(button, &QAbstractButton::clicked, this, &SearchEdit::SearchFromButton);
    connect(field, &QLineEdit::returnPressed, this, &SearchEdit::Search);
}

QString SearchEdit::Text() const {
    QString text = field_->text();
    if (text.size() > kMaxTextLength) {
        // Cut to the first 259 code units, but never keep half of a surrogate pair.
        qsizetype length = kMaxTextLength;
        if (text.at(length - 1).isHighSurrogate()) --length;
        text.truncate(length);
    }
    return text;
}

void SearchEdit::SetText(const QString& text) { field_->setText(text); }

void SearchEdit::SetFocusSink(QWidget* sink) { focusSink_ = sink; }

void SearchEdit::Search() { emit searchRequested(Text()); }

void SearchEdit::SearchFromButton() {
    Search();
    if (focusSink_ != nullptr) {
        focusSink_->setFocus(Qt::OtherFocusReason);
    } else {
        // Without a focus sink the field still gives up the focus, as the search box promises.
        field_->clearFocus();
    }
}

void SearchEdit::paintEvent(QPaintEvent*) {
    if (background_.isNull()) return;
    QPainter painter(this);
    DrawNinePart(painter, rect(), background_, kBackgroundBorders);
}

}  // namespace cineshelf
