/*
 * Holds the file watcher's pending work in maps keyed by path, folder, move cookie or
 * library-folder index, each entry stamped with the moment it is due. Event handlers add or
 * restamp entries. The watcher sleeps until NextDue, then drains due work through DueImports with
 * Settled and through the Take methods, each of which erases an entry before handing it on. Times
 * come from the given TimeSource unless a caller passes now itself.
 */
#include "scan/change_queue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace cineshelf {

ChangeQueue::ChangeQueue(Delays delays, TimeSource now) : delays_(delays), now_(std::move(now)) {}

void ChangeQueue::Written(const std::string& path, Clock::time_point at) {
    // Overwrites any earlier wait. Each write pushes the due time to at + settle (written at t
    // with settle 2000 ms, due at t + 2 s) and resets polled and size.
    imports_[path] = {at + delays_.settle, false, -1};
}

void ChangeQueue::Found(const std::string& path, bool polled, Clock::time_point at) {
    // Keeps an existing wait, so a folder look cannot bring forward a file that is still being
    // written.
    if (!imports_.contains(path)) imports_[path] = {at, polled, -1};
}

std::optional<ChangeQueue::PendingImport> ChangeQueue::TakeImport(const std::string& path) {
    const auto pending = imports_.find(path);
    if (pending == imports_.end()) return std::nullopt;
    const PendingImport taken = pending->second;
    imports_.erase(pending);
    return taken;
}

void ChangeQueue::PutImport(const std::string& path, const PendingImport& pending) {
    imports_[path] = pending;
}

void ChangeQueue::MoveImportsBelow(const std::string& from, const std::string& to) {
    std::vector<std::pair<std::string, PendingImport>> settling;
    // Renamed entries are gathered and inserted after the loop, since inserting while iterating
    // could rehash the map and leave it invalid.
    for (auto it = imports_.begin(); it != imports_.end();) {
        if (it->first.starts_with(from)) {
            // The prefix is swapped: moving "/a/" to "/b/" turns "/a/x.mkv" into "/b/x.mkv".
            settling.emplace_back(to + it->first.substr(from.size()), it->second);
            it = imports_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [path, pending] : settling) imports_[path] = pending;
}

void ChangeQueue::DropImportsBelow(const std::string& folder) {
    for (auto it = imports_.begin(); it != imports_.end();) {
        it = it->first.starts_with(folder) ? imports_.erase(it) : std::next(it);
    }
}

std::vector<std::string> ChangeQueue::DueImports(Clock::time_point now) const {
    std::vector<std::string> due;
    for (const auto& [path, pending] : imports_) {
        if (pending.due <= now) due.push_back(path);
    }
    // The map has no order, so the names are sorted here.
    std::sort(due.begin(), due.end());
    return due;
}

bool ChangeQueue::Settled(const std::string& path, const FileLook& look, Clock::time_point now) {
    const auto found = imports_.find(path);
    if (found == imports_.end()) return false;
    PendingImport& pending = found->second;
    const auto quiet = look.sinceWritten;
    // A polled file starts with size -1, so its first look never holds. Seen at 500 bytes, the
    // size is recorded and the file is due again; it settles only when a later look still finds
    // 500.
    const bool sizeHeld = !pending.polled || pending.size == look.size;
    if (quiet + kClockSlack < delays_.settle || !sizeHeld) {
        // Still being written: looked at again once it could have settled.
        pending.size = look.size;
        // With settle 2000 ms and quiet 1200 ms, 1250 < 2000, so left is 800 ms and the file is
        // due in 800 ms. Quiet 1900 ms gives left 100 ms, raised to settle / 4 = 500 ms. A
        // negative quiet (mtime ahead) counts as 0.
        const auto left = delays_.settle - std::chrono::duration_cast<Clock::duration>(
                                               std::max(quiet, decltype(quiet){}));
        pending.due = now + std::max<Clock::duration>(left, delays_.settle / 4);
        return false;
    }
    imports_.erase(found);
    return true;
}

void ChangeQueue::Deleted(const std::string& path, std::size_t root) {
    imports_.erase(path);
    removals_[path] = root;
    // Restamps the root, so every removal pending under it waits out the removal delay again.
    lastDelete_[root] = Now();
}

void ChangeQueue::Missing(const std::string& path, std::size_t root) { removals_[path] = root; }

ChangeQueue::Clock::time_point ChangeQueue::RemovalDue(std::size_t root) const {
    const auto last = lastDelete_.find(root);
    // A root with no recorded deletion counts from the clock's epoch.
    return (last == lastDelete_.end() ? Clock::time_point{} : last->second) + delays_.removal;
}

int ChangeQueue::TakeDueRemovals(
    Clock::time_point now, int budget,
    const std::function<void(const std::string&, std::size_t)>& apply) {
    int taken = 0;
    for (auto it = removals_.begin(); it != removals_.end() && taken < budget;) {
        const std::size_t root = it->second;
        if (now < RemovalDue(root)) {
            ++it;
            continue;
        }
        // Copied because erasing the entry destroys its key.
        const std::string path = it->first;
        it = removals_.erase(it);
        ++taken;
        apply(path, root);
    }
    return taken;
}

void ChangeQueue::MoveStarted(std::uint32_t cookie, const std::string& path, bool folder) {
    // A repeated cookie replaces the earlier start.
    moves_[cookie] = {path, folder, Now()};
}

std::optional<ChangeQueue::MoveStart> ChangeQueue::MoveEnded(std::uint32_t cookie) {
    const auto start = moves_.find(cookie);
    if (start == moves_.end()) return std::nullopt;
    MoveStart from = std::move(start->second);
    moves_.erase(start);
    return from;
}

void ChangeQueue::TakeMovesOut(Clock::time_point now,
                               const std::function<void(const MoveStart&)>& apply) {
    for (auto it = moves_.begin(); it != moves_.end();) {
        // A move started at t is handed over as moved out from t + 500 ms.
        if (now - it->second.at >= kMoveWait) {
            const MoveStart from = it->second;
            it = moves_.erase(it);
            apply(from);
        } else {
            ++it;
        }
    }
}

void ChangeQueue::SidecarWritten(const std::string& folder, const std::string& name) {
    auto& [due, names] = sidecars_[folder];
    // Each write pushes the folder's due time on. With a 300 ms delay, writes at 0 and 200 ms make
    // the folder due at 500 ms with both names.
    due = Now() + delays_.sidecar;
    names.insert(name);
}

int ChangeQueue::TakeDueSidecars(
    Clock::time_point now, int budget,
    const std::function<void(const std::string&, const std::set<std::string>&)>& apply) {
    int taken = 0;
    for (auto it = sidecars_.begin(); it != sidecars_.end() && taken < budget;) {
        if (it->second.first <= now) {
            const auto folder = it->first;
            // The names are moved out before the entry is erased.
            const auto names = std::move(it->second.second);
            it = sidecars_.erase(it);
            ++taken;
            apply(folder, names);
        } else {
            ++it;
        }
    }
    return taken;
}

void ChangeQueue::CheckRootAfter(std::size_t root, Clock::duration wait) {
    // A later request replaces the earlier time for that root.
    rootChecks_[root] = Now() + wait;
}

std::vector<std::size_t> ChangeQueue::DueRootChecks(Clock::time_point now) const {
    std::vector<std::size_t> due;
    for (const auto& [root, at] : rootChecks_) {
        if (at <= now) due.push_back(root);
    }
    return due;
}

// Returns the flag and clears it in one step.
bool ChangeQueue::TakeEventsLost() { return std::exchange(eventsLost_, false); }

std::optional<ChangeQueue::Clock::time_point> ChangeQueue::NextDue() const {
    if (eventsLost_) return Now();
    std::optional<Clock::time_point> next;
    const auto consider = [&next](Clock::time_point at) {
        if (!next || at < *next) next = at;
    };
    for (const auto& [path, pending] : imports_) consider(pending.due);
    for (const auto& [folder, entry] : sidecars_) consider(entry.first);
    for (const auto& [path, root] : removals_) consider(RemovalDue(root));
    for (const auto& [cookie, start] : moves_) consider(start.at + kMoveWait);
    for (const auto& [root, at] : rootChecks_) consider(at);
    // Empty when the five maps it scans are all empty and no events were lost.
    return next;
}

}  // namespace cineshelf
