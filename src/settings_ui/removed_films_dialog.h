#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace cineshelf {

class Notifier;
class VideoDatabase;

// The films the user deleted from the library (title and path, the latest first), to bring
// back one, several or all. Nothing comes back without its button and a yes to the question.
class RemovedFilmsDialog : public QDialog {
    Q_OBJECT
  public:
    // Asks a yes-or-no question; the default is a message box.
    using Question = std::function<bool(QWidget* owner, const QString& text)>;

    RemovedFilmsDialog(VideoDatabase& store, Notifier& notifier, QWidget* parent = nullptr);

    void SetQuestion(Question ask) { ask_ = std::move(ask); }
    // How many films came back while the dialog was open.
    int Restored() const { return restored_; }
    QTreeWidget* List() const { return list_; }

    void RestoreSelected();
    void RestoreAll();

  private:
    // Lists the removed films as the store has them now.
    void Fill();
    void Restore(const std::vector<std::string>& paths, const QString& question);
    void UpdateButtons();

    VideoDatabase& store_;
    Notifier& notifier_;
    Question ask_;
    QTreeWidget* list_;
    QLabel* status_;
    QPushButton* restoreSelected_;
    QPushButton* restoreAll_;
    int restored_ = 0;
};

}  // namespace cineshelf
