// Time per file of the in-process probe (a handle per file, as the probe worker does) and of
// the mediainfo command asked for the same eight values, on the same files.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/split_text.h"
#include "metadata/media_info.h"
#include "metadata/media_probe.h"

// Passed to posix_spawnp so that the command runs with this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Returns fractional milliseconds, so per-file averages below a millisecond still show.
double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The eight values the probe reads, one section per stream kind (first stream of each).
constexpr const char* kTemplate =
    "General;G|%FileSize%|%Format%\\n\n"
    "Video;V|%Width%|%Height%|%FrameRate%|%DisplayAspectRatio/String%|%BitRate/String%\\n\n"
    "Audio;A|%Format%\\n\n";

// Runs `mediainfo --Inform=file://<template> <file>` and returns what it printed, or nothing
// when it could not be started.
bool RunMediainfo(const std::string& inform, const std::string& file, std::string& out) {
    // The child's standard output goes to the pipe's write end, and this process reads from the
    // other end.
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // After dup2, the child closes both original descriptors. Only its stdout then holds the write
    // end, so the read loop sees end of file when the child exits.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string program = "mediainfo";
    std::vector<char*> argv{program.data(), const_cast<char*>(inform.c_str()),
                            const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "mediainfo", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out.clear();
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    // All output is drained before waitpid, so a child with more output than the pipe holds cannot
    // stall while the parent waits.
    while ((n = ::read(fds[0], buffer.data(), buffer.size())) > 0) {
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // If the spawn failed, the write end is already closed, so the read above ends at once and
    // nothing is waited for.
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Success means only a normal exit with status 0. A signal or a nonzero exit counts as
    // failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The INFO text built from the command's output.
std::string InfoFromCommand(const std::string& out) {
    // Fields go into slots by their position in kTemplate: General gives slots 2 and 3; Video
    // gives 0, 1, 4, 5 and 7; Audio gives 6.
    cineshelf::MediaValues values;
    // Only the first video and first audio lines are used, matching the probe's first stream of
    // each kind.
    bool video = false, audio = false;
    for (const auto& line : cineshelf::SplitText(out, "\n")) {
        const auto f = cineshelf::SplitText(line, "|");
        // The field-count checks skip blank lines and any line whose shape does not match its tag.
        if (f.size() == 3 && f[0] == "G") {
            values.values[2] = f[1];
            values.values[3] = f[2];
        } else if (f.size() == 6 && f[0] == "V" && !video) {
            video = true;
            values.values[0] = f[1];
            values.values[1] = f[2];
            values.values[4] = f[3];
            values.values[5] = f[4];
            values.values[7] = f[5];
        } else if (f.size() == 2 && f[0] == "A" && !audio) {
            audio = true;
            values.values[6] = f[1];
        }
    }
    return cineshelf::BuildInfoText(values);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number, and std::max then makes that 1 round.
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: probe_bench [--rounds N] FILE...\n");
        return 2;
    }

    const auto loadStart = Clock::now();
    if (!cineshelf::LoadMediaInfo()) {
        std::fprintf(stderr, "probe_bench: cannot load %s\n",
                     std::string(cineshelf::kMediaInfoLibraryName).c_str());
        return 1;
    }
    const auto& library = *cineshelf::LoadedMediaInfo();
    // The first handle sets the library up once per process: timed on its own.
    cineshelf::ProbeFile(library, files.front());
    const double setUp = Milliseconds(Clock::now() - loadStart);

    // The process id in the name keeps concurrent runs from sharing a template file.
    const auto templateFile = std::filesystem::temp_directory_path() /
                              ("probe_bench-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream is flushed and closed at the end of this statement, before mediainfo is
    // asked to read the file.
    std::ofstream(templateFile) << kTemplate;
    const std::string inform = "--Inform=file://" + templateFile.string();

    // Both ways must read the same values before their times mean anything.
    int mismatches = 0;
    std::string out;
    for (const auto& file : files) {
        // The probe's info text is compared string for string with the text rebuilt from the
        // command's output, so both pass through BuildInfoText.
        const auto ours = cineshelf::ProbeFile(library, file).info;
        if (!RunMediainfo(inform, file, out)) {
            std::fprintf(stderr, "probe_bench: the mediainfo command failed on %s\n", file.c_str());
            // The template file is removed before the early return, as it is at the normal end.
            std::filesystem::remove(templateFile);
            return 1;
        }
        const auto theirs = InfoFromCommand(out);
        if (ours != theirs) {
            ++mismatches;
            std::fprintf(stderr, "differs: %s\n  probe:     %s\n  mediainfo: %s\n", file.c_str(),
                         ours.c_str(), theirs.c_str());
        }
    }

    const auto probeStart = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const auto& file : files) cineshelf::ProbeFile(library, file);
    }
    // Every file is opened again in each round. For example, 10 rounds of 4 files divide the total
    // by 40.
    const double probe = Milliseconds(Clock::now() - probeStart) / (rounds * files.size());

    const auto commandStart = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        // The result is not checked here, since the comparison pass already required the command
        // to succeed on every file.
        for (const auto& file : files) RunMediainfo(inform, file, out);
    }
    const double command = Milliseconds(Clock::now() - commandStart) / (rounds * files.size());
    std::filesystem::remove(templateFile);

    std::printf("files: %zu, rounds: %d, values checked: %s\n", files.size(), rounds,
                mismatches == 0 ? "same" : "DIFFERENT");
    std::printf("library set-up (once per process): %.2f ms\n", setUp);
    std::printf("in-process probe:  %.3f ms per file\n", probe);
    std::printf("mediainfo command: %.3f ms per file\n", command);
    std::printf("ratio: %.1fx (target: at least 5x)\n", command / probe);
    // Exit 0 only when every file's values matched and the command took at least five times as
    // long per file.
    return mismatches == 0 && command >= 5 * probe ? 0 : 1;
}
