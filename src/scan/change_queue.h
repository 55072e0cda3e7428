#pragma once

// The watcher's timing: what the events told, held until it is due. New videos wait until
// their copy has settled, deletions until their library folder has been quiet for a moment,
// move halves for their other half, sidecar writes for a quiet moment in their folder, and
// library folders for their next look. It reads the time from the clock it is given and
// touches neither inotify, the store nor the files: whoever asks whether a video settled says
// how the file looks.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace cineshelf {

// An IN_MOVED_FROM without its IN_MOVED_TO after this long moved out of the library.
inline constexpr auto kMoveWait = std::chrono::milliseconds(500);
// mtime and the events come from different clocks: this much earlier still counts as settled.
inline constexpr auto kClockSlack = std::chrono::milliseconds(50);
// A library folder that is gone is looked for again this often (until it is back).
inline constexpr auto kLostFolderCheck = std::chrono::seconds(5);

class ChangeQueue {
  public:
    using Clock = std::chrono::steady_clock;
    using TimeSource = std::function<Clock::time_point()>;

    struct Delays {
        // A new video is imported once it has not been written to for this long.
        std::chrono::milliseconds settle{2000};
        // A deletion becomes a removal after its library folder saw no deletion for this long.
        std::chrono::milliseconds removal{1000};
        // Sidecar writes in a folder are taken in after this quiet time.
        std::chrono::milliseconds sidecar{300};
    };
    // A video waiting to be imported.
    struct PendingImport {
        Clock::time_point due{};
        bool polled = false;  // no events: the size must also hold between two looks
        off_t size = -1;
    };
    // The first half of a move (IN_MOVED_FROM).
    struct MoveStart {
        std::string path;
        bool folder = false;
        Clock::time_point at{};
    };
    // How a video's file looks when it is due: its size and how long ago it was last written
    // (by the file's own clock).
    struct FileLook {
        off_t size = 0;
        std::chrono::system_clock::duration sinceWritten{};
    };

    explicit ChangeQueue(Delays delays, TimeSource now = Clock::now);

    Clock::time_point Now() const { return now_(); }

    // --- New videos ------------------------------------------------------------------------

    // `path` was written (or arrived) at `at`: it is due once it could have settled.
    void Written(const std::string& path, Clock::time_point at);
    void Written(const std::string& path) { Written(path, Now()); }
    // A look at the folder at `at` found `path` unstored: due then, unless it is waited for
    // already. `polled`: no events come for it, so its size must also hold between two looks.
    void Found(const std::string& path, bool polled, Clock::time_point at);
    // The wait of `path`, taken off the queue (a move carries it to the new name).
    std::optional<PendingImport> TakeImport(const std::string& path);
    void PutImport(const std::string& path, const PendingImport& pending);
    void DropImport(const std::string& path) { imports_.erase(path); }
    // A folder (with "/") moved: the files waited for below it carry the new names.
    void MoveImportsBelow(const std::string& from, const std::string& to);
    void DropImportsBelow(const std::string& folder);
    // The videos due for a look at `now`, in name order (a burst arrives in name order).
    std::vector<std::string> DueImports(Clock::time_point now) const;
    // Whether a due video has settled, as `look` shows it at `now`: then it leaves the queue
    // to be imported; else it is due again once it could have settled.
    bool Settled(const std::string& path, const FileLook& look, Clock::time_point now);

    // --- Deletions and moves ---------------------------------------------------------------

    // A video of library folder `root` was deleted now: no longer waited for, it becomes a
    // removal once that folder saw no deletion for the removal delay, so that a folder removed
    // as a whole is seen gone before any of its films is removed.
    void Deleted(const std::string& path, std::size_t root);
    // A look found a stored video gone: removed under the same hold, without a new deletion.
    void Missing(const std::string& path, std::size_t root);
    // Hands each removal due at `now` (path, root) to `apply`, at most `budget`; each is taken
    // off the queue before it is handed over. Returns how many were handed over.
    int TakeDueRemovals(Clock::time_point now, int budget,
                        const std::function<void(const std::string&, std::size_t)>& apply);

    void MoveStarted(std::uint32_t cookie, const std::string& path, bool folder);
    // The first half of the move `cookie` ends, when it was seen (else the file or folder
    // came from outside the library).
    std::optional<MoveStart> MoveEnded(std::uint32_t cookie);
    // Hands each move whose second half had not come by `now` (it left the library) to
    // `apply`, taken off the queue first.
    void TakeMovesOut(Clock::time_point now, const std::function<void(const MoveStart&)>& apply);

    // --- Sidecars --------------------------------------------------------------------------

    // An NFO or poster `name` was written in `folder` (with "/"): the folder's refresh waits
    // for quiet, gathering every name written meanwhile.
    void SidecarWritten(const std::string& folder, const std::string& name);
    // Hands each folder due at `now` with its names to `apply`, in folder order, at most
    // `budget`, taken off the queue first. Returns how many were handed over.
    int TakeDueSidecars(
        Clock::time_point now, int budget,
        const std::function<void(const std::string&, const std::set<std::string>&)>& apply);

    // --- Library folders -------------------------------------------------------------------

    // Library folder `root` is gone or cannot be reached: it is looked for again in a moment.
    void RootLost(std::size_t root) { CheckRootAfter(root, kLostFolderCheck); }
    // It cannot be watched: it is rescanned after `interval`.
    void RescanRootAfter(std::size_t root, Clock::duration interval) {
        CheckRootAfter(root, interval);
    }
    // It is watched: only its events bring work.
    void RootWatched(std::size_t root) { rootChecks_.erase(root); }
    // The library folders due for a look (lost) or a rescan at `now`, in their order.
    std::vector<std::size_t> DueRootChecks(Clock::time_point now) const;
    // Events were lost: every watched library folder is to be rescanned at once.
    void EventsLost() { eventsLost_ = true; }
    bool TakeEventsLost();

    // --- Waking ----------------------------------------------------------------------------

    // The nearest moment anything is due (now when events were lost); none when only events
    // can bring work.
    std::optional<Clock::time_point> NextDue() const;

  private:
    void CheckRootAfter(std::size_t root, Clock::duration wait);
    Clock::time_point RemovalDue(std::size_t root) const;

    Delays delays_;
    TimeSource now_;
    std::unordered_map<std::string, PendingImport> imports_;
    std::unordered_map<std::string, std::size_t> removals_;  // path -> root
    std::unordered_map<std::size_t, Clock::time_point> lastDelete_;
    std::map<std::string, std::pair<Clock::time_point, std::set<std::string>>> sidecars_;
    std::unordered_map<std::uint32_t, MoveStart> moves_;
    std::map<std::size_t, Clock::time_point> rootChecks_;
    bool eventsLost_ = false;
};

}  // namespace cineshelf
