#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "scan/shown_films.h"

namespace cineshelf::test {

// An in-memory poster wall: keeps what the wall would show after each film event, and a log
// of the events. `shown` tells it every event; hand `shown` to the scanner, listing, watcher
// or purge under test.
class RecordingView : public FilmEvents {
  public:
    RecordingView() : shown(*this) {}
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;

    // What the view was told. Workers tell it on their threads: the records are read and
    // written under the view's lock alone, and a test reads copies (Snapshot and the like).
    struct Records {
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

    void FilmAdded(int group, const WallItem& film, FilmArrival) override {
        std::lock_guard lock(mutex_);
        records_.groups[group].push_back(film);
        records_.log.push_back("append " + std::to_string(group) + " " + film.title);
    }
    void GroupEmptied(int group) override {
        std::lock_guard lock(mutex_);
        records_.groups[group].clear();
        records_.log.push_back("clear " + std::to_string(group));
    }
    void GroupShown(int group, bool isShown) override {
        std::lock_guard lock(mutex_);
        records_.expanded[group] = isShown;
    }
    void CurrentFilmChosen(int group, int index) override {
        std::lock_guard lock(mutex_);
        records_.selected = {group, index};
        records_.log.push_back("select " + std::to_string(group) + " " + std::to_string(index));
    }
    void StatusChanged(const std::string& text) override {
        std::lock_guard lock(mutex_);
        records_.barTexts.push_back(text);
        records_.log.push_back("bar " + text);
    }
    void CurrentFilmCleared() override {
        std::lock_guard lock(mutex_);
        records_.selected = {-1, -1};
        records_.log.push_back("clear detail");
    }
    void Notice(const std::string& text, const std::string& caption) override {
        std::lock_guard lock(mutex_);
        records_.notices.push_back(caption + ":" + text);
    }
    void FilmChanged(const std::string& path, const std::string& title,
                     const std::string& date) override {
        std::lock_guard lock(mutex_);
        for (auto& group : records_.groups) {
            for (auto& item : group) {
                if (item.path != path) continue;
                item.title = title;
                item.date = date;
            }
        }
        records_.log.push_back("update " + path + " " + title + " " + date);
    }
    void FilmRemoved(const std::string& path) override {
        std::lock_guard lock(mutex_);
        for (auto& items : records_.groups) {
            std::erase_if(items, [&](const WallItem& item) { return item.path == path; });
        }
        records_.log.push_back("remove " + path);
    }
    void FilmMoved(const std::string& from, const std::string& to,
                   const std::string& thumbnail) override {
        std::lock_guard lock(mutex_);
        for (auto& items : records_.groups) {
            for (auto& item : items) {
                if (item.path != from) continue;
                item.path = to;
                item.thumbnail = thumbnail;
            }
        }
        records_.log.push_back("move " + from + " " + to);
    }
    void FilmProbed(const std::string& path, const std::string& info) override {
        std::lock_guard lock(mutex_);
        for (auto& items : records_.groups) {
            for (auto& item : items) {
                if (item.path == path) item.info = info;
            }
        }
    }
    void FilmRefreshed(const std::string& path, const std::string& thumbnail) override {
        std::lock_guard lock(mutex_);
        records_.log.push_back("refresh " + path + " " + thumbnail);
    }

    void ResultsShown(bool isShown) override {
        std::lock_guard lock(mutex_);
        records_.backEnabled = isShown;
    }
    void SearchLeft() override {
        std::lock_guard lock(mutex_);
        records_.searchText = {};
    }
    void ListingStarted() override {
        std::lock_guard lock(mutex_);
        records_.overlayShown = true;
    }
    void ListingFinished() override {
        std::lock_guard lock(mutex_);
        records_.overlayShown = false;
    }

    // --- Reading, from the test's thread while workers may still tell the view -----------
    // Every reader takes the lock and hands out a copy.

    Records Snapshot() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<WallItem> Items(int group) const {
        std::lock_guard lock(mutex_);
        return records_.groups[group];
    }
    int Count(int group) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(records_.groups[group].size());
    }
    std::vector<std::string> Titles(int group) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> titles;
        for (const auto& item : records_.groups[group]) titles.push_back(item.title);
        return titles;
    }
    std::vector<std::string> Log() const {
        std::lock_guard lock(mutex_);
        return records_.log;
    }
    std::size_t LogSize() const {
        std::lock_guard lock(mutex_);
        return records_.log.size();
    }
    std::vector<std::string> BarTexts() const {
        std::lock_guard lock(mutex_);
        return records_.barTexts;
    }
    std::string LastBarText() const {
        std::lock_guard lock(mutex_);
        return records_.barTexts.empty() ? std::string() : records_.barTexts.back();
    }
    std::vector<std::string> Notices() const {
        std::lock_guard lock(mutex_);
        return records_.notices;
    }
    std::pair<int, int> Selected() const {
        std::lock_guard lock(mutex_);
        return records_.selected;
    }
    bool Expanded(int group) const {
        std::lock_guard lock(mutex_);
        return records_.expanded[group];
    }
    bool BackEnabled() const {
        std::lock_guard lock(mutex_);
        return records_.backEnabled;
    }
    std::string SearchText() const {
        std::lock_guard lock(mutex_);
        return records_.searchText;
    }
    bool OverlayShown() const {
        std::lock_guard lock(mutex_);
        return records_.overlayShown;
    }

    // --- Setting the scene between steps ------------------------------------------------

    void ClearLog() {
        std::lock_guard lock(mutex_);
        records_.log.clear();
    }
    void ClearBarTexts() {
        std::lock_guard lock(mutex_);
        records_.barTexts.clear();
    }
    void PutItem(int group, WallItem item) {
        std::lock_guard lock(mutex_);
        records_.groups[group].push_back(std::move(item));
    }

  protected:
    mutable std::mutex mutex_;
    Records records_;

  public:
    // Declared last: it tells this view, whose records above must exist first.
    ShownFilms shown;
};

}  // namespace cineshelf::test
