#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "scan/film_events.h"

namespace cineshelf::cli {

// The command line's view of the film events: keeps the films of both groups, and shows the
// status either as a live progress line on a terminal or as plain lines otherwise.
class ConsoleView : public FilmEvents {
  public:
    explicit ConsoleView(bool showProgress);

    void GroupEmptied(int group) override;
    void FilmAdded(int group, const WallItem& film, FilmArrival arrival) override;
    void GroupShown(int group, bool shown) override;
    void StatusChanged(const std::string& text) override;
    void Notice(const std::string& text, const std::string& caption) override;

    // A file the scan looked at (live progress only).
    void FileSeen(const std::string& path);
    // Ends the live progress line.
    void FinishProgress();

    int ShownGroup() const;
    // The group's items; read once the workers have stopped appending.
    const std::vector<WallItem>& Items(int group) const;
    std::string LastBarText() const;

  private:
    void DrawProgressLine();

    mutable std::mutex mutex_;
    bool showProgress_;
    bool live_;  // stderr is a terminal: one line redrawn in place
    std::vector<WallItem> groups_[2];
    bool expanded_[2] = {true, false};
    std::string barText_;
    long filesSeen_ = 0;
    int stored_ = 0;
    std::string current_;
};

}  // namespace cineshelf::cli
