#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace cineshelf {

// The search box of the main window: a search button and a one-line field inside a host
// element of the window (id 6), on a stretched background picture. Enter in the field or a
// click on the button asks for a text search (mode 0) of the library with the field's text.
class SearchEdit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

  public:
    // `Text` gives at most this many UTF-16 code units of the field.
    static constexpr int kMaxTextLength = 259;
    static inline const QString kPlaceholder = QStringLiteral("请输入查询内容");
    // The element that takes the keyboard focus after a click on the search button.
    static constexpr int kFocusSinkId = 9001;

    explicit SearchEdit(QObject* parent = nullptr);

    // Builds the box in the element `hParent` of the window `window`, which gets the fixed size
    // `cx` × `cy` (the main window passes 180, 30 and 6). Nothing happens without that element.
    void Create(QWidget* window, int cx, int cy, int hParent);

    // The field's text, cut to its first 259 code units (never inside a surrogate pair).
    QString Text() const;
    // Replaces the field's text; the empty text shows the placeholder again.
    void SetText(const QString& text);

    // The element the button hands the keyboard focus to; by default the window's element 9001
    // (looked up at each click).
    void SetFocusSink(QWidget* sink);

    QWidget* Host() const { return host_; }
    QAbstractButton* Button() const;
    QLineEdit* Field() const;

  signals:
    // A text search was asked for, with `text` as Text gives it. The main window runs the
    // listing (mode 0) with it.
    void searchRequested(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Search();
    void SearchFromButton();

    QPointer<QWidget> host_;
    QPointer<QAbstractButton> button_;
    QPointer<QLineEdit> field_;

    QPointer<QWidget> window_;
    QPointer<QWidget> focusSink_;
    QPixmap background_;
};

}  // namespace cineshelf
