#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "editor/match_review_window.h"
#include "online/library_match.h"
#include "platform/ui_thread_hand_over.h"
#include "scan/worker_slot.h"

class QPushButton;
class QWidget;

namespace cineshelf {

class ImageList;
class Notifier;
class VideoDatabase;

inline const QString kMatchCommandText = QStringLiteral("自动匹配影片信息");

// The window's whole-library matching: a run on a worker with its progress in the status line
// and a stop button, the sure matches saved and shown as they come, the doubtful ones kept for
// the review window (opened by a status-line button once the run is over).
class LibraryMatching : public QObject {
    Q_OBJECT
  public:
    struct Hooks {
        // Asked before a run or a review starts (both change files); false refuses.
        std::function<bool()> ownerCheck;
        // Applies a save to the store, the wall and the detail panel, on the UI thread.
        std::function<void(const FilmSaved&)> applySaved;
        // Opens the metadata editor for a film over a window; true when it saved the film.
        std::function<bool(QWidget* owner, const std::string& video)> manualSearch;
        // A yes-or-no question; a message box when not given.
        std::function<bool(QWidget* owner, const QString& text)> ask;
    };

    // The stop and review buttons are made as children of `statusParent`, hidden; the window
    // places them in its status line.
    LibraryMatching(QWidget& window, QWidget* statusParent, ImageList& wall, VideoDatabase& store,
                    Notifier& notifier, Hooks hooks);
    ~LibraryMatching() override;

    // Replaces the yes-or-no question (tests answer it themselves).
    void SetQuestion(std::function<bool(QWidget*, const QString&)> ask) {
        hooks_.ask = std::move(ask);
    }

    QPushButton* StopButton() const { return stopButton_; }
    QPushButton* ReviewButton() const { return reviewButton_; }

    // The toolbar's command: the library's films without an NFO.
    void MatchFilmsWithoutNfo();
    // The context menu's command for one film; a film with an NFO is matched only when the user
    // agrees to have it updated.
    void MatchFilm(const std::string& video);

    bool IsRunning() const;
    // The stop button: the run ends after the request under way; what is saved stays.
    void Stop();
    // The review button: the films left to choose for (the editor's saves are applied too).
    void OpenReview();
    MatchReviewWindow* ReviewWindow() const { return review_; }
    const std::vector<DoubtfulFilm>& Doubtful() const { return doubtful_; }
    const MatchRunSummary& LastSummary() const { return summary_; }

    // Stops the worker and waits for it; nothing is applied afterwards.
    void Shutdown();

    // The status line's summary of a run.
    static QString SummaryText(const MatchRunSummary& summary);

  signals:
    void runFinished();

  private:
    class Observer;
    bool Start(std::vector<std::string> videos, bool overwriteNfo);
    void ShowProgress(std::size_t index, std::size_t total, const std::string& video);
    void Finish(const MatchRunSummary& summary);
    void ShowReviewButton();

    QWidget& window_;
    ImageList& wall_;
    VideoDatabase& store_;
    Notifier& notifier_;
    Hooks hooks_;
    QPointer<QPushButton> stopButton_;
    QPointer<QPushButton> reviewButton_;
    QPointer<MatchReviewWindow> review_;
    std::vector<DoubtfulFilm> doubtful_;
    std::vector<std::string> problems_;  // of the run under way, told at its end
    MatchRunSummary summary_;
    bool running_ = false;
    bool shutDown_ = false;

    std::unique_ptr<Observer> observer_;
    std::unique_ptr<std::stop_source> runStop_;
    UiThreadHandOver handOver_;
    WorkerSlot slot_;  // last: joined before anything above goes
};

}  // namespace cineshelf
