#pragma once

#include <QLabel>
#include <QString>

namespace cineshelf {

// What the wall says when a search found nothing: 没有找到 "…" with the text searched,
// centred over the wall's viewport, so that an empty result is not taken for a blank wall.
class NoResultNote : public QLabel {
    Q_OBJECT
  public:
    explicit NoResultNote(QWidget* covered);

    // Shows the note for `searched`, or hides it for an empty text.
    void ShowFor(const QString& searched);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Centre();
};

// The note's text for `searched`.
QString NoResultText(const QString& searched);

}  // namespace cineshelf
