#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "library/video_db.h"
#include "metadata/sidecars.h"
#include "metadata/thumbnail.h"
#include "scan/film_record_keeper.h"
#include "scan/library_rules.h"
#include "scan/shown_films.h"
#include "scan/worker_slot.h"

namespace cineshelf {

// Texts of the import.
inline constexpr std::string_view kScanStartText = "正在扫描，请耐心等待";
inline constexpr std::string_view kScanDoneText = "扫描完毕,";
inline constexpr std::string_view kImportedText = "已导入 ";
inline constexpr std::string_view kImportedTextEnd = " 部影片";
inline constexpr std::string_view kNothingNewText = "没有新的影片";
inline constexpr std::string_view kHiddenText = ",已隐藏 ";
inline constexpr std::string_view kHiddenTextEnd = " 部删除的影片";
inline constexpr std::string_view kScanBusyText = "已经有线程正在扫描,请等待扫描完成后再操作";
inline constexpr std::string_view kNoticeCaption = "提示";
inline constexpr std::string_view kNoDateText = "暂无信息";
inline constexpr std::string_view kWorkerFailedText = "扫描中断: ";
inline constexpr std::string_view kImportingText = "正在存入 ";
inline constexpr std::string_view kImportingTextEnd = " …";
inline constexpr std::string_view kImportStoppedText = "已停止,";
inline constexpr std::string_view kNothingImportedText = "没有导入影片";
inline constexpr std::string_view kNoVideoText = "未放上海报墙: ";
inline constexpr std::string_view kNoVideoTextMiddle = " 个文件没有视频轨道: ";

// Told of each technical text the probe worker read and stored (path, INFO text), on the probe
// worker's thread; the shown films tell it as FilmEvents::FilmProbed too.
using ProbeResultSink = std::function<void(const std::string& path, const std::string& info)>;

// How far an import has come: `done` of the `total` videos its walk found have been looked
// at (both 0 while it still walks the folders); `finished` once, when the worker ends.
struct ImportProgress {
    int done = 0;
    int total = 0;
    bool finished = false;
};

// Brings videos into the library and into its shown films: the import of single videos and folder
// trees, the library scan and drop import workers (one at a time), and the probe worker.
// Workers are stopped and joined when the scanner is destroyed, before the store it uses.
class LibraryScanner {
  public:
    // `makeThumbnail` makes the wall's poster thumbnails (DefaultThumbnailMaker()).
    LibraryScanner(VideoDatabase& store, ShownFilms& shown, ProbeResultSink probeSink,
                   ThumbnailMaker makeThumbnail);
    ~LibraryScanner();
    LibraryScanner(const LibraryScanner&) = delete;
    LibraryScanner& operator=(const LibraryScanner&) = delete;

    // Adds one video to the library group; with `store`, stores it first and stops when it
    // was stored already (bringing the stored row along with an NFO changed since). A
    // non-empty `title` replaces the title shown. A film the user removed is left out and
    // counted in HiddenCount, unless the add is `explicitAdd` (a file the user dropped or
    // chose): then it comes back with the row it had. True when an item was added.
    bool AddVideo(std::string_view path, std::string_view title, bool store,
                  bool explicitAdd = false);
    // Adds one video to the search group without storing it.
    void AddSearchHit(std::string_view path, std::string_view title);
    // The films of a listing's rows as the wall shows them (FilmRecordKeeper): an NFO changed
    // by another program is taken into the row first, as AddVideo does for a listing.
    std::vector<ListedFilm> ListFilms(FilmList rows) { return keeper_.List(std::move(rows)); }
    // How many films the last ListFilms looked up again instead of taking their records.
    int ListFilmsLookUps() const { return keeper_.LastLookUps(); }
    // Imports the new videos of one folder tree.
    void ScanFolder(std::string_view folder, std::stop_token stop = {});
    // The videos of one folder tree (none for an excluded folder), for ImportFiles.
    std::vector<std::string> CollectVideos(std::string_view folder, std::stop_token stop = {});
    // Stores the new ones of these videos, showing "正在存入 N/M …" as it goes; then selects
    // the last item when anything was stored. Films the user removed are skipped unless
    // `named` holds their path (a file dropped or added by itself brings its film back).
    // The side files and thumbnails of the new videos ahead are made on every core; the
    // store, the wall and the texts take them in file order all the same.
    void ImportFiles(const std::vector<std::string>& files, std::stop_token stop = {},
                     const std::unordered_set<std::string>& named = {});
    // After a scan: the results leave and the library comes to the front, its latest film
    // current.
    void FinishScanView(int group);

    // Starts the library scan worker; refuses with a notice while an import runs.
    bool StartLibraryScan();
    // Starts the drop import worker for the dropped paths; refuses with a notice while an
    // import runs. Resets StoredCount first.
    bool StartDropImport(std::vector<std::string> paths);
    // Starts the probe worker unless it runs.
    bool StartProbe();
    // Asks the running import to stop after the video it is storing. What it stored stays;
    // it ends as usual, with ImportStoppedText. Any thread.
    void CancelImport();

    bool IsImportRunning() const { return ScanThread.IsRunning(); }
    bool IsProbeRunning() const { return ProbeThread.IsRunning(); }
    // Whether any worker thread is still running, last steps included.
    bool IsBusy() const { return ScanThread.HasLiveThreads() || ProbeThread.HasLiveThreads(); }

    // The library folders and the rules of the walk, from the settings (LibraryRules::From);
    // a scanner starts with the settings' defaults and no library folder. Any thread.
    void SetRules(LibraryRules rules);
    LibraryRules Rules() const;
    // How the films this scanner stores come into the library group (the watcher's own
    // scanner: FilmArrival::kWatched).
    void SetArrival(FilmArrival arrival) { arrival_ = arrival; }
    // Whether an import starts the probe worker at its end (the window always wants it).
    void SetProbeAfterImport(bool probe) { probeAfterImport_ = probe; }
    // Called with each file a folder scan looks at (for progress displays).
    void SetFileSeenHook(std::function<void(const std::string&)> hook) {
        fileSeen_ = std::move(hook);
    }
    // Called on the import worker's thread as an import goes (see ImportProgress).
    void SetImportProgressHook(std::function<void(const ImportProgress&)> hook) {
        importProgress_ = std::move(hook);
    }

    // Asks every worker to stop and waits for them.
    void StopWorkers();

    // Whether a worker has ended on a failure (shown as a notice) since the scanner was made.
    bool WorkerFailed() const { return workerFailed_; }

    std::atomic<int> StoredCount{0};
    // Films the user removed that the running (or last) import left out.
    std::atomic<int> HiddenCount{0};
    WorkerSlot ScanThread;
    WorkerSlot ProbeThread;

  private:
    // FollowChangedNfo for a film being listed: the title to show, the stored one passed in
    // when nothing changed or the change could not be stored.
    std::string FollowChangedNfoForListing(const std::string& path, std::string_view storedTitle);
    void LibraryScanWorker(std::stop_token stop, std::stop_source cancel);
    void DropImportWorker(const std::vector<std::string>& paths, std::stop_token stop,
                          std::stop_source cancel);
    void ProbeWorker(std::stop_token stop);
    struct PreparedVideo;
    // The file work of a new video; safe on any thread, for distinct videos at once.
    PreparedVideo PrepareVideo(const std::string& path) const;
    // AddVideo for a new video whose file work was done by PrepareVideo.
    bool AddPreparedVideo(const std::string& path, PreparedVideo prepared, bool explicitAdd);
    // The wall item of a video just added, and its count.
    void AppendAdded(const std::string& path, Sidecars file);
    void ShowBusyNotice();
    void ReportProgress(const ImportProgress& progress);
    // The stop source of the import just started, for CancelImport.
    void RememberImportCancel(std::stop_source cancel);
    template <typename Work>
    void Guarded(Work&& work);

    VideoDatabase& store_;
    ShownFilms& shown_;
    FilmArrival arrival_ = FilmArrival::kImported;
    ProbeResultSink probeSink_;
    ThumbnailMaker makeThumbnail_;
    FilmRecordKeeper keeper_;
    std::atomic<bool> probeAfterImport_{true};
    std::atomic<bool> workerFailed_{false};
    std::function<void(const std::string&)> fileSeen_;
    std::function<void(const ImportProgress&)> importProgress_;
    mutable std::mutex rulesMutex_;
    LibraryRules rules_;
    std::mutex cancelMutex_;
    std::stop_source importCancel_;
};

// "扫描完毕,已导入 " N " 部影片" ("扫描完毕,没有新的影片" for none), followed by ",已隐藏 " H
// " 部删除的影片" when films the user removed were left out.
std::string ScanDoneText(int count, int hidden = 0);
// "未放上海报墙: " N " 个文件没有视频轨道: " and their file names, joined with ", ".
std::string NoVideoText(const std::vector<std::string>& paths);
// "正在存入 " done "/" total " …"
std::string ImportingText(int done, int total);
// "已停止,已导入 " N " 部影片" ("已停止,没有导入影片" for none)
std::string ImportStoppedText(int count);

// The title and date the wall shows for a stored film after its row followed a changed NFO.
struct FollowedNfo {
    std::string title;  // the stored title
    std::string date;   // the NFO's premiere date, or "暂无信息"
};

// Renews the cached NFO of the stored film at `path` from a changed sidecar (RefreshNfoCache)
// and first brings its row along: each of title, date and actors that the NFO changed is
// written; what the NFO did not change stays, so a rename made in the library lasts until the
// NFO's title changes. Nothing when the row did not change.
std::optional<FollowedNfo> FollowChangedNfo(VideoDatabase& store, const std::string& path);

}  // namespace cineshelf
