/*
 * Runs the watch command as a separate process against temporary home and library folders, changes
 * files under it, and checks the lines it prints for each change. WatchProcess spawns the program
 * with stdin, stdout and stderr sent to files in its own temporary folder. Each test polls those
 * files until an expected line appears. Every test waits for the start message on stderr before
 * touching the library, so changes happen only once it is watching. A signal then ends the
 * process, and a plain run of the CLI inspects what was stored.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "library/password.h"
#include "support/poll_until.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

// The process environment, passed on to the child without any inherited CINESHELF_HOME.
extern char** environ;

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PollUntil;
using test::ReadFile;
using test::RunCli;
using test::ShellQuote;
using test::WriteFile;
using testing::HasSubstr;
using testing::Not;

// `cineshelf-cli watch` running in the background with its output in files.
class WatchProcess {
  public:
    // `input` is the whole of stdin.
    WatchProcess(const fs::path& home, const std::vector<std::string>& arguments,
                 const std::string& input = {})
        : out_(output_.path() / "stdout"), err_(output_.path() / "stderr") {
        // Stdin comes from a file holding all of `input`, so an empty input gives the child an
        // immediate end of file.
        const fs::path in = output_.path() / "stdin";
        WriteFile(in, input);
        // CINESHELF_HOME is put first and any inherited value is dropped, so the child uses the
        // test's home. The rest of the environment passes through unchanged.
        std::vector<std::string> environment = {"CINESHELF_HOME=" + home.string()};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!std::string_view(*entry).starts_with("CINESHELF_HOME="))
                environment.emplace_back(*entry);
        }
        std::vector<std::string> words = {CINESHELF_CLI, "watch"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // Builds the null-terminated char* array posix_spawn needs. The pointers point into the
        // strings, so `words` and `environment` must outlive the spawn call.
        const auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> list;
            for (auto& text : strings) list.push_back(text.data());
            list.push_back(nullptr);
            return list;
        };
        auto argv = pointers(words);
        auto envp = pointers(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, descriptors 0, 1 and 2 are opened on the stdin, stdout and stderr files;
        // stdout and stderr are created there.
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT, 0644);
        // On failure pid_ is -1, so Started() reports false and the destructor kills nothing.
        if (posix_spawn(&pid_, CINESHELF_CLI, &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    // A process still running, for instance after a failed assertion, is killed and reaped so that
    // no child outlives the test.
    ~WatchProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Not copyable, since two copies would both kill and wait for the same pid.
    WatchProcess(const WatchProcess&) = delete;
    WatchProcess& operator=(const WatchProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // Reads the whole file each time, so a poll sees everything written so far.
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

    // Sends `signal` and waits for the end; the exit code, or -1 when it did not end in time.
    int Signal(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        // Polls without blocking; waitpid returns the pid only once the child has ended and been
        // reaped.
        const bool ended = PollUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) return -1;
        // Once the child is reaped the pid is cleared, so the destructor does not kill a pid that
        // may have been reused.
        pid_ = -1;
        // A death by a signal rather than an exit also gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    // Declared before out_ and err_, so the temporary folder exists when their paths are built
    // from it.
    test::TempDir output_;
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
};

TEST(WatchCliTest, PrintsOneLinePerChangeAndEndsCleanlyOnCtrlC) {
    test::TempDir home;
    test::TempDir library;
    // Keep.mkv exists before the watcher starts, so it must not be reported as added; the exact
    // comparison of stdout below proves this.
    WriteFile(library.path() / "Keep.mkv", "video");
    WatchProcess watch(home.path(), {"--no-probe", library.path().string()});
    ASSERT_TRUE(watch.Started());
    ASSERT_TRUE(PollUntil([&] { return watch.Err().find("正在监视") != std::string::npos; }))
        << watch.Err();

    const fs::path film = library.path() / "Film" / "Film.mkv";
    WriteFile(film, "video");
    // Each change line is a word and a path separated by a tab; a move carries the old path and
    // then the new one.
    const std::string added = "新增\t" + film.string() + "\n";
    ASSERT_TRUE(PollUntil([&] { return watch.Out().find(added) != std::string::npos; }))
        << watch.Out();

    const fs::path renamed = library.path() / "Film" / "Film (2001).mkv";
    fs::rename(film, renamed);
    const std::string moved = "移动\t" + film.string() + "\t" + renamed.string() + "\n";
    ASSERT_TRUE(PollUntil([&] { return watch.Out().find(moved) != std::string::npos; }))
        << watch.Out();

    // The film came without an NFO: this one is the first the library sees, whatever the
    // clock tick it is written in.
    WriteFile(library.path() / "Film" / "Film (2001).nfo",
              "<movie><title>新片</title><premiered>2001-01-01</premiered></movie>");
    // Writing the NFO beside the video is reported as an update of that video, not as an addition.
    const std::string updated = "更新\t" + renamed.string() + "\n";
    ASSERT_TRUE(PollUntil([&] { return watch.Out().find(updated) != std::string::npos; }))
        << watch.Out();

    fs::remove(renamed);
    const std::string removed = "移除\t" + renamed.string() + "\n";
    ASSERT_TRUE(PollUntil([&] { return watch.Out().find(removed) != std::string::npos; }))
        << watch.Out();
    // Stdout must be exactly these four lines in this order: no line for Keep.mkv and no repeated
    // change.
    EXPECT_EQ(watch.Out(), added + moved + updated + removed);

    // SIGINT acts like Ctrl-C: the watcher must exit with 0 and write its stop message to stderr.
    EXPECT_EQ(watch.Signal(SIGINT), 0);
    EXPECT_THAT(watch.Err(), HasSubstr("已停止监视"));

    // What it did is in the library: the renamed film left it again, its title went with it.
    const auto listing = RunCli(home.path(), "list");
    // The removal was stored, so the listing no longer shows the film.
    EXPECT_THAT(listing.out, Not(HasSubstr("Film")));
}

TEST(WatchCliTest, JsonLinesAndTheRescanSwitch) {
    test::TempDir home;
    test::TempDir library;
    // With --json each change becomes one JSON object per line. With --rescan and --interval 1 the
    // folder is polled every second, which stderr announces.
    WatchProcess watch(home.path(), {"--json", "--no-probe", "--rescan", "--interval", "1",
                                     library.path().string()});
    ASSERT_TRUE(watch.Started());
    ASSERT_TRUE(PollUntil([&] { return watch.Err().find("正在监视") != std::string::npos; }));
    EXPECT_THAT(watch.Err(), HasSubstr("改为每1秒重新扫描一次"));

    const fs::path film = library.path() / "Film.mkv";
    WriteFile(film, "video");
    // The line is matched byte for byte, so the key order and the absence of spaces are part of
    // the check.
    const std::string line = R"({"change":"added","path":")" + film.string() + "\"}\n";
    ASSERT_TRUE(PollUntil([&] { return watch.Out().find(line) != std::string::npos; }))
        << watch.Out();
    EXPECT_EQ(watch.Signal(SIGTERM), 0);
}

// Rescanned folders (network shares) see no rename, only a video gone and another come: the
// same size and time tell a rename, and the film keeps its row and the user's title.
TEST(WatchCliTest, ARescannedFolderFollowsARenameAndKeepsTheUsersTitle) {
    test::TempDir home;
    test::TempDir library;
    const fs::path film = library.path() / "Film.mkv";
    WriteFile(film, "video");
    // The library folder comes from the settings, so the watch below is started with no folder
    // argument.
    WriteFile(home.path() / "设置.ini", "[过滤]\n媒体库=" + library.path().string() + "\n");
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    // Gives the stored film a user title before the rename; the rescan must carry that title to
    // the new path.
    ASSERT_EQ(RunCli(home.path(), "rename " + ShellQuote(film.string()) + " 我的片名").exitCode, 0);
    WatchProcess watch(home.path(), {"--no-probe", "--rescan", "--interval", "1"});
    ASSERT_TRUE(watch.Started());
    ASSERT_TRUE(PollUntil([&] { return watch.Err().find("正在监视") != std::string::npos; }))
        << watch.Err();

    const fs::path renamed = library.path() / "Film (2001).mkv";
    fs::rename(film, renamed);
    const std::string moved = "移动\t" + film.string() + "\t" + renamed.string() + "\n";
    ASSERT_TRUE(PollUntil([&] { return watch.Out().find(moved) != std::string::npos; }))
        << watch.Out();
    EXPECT_EQ(watch.Signal(SIGINT), 0);
    // Only the move is printed: the rescan must not report the rename as a removal plus an
    // addition.
    EXPECT_EQ(watch.Out(), moved);
    const auto listing = RunCli(home.path(), "list");
    // The listing pairs the new path with the user's title, separated by a tab.
    EXPECT_THAT(listing.out, HasSubstr(renamed.string() + "\t我的片名"));
}

// A library folder that held one loose video is empty once it is deleted, like a mount point
// without its disk; but it is the folder the film was stored from, so the film goes.
TEST(WatchCliTest, TheLastVideoOfALibraryFolderLeavesTheLibrary) {
    test::TempDir home;
    test::TempDir library;
    const fs::path film = library.path() / "Lone.mkv";
    WriteFile(film, "video");
    WriteFile(home.path() / "设置.ini", "[过滤]\n媒体库=" + library.path().string() + "\n");
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    // The same removal is checked once with the folder watched and once rescanned. Each round
    // writes and scans the film again because the round before removed it.
    for (const bool rescan : {false, true}) {
        SCOPED_TRACE(rescan ? "rescanned" : "watched");
        WriteFile(film, "video");
        ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
        std::vector<std::string> arguments = {"--no-probe", "--interval", "1"};
        if (rescan) arguments.emplace_back("--rescan");
        // Declared inside the loop, so each round runs its own process.
        WatchProcess watch(home.path(), arguments);
        ASSERT_TRUE(watch.Started());
        ASSERT_TRUE(PollUntil([&] { return watch.Err().find("正在监视") != std::string::npos; }))
            << watch.Err();
        fs::remove(film);
        const std::string removed = "移除\t" + film.string() + "\n";
        ASSERT_TRUE(PollUntil([&] { return watch.Out().find(removed) != std::string::npos; }))
            << watch.Out();
        EXPECT_EQ(watch.Signal(SIGINT), 0);
        // After the watcher has stopped, the stored library no longer lists the film.
        EXPECT_THAT(RunCli(home.path(), "list").out, Not(HasSubstr("Lone")));
    }
}

TEST(WatchCliTest, WithAPasswordSetItNeedsThePassword) {
    test::TempDir home;
    test::TempDir library;
    // A scrambled password in the settings makes the watch command demand it.
    WriteFile(home.path() / "设置.ini",
              "[安全设置]\n密码=" + ScramblePassword("Tr0ub4dor", kPasswordKey) + "\n");
    // Without the password the command exits with 1 and says so.
    const auto refused = RunCli(home.path(), "watch " + ShellQuote(library.path().string()));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.out, HasSubstr("需要管理员密码"));

    // --password-stdin makes the child read the password from its stdin, which is the input file.
    WatchProcess watch(home.path(), {"--password-stdin", "--no-probe", library.path().string()},
                       "Tr0ub4dor\n");
    ASSERT_TRUE(watch.Started());
    ASSERT_TRUE(PollUntil([&] { return watch.Err().find("正在监视") != std::string::npos; }))
        << watch.Err();
    EXPECT_EQ(watch.Signal(SIGINT), 0);
}

TEST(WatchCliTest, HelpAndUsageErrors) {
    test::TempDir home;
    const auto help = RunCli(home.path(), "watch --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr("Ctrl-C"));
    EXPECT_THAT(help.out, HasSubstr("--rescan"));

    struct Case {
        const char* name;
        std::string arguments;
        const char* message;
    };
    // Each usage error exits with 2 and its message names the cause: no library folders in the
    // settings, a path that is not a folder, or a zero interval.
    const Case cases[] = {
        {"no library folders set", "watch", "设置中还没有媒体库文件夹"},
        {"not a folder", "watch " + ShellQuote((home.path() / "missing").string()), "不是文件夹"},
        {"a bad interval", "watch --interval 0 " + ShellQuote(home.path().string()), "--interval"},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        const auto result = RunCli(home.path(), bad.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_THAT(result.out, HasSubstr(bad.message));
    }
}

}  // namespace
}  // namespace cineshelf
