#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "scan/library_view.h"

namespace cineshelf::test {

// An in-memory poster wall: keeps what the wall would show and a log of every call.
class RecordingView : public LibraryView, public ListingControls {
  public:
    void AppendItem(int group, const WallItem& data) override {
        std::lock_guard lock(mutex);
        groups[group].push_back(data);
        log.push_back("append " + std::to_string(group) + " " + data.title);
    }
    int Count(int group) override {
        std::lock_guard lock(mutex);
        return static_cast<int>(groups[group].size());
    }
    void DeleteAllItems(int group) override {
        std::lock_guard lock(mutex);
        groups[group].clear();
        log.push_back("clear " + std::to_string(group));
    }
    void ExpandGroup(int group, bool expand) override {
        std::lock_guard lock(mutex);
        expanded[group] = expand;
    }
    void SelectItem(int group, int index) override {
        std::lock_guard lock(mutex);
        selected = {group, index};
        log.push_back("select " + std::to_string(group) + " " + std::to_string(index));
    }
    void SetBarText(const std::string& text) override {
        std::lock_guard lock(mutex);
        barTexts.push_back(text);
        log.push_back("bar " + text);
    }
    void ScrollToEndAndRedraw() override {}
    void Redraw() override {}
    void ClearDetailPanel() override {
        std::lock_guard lock(mutex);
        selected = {-1, -1};
        log.push_back("clear detail");
    }
    void ShowNotice(const std::string& text, const std::string& caption) override {
        std::lock_guard lock(mutex);
        notices.push_back(caption + ":" + text);
    }

    void UpdateItemTexts(const std::string& path, const std::string& title,
                         const std::string& date) override {
        std::lock_guard lock(mutex);
        for (auto& group : groups) {
            for (auto& item : group) {
                if (item.path != path) continue;
                item.title = title;
                item.date = date;
            }
        }
        log.push_back("update " + path + " " + title + " " + date);
    }

    void EnableBackButton(bool enable) override { backEnabled = enable; }
    void SetSearchText(const std::string& text) override { searchText = text; }
    void ShowListingOverlay() override { overlayShown = true; }
    void FadeOutListingOverlay() override { overlayShown = false; }

    std::vector<std::string> Titles(int group) {
        std::lock_guard lock(mutex);
        std::vector<std::string> titles;
        for (const auto& item : groups[group]) titles.push_back(item.title);
        return titles;
    }
    std::string LastBarText() {
        std::lock_guard lock(mutex);
        return barTexts.empty() ? std::string() : barTexts.back();
    }

    std::mutex mutex;
    std::vector<WallItem> groups[2];
    bool expanded[2] = {false, false};
    std::pair<int, int> selected{-1, -1};
    std::vector<std::string> barTexts;
    std::vector<std::string> notices;
    std::vector<std::string> log;
    bool backEnabled = false;
    std::string searchText = "unchanged";
    bool overlayShown = false;
};

}  // namespace cineshelf::test
