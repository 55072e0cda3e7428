#pragma once

#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace cineshelf {

// The search box of the main window: a search button and a one-line field on a stretched
// background picture. Enter in the field or a click on the button asks for a text search of
// the library with the field's text.
class SearchEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

  public:
    // `Text` gives at most this many UTF-16 code units of the field.
    static constexpr int kMaxTextLength = 259;
    static inline const QString kPlaceholder = QStringLiteral("请输入查询内容");
    static constexpr QSize kSize{180, 30};

    // A box of the fixed size `size`.
    explicit SearchEdit(QWidget* parent = nullptr, QSize size = kSize);

    // The field's text, cut to its first 259 code units (never inside a surrogate pair).
    QString Text() const;
    // Replaces the field's text; the empty text shows the placeholder again.
    void SetText(const QString& text);

    // The widget the button hands the keyboard focus to; without one the field just gives it up.
    void SetFocusSink(QWidget* sink);

    QAbstractButton* Button() const { return button_; }
    QLineEdit* Field() const { return field_; }

  signals:
    // A text search was asked for, with `text` as Text gives it. The main window runs the
    // listing (mode 0) with it.
    void searchRequested(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Search();
    void SearchFromButton();

    QAbstractButton* button_;
    QLineEdit* field_;
    QPointer<QWidget> focusSink_;
    QPixmap background_;
};

}  // namespace cineshelf
