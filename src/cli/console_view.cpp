/*
 * Collects the film events of the scanning and listing code for the command line, under one mutex
 * because workers call it from other threads. Films are kept per group. The status text is either
 * redrawn in place on stderr, when that is a terminal, or printed as plain lines on stdout.
 * FinishProgress closes the live line, and the commands read Items, ShownGroup and LastBarText
 * afterwards.
 */
#include "cli/console_view.h"

#include <unistd.h>

#include <iostream>

#include "cli/output.h"

namespace cineshelf::cli {

ConsoleView::ConsoleView(bool showProgress)
    : showProgress_(showProgress), live_(showProgress && ::isatty(STDERR_FILENO) == 1) {}

void ConsoleView::FilmAdded(int group, const WallItem& film, FilmArrival) {
    std::lock_guard lock(mutex_);
    groups_[group].push_back(film);
    // Only films added to the library group count toward the stored number on the progress line.
    if (group == kLibraryGroup) ++stored_;
}

void ConsoleView::GroupEmptied(int group) {
    std::lock_guard lock(mutex_);
    groups_[group].clear();
}

void ConsoleView::GroupShown(int group, bool shown) {
    std::lock_guard lock(mutex_);
    expanded_[group] = shown;
}

void ConsoleView::StatusChanged(const std::string& text) {
    std::lock_guard lock(mutex_);
    barText_ = text;
    // The text is still kept for LastBarText when progress is off.
    if (!showProgress_) return;
    if (live_) {
        DrawProgressLine();
    } else {
        std::cout << Printable(text) << std::endl;
    }
}

void ConsoleView::Notice(const std::string& text, const std::string& caption) {
    std::lock_guard lock(mutex_);
    std::cerr << Printable(caption) << ": " << Printable(text) << std::endl;
}

void ConsoleView::FileSeen(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++filesSeen_;
    current_ = path;
    if (live_) DrawProgressLine();
}

// Called with the mutex already held by each caller.
void ConsoleView::DrawProgressLine() {
    std::string line = Printable(barText_) + " | 已存入 " + std::to_string(stored_) +
                       " 部, 已检查 " + std::to_string(filesSeen_) + " 个文件 | " +
                       Printable(current_);
    // Keep the line within a usual terminal width (cut by bytes at a character start).
    constexpr std::size_t kMaxBytes = 200;
    if (line.size() > kMaxBytes) {
        std::size_t cut = kMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    // A carriage return followed by erase-to-end-of-line redraws the same terminal line.
    std::cerr << "\r\033[K" << line << std::flush;
}

void ConsoleView::FinishProgress() {
    std::lock_guard lock(mutex_);
    if (live_) {
        std::cerr << "\r\033[K" << Printable(barText_) << std::endl;
    }
}

int ConsoleView::ShownGroup() const {
    std::lock_guard lock(mutex_);
    // The search group counts as shown only while it is expanded; otherwise the library group
    // does.
    return expanded_[kSearchGroup] ? kSearchGroup : kLibraryGroup;
}

const std::vector<WallItem>& ConsoleView::Items(int group) const {
    std::lock_guard lock(mutex_);
    return groups_[group];
}

std::string ConsoleView::LastBarText() const {
    std::lock_guard lock(mutex_);
    return barText_;
}

}  // namespace cineshelf::cli
