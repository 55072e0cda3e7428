#include "editor/nfo_form.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "editor/dialog_text.h"
#include "editor/film_changes_dialog.h"
#include "editor/nfo_form_ids.h"
#include "editor/poster_picture.h"
#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/release_name.h"
#include "metadata/thumbnail.h"
#include "platform/element_id.h"
#include "platform/text.h"
#include "style/button_style.h"
#include "style/pictures.h"
#include "style/scroll_bar.h"
#include "style/theme.h"
#include "style/window_frame.h"

namespace cineshelf {

namespace {

// The search edit hands on at most this many UTF-16 code units.
constexpr int kMaxSearchLength = 259;

const char kPosterFileName[] = "temp.jpg";
const QString kErrorCaption = QStringLiteral("错误");

// Paths keep their bytes: Qt's local 8-bit encoding is UTF-8 here.
QString FromPath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// `text` without leading and trailing blanks and control characters (every byte up to 32).
std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

NfoForm::NfoForm(QWidget* parent, std::string videoPath, Notifier* notifier, WebLimits limits)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      videoPath_(std::move(videoPath)),
      ownNotifier_(notifier == nullptr ? std::make_unique<MessageBoxNotifier>() : nullptr),
      notifier_(notifier == nullptr ? ownNotifier_.get() : notifier),
      workers_(limits) {
    setWindowTitle(QStringLiteral("下载影片信息"));
    setModal(true);
    BuildLayout();

    // The search edit starts with the file name without its folder and its last extension.
    const std::filesystem::path path(videoPath_);
    // The search box starts with the title the names give; their year narrows the search while
    // the box still holds that title.
    const ReleaseName name = ReadReleaseName(path, GetSettings().ignoredWords);
    nameTitle_ = name.title;
    nameYear_ = name.year;
    searchEdit_->setText(QString::fromStdString(name.title));
    videoPathText_->setText(FromPath(path));
    videoPathText_->setToolTip(videoPathText_->text());

    ShowSourceDescription(0);
    ResetDetails();
}

NfoForm::~NfoForm() {
    open_.store(false);
    workers_.Stop();
}

void NfoForm::ShowSourceDescription(int index) {
    if (index == 0) sourceText_->setText(kTmdbSourceText);
}

void NfoForm::Notify(const QString& text, const QString& caption) {
    notifier_->Show(this, text, caption);
}

std::optional<TmdbSettings> NfoForm::ServiceSettings() {
    try {
        return LoadTmdbSettings();
    } catch (const std::exception& error) {
        Notify(QString::fromUtf8(error.what()), kErrorCaption);
        return std::nullopt;
    }
}

// --- Search --------------------------------------------------------------------------------

void NfoForm::Search() {
    QString text = searchEdit_->text();
    if (text.size() > kMaxSearchLength) {
        // Never cut a surrogate pair in two.
        text.truncate(text.at(kMaxSearchLength - 1).isHighSurrogate() ? kMaxSearchLength - 1
                                                                      : kMaxSearchLength);
    }
    const auto settings = ServiceSettings();
    if (!settings) return;

    searchText_ = text.toStdString();
    hits_.clear();
    {
        const QSignalBlocker quiet(hitList_);  // clearing is not a selection of the user's
        hitList_->clear();
    }
    // The names' year narrows the search first while the box holds their title; the client
    // asks again without it when that finds nothing.
    const std::string year = searchText_ == nameTitle_ ? nameYear_ : std::string();
    workers_.StartWebPageThread(*this, searchText_, *settings,
                                PageQuery::Search(searchText_, year));
    searching_ = true;
    ShowSearchStatus(kSearchingText);
}

void NfoForm::ShowSearchStatus(const QString& text) {
    searchStatus_->setText(text);
    searchStatus_->setToolTip(text);
}

void NfoForm::HandleSearchHits(const SearchHits& found, const std::string& tag) {
    // A reply of an overtaken search changes nothing.
    if (tag != searchText_) {
        emit searchReplyHandled();
        return;
    }
    searching_ = false;
    if (found.empty()) {
        ShowSearchStatus(kNoHitsText);  // the list stays as the search left it: empty
        emit searchReplyHandled();
        return;
    }
    ShowSearchStatus({});
    {
        const QSignalBlocker quiet(hitList_);
        // The same search made twice may bring its reply twice: the list shows it once.
        hits_.clear();
        hitList_->clear();
        for (const auto& hit : found) {
            auto* row = new QTreeWidgetItem(hitList_);
            row->setText(0, ToQString(hit.title));
            row->setText(1, ToQString(hit.year));
            row->setText(2, ToQString(hit.filmId));
            row->setToolTip(0, row->text(0));
            hits_.push_back({hit.filmId, hit.posterPath});
        }
    }
    emit searchReplyHandled();
}

// --- Choosing a hit ------------------------------------------------------------------------

const HitRow* NfoForm::SelectedHit() const {
    const auto selected = hitList_->selectedItems();
    if (selected.isEmpty()) return nullptr;
    const int row = hitList_->indexOfTopLevelItem(selected.front());
    return row >= 0 && row < static_cast<int>(hits_.size()) ? &hits_[row] : nullptr;
}

void NfoForm::SelectHit(int row) {
    if (row < 0 || row >= static_cast<int>(hits_.size())) return;
    if (hitList_->currentItem() != hitList_->topLevelItem(row)) {
        const QSignalBlocker quiet(hitList_);
        hitList_->setCurrentItem(hitList_->topLevelItem(row));
    }
    ResetDetails();
    // Progress still on its way from an earlier download is dropped from now on.
    const unsigned generation = ++downloadGeneration_;
    poster_->SetPicture(LoadPicture(QStringLiteral("SysBtn\\DownLoading.png")));

    const HitRow hit = hits_[row];
    if (hit.filmId.empty()) return;
    const auto settings = ServiceSettings();
    if (!settings) return;
    // This also stops a poster download for another hit.
    workers_.StartWebPageThread(*this, hit.filmId, *settings, PageQuery::Details(hit.filmId));
    info_->setText(kDetailLoadingText);

    std::error_code error;
    std::filesystem::create_directories(TempFolder(), error);
    if (!std::filesystem::is_directory(TempFolder(), error)) {
        Notify(QString::fromUtf8(kTempFolderFailedText),
               QString::fromUtf8(kTempFolderFailedCaption));
        PosterUnavailable(QString::fromUtf8(kTempFolderFailedText));
        return;
    }

    if (hit.posterPath != "null" && PosterAddress(hit.posterPath, *settings).empty()) {
        // No poster path, or one that must not be requested: there is nothing to wait for.
        PosterUnavailable(hit.posterPath.empty() ? QStringLiteral("影片数据库没有给出海报路径")
                                                 : QStringLiteral("海报路径无效"));
    } else if (hit.posterPath != "null") {
        // The download calls this on its own thread: the text changes on the UI thread, and
        // only for the latest download.
        auto progress = [this, generation](std::uint64_t received, std::uint64_t total) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, received, total] {
                    if (generation == downloadGeneration_) ShowProgress(received, total);
                },
                Qt::QueuedConnection);
        };
        try {
            workers_.StartDownLoadThread(*this, hit.filmId, hit.posterPath, std::move(progress),
                                         TempFolder() / kPosterFileName);
        } catch (const std::exception& failure) {  // the image address setting is refused
            Notify(QString::fromUtf8(failure.what()), kErrorCaption);
            PosterUnavailable(QString::fromUtf8(failure.what()));
            return;
        }
        progress_->setText(kWaitingForPosterText);
    } else {
        ShowProgress(0, 0);
        poster_->SetPicture(LoadPicture(QStringLiteral("SysBtn\\NO.png")));
        preparedPoster_ = PreparedPoster::None(videoPath_);
        posterReady_ = true;
        CheckSaveButton();
    }
}

void NfoForm::PosterUnavailable(const QString& reason) {
    const QString text = kPosterFailedText + reason + QLatin1Char('\n') + kPosterKeptText;
    progress_->setText(text);
    progress_->setToolTip(text);
    poster_->SetPicture(LoadPicture(QStringLiteral("SysBtn\\NO.png")));
    preparedPoster_ = PreparedPoster::Unavailable(videoPath_);
    posterReady_ = true;
    CheckSaveButton();
}

QString NfoForm::ProgressText(std::uint64_t received, std::uint64_t total) {
    if (received == 0 && total == 0) return kNoPosterText;
    if (total > 0 && received == total) return kPosterCompleteText;
    if (total == 0) {
        return QStringLiteral("下载中%1KB").arg((received + 1023) / 1024);
    }
    // The whole percentage, a tie rounded up.
    std::uint64_t percent = 0;
    if (received <= std::numeric_limits<std::uint64_t>::max() / 200) {
        percent = (received * 200 + total) / (2 * total);
    } else {
        percent = static_cast<std::uint64_t>(
            std::floor(static_cast<long double>(received) * 100.0L / total + 0.5L));
    }
    return QStringLiteral("下载中%1%").arg(percent);
}

void NfoForm::ShowProgress(std::uint64_t received, std::uint64_t total) {
    if (!open_.load()) return;
    if (received == 0 && total == 0) {
        noPoster_ = true;
    } else if (total > 0 && received == total) {
        noPoster_ = false;
    }
    progress_->setText(ProgressText(received, total));
}

void NfoForm::HandleFilmDetails(const FilmDetails& details, const std::string& tag) {
    // Only the details of the hit selected now: a late reply for another hit would otherwise
    // be saved with this hit's poster.
    const HitRow* hit = SelectedHit();
    if (hit == nullptr || hit->filmId != tag) {
        emit detailReplyHandled();
        return;
    }
    page_ = details;
    if (TrimControls(page_.title).empty()) {
        // Nothing to save: a save would blank the film.
        HandlePageFailed(WebPage::kDetail, tag, kNoFilmInReplyReason);
        return;
    }

    std::string info;
    // The rating as the NFO gets it, out of 10.
    const std::string rating = DatabaseFieldsFromPage(page_).rating;
    info += rating.empty() ? std::string("暂无评分   ") : "评分: " + rating + "/10   ";
    if (!page_.releaseDate.empty()) info += page_.releaseDate + "   ";
    // The service sends 0 for a running time it does not know.
    if (!page_.runtimeMinutes.empty() && page_.runtimeMinutes != "0") {
        info += page_.runtimeMinutes + "分钟";
    }
    while (info.ends_with(' ')) info.pop_back();

    detailsReady_ = true;
    CheckSaveButton();
    title_->setText(ToQString(page_.title));
    info_->setText(ToQString(info));
    plot_->setPlainText(ToQString(std::string(TrimControls(page_.plot))));
    emit detailReplyHandled();
}

void NfoForm::HandlePosterDownloaded(const std::string& id) {
    const HitRow* hit = SelectedHit();
    if (!open_.load() || hit == nullptr || hit->filmId != id) {
        emit posterHandled();
        return;
    }
    // The thumbnail is made now, beside the film's, so that a reply that is not a picture we
    // can read counts as a failed download and the save never touches the old thumbnail for it.
    const auto file = TempFolder() / kPosterFileName;
    PreparedPoster prepared = PreparedPoster::Make(
        file, videoPath_,
        [](const std::filesystem::path& source, const std::filesystem::path& target) {
            return TryMakePosterThumbnail(source, target);
        });
    QImageReader reader(FromPath(file));
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (prepared.state() != PreparedPoster::State::kReady || picture.isNull()) {
        PosterUnavailable(kPosterUnreadableReason);
        emit posterHandled();
        return;
    }
    preparedPoster_ = std::move(prepared);
    noPoster_ = false;
    posterReady_ = true;
    CheckSaveButton();
    poster_->SetPicture(QPixmap::fromImage(picture));
    emit posterHandled();
}

void NfoForm::HandlePageFailed(WebPage page, const std::string& tag, const QString& reason) {
    if (page == WebPage::kSearch) {
        if (tag == searchText_) {
            searching_ = false;
            ShowSearchStatus(kSearchFailedText + reason);
        }
        emit searchReplyHandled();
        return;
    }
    const HitRow* hit = SelectedHit();
    if (hit != nullptr && hit->filmId == tag) {
        // Without the film's details there is nothing to save.
        page_ = FilmDetails{};
        detailsReady_ = false;
        saveButton_->setVisible(false);
        title_->clear();
        plot_->clear();
        info_->setText(kDetailFailedText + reason);
        info_->setToolTip(info_->text());
    }
    emit detailReplyHandled();
}

void NfoForm::HandlePosterFailed(const std::string& id, const QString& reason) {
    const HitRow* hit = SelectedHit();
    if (open_.load() && hit != nullptr && hit->filmId == id) {
        PosterUnavailable(reason);
    }
    emit posterHandled();
}

void NfoForm::ResetDetails() {
    detailsReady_ = false;
    posterReady_ = false;
    preparedPoster_.reset();
    saveButton_->setVisible(false);
    plot_->clear();
    title_->clear();
    info_->clear();
    info_->setToolTip({});
    progress_->clear();
    progress_->setToolTip({});
}

void NfoForm::CheckSaveButton() {
    if (detailsReady_ && posterReady_) {
        saveButton_->setVisible(true);
    }
}

// --- Saving --------------------------------------------------------------------------------

namespace {

// The editor's side of a save: it collects what the main window applies (FilmSaved) and
// shows the notices.
class EditorSaveSink : public FilmSaveSink {
  public:
    EditorSaveSink(FilmSaved& saved, const std::function<void(QString, QString)>& notify)
        : saved_(saved), notify_(notify) {}

    void ThumbnailSaved(const Sidecars& sidecars, const FilmDetails&, ThumbnailOutcome) override {
        saved_.thumbnail = sidecars.thumbnail;
    }

    void UpdateColumn(const ColumnUpdate& request) override {
        saved_.storeUpdates.push_back(request);
    }

    void Notice(std::string_view text, std::string_view caption) override {
        notify_(ToQString(text), ToQString(caption));
    }

  private:
    FilmSaved& saved_;
    const std::function<void(QString, QString)>& notify_;
};

}  // namespace

void NfoForm::Save() {
    if (!detailsReady_ || !posterReady_ || TrimControls(page_.title).empty()) return;
    const PosterOffer offer =
        preparedPoster_ ? OfferOf(*preparedPoster_) : PosterOffer::kUnavailable;
    auto changes = PlanFilmChanges(ReadCurrentFilm(videoPath_), page_, offer,
                                   (TempFolder() / kPosterFileName).string());
    if (changeList_ != nullptr) changeList_->deleteLater();
    changeList_ = new FilmChangesDialog(this, std::move(changes));
    changeList_->setAttribute(Qt::WA_DeleteOnClose);
    connect(changeList_, &QDialog::accepted, this,
            [this, list = changeList_] { SaveChosen(list->Chosen()); });
    changeList_->open();
}

void NfoForm::SaveChosen(const FieldChoice& chosen) {
    if (!detailsReady_ || !posterReady_ || TrimControls(page_.title).empty()) return;
    PreparedPoster poster =
        preparedPoster_ ? std::move(*preparedPoster_) : PreparedPoster::Unavailable(videoPath_);
    preparedPoster_.reset();

    const std::function<void(QString, QString)> notify = [this](QString text, QString caption) {
        Notify(text, caption);
    };
    FilmSaved saved;
    saved.path = videoPath_;
    EditorSaveSink sink(saved, notify);
    const FilmSaveOutcome outcome = SaveFilm(videoPath_, page_, std::move(poster), sink, chosen);
    saved.title = outcome.written.title;
    saved.date = outcome.written.releaseDate;
    saved.runtimeMinutes = outcome.written.runtimeMinutes;

    accept();
    emit filmSaved(saved);
}

// --- Window --------------------------------------------------------------------------------

void NfoForm::done(int result) {
    // Nothing more reaches a closed window; the workers stop with it.
    open_.store(false);
    workers_.Stop();
    QDialog::done(result);
}

bool NfoForm::eventFilter(QObject* watched, QEvent* event) {
    if (hitList_ != nullptr && watched == hitList_->viewport() && event->type() == QEvent::Resize) {
        searchStatus_->setGeometry(hitList_->viewport()->rect().adjusted(16, 40, -16, 0));
    }
    return QDialog::eventFilter(watched, event);
}

void NfoForm::paintEvent(QPaintEvent*) { PaintWindowFrame(this); }

void NfoForm::mousePressEvent(QMouseEvent* event) {
    // The window has no frame: a press on its background moves it.
    if (StartWindowMove(this, event)) return;
    QDialog::mousePressEvent(event);
}

// --- Worker hand-over ----------------------------------------------------------------------

bool NfoForm::Exists() const { return open_.load(); }

void NfoForm::OnSearchHits(const SearchHits& hits, const std::string& tag) {
    QMetaObject::invokeMethod(
        this, [this, hits, tag] { HandleSearchHits(hits, tag); }, Qt::QueuedConnection);
}

void NfoForm::OnFilmDetails(const FilmDetails& details, const std::string& tag) {
    QMetaObject::invokeMethod(
        this, [this, details, tag] { HandleFilmDetails(details, tag); }, Qt::QueuedConnection);
}

void NfoForm::OnPosterDownloaded(const std::string& id) {
    QMetaObject::invokeMethod(
        this, [this, id] { HandlePosterDownloaded(id); }, Qt::QueuedConnection);
}

void NfoForm::OnPageFailed(WebPage page, const std::string& tag, const WebResult& result) {
    const QString reason = QString::fromStdString(ReplyProblem(result));
    QMetaObject::invokeMethod(
        this, [this, page, tag, reason] { HandlePageFailed(page, tag, reason); },
        Qt::QueuedConnection);
}

void NfoForm::OnServerBusy(const std::string& tag, int seconds) {
    const QString text = QString::fromStdString(BusyRetryText(seconds));
    QMetaObject::invokeMethod(
        this,
        [this, tag, text] {
            // Said where the answer will appear: the hit list for a search, the details else.
            if (searching_ && tag == searchText_) {
                ShowSearchStatus(text);
            } else {
                info_->setText(text);
            }
        },
        Qt::QueuedConnection);
}

void NfoForm::OnPosterFailed(const std::string& id, const WebResult& result) {
    const QString reason = QString::fromStdString(DescribeWebError(result));
    QMetaObject::invokeMethod(
        this, [this, id, reason] { HandlePosterFailed(id, reason); }, Qt::QueuedConnection);
}

void ShowNfoForm(QWidget* parent, const std::string& videoPath,
                 const std::function<void(const FilmSaved&)>& saved, Notifier* notifier) {
    NfoForm form(parent, videoPath, notifier);
    std::optional<FilmSaved> result;
    QObject::connect(&form, &NfoForm::filmSaved, &form,
                     [&result](const FilmSaved& film) { result = film; });
    form.exec();
    if (result && saved) saved(*result);
}

}  // namespace cineshelf
