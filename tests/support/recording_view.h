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

    void FilmAdded(int group, const WallItem& film, FilmArrival) override {
        std::lock_guard lock(mutex);
        groups[group].push_back(film);
        log.push_back("append " + std::to_string(group) + " " + film.title);
    }
    void GroupEmptied(int group) override {
        std::lock_guard lock(mutex);
        groups[group].clear();
        log.push_back("clear " + std::to_string(group));
    }
    void GroupShown(int group, bool isShown) override {
        std::lock_guard lock(mutex);
        expanded[group] = isShown;
    }
    void CurrentFilmChosen(int group, int index) override {
        std::lock_guard lock(mutex);
        selected = {group, index};
        log.push_back("select " + std::to_string(group) + " " + std::to_string(index));
    }
    void StatusChanged(const std::string& text) override {
        std::lock_guard lock(mutex);
        barTexts.push_back(text);
        log.push_back("bar " + text);
    }
    void CurrentFilmCleared() override {
        std::lock_guard lock(mutex);
        selected = {-1, -1};
        log.push_back("clear detail");
    }
    void Notice(const std::string& text, const std::string& caption) override {
        std::lock_guard lock(mutex);
        notices.push_back(caption + ":" + text);
    }
    void FilmChanged(const std::string& path, const std::string& title,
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
    void FilmRemoved(const std::string& path) override {
        std::lock_guard lock(mutex);
        for (auto& items : groups) {
            std::erase_if(items, [&](const WallItem& item) { return item.path == path; });
        }
        log.push_back("remove " + path);
    }
    void FilmMoved(const std::string& from, const std::string& to,
                   const std::string& thumbnail) override {
        std::lock_guard lock(mutex);
        for (auto& items : groups) {
            for (auto& item : items) {
                if (item.path != from) continue;
                item.path = to;
                item.thumbnail = thumbnail;
            }
        }
        log.push_back("move " + from + " " + to);
    }
    void FilmProbed(const std::string& path, const std::string& info) override {
        std::lock_guard lock(mutex);
        for (auto& items : groups) {
            for (auto& item : items) {
                if (item.path == path) item.info = info;
            }
        }
    }
    void FilmRefreshed(const std::string& path, const std::string& thumbnail) override {
        std::lock_guard lock(mutex);
        log.push_back("refresh " + path + " " + thumbnail);
    }

    void ResultsShown(bool isShown) override { backEnabled = isShown; }
    void SearchLeft() override { searchText = {}; }
    void ListingStarted() override { overlayShown = true; }
    void ListingFinished() override { overlayShown = false; }

    int Count(int group) {
        std::lock_guard lock(mutex);
        return static_cast<int>(groups[group].size());
    }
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
    // Declared last: it tells this view, whose records above must exist first.
    ShownFilms shown;
};

}  // namespace cineshelf::test
