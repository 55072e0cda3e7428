/*
 * Keeps one LibraryWatcher running, or none, to match the current settings. FollowedSettings
 * flattens everything the watcher depends on into one string, and ApplySettings rebuilds the
 * watcher only on the first call or when that string differs from the last one applied. When the
 * watcher reports an import, the scanner's probe starts. Stop, also run by the destructor, ends
 * the watcher before the referenced store and views go away.
 */
#include "app/library_follow.h"

#include "library/settings.h"
#include "metadata/thumbnail.h"

namespace cineshelf {
namespace {

// What the watcher depends on, as one text to compare.
std::string FollowedSettings(const Settings& settings) {
    // Two flags, then each text on its own line: watching on and extras not skipped, with one
    // folder, gives "10\n<patterns>\n<excluded>\n<folder>".
    std::string text = WatchesLibrary(settings) ? "1" : "0";
    text += SkipsExtras(settings) ? "1" : "0";
    for (const std::string* part : {&settings.videoPatterns, &settings.excludedFolders}) {
        text += '\n' + *part;
    }
    for (const auto& folder : settings.libraryFolders) text += '\n' + folder;
    return text;
}

}  // namespace

LibraryFollow::LibraryFollow(VideoDatabase& store, ShownFilms& shown, LibraryScanner& scanner)
    : store_(store), shown_(shown), scanner_(scanner) {}

LibraryFollow::~LibraryFollow() { Stop(); }

void LibraryFollow::ApplySettings() {
    const Settings settings = GetSettings();
    const std::string followed = FollowedSettings(settings);
    // applied_ makes the first call go on to set up the watcher even though nothing was compared
    // yet.
    if (applied_ && followed == followed_) return;
    applied_ = true;
    followed_ = followed;
    // The old watcher is stopped even when the new settings turn watching off, so a change never
    // leaves a stale watcher running.
    Stop();
    if (!WatchesLibrary(settings) || settings.libraryFolders.empty()) return;
    watcher_ = std::make_unique<LibraryWatcher>(store_, shown_, DefaultThumbnailMaker());
    watcher_->SetImportedHook([this] { scanner_.StartProbe(); });
    // A watcher that fails to start is dropped, so Watcher() then returns null.
    if (!watcher_->Start()) watcher_.reset();
}

void LibraryFollow::Stop() {
    if (watcher_) watcher_->Stop();
    watcher_.reset();
}

}  // namespace cineshelf
