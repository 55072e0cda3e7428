#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/film_matching.h"
#include "library/owner_lock.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/thumbnail.h"
#include "scan/film_filter.h"
#include "scan/library_listing.h"
#include "scan/library_scanner.h"
#include "scan/library_watcher.h"
#include "scan/purge.h"
#include "scan/shown_films.h"

namespace cineshelf {

// The film library: the store, the films shown, the import and probe workers, the listing, the
// watcher of the library folders, the matching against the movie database and the owner lock,
// as one object that each program makes once (the window
// in its main(), the command line per command) and that tells its subscribers what happens as
// film events. The window and the command line subscribe and ask; neither makes the parts.
//
// The store is opened by Open(); Close() stops every worker and the watcher, then closes it.
// Subscribers must unsubscribe (or outlive the library).
class FilmLibrary {
  public:
    // `makeThumbnail` makes the wall's poster thumbnails (the programs: DefaultThumbnailMaker()).
    explicit FilmLibrary(ThumbnailMaker makeThumbnail = DefaultThumbnailMaker());
    ~FilmLibrary();
    FilmLibrary(const FilmLibrary&) = delete;
    FilmLibrary& operator=(const FilmLibrary&) = delete;

    // Opens (creating when needed) the store of the data folder. Throws StoreError.
    void Open();
    bool IsOpen() const { return store_.IsOpen(); }
    // Stops the watcher and the workers, then closes the store. Idempotent.
    void Close();
    // Stops the watcher and the workers; the store stays open.
    void StopWork();

    // Takes the settings the library follows: the library folders and the rules of the walk
    // for the scans, the clean-up and the watcher, and whether to watch ("监视媒体库"). The
    // programs pass GetSettings() after loading them and after each change; until then the
    // library has the settings' defaults and no library folder. Starts nothing by itself.
    void UseSettings(const Settings& settings);

    void Subscribe(FilmEvents& subscriber) { shown_.Subscribe(subscriber); }
    void Unsubscribe(FilmEvents& subscriber) { shown_.Unsubscribe(subscriber); }

    // The parts, for what this object does not say itself (the editor's saves, the command
    // line's progress hooks, tests).
    VideoDatabase& Store() { return store_; }
    ShownFilms& Shown() { return shown_; }
    LibraryScanner& Scanner() { return scanner_; }
    LibraryListing& Listing() { return listing_; }

    // Listing (on the caller's thread).
    void List(std::string_view text, ListingMode mode) { listing_.ListLibrary(text, mode); }
    void Filter(const FilmFilter& filter) { listing_.FilterLibrary(filter); }
    void RelistShown() { listing_.RelistShown(); }
    // Hides or shows the private films; lists again what is shown when that changed it.
    void HidePrivateFilms(bool hide);

    // Import (on the import worker). Each refuses with a notice while an import runs.
    bool ScanLibraryFolders() { return scanner_.StartLibraryScan(); }
    bool Import(std::vector<std::string> paths) {
        return scanner_.StartDropImport(std::move(paths));
    }
    void CancelImport() { scanner_.CancelImport(); }
    bool IsImporting() const { return scanner_.IsImportRunning(); }
    // Reads the technical data of the films that have none yet (on the probe worker).
    bool ProbeNewFilms() { return scanner_.StartProbe(); }

    // Removes the films whose files are gone, then lists the library again.
    PurgeResult PurgeMissingFilms() {
        return PurgeMissingVideos(store_, shown_, listing_, scanner_.Rules().folders);
    }

    // Starts, restarts or stops the watcher of the library folders when the settings it
    // follows ("监视媒体库", the library folders, the filters) have changed since the last call
    // (the first call starts it when they ask for it), as UseSettings last gave them. Films it
    // stores are probed.
    void FollowLibraryFolders();
    // The running watcher, or null.
    LibraryWatcher* Watcher() const { return watcher_.get(); }

    // Matching against the movie database (on the matching worker): `videos` in order, the
    // sure matches saved and told as changes, the doubtful ones kept, told as MatchProgress and
    // MatchFinished. The options' thumbnail maker, when they name none, is the library's.
    // False while a run goes on.
    bool MatchFilms(std::vector<std::string> videos, MatchRunOptions options) {
        return matching_.Start(std::move(videos), std::move(options));
    }
    // The run ends after the request under way; what is saved stays.
    void StopMatching() { matching_.Stop(); }
    // Stops the run and waits for its worker (StopWork does too).
    void StopMatchingAndWait() { matching_.StopAndWait(); }
    bool IsMatching() const { return matching_.IsRunning(); }
    // The films of the last run left for the user to choose for, best candidates first.
    std::vector<DoubtfulFilm> DoubtfulFilms() const { return matching_.Doubtful(); }
    // What is left of them once the user has chosen for some.
    void KeepDoubtfulFilms(std::vector<DoubtfulFilm> left) {
        matching_.KeepDoubtful(std::move(left));
    }
    MatchRunSummary LastMatchSummary() const { return matching_.LastSummary(); }
    // A save from the movie database (an editor's, a run's) brought to the store and told as a
    // change of the film (ApplyFilmSaved).
    void ApplyFilmSaved(const FilmSaved& saved);

    // The owner lock the window and the command line ask before the commands that change the
    // library or its files; without a password set (or before ReadOwnerLock) never locked.
    OwnerLock& Lock() { return lock_; }
    const OwnerLock& Lock() const { return lock_; }
    // Takes the password stored in the settings file now, locked when one is set (a start).
    void ReadOwnerLock() { lock_ = OwnerLock(); }

  private:
    void StopWatching();

    ThumbnailMaker makeThumbnail_;
    VideoDatabase store_;
    ShownFilms shown_;
    LibraryScanner scanner_;
    LibraryListing listing_;
    std::unique_ptr<LibraryWatcher> watcher_;
    FilmMatching matching_;
    OwnerLock lock_{std::string()};
    Settings settings_;     // as UseSettings last gave them
    std::string followed_;  // the settings the watcher was last set up for
    bool followApplied_ = false;
};

}  // namespace cineshelf
