#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/film_save.h"
#include "online/library_match.h"
#include "online/tmdb.h"
#include "platform/notifier.h"

class QAbstractButton;
class QLabel;
class QLayout;
class QListWidget;
class QVBoxLayout;

namespace cineshelf {

class TaskQueue;
class CandidatePoster;

inline const QString kReviewWindowTitle = QStringLiteral("确认匹配结果");
inline const QString kReviewDoneText = QStringLiteral("所有待确认的影片都已处理");
inline const QString kReviewSavingText = QStringLiteral("正在保存…");
inline const QString kReviewSaveFailedText = QStringLiteral("保存失败: ");  // and why

// The films a matching run was not sure of, each with its best candidates (poster, title,
// year, score): the user takes one (saved as a sure match is), searches by hand in the metadata
// editor, or skips the film. Posters are downloaded and saves made on a worker of the window's
// own; a film leaves the list once it is saved or skipped.
class MatchReviewWindow : public QDialog {
    Q_OBJECT
  public:
    // Opens the metadata editor for a film over `owner`; true when the editor saved it.
    using ManualSearch = std::function<bool(QWidget* owner, const std::string& video)>;

    MatchReviewWindow(QWidget* parent, std::vector<DoubtfulFilm> films, TmdbSettings settings,
                      Notifier* notifier = nullptr, ManualSearch manualSearch = {});
    ~MatchReviewWindow() override;

    // What the controls do, on the selected film.
    void SelectFilm(int index);
    void AcceptCandidate(int candidate);  // a card's "采用"
    void SearchByHand();                  // "手动搜索"
    void Skip();                          // "跳过"

    // The films still listed, and the one selected (-1: none).
    const std::vector<DoubtfulFilm>& Films() const { return films_; }
    int SelectedFilm() const { return selected_; }
    // A save is under way (the controls wait for it).
    bool Saving() const { return saving_; }
    // Whether card `candidate` shows the candidate's downloaded poster (not the placeholder).
    bool ShowsPoster(int candidate) const;

  signals:
    // A candidate was taken and saved: what the main window applies (store, wall, panel).
    void filmSaved(const cineshelf::FilmSaved& saved);
    // After each save's end (saved or failed) and each poster's, on the window's thread.
    void saveHandled();
    void posterHandled();
    // A film left the list (saved, searched by hand or skipped): how many are left.
    void filmsLeftChanged(int left);

  protected:
    void done(int result) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    enum class PosterState { kLoading, kReady, kMissing };
    struct Card {
        QPointer<QWidget> frame;
        CandidatePoster* poster = nullptr;
        QPointer<QLabel> title;
        QPointer<QLabel> info;
        QPointer<QAbstractButton> accept;
    };

    void BuildLayout();
    // The parts of the layout.
    QWidget* BuildFilmList();
    void AddFilmHeading(QVBoxLayout* detail);
    Card BuildCard(std::size_t index);
    QLayout* BuildBottomRow();
    void FillList();
    void ShowSelectedFilm();
    void ShowCardPoster(int card);
    void RequestPoster(const MatchCandidate& candidate);
    void HandlePoster(const std::string& filmId, bool ok);
    void HandleSaved(const std::string& video, const FilmSaved& saved,
                     const std::vector<std::string>& notices, const std::string& failure);
    // Takes film `index` off the list and selects the one that moves into its place.
    void RemoveFilm(int index);
    void EnableControls();
    QString PosterFile(const std::string& filmId) const;

    std::vector<DoubtfulFilm> films_;
    TmdbSettings settings_;
    std::unique_ptr<Notifier> ownNotifier_;
    Notifier* notifier_;
    ManualSearch manualSearch_;
    int selected_ = -1;
    bool saving_ = false;
    std::map<std::string, PosterState> posters_;  // by film id
    QTemporaryDir posterFolder_;
    QPixmap placeholder_;

    QPointer<QWidget> filmPane_;  // the list and the selected film's candidates
    QPointer<QListWidget> list_;
    QPointer<QLabel> videoPath_;
    QPointer<QLabel> nameText_;
    QPointer<QLabel> status_;
    QPointer<QLabel> emptyText_;
    QPointer<QAbstractButton> manualButton_;
    QPointer<QAbstractButton> skipButton_;
    std::vector<Card> cards_;

    std::unique_ptr<TaskQueue> worker_;  // last: stopped before anything above goes
};

}  // namespace cineshelf
