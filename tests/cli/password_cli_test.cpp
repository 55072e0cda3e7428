#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "library/miss_record.h"
#include "library/password.h"
#include "support/loopback_http_server.h"
#include "support/run_cli.h"
#include "support/temp_home.h"
#include "support/terminal_cli.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunCli;
using test::RunCliWithInput;
using test::ShellQuote;
using test::WriteFile;

// A library of two films with an administrator password; the service points at a port where
// nothing answers, so that a fetch let through fails at once without the network.
class PasswordCliTest : public testing::Test {
  protected:
    void SetUp() override {
        WriteFile(library / "alien.mkv", "");
        WriteFile(library / "brazil.mkv", "");
        WriteFile(home.path() / "outside" / "casablanca.mkv", "");
        WriteSettings("");
        ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
        WriteSettings(ScramblePassword("Tr0ub4dor", kPasswordKey));
        fs::remove(library / "brazil.mkv");  // for purge to find
    }

    void WriteSettings(const std::string& storedPassword) {
        WriteFile(home.path() / "设置.ini", "[过滤]\n媒体库=" + library.string() +
                                                "\n[安全设置]\n密码=" + storedPassword +
                                                "\n[联网设置]\n密钥=K\n接口地址=http://127.0.0.1:" +
                                                std::to_string(test::ClosedLoopbackPort()) + "\n");
    }

    // The films listed, without the status line (which times the listing).
    std::string Listed() {
        const std::string out = RunCli(home.path(), "list").out;
        return out.substr(0, out.rfind('\n', out.size() - 2) + 1);
    }
    std::string Film(const char* name) { return ShellQuote((library / name).string()); }

    test::TempDir home;
    fs::path library = home.path() / "films";
};

// Each command that changes the library or its files: what it is run with, and how the
// library reads afterwards when it was let through.
struct Guarded {
    const char* name;
    std::string arguments;
    std::string listedAfter;  // a text the listing holds (or not, with '!' first) afterwards
};

TEST_F(PasswordCliTest, CommandsThatChangeThingsNeedThePassword) {
    const std::string outside = ShellQuote((home.path() / "outside" / "casablanca.mkv").string());
    // In this order each finds its film: renamed, then deleted, then restored.
    const Guarded cases[] = {
        {"rename", "rename " + Film("alien.mkv") + " 'The Alien'", "The Alien"},
        {"scan of given paths", "scan --no-probe " + outside, "casablanca.mkv"},
        {"purge", "purge", "!brazil.mkv"},
        {"delete", "delete " + Film("alien.mkv"), "!alien.mkv"},
        {"restore", "restore --all", "alien.mkv"},
        {"tmdb fetch", "tmdb fetch " + Film("alien.mkv") + " --id 550", ""},
        {"match", "match " + Film("alien.mkv"), ""},
        {"private", "private " + Film("alien.mkv"), "!alien.mkv"},
        {"list of the private films", "list --filter private", ""},
    };
    ASSERT_NE(Listed().find("brazil.mkv"), std::string::npos);
    for (const Guarded& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Listed();
        // Without a password (stdin is not a terminal, so nothing is asked), and with an
        // empty line: refused, nothing changed.
        for (const auto& [input, flag] :
             {std::pair<std::string, std::string>{"", ""}, {"\n", "--password-stdin "}}) {
            const auto refused = RunCliWithInput(home.path(), input, flag + c.arguments);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_EQ(refused.out, "");
            EXPECT_NE(refused.err.find("需要管理员密码"), std::string::npos) << refused.err;
            EXPECT_EQ(Listed(), before);
        }
        EXPECT_FALSE(fs::exists(library / "alien.nfo")) << "nothing fetched";

        // With the password on stdin: past the lock (a fetch then fails at the dead server).
        const auto let =
            RunCliWithInput(home.path(), "Tr0ub4dor\n", "--password-stdin " + c.arguments);
        EXPECT_EQ(let.err.find("密码"), std::string::npos) << let.err;
        if (std::string_view(c.name) == "tmdb fetch" || std::string_view(c.name) == "match") {
            EXPECT_NE(let.err.find("无法连接服务器"), std::string::npos) << let.err;
            continue;
        }
        EXPECT_EQ(let.exitCode, 0) << let.err;
        const std::string listed = Listed();
        if (c.listedAfter.empty()) continue;
        if (c.listedAfter[0] == '!') {
            EXPECT_EQ(listed.find(c.listedAfter.substr(1)), std::string::npos) << listed;
        } else {
            EXPECT_NE(listed.find(c.listedAfter), std::string::npos) << listed;
        }
    }
}

TEST_F(PasswordCliTest, AWrongPasswordIsRefusedAndChangesNothing) {
    const std::string before = Listed();
    // The option may also follow the subcommand; a line end from Windows is not part of it.
    const auto wrong = RunCliWithInput(home.path(), "tr0ub4dor\n",
                                       "delete " + Film("alien.mkv") + " --password-stdin");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "cineshelf-cli: 密码错误,请等待 1 秒后再试\n");
    EXPECT_EQ(Listed(), before);
    const auto right = RunCliWithInput(home.path(), "Tr0ub4dor\r\n",
                                       "delete " + Film("alien.mkv") + " --password-stdin");
    EXPECT_EQ(right.exitCode, 0) << right.err;
    EXPECT_EQ(Listed().find("alien.mkv"), std::string::npos);
}

TEST_F(PasswordCliTest, ReadOnlyCommandsAndTheLibraryScanNeverAsk) {
    const std::string readers[] = {"list",
                                   "settings",
                                   "removed",
                                   "nfo " + Film("alien.nfo"),
                                   "sidecars " + Film("alien.mkv"),
                                   "guess 'Alien.1979.1080p.mkv'",
                                   "match --dry-run --json " + Film("alien.mkv"),
                                   "scan --no-probe"};
    for (const std::string& arguments : readers) {
        SCOPED_TRACE(arguments);
        const auto result = RunCliWithInput(home.path(), "", arguments);
        EXPECT_EQ(result.err.find("密码"), std::string::npos) << result.err;
        // These fail on the missing file and the dead service, not on the lock.
        if (arguments.starts_with("nfo") || arguments.starts_with("match")) continue;
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
}

// Locked (no password given) private films are absent from the list, the filters and the
// count; with the password they are back, marked.
TEST_F(PasswordCliTest, PrivateFilmsAreHiddenUntilThePasswordIsGiven) {
    ASSERT_EQ(
        RunCliWithInput(home.path(), "Tr0ub4dor\n", "--password-stdin private " + Film("alien.mkv"))
            .exitCode,
        0);
    const auto locked = RunCli(home.path(), "list");
    EXPECT_EQ(locked.out.find("alien.mkv"), std::string::npos) << locked.out;
    EXPECT_NE(locked.out.find("共1个结果"), std::string::npos) << locked.out;
    const auto facets = RunCli(home.path(), "list --facets");
    EXPECT_NE(facets.out.find("状态\t缺少影片信息\t1\n"), std::string::npos) << facets.out;

    const auto unlocked =
        RunCliWithInput(home.path(), "Tr0ub4dor\n", "--password-stdin --json list");
    const auto items = nlohmann::json::parse(unlocked.out)["items"];
    ASSERT_EQ(items.size(), 2u) << unlocked.out;
    for (const auto& item : items) {
        EXPECT_EQ(item["private"], item["path"].get<std::string>().ends_with("alien.mkv"));
    }
    EXPECT_NE(unlocked.out.find("共2个结果"), std::string::npos);
    const auto onlyPrivate =
        RunCliWithInput(home.path(), "Tr0ub4dor\n", "--password-stdin list --filter private");
    EXPECT_NE(onlyPrivate.out.find("alien.mkv"), std::string::npos);
    EXPECT_NE(onlyPrivate.out.find("共1个结果"), std::string::npos) << onlyPrivate.out;
}

// Each run is a new process; the misses are kept in the data folder, so the second wrong
// password of two runs costs a longer wait than the first.
TEST_F(PasswordCliTest, WrongPasswordsWaitLongerAcrossRuns) {
    const auto misses = [this] {
        return ReadMissRecord(home.path() / "解锁记录.ini", MissRecord::Clock::now()).missesInARow;
    };
    const std::string command = "--password-stdin rename " + Film("alien.mkv") + " X";
    const auto first = RunCliWithInput(home.path(), "wrong\n", command);
    EXPECT_EQ(first.err, "cineshelf-cli: 密码错误,请等待 1 秒后再试\n");
    EXPECT_EQ(misses(), 1);
    const auto second = RunCliWithInput(home.path(), "wrong again\n", command);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "cineshelf-cli: 密码错误,请等待 2 秒后再试\n");
    EXPECT_EQ(misses(), 2);
    // The title column: the temporary folder's random name may hold an "X" of its own.
    EXPECT_EQ(Listed().find("\tX\t"), std::string::npos) << Listed();
}

// The first run given the right password replaces the scrambled form with its hash, and
// leaves every other line of the file as it was.
TEST_F(PasswordCliTest, TheFirstUnlockStoresTheHash) {
    const std::string before = ReadFile(home.path() / "设置.ini");
    const auto let = RunCliWithInput(home.path(), "Tr0ub4dor\n",
                                     "--password-stdin rename " + Film("alien.mkv") + " A");
    ASSERT_EQ(let.exitCode, 0) << let.err;
    const std::string after = ReadFile(home.path() / "设置.ini");
    const auto line = after.find("密码=");
    ASSERT_NE(line, std::string::npos);
    const auto end = after.find('\n', line);
    const std::string hash = after.substr(line + 7, end - line - 7);
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << after;
    EXPECT_EQ(after.substr(0, line), before.substr(0, line));
    EXPECT_EQ(after.substr(end), before.substr(before.find('\n', line)));
    EXPECT_EQ(RunCliWithInput(home.path(), "Tr0ub4dor\n",
                              "--password-stdin rename " + Film("alien.mkv") + " B")
                  .exitCode,
              0);
}

TEST_F(PasswordCliTest, SettingsSayWhetherAPasswordIsSetButNeverShowIt) {
    const std::string stored = ScramblePassword("Tr0ub4dor", kPasswordKey);
    for (const auto& [password, said] :
         {std::pair<std::string, std::string>{stored, "已设置"}, {"", "未设置"}}) {
        WriteSettings(password);
        const auto text = RunCli(home.path(), "settings");
        EXPECT_NE(text.out.find("password = " + said + "\n"), std::string::npos) << text.out;
        const auto json = nlohmann::json::parse(RunCli(home.path(), "settings --json").out);
        EXPECT_EQ(json["password"], said);
        if (!password.empty()) {
            EXPECT_EQ(text.out.find(password), std::string::npos);
        }
    }
}

// password: set without a current one, changed and cleared only with it; each line of
// stdin in turn with --password-stdin.
TEST_F(PasswordCliTest, ThePasswordCommandSetsChangesAndClears) {
    WriteSettings("");
    const auto stored = [this] {
        const std::string file = ReadFile(home.path() / "设置.ini");
        const auto at = file.find("密码=") + 7;
        return file.substr(at, file.find('\n', at) - at);
    };
    struct Step {
        const char* name;
        std::string input;
        std::string arguments;
        int exitCode;
        std::string out;
        std::string err;          // the start of stderr
        const char* unlocksWith;  // the password afterwards, nullptr for none
    };
    const Step steps[] = {
        {"set", "first\n", "password", 0, "已设置管理员密码\n", "", "first"},
        {"change with a wrong current one", "First\nsecond\n", "password", 1, "",
         "cineshelf-cli: 密码错误,请等待 1 秒后再试\n", "first"},
        {"change", "first\nsecond\n", "password", 0, "已修改管理员密码\n", "", "second"},
        {"an empty new one", "second\n\n", "password", 1, "", "cineshelf-cli: 新密码不能为空",
         "second"},
        {"no new one", "second\n", "password", 1, "", "cineshelf-cli: 没有读到新密码", "second"},
        {"clear without the current one", "", "password --clear", 1, "",
         "cineshelf-cli: 需要管理员密码", "second"},
        {"clear", "second\n", "password --clear", 0, "已清除管理员密码\n", "", nullptr},
        {"clear again", "", "password --clear", 0, "未设置管理员密码, 无需清除\n", "", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto result =
            RunCliWithInput(home.path(), step.input, "--password-stdin " + step.arguments);
        EXPECT_EQ(result.exitCode, step.exitCode) << result.err;
        EXPECT_EQ(result.out, step.out);
        EXPECT_TRUE(result.err.starts_with(step.err)) << result.err;
        if (step.err.empty()) {
            EXPECT_EQ(result.err, "");
        }
        if (step.unlocksWith == nullptr) {
            EXPECT_EQ(stored(), "");
            continue;
        }
        EXPECT_TRUE(stored().starts_with("$argon2id$")) << stored();
        EXPECT_TRUE(VerifyPassword(stored(), step.unlocksWith));
    }
}

// On a terminal the new password is asked twice, and nothing is typed back.
TEST_F(PasswordCliTest, OnATerminalTheNewPasswordIsTypedTwiceUnseen) {
    const auto mismatched = test::RunCliOnTerminal(
        home.path(), {"password"},
        {{"管理员密码: ", "Tr0ub4dor"}, {"新密码: ", "new one"}, {"再次输入新密码: ", "new on"}});
    EXPECT_EQ(mismatched.exitCode, 1) << mismatched.out;
    EXPECT_NE(mismatched.out.find("两次输入的密码不一致"), std::string::npos) << mismatched.out;
    const std::string file = ReadFile(home.path() / "设置.ini");
    const auto at = file.find("密码=") + 7;
    EXPECT_TRUE(VerifyPassword(file.substr(at, file.find('\n', at) - at), "Tr0ub4dor"))
        << "unchanged";

    const auto changed = test::RunCliOnTerminal(
        home.path(), {"password"},
        {{"管理员密码: ", "Tr0ub4dor"}, {"新密码: ", "new one"}, {"再次输入新密码: ", "new one"}});
    EXPECT_EQ(changed.exitCode, 0) << changed.out;
    EXPECT_NE(changed.out.find("已修改管理员密码"), std::string::npos) << changed.out;
    for (const char* typed : {"Tr0ub4dor", "new one"}) {
        EXPECT_EQ(changed.out.find(typed), std::string::npos) << "echoed: " << changed.out;
    }
    const auto let = RunCliWithInput(home.path(), "new one\n",
                                     "--password-stdin rename " + Film("alien.mkv") + " A");
    EXPECT_EQ(let.exitCode, 0) << let.err;
}

TEST_F(PasswordCliTest, WithoutAPasswordNothingIsAsked) {
    WriteSettings("");
    const auto result = RunCliWithInput(home.path(), "", "rename " + Film("alien.mkv") + " Alien");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace cineshelf
