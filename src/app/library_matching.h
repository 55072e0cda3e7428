#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/match_review_window.h"
#include "online/library_match.h"
#include "platform/ui_thread_film_events.h"
#include "platform/ui_thread_hand_over.h"

class QPushButton;
class QWidget;

namespace cineshelf {

class FilmLibrary;
class ImageList;
class Notifier;

inline const QString kMatchCommandText = QStringLiteral("自动匹配影片信息");

// How the window shows the library's matching (FilmLibrary::MatchFilms): the run's progress in
// the status line and a stop button, the question before an NFO is updated, the review window
// for the doubtful films the library keeps (opened by a status-line button once the run is
// over). The sure matches reach the wall as the library's film events.
class LibraryMatching : public QObject {
    Q_OBJECT
  public:
    struct Hooks {
        // Asked before a run or a review starts (both change files); false refuses.
        std::function<bool()> ownerCheck;
        // Opens the metadata editor for a film over a window; true when it saved the film.
        std::function<bool(QWidget* owner, const std::string& video)> manualSearch;
        // A yes-or-no question; a message box when not given.
        std::function<bool(QWidget* owner, const QString& text)> ask;
    };

    // The stop and review buttons are made as children of `statusParent`, hidden; the window
    // places them in its status line.
    LibraryMatching(QWidget& window, QWidget* statusParent, ImageList& wall, FilmLibrary& library,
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

    // From the start of a run until its end is shown.
    bool IsRunning() const;
    // The stop button: the run ends after the request under way; what is saved stays.
    void Stop();
    // The review button: the films left to choose for (the editor's saves are applied too).
    void OpenReview();
    MatchReviewWindow* ReviewWindow() const { return review_; }

    // Stops the run and waits for it; nothing is shown afterwards.
    void Shutdown();

    // The status line's summary of a run.
    static QString SummaryText(const MatchRunSummary& summary);

  signals:
    void runFinished();

  private:
    class Events;
    bool Start(std::vector<std::string> videos, bool overwriteNfo);
    void ShowProgress(std::size_t index, std::size_t total, const std::string& video);
    void Finish(const MatchRunSummary& summary, const std::vector<std::string>& problems);
    void ShowReviewButton();
    void ShowReviewCount(std::size_t left);

    QWidget& window_;
    ImageList& wall_;
    FilmLibrary& library_;
    Notifier& notifier_;
    Hooks hooks_;
    QPointer<QPushButton> stopButton_;
    QPointer<QPushButton> reviewButton_;
    QPointer<MatchReviewWindow> review_;
    bool running_ = false;  // a run was started and its end is not shown yet
    bool shutDown_ = false;

    // The library's match events, handed to the UI thread.
    std::unique_ptr<FilmEvents> events_;
    UiThreadHandOver handOver_;
    std::unique_ptr<UiThreadFilmEvents> uiThreadEvents_;
};

}  // namespace cineshelf
