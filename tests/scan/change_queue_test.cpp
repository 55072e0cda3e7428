/*
 * Tests ChangeQueue's timing by playing scripted facts into it on a hand-driven clock. Each Step
 * sets the clock to its `at` ms and then either reports a watcher fact to the queue or checks it:
 * kDue drains everything due the way the watcher does and compares the lines, and kNext checks
 * NextDue. QueuePlayer holds the clock, the queue and a buffer of lines, and the lines from a
 * move's second half wait in that buffer until the next kDue. Table cases cover the delays;
 * separate tests cover name order, budgets, throwing handlers, moving a settling video and custom
 * delays.
 */
#include "scan/change_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/case_names.h"

namespace cineshelf {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;
using Clock = ChangeQueue::Clock;

// NextDueMs returns this when NextDue is empty; the cases compare it with the same constant.
constexpr int kNone = -1;  // nothing due: only events can bring work
// This is the default `since` for kDue: a video last written 60 s ago, far past the 2000 ms settle
// time, so it counts as settled unless a step says otherwise.
constexpr int kLongAgo = 60'000;

// The queue's time, moved on by hand.
struct ManualClock {
    // The clock starts at its epoch, so a step's `at` and NextDueMs both read as ms since 0.
    Clock::time_point now{};
    // The lambda reads `now` through `this`, so the ManualClock must outlive the queue holding the
    // source; in QueuePlayer, clock_ is declared before queue_, so it is built first and destroyed
    // last.
    ChangeQueue::TimeSource Source() {
        return [this] { return now; };
    }
};

// The delays the watcher runs with by default.
ChangeQueue::Delays Defaults() { return {2000ms, 1000ms, 300ms}; }

// The first twelve facts tell the queue something; kDue and kNext only check it.
enum class Fact {
    kWritten,      // path written (or arrived)
    kFound,        // a rescan found path unstored; `polled`: its folder has no events
    kDeleted,      // path deleted in library folder `root`
    kMissing,      // a rescan found stored path gone in library folder `root`
    kMoveFrom,     // first half of move `cookie`
    kMoveTo,       // second half of move `cookie`
    kFolderMoved,  // the files waited for below folder path follow it to `to`
    kSidecar,      // sidecar `name` written in folder path
    kRootLost,     // library folder `root` gone
    kRescanned,    // library folder `root` rescanned every `interval` ms
    kWatched,      // library folder `root` watched
    kEventsLost,   // inotify's queue overflowed
    kDue,          // what is handed out at this moment (each due video looks as `size`/`since`)
    kNext,         // the next moment anything is due, in ms (kNone: none)
};

// A Step is one moment of a case. Only the fields its fact reads matter, and the rest keep their
// defaults. The builders below fill `at`, `fact` and `path` by position and set the others by
// name.
struct Step {
    int at = 0;  // ms on the queue's clock
    Fact fact = Fact::kDue;
    std::string path = {};
    std::vector<std::string> expected = {};  // kDue: what is handed out, in any order
    int next = kNone;                        // kNext
    std::size_t root = 0;
    std::uint32_t cookie = 0;
    std::string to = {};    // kFolderMoved
    std::string name = {};  // kSidecar
    bool polled = false;    // kFound
    int interval = 0;       // kRescanned
    // Every due video is judged with this size. In the found-by-rescan case it goes from 10 to 20,
    // and the import comes only when two looks in a row agree at 20.
    off_t size = 1;         // kDue: the due videos' size
    // With the 2000 ms settle time at 2000 ms: 500 puts the next look at 2000 + 1500 = 3500, 1900
    // is pushed out to 2500 by the quarter minimum, and 1949 is still too fresh while 1950 counts.
    int since = kLongAgo;   // kDue: ms since the due videos were last written, by their clock
};

Step Written(int at, std::string path) { return {at, Fact::kWritten, std::move(path)}; }
Step Found(int at, std::string path, bool polled) {
    Step step{at, Fact::kFound, std::move(path)};
    step.polled = polled;
    return step;
}
Step Deleted(int at, std::string path, std::size_t root = 0) {
    Step step{at, Fact::kDeleted, std::move(path)};
    step.root = root;
    return step;
}
Step Missing(int at, std::string path) { return {at, Fact::kMissing, std::move(path)}; }
Step MoveFrom(int at, std::uint32_t cookie, std::string path) {
    Step step{at, Fact::kMoveFrom, std::move(path)};
    step.cookie = cookie;
    return step;
}
Step MoveTo(int at, std::uint32_t cookie, std::string path) {
    Step step{at, Fact::kMoveTo, std::move(path)};
    step.cookie = cookie;
    return step;
}
Step FolderMoved(int at, std::string from, std::string to) {
    Step step{at, Fact::kFolderMoved, std::move(from)};
    step.to = std::move(to);
    return step;
}
Step Sidecar(int at, std::string folder, std::string name) {
    Step step{at, Fact::kSidecar, std::move(folder)};
    step.name = std::move(name);
    return step;
}
Step RootLost(int at, std::size_t root) {
    Step step{at, Fact::kRootLost};
    step.root = root;
    return step;
}
Step Rescanned(int at, std::size_t root, int interval) {
    Step step{at, Fact::kRescanned};
    step.root = root;
    step.interval = interval;
    return step;
}
Step Watched(int at, std::size_t root) {
    Step step{at, Fact::kWatched};
    step.root = root;
    return step;
}
Step EventsLost(int at) { return {at, Fact::kEventsLost}; }
// `since` and `size` come last, so most cases can leave a due video settled by default.
Step Due(int at, std::vector<std::string> expected, int since = kLongAgo, off_t size = 1) {
    Step step{at, Fact::kDue, {}, std::move(expected)};
    step.since = since;
    step.size = size;
    return step;
}
Step Next(int at, int next) {
    Step step{at, Fact::kNext};
    step.next = next;
    return step;
}

struct QueueCase {
    std::string name;
    std::vector<Step> steps;
};

// Lets gtest print a case by its name alone.
std::ostream& operator<<(std::ostream& out, const QueueCase& queueCase) {
    return out << queueCase.name;
}

// Plays the facts of a case into a queue on a manual clock, and takes what is due the way the
// watcher does: moves out, library folders, videos (looked at as the step says), sidecars,
// removals. What is handed out, and a move's two halves meeting, are written as lines.
class QueuePlayer {
  public:
    explicit QueuePlayer(ChangeQueue::Delays delays = Defaults())
        : queue_(delays, clock_.Source()) {}

    void Play(const Step& step) {
        // The clock moves before every fact, so the queue stamps each event with the step's `at`;
        // the cases list their steps in time order.
        clock_.now = Clock::time_point{} + std::chrono::milliseconds(step.at);
        switch (step.fact) {
            case Fact::kWritten:
                queue_.Written(step.path);
                break;
            case Fact::kFound:
                // Found gets the queue's own Now, which is the step time just set.
                queue_.Found(step.path, step.polled, queue_.Now());
                break;
            case Fact::kDeleted:
                queue_.Deleted(step.path, step.root);
                break;
            case Fact::kMissing:
                queue_.Missing(step.path, step.root);
                break;
            case Fact::kMoveFrom:
                queue_.MoveStarted(step.cookie, step.path, false);
                break;
            case Fact::kMoveTo:
                // A second half becomes a line at once: a move if its cookie matched a pending
                // first half, an arrival otherwise.
                MoveEnded(step);
                break;
            case Fact::kFolderMoved:
                queue_.MoveImportsBelow(step.path, step.to);
                break;
            case Fact::kSidecar:
                queue_.SidecarWritten(step.path, step.name);
                break;
            case Fact::kRootLost:
                queue_.RootLost(step.root);
                break;
            case Fact::kRescanned:
                queue_.RescanRootAfter(step.root, std::chrono::milliseconds(step.interval));
                break;
            case Fact::kWatched:
                queue_.RootWatched(step.root);
                break;
            case Fact::kEventsLost:
                queue_.EventsLost();
                break;
            case Fact::kDue:
                // Lines gathered earlier by kMoveTo steps come back together with this step's, so
                // a matched move shows up in the next kDue.
                EXPECT_THAT(TakeDue(step), UnorderedElementsAreArray(step.expected))
                    << "at " << step.at << " ms";
                break;
            case Fact::kNext:
                EXPECT_EQ(NextDueMs(), step.next) << "at " << step.at << " ms";
                break;
        }
    }

    // Turns the next deadline into ms since the clock's zero. That moment can lie before the
    // current step: the Missing case expects 1000 at 5000 ms, and the removal is handed out at
    // 5000.
    int NextDueMs() const {
        const auto next = queue_.NextDue();
        if (!next) return kNone;
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(next->time_since_epoch())
                .count());
    }

    ChangeQueue& queue() { return queue_; }

  private:
    void MoveEnded(const Step& step) {
        const auto from = queue_.MoveEnded(step.cookie);
        lines_.push_back(from ? "move " + from->path + " -> " + step.path : "arrived " + step.path);
    }

    // Drains in the watcher's order: expired move halves, the lost-events flag, library folders to
    // look at, settled videos, then sidecar folders and removals, the last two with a budget of
    // 100 each. A due video that is not yet Settled stays queued with a later look, as the cases
    // show.
    std::vector<std::string> TakeDue(const Step& step) {
        const auto now = queue_.Now();
        queue_.TakeMovesOut(now, [&](const ChangeQueue::MoveStart& from) {
            lines_.push_back("moved out " + from.path);
        });
        if (queue_.TakeEventsLost()) lines_.push_back("rescan the watched");
        for (const auto root : queue_.DueRootChecks(now)) {
            lines_.push_back("look at root " + std::to_string(root));
        }
        // Every due video in one step is judged with the same look, so a step cannot make one
        // video settled and another not.
        const ChangeQueue::FileLook look{step.size, std::chrono::milliseconds(step.since)};
        for (const auto& path : queue_.DueImports(now)) {
            // DueImports lists only videos whose wait is over; Settled then weighs the file's look
            // against `now`.
            if (queue_.Settled(path, look, now)) lines_.push_back("import " + path);
        }
        queue_.TakeDueSidecars(now, 100, [&](const auto& folder, const auto& names) {
            std::string line = "sidecars " + folder + ":";
            for (const auto& name : names) line += " " + name;
            lines_.push_back(line);
        });
        queue_.TakeDueRemovals(now, 100, [&](const std::string& path, std::size_t root) {
            lines_.push_back("remove " + path + " of root " + std::to_string(root));
        });
        // std::exchange empties the buffer, so each line is reported once.
        return std::exchange(lines_, {});
    }

    ManualClock clock_;
    ChangeQueue queue_;
    std::vector<std::string> lines_;
};

class ChangeQueueTimingTest : public testing::TestWithParam<QueueCase> {};

// Each table case runs on a fresh queue with the default delays.
TEST_P(ChangeQueueTimingTest, HandsOutWhatIsDueWhenItIsDue) {
    QueuePlayer player;
    for (const Step& step : GetParam().steps) player.Play(step);
}

// Each case reads as a timeline. With the defaults, a write settles 2000 ms after its last event,
// and a deletion is held 1000 ms after the latest deletion in its library folder. Sidecars go out
// after 300 ms of quiet in their folder, an unmatched move half after 500 ms, and a lost library
// folder is looked for every 5000 ms.
const QueueCase kQueueCases[] = {
    {"nothing pending waits for events", {Next(0, kNone), Due(0, {}), Next(10, kNone)}},
    {"a copy still growing is not due",
     {Written(0, "/l/a.mkv"), Written(1500, "/l/a.mkv"), Due(2000, {}), Next(2000, 3500),
      Due(3500, {"import /l/a.mkv"}), Next(3500, kNone)}},
    {"a copy settles after the settle time",
     {Written(0, "/l/a.mkv"), Next(0, 2000), Due(1999, {}), Due(2000, {"import /l/a.mkv"}),
      Next(2000, kNone), Due(9000, {})}},
    {"a file written later than its events say is looked at again once it could have settled",
     {Written(0, "/l/a.mkv"), Due(2000, {}, 500), Next(2000, 3500),
      Due(3500, {"import /l/a.mkv"}, 2000)}},
    {"a file written a moment before its settle time is looked at after a quarter of it",
     {Written(0, "/l/a.mkv"), Due(2000, {}, 1900), Next(2000, 2500)}},
    {"the file's clock may be 50 ms behind",
     {Written(0, "/l/a.mkv"), Written(0, "/l/b.mkv"), Due(2000, {}, 1949),
      Due(2500, {"import /l/a.mkv", "import /l/b.mkv"}, 1950)}},
    {"a file found by a rescan without events must keep its size between two looks",
     {Found(0, "/l/a.mkv", true), Next(0, 0), Due(0, {}, kLongAgo, 10), Next(0, 500),
      Due(500, {}, kLongAgo, 20), Next(500, 1000), Due(1000, {"import /l/a.mkv"}, kLongAgo, 20)}},
    {"a file found in a watched folder is taken at once when settled",
     {Found(0, "/l/a.mkv", false), Due(0, {"import /l/a.mkv"})}},
    {"a file found while it settles keeps its settle time",
     {Written(0, "/l/a.mkv"), Found(100, "/l/a.mkv", true), Due(100, {}), Next(100, 2000)}},
    {"a folder moved while its files settle: they settle under the new names",
     {Written(0, "/l/F/a.mkv"), Written(0, "/l/Fx.mkv"), FolderMoved(100, "/l/F/", "/l/G/"),
      Due(2000, {"import /l/G/a.mkv", "import /l/Fx.mkv"})}},
    {"a deletion alone becomes a removal after its hold",
     {Deleted(0, "/l/a.mkv"), Next(0, 1000), Due(999, {}), Due(1000, {"remove /l/a.mkv of root 0"}),
      Next(1000, kNone)}},
    {"a deleted file is no longer waited for",
     {Written(0, "/l/a.mkv"), Deleted(100, "/l/a.mkv"), Next(100, 1100),
      Due(3000, {"remove /l/a.mkv of root 0"}), Next(3000, kNone)}},
    {"a deletion holds back the earlier ones of its library folder",
     {Deleted(0, "/l/a.mkv"), Deleted(800, "/l/b.mkv"), Due(1000, {}), Next(1000, 1800),
      Due(1800, {"remove /l/a.mkv of root 0", "remove /l/b.mkv of root 0"})}},
    {"a deletion in another library folder holds back nothing",
     {Deleted(0, "/l/a.mkv", 0), Deleted(800, "/m/b.mkv", 1),
      Due(1000, {"remove /l/a.mkv of root 0"}), Next(1000, 1800)}},
    {"a film found gone by a rescan is removed at once when its folder saw no deletion",
     {Missing(5000, "/l/a.mkv"), Next(5000, 1000), Due(5000, {"remove /l/a.mkv of root 0"})}},
    {"a film found gone by a rescan waits while its folder sees deletions",
     {Deleted(5000, "/l/a.mkv"), Missing(5100, "/l/b.mkv"), Due(5100, {}), Next(5100, 6000)}},
    {"both halves of a move within the wait are a move, not a removal and an arrival",
     {MoveFrom(0, 7, "/l/a.mkv"), Next(0, 500), MoveTo(100, 7, "/l/b.mkv"),
      Due(100, {"move /l/a.mkv -> /l/b.mkv"}), Next(100, kNone), Due(600, {})}},
    {"a move's first half alone moved out of the library after 0.5 s",
     {MoveFrom(0, 7, "/l/a.mkv"), Due(499, {}), Due(500, {"moved out /l/a.mkv"}),
      Next(500, kNone)}},
    {"a second half too late is an arrival",
     {MoveFrom(0, 7, "/l/a.mkv"), Due(500, {"moved out /l/a.mkv"}), MoveTo(600, 7, "/l/b.mkv"),
      Due(600, {"arrived /l/b.mkv"})}},
    {"moves are told apart by their cookie",
     {MoveFrom(0, 7, "/l/a.mkv"), MoveFrom(0, 8, "/l/b.mkv"), MoveTo(100, 8, "/l/c.mkv"),
      Due(500, {"move /l/b.mkv -> /l/c.mkv", "moved out /l/a.mkv"})}},
    {"sidecar writes in a folder are gathered until it is quiet",
     {Sidecar(0, "/l/F/", "a.nfo"), Sidecar(200, "/l/F/", "poster.jpg"),
      Sidecar(250, "/l/F/", "a.nfo"), Due(300, {}), Next(300, 550),
      Due(550, {"sidecars /l/F/: a.nfo poster.jpg"}), Next(550, kNone)}},
    {"each folder's sidecars have their own quiet time",
     {Sidecar(0, "/l/F/", "a.nfo"), Sidecar(200, "/l/G/", "b.nfo"),
      Due(300, {"sidecars /l/F/: a.nfo"}), Next(300, 500), Due(500, {"sidecars /l/G/: b.nfo"})}},
    {"a lost library folder is looked for every 5 s",
     {RootLost(0, 1), Next(0, 5000), Due(4999, {}), Due(5000, {"look at root 1"}),
      RootLost(5000, 1), Next(5000, 10000), Watched(7000, 1), Next(7000, kNone)}},
    {"a folder inotify cannot serve is rescanned every interval",
     {Rescanned(0, 0, 180'000), Rescanned(0, 1, 60'000), Next(0, 60'000),
      Due(60'000, {"look at root 1"}), Rescanned(60'000, 1, 60'000), Next(60'000, 120'000)}},
    {"lost events make work due at once",
     {Written(0, "/l/a.mkv"), EventsLost(10), Next(10, 10), Due(10, {"rescan the watched"}),
      Next(10, 2000)}},
    {"the next moment is the nearest of everything pending",
     {Rescanned(0, 0, 60'000), Written(0, "/l/a.mkv"), Deleted(0, "/l/b.mkv"),
      MoveFrom(0, 7, "/l/c.mkv"), Sidecar(0, "/l/F/", "a.nfo"), Next(0, 300),
      Due(300, {"sidecars /l/F/: a.nfo"}), Next(300, 500), Due(500, {"moved out /l/c.mkv"}),
      Next(500, 1000), Due(1000, {"remove /l/b.mkv of root 0"}), Next(1000, 2000),
      Due(2000, {"import /l/a.mkv"}), Next(2000, 60'000)}},
};

// The case name becomes the test name through test::NamePart.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeQueueTimingTest, testing::ValuesIn(kQueueCases),
                         [](const auto& played) { return test::NamePart(played.param.name); });

TEST(ChangeQueueTest, DueVideosComeInNameOrder) {
    QueuePlayer player;
    for (const char* path : {"/l/c.mkv", "/l/a.mkv", "/l/B/b.mkv"}) {
        player.Play(Written(0, path));
    }
    // Paths come back in byte order, so /l/B/b.mkv sorts before /l/a.mkv because 'B' is below 'a'.
    EXPECT_THAT(player.queue().DueImports(Clock::time_point{} + 2s),
                ElementsAre("/l/B/b.mkv", "/l/a.mkv", "/l/c.mkv"));
}

TEST(ChangeQueueTest, ASliceHandsOutNoMoreThanItsBudgetAndKeepsTheRest) {
    QueuePlayer player;
    for (const char* path : {"/l/a.mkv", "/l/b.mkv", "/l/c.mkv"}) player.Play(Deleted(0, path));
    for (const char* folder : {"/l/A/", "/l/B/", "/l/C/"}) {
        player.Play(Sidecar(0, folder, "movie.nfo"));
    }
    auto& queue = player.queue();
    const auto later = Clock::time_point{} + 5s;
    std::vector<std::string> handed;
    const auto keep = [&](const std::string& path, auto&&...) { handed.push_back(path); };
    // Three deletions and three sidecar folders are due at 5 s. Each Take hands out at most its
    // budget and returns how many it handed.
    EXPECT_EQ(queue.TakeDueRemovals(later, 2, keep), 2);
    EXPECT_EQ(queue.TakeDueSidecars(later, 2, keep), 2);
    // Removals may come in any order, but the sidecar folders came in name order: /l/A/ then
    // /l/B/, which leaves /l/C/.
    EXPECT_THAT(std::vector(handed.begin() + 2, handed.end()), ElementsAre("/l/A/", "/l/B/"));
    // A budget of 0 hands out nothing; the one remaining removal is taken on the next call.
    EXPECT_EQ(queue.TakeDueRemovals(later, 0, keep), 0);
    EXPECT_EQ(queue.TakeDueRemovals(later, 2, keep), 1);
    EXPECT_EQ(queue.TakeDueSidecars(later, 2, keep), 1);
    EXPECT_THAT(handed, UnorderedElementsAreArray(
                            {"/l/a.mkv", "/l/b.mkv", "/l/c.mkv", "/l/A/", "/l/B/", "/l/C/"}));
    // Once all six are handed out, nothing is pending.
    EXPECT_EQ(player.NextDueMs(), kNone);
}

// The store may refuse a change (another program holds it): that change is dropped, the
// others wait for the next round.
TEST(ChangeQueueTest, AChangeThatFailsIsDroppedAndTheOthersStayQueued) {
    QueuePlayer player;
    player.Play(Deleted(0, "/l/a.mkv"));
    player.Play(Deleted(0, "/l/b.mkv"));
    player.Play(MoveFrom(0, 1, "/l/c.mkv"));
    player.Play(MoveFrom(0, 2, "/l/d.mkv"));
    auto& queue = player.queue();
    const auto later = Clock::time_point{} + 5s;
    // Each handler throws on its first item. The exception leaves the Take, and that item is gone,
    // since the later drain finds only one of each pair.
    const auto refuse = [](auto&&...) { throw std::runtime_error("database is locked"); };
    EXPECT_THROW(queue.TakeDueRemovals(later, 32, refuse), std::runtime_error);
    EXPECT_THROW(queue.TakeMovesOut(later, refuse), std::runtime_error);

    std::vector<std::string> handed;
    queue.TakeDueRemovals(later, 32,
                          [&](const std::string& path, std::size_t) { handed.push_back(path); });
    queue.TakeMovesOut(later, [&](const auto& from) { handed.push_back(from.path); });
    ASSERT_EQ(handed.size(), 2u) << "one removal and one move left";
    // Which of the pair was dropped is not fixed, so either path is accepted.
    EXPECT_THAT(handed[0], testing::AnyOf("/l/a.mkv", "/l/b.mkv"));
    EXPECT_THAT(handed[1], testing::AnyOf("/l/c.mkv", "/l/d.mkv"));
    EXPECT_EQ(player.NextDueMs(), kNone);
}

TEST(ChangeQueueTest, AVideoMovedWhileSettlingKeepsItsWait) {
    QueuePlayer player;
    player.Play(Written(0, "/l/a.part"));
    auto& queue = player.queue();
    // TakeImport removes the waiting video and returns its state, so a second take finds nothing
    // and no deadline remains.
    const auto settling = queue.TakeImport("/l/a.part");
    ASSERT_TRUE(settling.has_value());
    EXPECT_FALSE(queue.TakeImport("/l/a.part").has_value());
    EXPECT_EQ(player.NextDueMs(), kNone);
    // Putting that state back under the new name restores the original 2000 ms deadline instead of
    // starting a new wait.
    queue.PutImport("/l/a.mkv", *settling);
    EXPECT_EQ(player.NextDueMs(), 2000);
    EXPECT_THAT(queue.DueImports(Clock::time_point{} + 2s), ElementsAre("/l/a.mkv"));
    // Dropping by folder prefix removes every waiting video below /l/.
    queue.DropImportsBelow("/l/");
    EXPECT_THAT(queue.DueImports(Clock::time_point{} + 2s), IsEmpty());
}

TEST(ChangeQueueTest, DelaysComeFromTheWatchersOptions) {
    // With settle 300, removal hold 300 and sidecar quiet 100, the write settles at 300 (a since
    // of 260 is enough). The sidecar written at 300 goes out at 400, and the deletion at 350
    // becomes a removal at 650.
    QueuePlayer player({300ms, 300ms, 100ms});
    player.Play(Written(0, "/l/a.mkv"));
    player.Play(Next(0, 300));
    player.Play(Due(300, {"import /l/a.mkv"}, 260));
    player.Play(Sidecar(300, "/l/", "a.nfo"));
    player.Play(Next(300, 400));
    player.Play(Deleted(350, "/l/a.mkv"));
    player.Play(Due(400, {"sidecars /l/: a.nfo"}));
    player.Play(Due(650, {"remove /l/a.mkv of root 0"}));
}

}  // namespace
}  // namespace cineshelf
