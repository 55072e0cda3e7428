// `cineshelf-cli nfo` on NFO files from other media programs' own test suites: each must read
// as its expect.json entry says (see PROVENANCE.md beside them).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::string> Split(const std::string& joined) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size() && !joined.empty()) {
        const auto comma = joined.find(',', start);
        parts.push_back(joined.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    std::erase(parts, std::string());
    return parts;
}

TEST(NfoPeersCliTest, EveryFileReadsAsItsProjectExpects) {
    const fs::path peers = test::RealFixtures() / "nfo-peers";
    if (test::RealFixtures().empty() || !fs::exists(peers / "expect.json")) {
        GTEST_SKIP() << "no real fixtures in this clone";
    }
    const json expectations = json::parse(test::ReadFile(peers / "expect.json"));
    test::TempDir home;
    ASSERT_GE(expectations.size(), 14u);
    for (const auto& [file, expected] : expectations.items()) {
        SCOPED_TRACE(file);
        const auto result =
            test::RunCli(home.path(), "--json nfo " + test::ShellQuote((peers / file).string()));
        if (expected.value("usable", true) == false) {
            EXPECT_EQ(result.exitCode, 1);
            continue;
        }
        ASSERT_EQ(result.exitCode, 0) << result.out;
        const json read = json::parse(result.out);
        EXPECT_EQ(read["title"], expected["title"]);
        if (expected.contains("runtime")) {
            const std::string runtime = read["runtime"];
            EXPECT_TRUE(runtime == expected["runtime"] ||
                        (expected["runtime"] == "0" && runtime.empty()))
                << runtime;
        }
        if (expected.contains("genres")) {
            auto genres = Split(read["genres"]);
            auto wanted = expected["genres"].get<std::vector<std::string>>();
            std::sort(genres.begin(), genres.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(genres, wanted);
        }
        const auto actors = read["actors"].get<std::vector<std::string>>();
        if (expected.contains("actors")) {
            const auto first = expected["actors"].get<std::vector<std::string>>();
            ASSERT_GE(actors.size(), first.size());
            EXPECT_EQ(std::vector<std::string>(actors.begin(), actors.begin() + first.size()),
                      first);
        }
        if (expected.contains("actor_count")) {
            EXPECT_EQ(actors.size(), expected["actor_count"]);
        }
        if (expected.contains("studios")) {
            const auto studios = expected["studios"].get<std::vector<std::string>>();
            const auto readStudios = Split(read["studio"]);
            EXPECT_EQ(readStudios.empty(), studios.empty()) << read["studio"];
            for (const auto& studio : readStudios) {
                EXPECT_NE(std::find(studios.begin(), studios.end(), studio), studios.end())
                    << studio;
            }
        }
        if (expected.contains("plot")) {
            const std::string plot = read["plot"];
            const std::string start = expected["plot"];
            EXPECT_TRUE(start.empty() ? plot.empty() : plot.starts_with(start)) << plot;
        }
        // The date as read (an ISO date or the year alone) holds the year the file gives.
        if (expected.contains("year")) {
            const std::string date = read["premiered"];
            const std::string year = expected["year"];
            EXPECT_TRUE(year.empty() ? date.empty() : date.find(year) != std::string::npos) << date;
        }
    }
}

}  // namespace
}  // namespace cineshelf
