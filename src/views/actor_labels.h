#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace cineshelf {

// One actor's name as a small flat button of the detail panel.
class ActorLabel : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kHeight = 20;
    static constexpr int kPadding = 8;  // blank on either side of the name
    static inline const QColor kTextColor{255, 255, 255, 185};
    // The fill of every state (normal, pressed and hover alike).
    static inline const QColor kFillColor{155, 155, 155, 30};

    explicit ActorLabel(const QString& name, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The actor labels of the detail panel (element 803): one ActorLabel per name, flowing in
// rows across the element's width; the element is as high as its rows.
class ActorLabels : public QObject {
    Q_OBJECT

  public:
    explicit ActorLabels(QObject* parent = nullptr);

    // Takes element `elementId` of the window `window` as the box and gives it its flowing
    // arrangement. Nothing happens when there is no such element.
    void Create(QWidget* window, int elementId);
    // The box element (nullptr before Create).
    QWidget* Box() const;

    // Appends a label for `Item`; clicking it emits actorClicked with its text.
    void AddLabel(const QString& Item);
    // Removes every label. Safe from inside a label's own click: the labels are taken out of
    // the box at once and deleted once control is back in the event loop.
    void DeleteAllLabels();

    // The labels in the order they were added.
    QList<QAbstractButton*> Labels() const;

  signals:
    // An actor label was clicked; the main window lists that actor's films.
    void actorClicked(const QString& name);

  private:
    QPointer<QWidget> box_;
    QList<QPointer<QAbstractButton>> labels_;
};

}  // namespace cineshelf
