/*
 * Wires a store, the shown films, a scanner, a listing and a matcher into one library, with a
 * watcher made only when the settings ask for one. UseSettings keeps the settings and passes rules
 * to the scanner; FollowLibraryFolders applies them to the watcher. StopWork and Close stop the
 * work in a fixed order, and the destructor calls Close.
 */
#include "core/film_library.h"

#include "core/film_saved.h"
#include "library/settings.h"

namespace cineshelf {
namespace {

// What the watcher depends on, as one text to compare.
std::string FollowedSettings(const Settings& settings) {
    // Example: watching on and extras not skipped give "10", followed by the patterns, the
    // excluded folders and each library folder, each on its own line.
    std::string text = WatchesLibrary(settings) ? "1" : "0";
    text += SkipsExtras(settings) ? "1" : "0";
    for (const std::string* part : {&settings.videoPatterns, &settings.excludedFolders}) {
        text += '\n' + *part;
    }
    for (const auto& folder : settings.libraryFolders) text += '\n' + folder;
    return text;
}

}  // namespace

// Members initialize in declaration order, so makeThumbnail_, store_ and shown_ exist before the
// parts that take them.
FilmLibrary::FilmLibrary(ThumbnailMaker makeThumbnail)
    : makeThumbnail_(std::move(makeThumbnail)),
      scanner_(store_, shown_, nullptr, makeThumbnail_),
      listing_(store_, scanner_, shown_),
      matching_(store_, shown_, makeThumbnail_) {}

FilmLibrary::~FilmLibrary() { Close(); }

void FilmLibrary::Open() { store_.Create(); }

void FilmLibrary::StopWork() {
    // The watcher's hook starts probes on the scanner, so the watcher is stopped first.
    StopWatching();
    matching_.StopAndWait();
    scanner_.StopWorkers();
}

void FilmLibrary::ApplyFilmSaved(const FilmSaved& saved) {
    cineshelf::ApplyFilmSaved(saved, store_, shown_);
}

void FilmLibrary::Close() {
    StopWork();
    store_.Close();
}

void FilmLibrary::HidePrivateFilms(bool hide) {
    if (!store_.IsOpen() || store_.PrivateHidden() == hide) return;
    store_.SetPrivateHidden(hide);
    listing_.RelistShown();
}

void FilmLibrary::UseSettings(const Settings& settings) {
    settings_ = settings;
    scanner_.SetRules(LibraryRules::From(settings));
}

void FilmLibrary::FollowLibraryFolders() {
    const Settings& settings = settings_;
    const std::string followed = FollowedSettings(settings);
    // The first call always gets past this check; later calls get past it only when the compared
    // text has changed.
    if (followApplied_ && followed == followed_) return;
    followApplied_ = true;
    followed_ = followed;
    StopWatching();
    if (!WatchesLibrary(settings) || settings.libraryFolders.empty()) return;
    WatchOptions options;
    options.rules = scanner_.Rules();
    watcher_ = std::make_unique<LibraryWatcher>(store_, shown_, makeThumbnail_, std::move(options));
    watcher_->SetImportedHook([this] { scanner_.StartProbe(); });
    if (!watcher_->Start()) watcher_.reset();
}

void FilmLibrary::StopWatching() {
    if (watcher_) watcher_->Stop();
    watcher_.reset();
}

}  // namespace cineshelf
