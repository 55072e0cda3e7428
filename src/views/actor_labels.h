#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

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

// The actor labels of the detail panel: one ActorLabel per name, flowing in rows across the
// box's width; the box is as high as its rows.
class ActorLabels : public QWidget {
    Q_OBJECT

  public:
    explicit ActorLabels(QWidget* parent = nullptr);

    // Appends a label for `name`; clicking it emits actorClicked with its text.
    void AddLabel(const QString& name);
    // Removes every label. Safe from inside a label's own click: the labels are taken out of
    // the box at once and deleted once control is back in the event loop.
    void DeleteAllLabels();

    // The labels in the order they were added.
    QList<QAbstractButton*> Labels() const;

  signals:
    // An actor label was clicked; the main window lists that actor's films.
    void actorClicked(const QString& name);

  private:
    QList<QPointer<QAbstractButton>> labels_;
};

}  // namespace cineshelf
