/*
 * Runs the library's automatic matching from the window. MatchFilmsWithoutNfo and MatchFilm gather
 * the videos and call Start, which checks that no run is busy, loads the online settings and hands
 * the run to FilmLibrary::MatchFilms. The library's progress and end events go through
 * UiThreadFilmEvents and handOver_ to Events, so ShowProgress and Finish run on the UI thread and
 * drive the wall's bar text and the stop and review buttons. After a run, OpenReview shows the
 * doubtful films in one review window at a time, and what it leaves is handed back to the library.
 */
#include "app/library_matching.h"

#include <QFile>
#include <QPushButton>
#include <filesystem>

#include "core/film_library.h"
#include "editor/match_review_window.h"
#include "library/settings.h"
#include "metadata/sidecars.h"
#include "platform/notifier.h"
#include "platform/text.h"
#include "style/button_style.h"
#include "views/image_list.h"

namespace cineshelf {

// The library's match events, on the UI thread.
class LibraryMatching::Events : public FilmEvents {
  public:
    // Only forwards each event to the owner; it is reached through uiThreadEvents_, never by the
    // library directly.
    explicit Events(LibraryMatching& owner) : owner_(owner) {}

    void MatchProgress(std::size_t index, std::size_t total, const std::string& video) override {
        owner_.ShowProgress(index, total, video);
    }
    void MatchFinished(const MatchRunSummary& summary,
                       const std::vector<std::string>& problems) override {
        owner_.Finish(summary, problems);
    }

  private:
    LibraryMatching& owner_;
};

LibraryMatching::LibraryMatching(QWidget& window, QWidget* statusParent, ImageList& wall,
                                 FilmLibrary& library, Notifier& notifier, Hooks hooks)
    : window_(window),
      wall_(wall),
      library_(library),
      notifier_(notifier),
      hooks_(std::move(hooks)),
      events_(std::make_unique<Events>(*this)),
      uiThreadEvents_(std::make_unique<UiThreadFilmEvents>(*events_, handOver_)) {
    // Subscribed through the UI-thread wrapper; Shutdown unsubscribes the same object.
    library_.Subscribe(*uiThreadEvents_);
    // Without an ask hook, a message box asks the yes-or-no question.
    if (!hooks_.ask)
        hooks_.ask = [](QWidget* owner, const QString& text) {
            return AskWithMessageBox(owner, QStringLiteral("提示"), text);
        };
    stopButton_ = new QPushButton(QStringLiteral("停止匹配"), statusParent);
    stopButton_->setObjectName(QStringLiteral("match-stop-button"));
    stopButton_->setToolTip(QStringLiteral("停止自动匹配; 已保存的影片信息保留"));
    stopButton_->hide();
    connect(stopButton_, &QPushButton::clicked, this, &LibraryMatching::Stop);
    reviewButton_ = new QPushButton(statusParent);
    reviewButton_->setObjectName(QStringLiteral("match-review-button"));
    reviewButton_->setToolTip(QStringLiteral("逐个确认没有把握的匹配结果"));
    reviewButton_->hide();
    connect(reviewButton_, &QPushButton::clicked, this, &LibraryMatching::OpenReview);
}

LibraryMatching::~LibraryMatching() { Shutdown(); }

// Until the end is shown, and until the library's worker is done with it.
bool LibraryMatching::IsRunning() const { return running_ || library_.IsMatching(); }

void LibraryMatching::MatchFilmsWithoutNfo() {
    // After Shutdown nothing starts; the same guard is in MatchFilm and OpenReview.
    if (shutDown_) return;
    std::vector<std::string> videos;
    // Reading the store can throw; the error is shown and no run starts.
    try {
        for (const VideoRow& row : library_.Store().AllRows()) videos.push_back(row.Path);
    } catch (const std::exception& error) {
        notifier_.Show(&window_, ToQString(error.what()), QStringLiteral("提示"));
        return;
    }
    if (videos.empty()) {
        notifier_.Show(&window_, QStringLiteral("媒体库中还没有影片。"), QStringLiteral("提示"));
        return;
    }
    // Whether each has an NFO is looked at on the worker: the files may be on a slow disk.
    Start(std::move(videos), false);
}

void LibraryMatching::MatchFilm(const std::string& video) {
    if (shutDown_ || video.empty()) return;
    const bool hasNfo = HasTitledNfo(video);
    // The question is asked only when no run is busy: during a run, Start would refuse anyway and
    // show its busy notice.
    if (hasNfo && !IsRunning() &&
        !hooks_.ask(&window_, QStringLiteral("这部影片已有 NFO 文件。\n自动匹配找到影片时会用影片"
                                             "数据库的信息更新它 (标题、简介、演员等), "
                                             "NFO 中的其他内容保留。\n继续吗?"))) {
        return;
    }
    // overwriteNfo follows hasNfo, so a film without an NFO is started with overwriting off.
    Start({video}, hasNfo);
}

// Returns false when a run is busy, the owner check refuses, the settings cannot be loaded, or the
// library refuses the run; only on success are running_ and the buttons changed.
bool LibraryMatching::Start(std::vector<std::string> videos, bool overwriteNfo) {
    if (IsRunning()) {
        notifier_.Show(&window_, QStringLiteral("自动匹配正在进行, 请等它结束或先停止它。"),
                       QStringLiteral("提示"));
        return false;
    }
    if (hooks_.ownerCheck && !hooks_.ownerCheck()) return false;
    MatchRunOptions options;
    try {
        options.settings = LoadTmdbSettings();
    } catch (const std::exception& error) {
        notifier_.Show(&window_, ToQString(error.what()), QStringLiteral("错误"));
        return false;
    }
    options.ignoredWords = GetSettings().ignoredWords;
    options.overwriteNfo = overwriteNfo;

    // The review of an earlier run ends: the library starts a new one with the run (its films
    // still waiting come again when they are in this run too). Closed first, so that what the
    // review leaves is not kept over the new run's.
    if (review_) review_->close();
    // running_ is set only after the library accepted the run, so a refusal leaves the buttons and
    // the bar as they were.
    if (!library_.MatchFilms(std::move(videos), std::move(options))) return false;
    running_ = true;
    reviewButton_->hide();
    stopButton_->setEnabled(true);
    stopButton_->show();
    // The bar text is held until Finish releases it with the summary.
    wall_.HoldBarText(QStringLiteral("正在准备自动匹配…"));
    return true;
}

// index is zero-based: index 0 of total 12 shows "1/12" with the video's file name only.
void LibraryMatching::ShowProgress(std::size_t index, std::size_t total, const std::string& video) {
    // Progress that arrives after Finish has cleared running_ is ignored.
    if (!running_) return;
    wall_.HoldBarText(
        QStringLiteral("正在匹配 %1/%2 … %3")
            .arg(index + 1)
            .arg(total)
            .arg(QFile::decodeName(std::filesystem::path(video).filename().string().c_str())));
}

// running_ stays true: the stop button is only disabled here, and Finish hides it when the library
// reports the end.
void LibraryMatching::Stop() {
    if (!running_) return;
    library_.StopMatching();
    stopButton_->setEnabled(false);
    wall_.HoldBarText(QStringLiteral("正在停止匹配…"));
}

// A failure prefix wins over stopped. Counts of 5 accepted, 2 review, 1 none, 0 kept and 1 save
// failure give the prefix plus "5 部已匹配, 2 部待确认, 1 部未找到, 1 部保存失败"; a zero kept or saveFailed count
// is left out.
QString LibraryMatching::SummaryText(const MatchRunSummary& summary) {
    QString text =
        summary.stopped ? QStringLiteral("自动匹配已停止: ") : QStringLiteral("自动匹配完成: ");
    if (!summary.failure.empty()) text = QStringLiteral("自动匹配中断: ");
    text += QStringLiteral("%1 部已匹配, %2 部待确认, %3 部未找到")
                .arg(summary.accepted)
                .arg(summary.review)
                .arg(summary.none);
    if (summary.kept > 0) text += QStringLiteral(", %1 部已有 NFO 未处理").arg(summary.kept);
    if (summary.saveFailed > 0) text += QStringLiteral(", %1 部保存失败").arg(summary.saveFailed);
    return text;
}

void LibraryMatching::Finish(const MatchRunSummary& summary,
                             const std::vector<std::string>& problems) {
    // Cleared before ShowReviewButton, which shows the button only when no run is going on.
    running_ = false;
    stopButton_->hide();
    wall_.ReleaseBarText(SummaryText(summary));
    ShowReviewButton();
    // The failure notice and the problem list come after the bar and buttons are updated; each is
    // a separate notice.
    if (!summary.failure.empty()) {
        notifier_.Show(&window_,
                       QStringLiteral("影片数据库请求失败, 自动匹配已中断:\n") +
                           ToQString(summary.failure) +
                           QStringLiteral("\n已保存的影片信息保留, 再次运行会继续匹配其余影片。"),
                       QStringLiteral("错误"));
    }
    if (!problems.empty()) {
        QString text = QStringLiteral("以下影片的信息保存时出现问题:");
        for (const std::string& problem : problems)
            text += QStringLiteral("\n") + ToQString(problem);
        notifier_.Show(&window_, text, QStringLiteral("提示"));
    }
    emit runFinished();
}

void LibraryMatching::ShowReviewButton() { ShowReviewCount(library_.DoubtfulFilms().size()); }

// The count is set as text even when the button stays hidden, that is, when nothing is left or a
// run is going on.
void LibraryMatching::ShowReviewCount(std::size_t left) {
    reviewButton_->setText(QStringLiteral("确认匹配 (%1)").arg(left));
    reviewButton_->setVisible(left > 0 && !running_);
}

// With nothing left to review, even an open review window is not raised; the owner check and the
// settings load are needed only for a new window.
void LibraryMatching::OpenReview() {
    if (shutDown_ || IsRunning()) return;
    std::vector<DoubtfulFilm> doubtful = library_.DoubtfulFilms();
    if (doubtful.empty()) return;
    if (review_) {
        review_->raise();
        review_->activateWindow();
        return;
    }
    if (hooks_.ownerCheck && !hooks_.ownerCheck()) return;
    TmdbSettings settings;
    try {
        settings = LoadTmdbSettings();
    } catch (const std::exception& error) {
        notifier_.Show(&window_, ToQString(error.what()), QStringLiteral("错误"));
        return;
    }
    auto* review = new MatchReviewWindow(&window_, std::move(doubtful), std::move(settings),
                                         &notifier_, hooks_.manualSearch);
    // The window deletes itself on close, and the QPointer review_ then reads null, so the next
    // OpenReview makes a new one.
    review->setAttribute(Qt::WA_DeleteOnClose);
    connect(review, &MatchReviewWindow::filmSaved, this,
            [this](const FilmSaved& saved) { library_.ApplyFilmSaved(saved); });
    // The button counts what is left to confirm as the review goes.
    connect(review, &MatchReviewWindow::filmsLeftChanged, this,
            [this](int left) { ShowReviewCount(static_cast<std::size_t>(left)); });
    // What is left when it closes is what the button offers next time.
    connect(review, &QDialog::finished, this, [this, review] {
        // The films the window still holds replace the library's doubtful list, and the button
        // shows their count.
        library_.KeepDoubtfulFilms(review->Films());
        ShowReviewButton();
    });
    review_ = review;
    review->open();
}

// Runs once. The hand-over is closed first, then the worker is stopped and waited for, then events
// are unsubscribed, and the review window is closed last.
void LibraryMatching::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    handOver_.Close();
    library_.StopMatchingAndWait();
    library_.Unsubscribe(*uiThreadEvents_);
    if (review_) review_->close();
}

}  // namespace cineshelf
