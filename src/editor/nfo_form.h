#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/film_changes_dialog.h"
#include "online/film_save.h"
#include "online/tmdb.h"
#include "online/web_workers.h"
#include "platform/notifier.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QLayout;
class QTreeWidget;
class QAbstractButton;

namespace cineshelf {

class PosterPicture;

// A row of the hit list.
struct HitRow {
    std::string filmId;      // the hit's film id
    std::string posterPath;  // its poster path, "null" when the service has none
};

// The texts of the metadata editor.
inline const QString kTmdbSourceName = QStringLiteral("TMDB(海外)");
inline const QString kTmdbSourceText = QStringLiteral(
    "优点:影片库非常齐全,也有中文库, "
    "缺点:演员表只有英文名。");
inline const QString kWaitingForPosterText = QStringLiteral("等待图片服务器响应");
inline const QString kNoPosterText = QStringLiteral("此影视没有收录海报");
inline const QString kPosterCompleteText = QStringLiteral("下载完成");
// A poster that cannot be had: the reason follows, then a line saying what the save does.
inline const QString kPosterFailedText = QStringLiteral("海报下载失败: ");
inline const QString kPosterKeptText = QStringLiteral("保存时保留原有海报");
// A download that arrived whole but is not a picture we can read.
inline const QString kPosterUnreadableReason = QStringLiteral("服务器返回的不是可读的图片");
inline const QString kSearchingText = QStringLiteral("正在搜索…");
inline const QString kNoHitsText = QStringLiteral("没有找到相关影片");
inline const QString kSearchFailedText = QStringLiteral("搜索失败: ");  // the reason follows
inline const QString kDetailLoadingText = QStringLiteral("正在获取影片信息…");
inline const QString kDetailFailedText = QStringLiteral("获取影片信息失败: ");  // and why
inline const QString kNoFilmInReplyReason = QStringLiteral("影片数据库的回复中没有影片信息");

// The metadata editor: looks the film up in the movie database by title, shows the details
// and the poster of the chosen hit and saves them as the film's NFO, thumbnail and store row.
// ShowNfoForm runs it modally; tests make one and drive it through the public actions.
class NfoForm : public QDialog, public WebReplyTarget {
    Q_OBJECT
  public:
    // The editor for the film `videoPath`, over `parent` (the main window). A save is
    // announced by filmSaved; the editor itself changes only the film's files.
    NfoForm(QWidget* parent, std::string videoPath, Notifier* notifier = nullptr,
            WebLimits limits = {});
    ~NfoForm() override;

    // What the controls do.
    void Search();            // the search button (103)
    void SelectHit(int row);  // a row of the hit list was selected (negative: none)
    // The save button (300): shows the list of changes (FilmChangesDialog); its 保存 saves the
    // checked fields (SaveChosen).
    void Save();
    void SaveChosen(const FieldChoice& chosen);
    // The list of changes while it is open, else null.
    FilmChangesDialog* ChangeList() const { return changeList_; }

    // The progress procedure of the poster download, on the UI thread.
    void ShowProgress(std::uint64_t received, std::uint64_t total);
    // The progress text for `received` of `total` bytes: "此影视没有收录海报" for 0 of 0,
    // "下载完成" when all announced bytes are in, else the whole percentage (a tie rounded up)
    // as "下载中25%"; without an announced total, the kilobytes so far.
    static QString ProgressText(std::uint64_t received, std::uint64_t total);

    const std::string& VideoPath() const { return videoPath_; }
    const std::string& CurrentSearchText() const { return searchText_; }
    const FilmDetails& CurrentPage() const { return page_; }
    const std::vector<HitRow>& Hits() const { return hits_; }
    bool DetailsReady() const { return detailsReady_; }
    bool PosterReady() const { return posterReady_; }
    bool NoPoster() const { return noPoster_; }
    // A search was made and neither its hits nor its failure have come yet.
    bool Searching() const { return searching_; }
    // No fetch or download of this window is running or handing a result over.
    bool WorkersIdle() const { return workers_.Idle(); }

  signals:
    // A save went through (the editor has closed): what the main window applies.
    void filmSaved(const cineshelf::FilmSaved& saved);
    // After each reply or poster message was handled (or dropped).
    void searchReplyHandled();
    void detailReplyHandled();
    void posterHandled();

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  public:
    // WebReplyTarget: called on worker threads; each hands a copy over to the UI thread, where
    // replies of overtaken requests are dropped.
    bool Exists() const override;
    void OnSearchHits(const SearchHits& hits, const std::string& tag) override;
    void OnFilmDetails(const FilmDetails& details, const std::string& tag) override;
    void OnPosterDownloaded(const std::string& id) override;
    void OnPageFailed(WebPage page, const std::string& tag, const WebResult& result) override;
    void OnPosterFailed(const std::string& id, const WebResult& result) override;
    void OnServerBusy(const std::string& tag, int seconds) override;

  private:
    void BuildLayout();
    // The parts of the layout, top to bottom (nfo_form_layout.cpp).
    QWidget* BuildPathLine();
    QLayout* BuildSourceRow();
    QLayout* BuildSearchRow();
    QWidget* BuildHitList();
    QLayout* BuildHitDetail();
    void ShowSourceDescription(int index);
    void HandleSearchHits(const SearchHits& found, const std::string& tag);
    void HandleFilmDetails(const FilmDetails& details, const std::string& tag);
    void HandlePosterDownloaded(const std::string& id);
    void HandlePageFailed(WebPage page, const std::string& tag, const QString& reason);
    void HandlePosterFailed(const std::string& id, const QString& reason);
    // The selected hit's poster cannot be had: says why, and lets the film be saved with the
    // thumbnail it has.
    void PosterUnavailable(const QString& reason);
    void ShowSearchStatus(const QString& text);
    void ResetDetails();
    void CheckSaveButton();
    const HitRow* SelectedHit() const;
    // The service settings, or nothing after telling the user why they cannot be used.
    std::optional<TmdbSettings> ServiceSettings();
    void Notify(const QString& text, const QString& caption);

    std::string videoPath_;
    std::unique_ptr<Notifier> ownNotifier_;
    Notifier* notifier_;

    QPointer<QLabel> videoPathText_;
    QPointer<QComboBox> source_;
    QPointer<QLabel> sourceText_;
    QPointer<QLineEdit> searchEdit_;
    QPointer<QTreeWidget> hitList_;
    QPointer<PosterPicture> poster_;
    QPointer<QLabel> title_;
    QPointer<QLabel> info_;
    QPointer<QTextEdit> plot_;
    QPointer<QLabel> progress_;
    QPointer<QLabel> searchStatus_;
    QPointer<QAbstractButton> saveButton_;
    QPointer<FilmChangesDialog> changeList_;

    std::string searchText_;
    std::string nameTitle_;  // the title the video's names give
    std::string nameYear_;   // and their year
    FilmDetails page_;
    std::vector<HitRow> hits_;
    bool detailsReady_ = false;
    bool posterReady_ = false;
    bool noPoster_ = false;
    bool searching_ = false;
    // What the save does with the film's thumbnail: the checked thumbnail of the selected hit's
    // poster to put in place, none (the service has no poster) or keep it (no poster to be had).
    std::optional<PreparedPoster> preparedPoster_;
    // Progress of downloads started before the latest one is dropped.
    unsigned downloadGeneration_ = 0;

    std::atomic<bool> open_{true};
    WebWorkers workers_;  // last: stopped before anything above goes
};

// Opens the metadata editor for `videoPath` over `parent` and returns when it closes; a save
// is handed to `saved` after the editor has closed. Message boxes go to `notifier` (a
// QMessageBox when none is given).
void ShowNfoForm(QWidget* parent, const std::string& videoPath,
                 const std::function<void(const FilmSaved&)>& saved, Notifier* notifier = nullptr);

}  // namespace cineshelf
