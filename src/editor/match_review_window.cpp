/*
 * Shows the films a matching run was unsure of, lets the user pick one of each film's candidates,
 * search for it by hand or skip it, and removes each film from the list once it is handled. The
 * constructor builds the layout, fills the list and selects the first film. SelectFilm fills the
 * reused cards through ShowSelectedFilm, which asks RequestPoster to queue poster downloads on
 * worker_. Finished downloads come back to the UI thread through queued calls to HandlePoster.
 * Accepting a candidate queues a save on the same worker; saving_ keeps the controls disabled
 * until HandleSaved, which emits filmSaved and removes the film. The posters_ map is keyed by film
 * id and shared across all films, so each id is requested at most once.
 */
#include "editor/match_review_window.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "editor/dialog_text.h"
#include "editor/match_review_ids.h"
#include "editor/poster_picture.h"
#include "library/task_queue.h"
#include "metadata/thumbnail.h"
#include "online/get_web.h"
#include "online/service_save.h"
#include "platform/element_id.h"
#include "platform/text.h"
#include "style/button_style.h"
#include "style/pictures.h"
#include "style/scroll_bar.h"
#include "style/theme.h"
#include "style/window_frame.h"

namespace cineshelf {

// A candidate's poster, scaled into the card with its proportions, and whether it came from
// the service.
class CandidatePoster : public PosterPicture {
  public:
    explicit CandidatePoster(QWidget* parent) : PosterPicture(parent) {}

    // The flag lets ShowsPoster tell a fetched poster from the placeholder or the blank loading
    // picture.
    void SetPicture(QPixmap picture, bool downloaded) {
        downloaded_ = downloaded;
        PosterPicture::SetPicture(std::move(picture));
    }
    bool Downloaded() const { return downloaded_; }

  private:
    bool downloaded_ = false;
};

namespace {

// The card's width is also the width that titles are elided to.
constexpr int kPosterWidth = 104;
constexpr int kPosterHeight = 156;
constexpr int kCardSpacing = 12;
constexpr int kListWidth = 240;

// decodeName turns the path's native bytes into a QString using Qt's local 8-bit encoding.
QString FromPath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// What a name was read as: "流浪地球 (2019)".
QString ReadAs(const ReleaseName& name) {
    QString text = ToQString(name.title);
    // An empty year leaves the title alone, with no empty parentheses.
    if (!name.year.empty()) text += QStringLiteral(" (%1)").arg(ToQString(name.year));
    return text;
}

// The placeholder of a candidate without a poster: the wall's, or a plain card.
QPixmap Placeholder() {
    // A picture that fails to load comes back null, and the code falls through to drawing a plain
    // card.
    QPixmap picture = LoadPicture(QStringLiteral("SysBtn\\NO.png"));
    if (!picture.isNull()) return picture;
    // The fallback is twice the poster size and filled with a dark grey.
    picture = QPixmap(kPosterWidth * 2, kPosterHeight * 2);
    picture.fill(QColor(52, 52, 58));
    return picture;
}

bool HasPosterPath(const std::string& posterPath) {
    // The literal "null" counts as no path, just like an empty string.
    return !posterPath.empty() && posterPath != "null";
}

}  // namespace

// A null notifier makes the window own a MessageBoxNotifier. ownNotifier_ is declared before
// notifier_, so its get() is valid when notifier_ is initialised.
MatchReviewWindow::MatchReviewWindow(QWidget* parent, std::vector<DoubtfulFilm> films,
                                     TmdbSettings settings, Notifier* notifier,
                                     ManualSearch manualSearch)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      films_(std::move(films)),
      settings_(std::move(settings)),
      ownNotifier_(notifier == nullptr ? std::make_unique<MessageBoxNotifier>() : nullptr),
      notifier_(notifier == nullptr ? ownNotifier_.get() : notifier),
      manualSearch_(std::move(manualSearch)),
      placeholder_(Placeholder()),
      worker_(std::make_unique<TaskQueue>()) {
    setWindowTitle(kReviewWindowTitle);
    BuildLayout();
    FillList();
    // With no films the selection becomes -1, which shows the empty text in place of the film
    // pane.
    SelectFilm(films_.empty() ? -1 : 0);
}

// Stopping the worker at the start of the destructor keeps queued tasks that capture this from
// running while members are torn down.
MatchReviewWindow::~MatchReviewWindow() { worker_->Stop(); }

void MatchReviewWindow::BuildLayout() {
    setFixedSize(900, 500);
    setFont(theme::UiFont());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 8, 10, 18);
    outer->setSpacing(10);

    SetElementId(AddDialogTitleRow(this, outer), match_review_id::kCloseButton);

    filmPane_ = new QWidget(this);
    auto* content = new QHBoxLayout(filmPane_);
    content->setContentsMargins(0, 0, 8, 0);
    content->setSpacing(18);
    // emptyText_ and filmPane_ take the same stretch slot, and ShowSelectedFilm shows exactly one
    // of them.
    outer->addWidget(filmPane_, 1);
    // Instead of the films once none is left.
    emptyText_ = MakeDialogText(this, match_review_id::kEmptyText, QColor(255, 255, 255, 150), 10);
    emptyText_->setText(kReviewDoneText);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->hide();
    outer->addWidget(emptyText_, 1);

    content->addWidget(BuildFilmList());
    auto* detail = new QVBoxLayout();
    detail->setSpacing(8);
    content->addLayout(detail, 1);
    AddFilmHeading(detail);

    // The candidates, best first, each a card.
    auto* cards = new QHBoxLayout();
    cards->setSpacing(kCardSpacing);
    // Exactly kMaxCandidates cards are built once and reused for every film; cards a film does not
    // need are hidden.
    for (std::size_t i = 0; i < kMaxCandidates; ++i) {
        cards_.push_back(BuildCard(i));
        cards->addWidget(cards_.back().frame);
    }
    cards->addStretch(1);
    detail->addLayout(cards);
    detail->addStretch(1);
    detail->addLayout(BuildBottomRow());
}

// The films on the left: file name, and what it was read as.
QWidget* MatchReviewWindow::BuildFilmList() {
    list_ = new QListWidget(this);
    SetElementId(list_, match_review_id::kFilmList);
    list_->setFixedWidth(kListWidth);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setStyleSheet(QStringLiteral(
        "QListWidget { background-color: rgb(37, 37, 37); color: rgba(255, 255, 255, 170);"
        " outline: none; }"
        " QListWidget::item { padding: 6px 8px; border-bottom: 1px solid rgba(255, 255, 255, 12); }"
        " QListWidget::item:hover { background-color: rgba(255, 255, 255, 20); }"
        " QListWidget::item:selected { background-color: rgba(255, 255, 255, 45);"
        " color: rgba(255, 255, 255, 235); }"));
    StyleScrollBar(list_);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The guard ignores the signal that SelectFilm's own setCurrentRow raises, and the row
        // restored while saving, so selection is not re-entered.
        if (row != selected_) SelectFilm(row);
    });
    return list_;
}

// The chosen film's path and name, and what to do.
void MatchReviewWindow::AddFilmHeading(QVBoxLayout* detail) {
    videoPath_ = MakeDialogText(this, match_review_id::kVideoPath, QColor(255, 255, 255, 120));
    videoPath_->setMinimumWidth(1);
    videoPath_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    videoPath_->setTextInteractionFlags(Qt::NoTextInteraction);
    detail->addWidget(videoPath_);
    nameText_ = MakeDialogText(this, match_review_id::kNameText, QColor(255, 255, 255, 220), 11,
                               QFont::DemiBold);
    nameText_->setMinimumWidth(1);
    nameText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    detail->addWidget(nameText_);
    auto* hint = MakeDialogText(this, 0, QColor(255, 255, 255, 120), 8.5);
    hint->setObjectName(QString());
    hint->setText(QStringLiteral("请选择正确的影片; 都不对时可手动搜索, 或跳过这部影片。"));
    hint->setWordWrap(true);
    detail->addWidget(hint);
    detail->addSpacing(6);
}

// The card of candidate `i`: poster, title, year and score, "采用".
MatchReviewWindow::Card MatchReviewWindow::BuildCard(std::size_t i) {
    // The offset gives every card distinct element ids; for example, card 2's poster gets
    // kCardPoster + 20.
    const int offset = static_cast<int>(i) * 10;
    Card card;
    card.frame = new QWidget(this);
    card.frame->setFixedWidth(kPosterWidth);
    auto* column = new QVBoxLayout(card.frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    card.poster = new CandidatePoster(card.frame);
    SetElementId(card.poster, match_review_id::kCardPoster + offset);
    card.poster->setFixedSize(kPosterWidth, kPosterHeight);
    column->addWidget(card.poster);
    card.title = MakeDialogText(card.frame, match_review_id::kCardTitle + offset,
                                QColor(255, 255, 255, 220));
    card.title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(card.title);
    card.info = MakeDialogText(card.frame, match_review_id::kCardInfo + offset,
                               QColor(255, 255, 255, 130), 8.5);
    card.info->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Room for the original title and the year line, so the buttons stay in one row.
    card.info->setFixedHeight(card.info->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(card.info);
    auto* accept = new QPushButton(card.frame);
    SetElementId(accept, match_review_id::kCardAccept + offset);
    StyleTextButton(accept, {}, "采用");
    accept->setFixedSize(kPosterWidth - 20, 28);
    connect(accept, &QAbstractButton::clicked, this,
            [this, i] { AcceptCandidate(static_cast<int>(i)); });
    column->addWidget(accept, 0, Qt::AlignHCenter);
    card.accept = accept;
    column->addStretch(1);
    QSizePolicy keep = card.frame->sizePolicy();
    // Hidden cards keep their space, so the visible cards do not move when a film has fewer
    // candidates.
    keep.setRetainSizeWhenHidden(true);
    card.frame->setSizePolicy(keep);
    return card;
}

// The state of the review, 手动搜索 and 跳过.
QLayout* MatchReviewWindow::BuildBottomRow() {
    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(10);
    status_ = MakeDialogText(this, match_review_id::kStatus, QColor(255, 255, 255, 150));
    status_->setWordWrap(true);
    status_->setMinimumWidth(1);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(status_, 1);
    auto* manual = new QPushButton(this);
    SetElementId(manual, match_review_id::kManualSearch);
    StyleTextButton(manual, "SysBtn\\Search_normal.png", "手动搜索");
    manual->setFixedSize(104, 30);
    connect(manual, &QAbstractButton::clicked, this, &MatchReviewWindow::SearchByHand);
    manualButton_ = manual;
    bottom->addWidget(manual);
    auto* skip = new QPushButton(this);
    SetElementId(skip, match_review_id::kSkip);
    StyleTextButton(skip, {}, "跳过");
    skip->setFixedSize(84, 30);
    connect(skip, &QAbstractButton::clicked, this, &MatchReviewWindow::Skip);
    skipButton_ = skip;
    bottom->addWidget(skip);
    return bottom;
}

// Rows are added in films_ order, so a list row always equals a film index; RemoveFilm relies on
// this.
void MatchReviewWindow::FillList() {
    list_->clear();
    for (const DoubtfulFilm& film : films_) {
        const std::filesystem::path video(film.video);
        // Each row is two lines, the file name and then the name it was read as; the tooltip holds
        // the full path.
        auto* item = new QListWidgetItem(FromPath(video.filename()) + QStringLiteral("\n") +
                                         ReadAs(film.match.name));
        item->setToolTip(FromPath(video));
        list_->addItem(item);
    }
}

void MatchReviewWindow::SelectFilm(int index) {
    // While a save is under way, a new selection is refused and the list row is put back.
    if (saving_) {
        // The controls wait for the save; the list keeps showing the film being saved.
        list_->setCurrentRow(selected_);
        return;
    }
    // An out-of-range index, including -1, means no film is selected.
    selected_ = index >= 0 && index < static_cast<int>(films_.size()) ? index : -1;
    if (list_->currentRow() != selected_) list_->setCurrentRow(selected_);
    status_->clear();
    ShowSelectedFilm();
}

void MatchReviewWindow::ShowSelectedFilm() {
    // With films left but none selected, the pane stays visible with empty texts and every card
    // hidden.
    const DoubtfulFilm* film =
        selected_ >= 0 ? &films_[static_cast<std::size_t>(selected_)] : nullptr;
    emptyText_->setVisible(films_.empty());
    filmPane_->setVisible(!films_.empty());
    videoPath_->setText(film != nullptr ? ToQString(film->video) : QString());
    videoPath_->setToolTip(videoPath_->text());
    nameText_->setText(film != nullptr ? QStringLiteral("文件名识别为: ") + ReadAs(film->match.name)
                                       : QString());
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        Card& card = cards_[i];
        // Cards past the film's candidate count are hidden.
        const bool shown = film != nullptr && i < film->match.candidates.size();
        card.frame->setVisible(shown);
        if (!shown) continue;
        const MatchCandidate& candidate = film->match.candidates[i];
        // The title on one line, the original title (when it differs) and year and score below.
        const QString title = ToQString(candidate.title);
        // The original title is shown only when it differs from the title.
        const QString original = candidate.originalTitle != candidate.title
                                     ? ToQString(candidate.originalTitle)
                                     : QString();
        card.title->setText(
            card.title->fontMetrics().elidedText(title, Qt::ElideRight, kPosterWidth));
        const QString tip = original.isEmpty() ? title : title + QStringLiteral("\n") + original;
        card.title->setToolTip(tip);
        card.poster->setToolTip(tip);
        const QString score =
            QStringLiteral("匹配度 %1%").arg(static_cast<int>(std::lround(candidate.score * 100)));
        const QString yearAndScore =
            candidate.year.empty() ? score
                                   : ToQString(candidate.year) + QStringLiteral(" · ") + score;
        // An example of the result is "Original…\n2019 · 匹配度 88%". Without an original title only
        // the year and score line remains, and without a year only the score.
        card.info->setText((original.isEmpty() ? QString()
                                               : card.info->fontMetrics().elidedText(
                                                     original, Qt::ElideRight, kPosterWidth) +
                                                     QStringLiteral("\n")) +
                           yearAndScore);
        card.info->setToolTip(tip);
        // The request comes first so that ShowCardPoster sees the kLoading or kMissing state it
        // has just recorded.
        RequestPoster(candidate);
        ShowCardPoster(static_cast<int>(i));
    }
    EnableControls();
}

void MatchReviewWindow::EnableControls() {
    const bool usable = selected_ >= 0 && !saving_;
    for (Card& card : cards_) card.accept->setEnabled(usable);
    // Manual search also needs a callback; without one its button stays disabled.
    manualButton_->setEnabled(usable && manualSearch_ != nullptr);
    skipButton_->setEnabled(usable);
    // The list is disabled only during a save, so it stays usable when no film is selected.
    list_->setEnabled(!saving_);
}

QString MatchReviewWindow::PosterFile(const std::string& filmId) const {
    // The file is named after the film id inside the temporary folder, so candidates sharing an id
    // share one file.
    return posterFolder_.filePath(ToQString(filmId) + QStringLiteral(".jpg"));
}

void MatchReviewWindow::RequestPoster(const MatchCandidate& candidate) {
    // Any recorded state, including kMissing, means the id was already handled, so failed posters
    // are not retried.
    if (posters_.count(candidate.filmId) != 0) return;
    // An invalid temporary folder, or no usable poster path, marks the poster missing at once
    // without any download.
    const std::string url = HasPosterPath(candidate.posterPath) && posterFolder_.isValid()
                                ? PosterAddress(candidate.posterPath, settings_)
                                : std::string();
    if (url.empty()) {
        posters_[candidate.filmId] = PosterState::kMissing;
        return;
    }
    posters_[candidate.filmId] = PosterState::kLoading;
    const std::filesystem::path output =
        QFile::encodeName(PosterFile(candidate.filmId)).toStdString();
    // The task runs on the worker thread. Checking the stop token after the download means a
    // stopped window gets no callback queued.
    worker_->Add([this, url, output, id = candidate.filmId](std::stop_token stop) {
        const bool ok = DownloadToFile(url, output, {}, stop).ok();
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            this, [this, id, ok] { HandlePoster(id, ok); }, Qt::QueuedConnection);
    });
}

void MatchReviewWindow::HandlePoster(const std::string& filmId, bool ok) {
    // A successful download still counts as missing if the file does not load as a picture.
    posters_[filmId] =
        ok && !QPixmap(PosterFile(filmId)).isNull() ? PosterState::kReady : PosterState::kMissing;
    // Only cards of the selected film showing this id are refreshed; other films pick up the state
    // from posters_ when they are selected.
    if (selected_ >= 0) {
        const auto& candidates = films_[static_cast<std::size_t>(selected_)].match.candidates;
        for (std::size_t i = 0; i < candidates.size() && i < cards_.size(); ++i) {
            if (candidates[i].filmId == filmId) ShowCardPoster(static_cast<int>(i));
        }
    }
    emit posterHandled();
}

void MatchReviewWindow::ShowCardPoster(int card) {
    // Callers must ensure that selected_ is valid and that the card has a candidate.
    const auto& candidate = films_[static_cast<std::size_t>(selected_)]
                                .match.candidates[static_cast<std::size_t>(card)];
    const auto found = posters_.find(candidate.filmId);
    CandidatePoster* poster = cards_[static_cast<std::size_t>(card)].poster;
    if (found != posters_.end() && found->second == PosterState::kReady) {
        poster->SetPicture(QPixmap(PosterFile(candidate.filmId)), true);
    } else if (found != posters_.end() && found->second == PosterState::kLoading) {
        // A poster with no recorded state, or one marked missing, gets the placeholder.
        poster->SetPicture({}, false);  // the card's plain background until it comes
    } else {
        poster->SetPicture(placeholder_, false);
    }
}

bool MatchReviewWindow::ShowsPoster(int candidate) const {
    // isVisibleTo checks visibility relative to the window, so the answer holds even before the
    // window itself is shown.
    return candidate >= 0 && candidate < static_cast<int>(cards_.size()) &&
           cards_[static_cast<std::size_t>(candidate)].frame->isVisibleTo(this) &&
           cards_[static_cast<std::size_t>(candidate)].poster->Downloaded();
}

void MatchReviewWindow::AcceptCandidate(int candidate) {
    if (saving_ || selected_ < 0) return;
    const DoubtfulFilm& film = films_[static_cast<std::size_t>(selected_)];
    // An index past the film's candidates, such as a stale card, is ignored.
    if (candidate < 0 || candidate >= static_cast<int>(film.match.candidates.size())) return;
    // saving_ is set before the task is queued and is cleared only in HandleSaved.
    saving_ = true;
    EnableControls();
    status_->setText(kReviewSavingText);
    // Put before the posters waiting: the user waits for this one.
    worker_->Add(
        [this, video = film.video,
         id = film.match.candidates[static_cast<std::size_t>(candidate)].filmId](std::stop_token) {
            // Not stopped halfway: once begun, the save's files and its store row go together.
            std::vector<std::string> notices;
            FilmSaved saved;
            std::string failure;
            // A std::exception thrown by the save becomes failure text, which HandleSaved shows in
            // the status line.
            try {
                saved = SaveFilmForWindow(video, id, settings_, DefaultThumbnailMaker(), notices);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            // The results are captured by copy and handed to the UI thread. The stop token is not
            // checked, so a save that has begun still reports back.
            QMetaObject::invokeMethod(
                this,
                [this, video, saved, notices, failure] {
                    HandleSaved(video, saved, notices, failure);
                },
                Qt::QueuedConnection);
        },
        true, true);
}

void MatchReviewWindow::HandleSaved(const std::string& video, const FilmSaved& saved,
                                    const std::vector<std::string>& notices,
                                    const std::string& failure) {
    // saving_ is cleared first; otherwise RemoveFilm's call to SelectFilm would be refused.
    saving_ = false;
    // On failure the film stays listed and selected, and the controls come back so the user can
    // retry or choose another action.
    if (!failure.empty()) {
        status_->setText(kReviewSaveFailedText + ToQString(failure));
        EnableControls();
        emit saveHandled();
        return;
    }
    emit filmSaved(saved);
    for (const std::string& notice : notices) {
        notifier_->Show(this, ToQString(notice), QStringLiteral("提示"));
    }
    // The film is found by its video path and then removed; if none matches, the list is left as
    // it is.
    for (std::size_t i = 0; i < films_.size(); ++i) {
        if (films_[i].video == video) {
            RemoveFilm(static_cast<int>(i));
            break;
        }
    }
    emit saveHandled();
}

void MatchReviewWindow::SearchByHand() {
    if (saving_ || selected_ < 0 || !manualSearch_) return;
    const std::string video = films_[static_cast<std::size_t>(selected_)].video;
    // The film is removed only when the callback reports that the editor saved it.
    if (manualSearch_(this, video)) {
        for (std::size_t i = 0; i < films_.size(); ++i) {
            if (films_[i].video == video) {
                RemoveFilm(static_cast<int>(i));
                break;
            }
        }
    }
}

void MatchReviewWindow::Skip() {
    if (!saving_ && selected_ >= 0) RemoveFilm(selected_);
}

void MatchReviewWindow::RemoveFilm(int index) {
    // The index must be valid. films_ is erased before the row, and the blocker stops takeItem's
    // row change from reaching SelectFilm while the two disagree.
    films_.erase(films_.begin() + index);
    selected_ = -1;
    {
        const QSignalBlocker quiet(list_);
        delete list_->takeItem(index);
    }
    // For example, removing index 1 of 3 selects the former index 2 at row 1. Removing index 2 of
    // 3 gives min(2, 1) = 1. Removing the only film gives -1, which shows the empty text.
    const int next = std::min(index, static_cast<int>(films_.size()) - 1);
    SelectFilm(next);
    emit filmsLeftChanged(static_cast<int>(films_.size()));
}

void MatchReviewWindow::done(int result) {
    // Posters still waiting are not needed; a save under way ends and its result is applied.
    worker_->Stop();
    // Delivers queued invokeMethod calls now, such as HandleSaved and HandlePoster, so their
    // results are applied before the dialog closes.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QDialog::done(result);
}

// The frameless window draws its own frame.
void MatchReviewWindow::paintEvent(QPaintEvent*) { PaintWindowFrame(this); }

void MatchReviewWindow::mousePressEvent(QMouseEvent* event) {
    // A press that StartWindowMove takes for moving the window is not passed on to QDialog.
    if (StartWindowMove(this, event)) return;
    QDialog::mousePressEvent(event);
}

}  // namespace cineshelf
