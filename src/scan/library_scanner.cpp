#include "scan/library_scanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "library/atomic_file.h"
#include "library/executor.h"
#include "library/task_queue.h"
#include "metadata/cache_paths.h"
#include "metadata/film_layout.h"
#include "metadata/media_probe.h"
#include "metadata/sidecars.h"
#include "metadata/thumbnail.h"
#include "scan/folder_walk.h"
#include "scan/purge.h"

namespace cineshelf {
namespace {

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Surely gone: a path that merely cannot be looked at (no permission) is not.
bool IsGone(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool FolderExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A scan killed halfway leaves the temporary files of the thumbnails and NFO copies it was
// writing; they are cleared before the next import adds its own.
void RemoveStaleCacheTemporaries() {
    RemoveStaleTemporaries(PosterCacheFolder());
    RemoveStaleTemporaries(NfoCacheFolder());
}

// Releases a worker slot however the worker ends.
class SlotRelease {
  public:
    explicit SlotRelease(WorkerSlot& slot) : slot_(&slot) {}
    ~SlotRelease() { Now(); }
    SlotRelease(const SlotRelease&) = delete;
    SlotRelease& operator=(const SlotRelease&) = delete;
    void Now() {
        if (slot_ != nullptr) {
            slot_->Release();
            slot_ = nullptr;
        }
    }

  private:
    WorkerSlot* slot_;
};

// "已导入 " N " 部影片", or `none` for no film.
std::string ImportedText(int count, std::string_view none) {
    if (count <= 0) return std::string(none);
    return std::string(kImportedText) + std::to_string(count) + std::string(kImportedTextEnd);
}

}  // namespace

// The file work of a new video done ahead of its turn: the NFO copy renewed, the sidecars
// looked up and the thumbnail made. A failure is kept for the video's turn, so that it
// surfaces where a one-at-a-time import would have met it.
struct LibraryScanner::PreparedVideo {
    Sidecars file;
    std::exception_ptr lookupFailure;     // before the store would have been written
    std::exception_ptr thumbnailFailure;  // after
};

std::string ScanDoneText(int count, int hidden) {
    std::string text = std::string(kScanDoneText) + ImportedText(count, kNothingNewText);
    if (hidden > 0) {
        text += std::string(kHiddenText) + std::to_string(hidden) + std::string(kHiddenTextEnd);
    }
    return text;
}

std::optional<FollowedNfo> FollowChangedNfo(VideoDatabase& store, const std::string& path) {
    // Compared as the library shows them: a document without a title or date stands for what
    // the file's names say.
    std::optional<ReleaseName> names;
    const auto fromNames = [&]() -> const ReleaseName& {
        if (!names) names = NameFromFile(path);
        return *names;
    };
    const auto title = [&](const NfoData& nfo) {
        return nfo.title.empty() ? fromNames().title : nfo.title;
    };
    const auto date = [&](const NfoData& nfo) {
        return nfo.premiered.empty() ? fromNames().year : nfo.premiered;
    };
    const auto actors = [](const NfoData& nfo) {
        std::string joined;
        for (const auto& actor : nfo.actors) {
            if (!joined.empty()) joined += '|';
            joined += actor;
        }
        return joined;
    };
    bool changed = false;
    const NfoRefresh refresh = RefreshNfoCache(path, [&](const NfoRefresh& change) {
        // The title last: whoever sees the new title sees the rest of the change too.
        if (const auto after = date(change.after); after != date(change.before)) {
            store.UpdateItem(path, FilmColumn::kRunTime, after);
            changed = true;
        }
        if (const auto after = actors(change.after); after != actors(change.before)) {
            store.UpdateItem(path, FilmColumn::kActor, after);
            changed = true;
        }
        // A document seen afresh (its cached copy gone) keeps the title the user gave; one
        // another program changed since it was taken in retitles the film.
        const bool seenAfresh = change.before == NfoData{};
        if (const auto after = title(change.after); after != title(change.before)) {
            if (seenAfresh && store.IsRenamed(path)) return;
            store.UpdateItem(path, FilmColumn::kName, after);
            if (!seenAfresh) store.ForgetRename(path);
            changed = true;
        }
    });
    if (!changed) {
        return std::nullopt;
    }
    FollowedNfo followed{store.GetItem(path, FilmColumn::kName), date(refresh.after)};
    if (followed.date.empty()) {
        followed.date = kNoDateText;
    }
    return followed;
}

std::string NoVideoText(const std::vector<std::string>& paths) {
    std::string names;
    for (const auto& path : paths) {
        if (!names.empty()) names += ", ";
        names += std::filesystem::path(path).filename().native();
    }
    return std::string(kNoVideoText) + std::to_string(paths.size()) +
           std::string(kNoVideoTextMiddle) + names;
}

std::string ImportingText(int done, int total) {
    return std::string(kImportingText) + std::to_string(done) + "/" + std::to_string(total) +
           std::string(kImportingTextEnd);
}

std::string ImportStoppedText(int count) {
    return std::string(kImportStoppedText) + ImportedText(count, kNothingImportedText);
}

LibraryScanner::LibraryScanner(VideoDatabase& store, ShownFilms& shown, ProbeResultSink probeSink,
                               ThumbnailMaker makeThumbnail)
    : store_(store),
      shown_(shown),
      probeSink_(std::move(probeSink)),
      makeThumbnail_(std::move(makeThumbnail)),
      keeper_(store_, makeThumbnail_, [this](const std::string& path, std::string_view title) {
          return FollowChangedNfoForListing(path, title);
      }) {}

LibraryScanner::~LibraryScanner() { StopWorkers(); }

void LibraryScanner::StopWorkers() {
    ScanThread.StopAndJoin();
    ProbeThread.StopAndJoin();
}

bool LibraryScanner::AddVideo(std::string_view path, std::string_view title, bool store,
                              bool explicitAdd) {
    if (path.empty()) {
        return false;
    }
    const std::string videoPath(path);
    std::string shownTitle(title);
    bool restored = false;
    if (store) {
        // A rescan meets mostly stored videos: only their NFO is looked at, for a change made
        // by another program.
        if (store_.HasItem(videoPath)) {
            if (const auto followed = FollowChangedNfo(store_, videoPath)) {
                shown_.Change(videoPath, followed->title, followed->date);
            }
            return false;
        }
        if (store_.IsRemoved(videoPath)) {
            if (!explicitAdd) {
                ++HiddenCount;
                return false;
            }
            // Back with the row it had (the user's title among it), then along with what its
            // NFO changed meanwhile.
            restored = store_.RestoreItem(videoPath);
        }
        if (restored) {
            FollowChangedNfo(store_, videoPath);
            shownTitle = store_.GetItem(videoPath, FilmColumn::kName);
        } else {
            RefreshNfoCache(videoPath);  // the new row is made from the renewed copy
        }
    } else {
        shownTitle = FollowChangedNfoForListing(videoPath, shownTitle);
    }
    Sidecars file = LookupSidecars(videoPath);
    if (store && !restored && !store_.AddItem(file.title, videoPath, file.actors, file.date)) {
        return false;
    }
    if (!shownTitle.empty()) {
        file.title = shownTitle;
    }
    makeThumbnail_(file.poster, file.thumbnail);
    AppendAdded(videoPath, std::move(file));
    return true;
}

LibraryScanner::PreparedVideo LibraryScanner::PrepareVideo(const std::string& path) const {
    PreparedVideo prepared;
    try {
        RefreshNfoCache(path);  // the new row is made from the renewed copy
        prepared.file = LookupSidecars(path);
    } catch (...) {
        prepared.lookupFailure = std::current_exception();
        return prepared;
    }
    try {
        makeThumbnail_(prepared.file.poster, prepared.file.thumbnail);
    } catch (...) {
        prepared.thumbnailFailure = std::current_exception();
    }
    return prepared;
}

bool LibraryScanner::AddPreparedVideo(const std::string& path, PreparedVideo prepared,
                                      bool explicitAdd) {
    // Stored or removed since it was looked at (by another program): the usual way decides.
    if (store_.HasItem(path) || store_.IsRemoved(path)) {
        return AddVideo(path, {}, true, explicitAdd);
    }
    if (prepared.lookupFailure) {
        std::rethrow_exception(prepared.lookupFailure);
    }
    Sidecars& file = prepared.file;
    if (!store_.AddItem(file.title, path, file.actors, file.date)) {
        return false;
    }
    if (prepared.thumbnailFailure) {
        std::rethrow_exception(prepared.thumbnailFailure);
    }
    AppendAdded(path, std::move(file));
    return true;
}

void LibraryScanner::AppendAdded(const std::string& path, Sidecars file) {
    if (file.date.empty()) {
        file.date = kNoDateText;
    }
    ++StoredCount;
    if (!FileExists(file.thumbnail)) {
        file.thumbnail.clear();
    }
    std::string info = store_.GetItem(path, FilmColumn::kInfo);
    shown_.Add(kLibraryGroup,
               {path, std::move(file.title), std::move(file.thumbnail), std::move(file.date),
                std::move(info)},
               arrival_);
}

void LibraryScanner::AddSearchHit(std::string_view path, std::string_view title) {
    if (path.empty()) {
        return;
    }
    const std::string videoPath(path);
    const std::string shownTitle = FollowChangedNfoForListing(videoPath, title);
    Sidecars file = LookupSidecars(videoPath);
    if (!shownTitle.empty()) {
        file.title = shownTitle;
    }
    if (file.date.empty()) {
        file.date = kNoDateText;
    }
    makeThumbnail_(file.poster, file.thumbnail);
    if (!FileExists(file.thumbnail)) {
        file.thumbnail.clear();
    }
    std::string info = store_.GetItem(videoPath, FilmColumn::kInfo);
    shown_.Add(kSearchGroup,
               {videoPath, std::move(file.title), std::move(file.thumbnail), std::move(file.date),
                std::move(info)},
               FilmArrival::kListed);
}

std::string LibraryScanner::FollowChangedNfoForListing(const std::string& path,
                                                       std::string_view storedTitle) {
    try {
        if (const auto followed = FollowChangedNfo(store_, path)) {
            return followed->title;
        }
    } catch (const std::exception&) {
        // The store refused the change (another program holds it): the listing goes on with
        // the stored title, and the next listing or scan offers the change again.
    }
    return std::string(storedTitle);
}

void LibraryScanner::ScanFolder(std::string_view folder, std::stop_token stop) {
    ImportFiles(CollectVideos(folder, stop), stop);
}

void LibraryScanner::SetRules(LibraryRules rules) {
    std::lock_guard lock(rulesMutex_);
    rules_ = std::move(rules);
}

LibraryRules LibraryScanner::Rules() const {
    std::lock_guard lock(rulesMutex_);
    return rules_;
}

std::vector<std::string> LibraryScanner::CollectVideos(std::string_view folder,
                                                       std::stop_token stop) {
    const LibraryRules rules = Rules();
    if (folder.empty() || rules.IsExcludedFolder(folder)) {
        return {};
    }
    return FindVideoFiles(folder, rules, stop);
}

void LibraryScanner::ImportFiles(const std::vector<std::string>& files, std::stop_token stop,
                                 const std::unordered_set<std::string>& named) {
    using Clock = std::chrono::steady_clock;
    // The bar text changes with every stored video, and for skipped ones a few times a
    // second: a rescan of a large library looks at thousands of stored videos.
    constexpr auto kProgressInterval = std::chrono::milliseconds(100);
    const int total = static_cast<int>(files.size());
    auto lastShown = Clock::now();
    const auto show = [&](int done) {
        shown_.SetStatus(ImportingText(done, total));
        ReportProgress({done, total, false});
        lastShown = Clock::now();
    };
    if (total > 0) {
        show(0);
    }
    // The file work of the new videos ahead (sidecar look-ups, thumbnails) runs on every
    // core, while this worker takes the results strictly in file order and does the store
    // writes, the wall appends and the progress, as one video after another would.
    const unsigned threads = Executor::Cores();
    const int lookAhead = static_cast<int>(threads) * 4;
    std::vector<std::future<PreparedVideo>> prepared(files.size());
    // A path listed twice (a dropped file and its folder) is prepared once, so that no two
    // look-ups of one video write its NFO copy at the same time; the later one takes the
    // usual way on its turn, after the first is stored.
    std::unordered_set<std::string_view> preparing;
    // Worth preparing: not stored when the import began (one query for all instead of one
    // each, which a rescan of stored films would pay for nothing), not removed, still there.
    // Only a hint: each video's turn asks the store again.
    std::unordered_set<std::string> storedBefore;
    if (total > 0) {
        for (auto& path : store_.AllPaths()) storedBefore.insert(std::move(path));
    }
    const auto isNew = [&](const std::string& path) {
        return !storedBefore.contains(path) && !IsGone(path) && !store_.IsRemoved(path);
    };
    int scheduled = 0;
    TaskQueue pool(threads);  // stopped first: waiting look-ups dropped, running ones finish
    const auto scheduleUpTo = [&](int last) {
        for (const int end = std::min(last, total); scheduled < end && !stop.stop_requested();
             ++scheduled) {
            const std::string& file = files[static_cast<std::size_t>(scheduled)];
            if (!isNew(file) || !preparing.insert(file).second) {
                continue;
            }
            auto task = std::make_shared<std::packaged_task<PreparedVideo()>>(
                [this, &file] { return PrepareVideo(file); });
            prepared[static_cast<std::size_t>(scheduled)] = task->get_future();
            pool.Add([task](std::stop_token) { (*task)(); });
        }
    };
    for (int done = 0; done < total;) {
        if (stop.stop_requested()) {
            break;  // what was stored stays, and the last of it is selected
        }
        scheduleUpTo(done + lookAhead);
        const std::string& file = files[static_cast<std::size_t>(done)];
        if (fileSeen_) {
            fileSeen_(file);
        }
        auto& ready = prepared[static_cast<std::size_t>(done)];
        const bool explicitAdd = named.contains(file);
        // Removed (or a dangling link) since the walk listed it: nothing to store.
        bool stored = false;
        if (ready.valid()) {
            PreparedVideo video = ready.get();
            stored = !IsGone(file) && AddPreparedVideo(file, std::move(video), explicitAdd);
        } else {
            stored = !IsGone(file) && AddVideo(file, {}, true, explicitAdd);
        }
        ++done;
        if (stored || done == total || Clock::now() - lastShown >= kProgressInterval) {
            show(done);
        }
    }
    const int count = shown_.Count(kLibraryGroup);
    if (count >= 1 && StoredCount > 0) {
        shown_.ChooseCurrent(kLibraryGroup, count - 1);
    }
}

void LibraryScanner::FinishScanView(int group) {
    shown_.Empty(kSearchGroup);
    shown_.Show(kLibraryGroup, true);
    const int count = shown_.Count(group);
    if (count > 0) {
        shown_.ChooseCurrent(kLibraryGroup, StoredCount >= 1 ? count - 1 : 0);
    } else {
        shown_.ClearCurrent();
    }
    shown_.AddComplete();
}

void LibraryScanner::ReportProgress(const ImportProgress& progress) {
    if (importProgress_) {
        importProgress_(progress);
    }
}

void LibraryScanner::RememberImportCancel(std::stop_source cancel) {
    std::lock_guard lock(cancelMutex_);
    importCancel_ = std::move(cancel);
}

void LibraryScanner::CancelImport() {
    std::lock_guard lock(cancelMutex_);
    importCancel_.request_stop();
}

void LibraryScanner::ShowBusyNotice() {
    shown_.Notify(std::string(kScanBusyText), std::string(kNoticeCaption));
}

// A failure of the store or the file system ends the worker with a notice instead of
// ending the program.
template <typename Work>
void LibraryScanner::Guarded(Work&& work) {
    try {
        work();
    } catch (const std::exception& e) {
        workerFailed_ = true;
        shown_.Notify(std::string(kWorkerFailedText) + e.what(), std::string(kNoticeCaption));
    }
}

bool LibraryScanner::StartLibraryScan() {
    if (ScanThread.IsRunning()) {
        ShowBusyNotice();
        return false;
    }
    shown_.SetStatus(std::string(kScanStartText));
    const std::stop_source cancel;
    RememberImportCancel(cancel);  // before the start: the worker may ask for it at once
    if (!ScanThread.Start([this, cancel](std::stop_token stop) {
            Guarded([&] { LibraryScanWorker(stop, cancel); });
            ReportProgress({0, 0, true});
        })) {
        ShowBusyNotice();
        return false;
    }
    return true;
}

bool LibraryScanner::StartDropImport(std::vector<std::string> paths) {
    if (ScanThread.IsRunning()) {
        ShowBusyNotice();
        return false;
    }
    StoredCount = 0;
    HiddenCount = 0;
    const std::stop_source cancel;
    RememberImportCancel(cancel);  // before the start: the worker may ask for it at once
    if (!ScanThread.Start([this, paths = std::move(paths), cancel](std::stop_token stop) {
            Guarded([&] { DropImportWorker(paths, stop, cancel); });
            ReportProgress({0, 0, true});
        })) {
        ShowBusyNotice();
        return false;
    }
    return true;
}

bool LibraryScanner::StartProbe() {
    return ProbeThread.Start([this](std::stop_token stop) { Guarded([&] { ProbeWorker(stop); }); });
}

void LibraryScanner::LibraryScanWorker(std::stop_token stop, std::stop_source cancel) {
    SlotRelease release(ScanThread);
    // Closing the window stops the import as the stop button does, but ends it silently.
    std::stop_callback closing(stop, [&cancel] { cancel.request_stop(); });
    const std::stop_token importing = cancel.get_token();
    ReportProgress({0, 0, false});
    RemoveStaleCacheTemporaries();
    const auto folders = Rules().folders;
    StoredCount = 0;
    HiddenCount = 0;
    // The whole walk first, so that the progress knows its total.
    std::vector<std::string> files;
    for (const auto& folder : folders) {
        if (importing.stop_requested()) {
            break;
        }
        // The films about to be stored come from this device (see IsLibraryFolderReachable).
        RememberLibraryFolderDevice(store_, folder, true);
        auto found = CollectVideos(folder, importing);
        files.insert(files.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
    }
    ImportFiles(files, importing);
    if (stop.stop_requested()) {
        return;
    }
    shown_.SetStatus(importing.stop_requested() ? ImportStoppedText(StoredCount)
                                                : ScanDoneText(StoredCount, HiddenCount));
    release.Now();
    FinishScanView(kLibraryGroup);
    if (probeAfterImport_) {
        StartProbe();
    }
}

void LibraryScanner::DropImportWorker(const std::vector<std::string>& paths, std::stop_token stop,
                                      std::stop_source cancel) {
    SlotRelease release(ScanThread);
    std::stop_callback closing(stop, [&cancel] { cancel.request_stop(); });
    const std::stop_token importing = cancel.get_token();
    ReportProgress({0, 0, false});
    RemoveStaleCacheTemporaries();
    shown_.SetStatus(std::string(kScanStartText));
    std::vector<std::string> files;
    std::unordered_set<std::string> named;
    const VideoPatterns patterns = Rules().patterns;
    for (const auto& path : paths) {
        if (importing.stop_requested()) {
            break;
        }
        if (FileExists(path)) {
            // A file of a disc stands for the disc; a part for its film's first part.
            if (auto film = FilmFileFor(path, patterns)) {
                if (PartKeyOf(std::filesystem::path(*film).filename().native())) {
                    *film = FilmPartsOf(*film).front().native();
                }
                named.insert(*film);  // named by the user: a removed film comes back
                files.push_back(std::move(*film));
            }
        } else if (FolderExists(path)) {
            auto found = CollectVideos(path, importing);
            files.insert(files.end(), std::make_move_iterator(found.begin()),
                         std::make_move_iterator(found.end()));
        }
    }
    ImportFiles(files, importing, named);
    if (stop.stop_requested()) {
        return;
    }
    shown_.SetStatus(importing.stop_requested() ? ImportStoppedText(StoredCount)
                                                : ScanDoneText(StoredCount, HiddenCount));
    if (probeAfterImport_) {
        StartProbe();
    }
}

void LibraryScanner::ProbeWorker(std::stop_token stop) {
    SlotRelease release(ProbeThread);
    // A file without a video track leaves the wall (its row stays, so that no scan takes it
    // in again) and is named once, when the probe finds it.
    std::vector<std::string> withoutVideo;
    const auto stored = [this](const std::string& path, const std::string& info) {
        try {
            store_.UpdateItem(path, FilmColumn::kInfo, info);
        } catch (const std::exception&) {
            return;  // the store is closing; the next probe run reads the file again
        }
        if (!info.empty()) shown_.SetInfo(path, info);
        if (probeSink_) probeSink_(path, info);
    };
    ProbeStore(store_, stored, stop, [&](const std::string& path) {
        store_.SetNoVideo(path, true);
        shown_.Remove(path);
        withoutVideo.push_back(path);
    });
    if (!withoutVideo.empty()) shown_.SetStatus(NoVideoText(withoutVideo));
}

}  // namespace cineshelf
