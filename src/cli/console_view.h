#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "scan/library_view.h"

namespace cineshelf::cli {

// The wall of the command line: keeps the items of both groups, and shows the bar texts
// either as a live progress line on a terminal or as plain lines otherwise.
class ConsoleView : public LibraryView, public ListingControls {
  public:
    explicit ConsoleView(bool showProgress);

    void AppendItem(int group, const WallItem& data) override;
    int Count(int group) override;
    void DeleteAllItems(int group) override;
    void ExpandGroup(int group, bool expand) override;
    void SelectItem(int, int) override {}
    void SetBarText(const std::string& text) override;
    void ScrollToEndAndRedraw() override {}
    void Redraw() override {}
    void ClearDetailPanel() override {}
    void ShowNotice(const std::string& text, const std::string& caption) override;

    void EnableBackButton(bool) override {}
    void SetSearchText(const std::string&) override {}
    void ShowListingOverlay() override {}
    void FadeOutListingOverlay() override {}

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
