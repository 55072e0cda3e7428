/*
 * Tests the low-level file helpers. ReadRegularFile is run against a table of paths with an 8-byte
 * cap and against a file that cannot be read. WriteAll writes a large buffer that OpenRegularFile
 * and ReadUpTo then read back, and IsRegularFile is checked on a file, a folder and a missing
 * path. A last case checks that WriteAll fails on a pipe whose read end is closed.
 */
#include "library/posix_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <string>

#include "support/temp_home.h"

namespace cineshelf {
namespace {

struct ReadCase {
    const char* name;
    FileReadStatus status;
    std::string bytes;  // what comes back
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadRegularFileTest : public testing::TestWithParam<ReadCase> {};

// Each case names a path below a folder holding: "small" (5 bytes), "empty", "exact" (8 bytes,
// the cap), "large" (9 bytes), "folder/", "fifo" (nobody writes to it) and "small" used as a
// folder in "small/x".
TEST_P(ReadRegularFileTest, ReadsOnlyRegularFilesWithinTheCap) {
    test::TempDir home;
    const auto& dir = home.path();
    test::WriteFile(dir / "small", "hello");
    test::WriteFile(dir / "empty", "");
    test::WriteFile(dir / "exact", "12345678");
    test::WriteFile(dir / "large", "123456789");
    std::filesystem::create_directory(dir / "folder");
    // The FIFO has no writer, so a plain read-only open of it would wait for one; this case
    // expects kNotRegular, so the call must return without waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    // Starting non-empty shows the call sets the string in every case: each failing case expects
    // it empty, not "left over".
    std::string bytes = "left over";
    // With a cap of 8, "exact" (8 bytes) reads as kOk and "large" (9 bytes) gives kTooLarge, so a
    // file exactly at the cap is allowed.
    EXPECT_EQ(ReadRegularFile(dir / GetParam().name, 8, bytes), GetParam().status);
    EXPECT_EQ(bytes, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadRegularFileTest,
                         testing::Values(ReadCase{"small", FileReadStatus::kOk, "hello"},
                                         ReadCase{"empty", FileReadStatus::kOk, ""},
                                         ReadCase{"exact", FileReadStatus::kOk, "12345678"},
                                         ReadCase{"large", FileReadStatus::kTooLarge, ""},
                                         ReadCase{"missing", FileReadStatus::kMissing, ""},
                                         ReadCase{"small/x", FileReadStatus::kMissing, ""},
                                         ReadCase{"folder", FileReadStatus::kNotRegular, ""},
                                         ReadCase{"fifo", FileReadStatus::kNotRegular, ""}),
                         [](const testing::TestParamInfo<ReadCase>& param) {
                             // Test names may not hold '/', so "small/x" becomes "small_x".
                             std::string name = param.param.name;
                             for (char& c : name) {
                                 if (c == '/') c = '_';
                             }
                             return name;
                         });

TEST(ReadRegularFileTest, AFileWithoutReadPermissionFails) {
    // Root is not stopped by mode bits, so chmod 0 would not make the read fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    test::TempDir home;
    const auto file = home.path() / "locked";
    test::WriteFile(file, "secret");
    ::chmod(file.c_str(), 0);
    std::string bytes;
    EXPECT_EQ(ReadRegularFile(file, 100, bytes), FileReadStatus::kFailed);
}

TEST(WriteAllTest, WritesEveryByteAndReadUpToReadsThemBack) {
    test::TempDir home;
    const auto file = home.path() / "out";
    const std::string data(300000, 'x');  // more than one pipe or write buffer
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WriteAll(fd, data.data(), data.size()));
    ::close(fd);

    FileReadStatus status = FileReadStatus::kFailed;
    const int in = OpenRegularFile(file, status);
    ASSERT_GE(in, 0);
    EXPECT_EQ(status, FileReadStatus::kOk);
    // The buffer is 10 bytes longer than the data, so getting back exactly data.size() shows
    // ReadUpTo stops at end of file.
    std::string back(data.size() + 10, '\0');
    EXPECT_EQ(ReadUpTo(in, back.data(), back.size()), static_cast<std::ptrdiff_t>(data.size()));
    ::close(in);
    back.resize(data.size());
    EXPECT_EQ(back, data);
    EXPECT_TRUE(IsRegularFile(file));
    EXPECT_FALSE(IsRegularFile(home.path()));
    EXPECT_FALSE(IsRegularFile(home.path() / "missing"));
}

TEST(WriteAllTest, AWriteToAClosedPipeFails) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // With SIGPIPE ignored, writing to a pipe with no reader returns EPIPE instead of ending the
    // test process; the old action is put back afterwards.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);
    EXPECT_FALSE(WriteAll(fds[1], "x", 1));
    // errno is read straight after the call, so WriteAll must leave the errno of the failed write
    // in place.
    EXPECT_EQ(errno, EPIPE);
    sigaction(SIGPIPE, &previous, nullptr);
    ::close(fds[1]);
}

}  // namespace
}  // namespace cineshelf
