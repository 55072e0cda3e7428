#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace cineshelf {

// What the empty wall says to a new user: how to begin (add a library folder, or drop films
// on the window), with a button that adds a folder. It sits centred over the wall's
// viewport and lets drops through to the window.
class EmptyLibraryHint : public QWidget {
    Q_OBJECT
  public:
    explicit EmptyLibraryHint(QWidget* covered);

    // The first line: whether library folders are set already (and held no film).
    void SetHasLibraryFolders(bool hasFolders);
    QPushButton* AddFolderButton() const { return addFolder_; }
    QString Text() const;

  signals:
    void addFolderClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Centre();

    QLabel* heading_;
    QLabel* body_;
    QPushButton* addFolder_;
};

}  // namespace cineshelf
