#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "online/web_workers.h"

namespace cineshelf::test {

// Which WebReplyTarget method a worker called.
enum class Delivered { kSearchHits, kFilmDetails, kPosterDownloaded, kPageFailed, kPosterFailed };

inline void PrintTo(Delivered call, std::ostream* out) {
    constexpr const char* kNames[] = {"search hits", "film details", "poster downloaded",
                                      "page failed", "poster failed"};
    *out << kNames[static_cast<int>(call)];
}

// One call a worker made on its target.
struct Delivery {
    Delivered message = Delivered::kSearchHits;
    // The hits' titles joined with "|", the film's title, the film id for a poster,
    // DescribeWebError for a failure.
    std::string text;
    std::string tag;  // the fetch tag; empty for a poster

    bool operator==(const Delivery&) const = default;
};

// A reply target that records what reaches it. `exists` says whether the "window" is there;
// `onCall`, when set, runs inside each delivery on the worker thread.
class RecordingTarget : public WebReplyTarget {
  public:
    std::atomic<bool> exists{true};
    std::function<void()> onCall;
    mutable std::atomic<int> existsAsked{0};

    bool Exists() const override {
        ++existsAsked;
        return exists.load();
    }
    void OnSearchHits(const SearchHits& hits, const std::string& tag) override {
        std::string titles;
        for (const SearchHit& hit : hits) titles += (titles.empty() ? "" : "|") + hit.title;
        {
            std::lock_guard lock(mutex_);
            hits_.push_back(hits);
        }
        Record({Delivered::kSearchHits, titles, tag});
    }
    void OnFilmDetails(const FilmDetails& details, const std::string& tag) override {
        {
            std::lock_guard lock(mutex_);
            details_.push_back(details);
        }
        Record({Delivered::kFilmDetails, details.title, tag});
    }
    void OnPosterDownloaded(const std::string& id) override {
        Record({Delivered::kPosterDownloaded, id, ""});
    }
    void OnPageFailed(WebPage page, const std::string& tag, const WebResult& result) override {
        KeepFailure(result);
        const std::string kind = page == WebPage::kSearch ? "search " : "detail ";
        Record({Delivered::kPageFailed, kind + DescribeWebError(result), tag});
    }
    void OnPosterFailed(const std::string& id, const WebResult& result) override {
        KeepFailure(result);
        Record({Delivered::kPosterFailed, DescribeWebError(result), id});
    }

    // The results of the failures reported, in order.
    std::vector<WebResult> Failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }

    // The hits and the details delivered, in order.
    std::vector<SearchHits> Hits() const {
        std::lock_guard lock(mutex_);
        return hits_;
    }
    std::vector<FilmDetails> Details() const {
        std::lock_guard lock(mutex_);
        return details_;
    }

    std::vector<Delivery> Deliveries() const {
        std::lock_guard lock(mutex_);
        return deliveries_;
    }

    // Waits until `count` deliveries have arrived; false when that takes longer than `limit`.
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return deliveries_.size() >= count; });
    }

  private:
    // Kept before the delivery is recorded, so a waiter that sees the delivery sees this too.
    void KeepFailure(const WebResult& result) {
        std::lock_guard lock(mutex_);
        failures_.push_back(result);
    }

    void Record(Delivery delivery) {
        if (onCall) {
            onCall();
        }
        {
            std::lock_guard lock(mutex_);
            deliveries_.push_back(std::move(delivery));
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Delivery> deliveries_;
    std::vector<WebResult> failures_;
    std::vector<SearchHits> hits_;
    std::vector<FilmDetails> details_;
};

}  // namespace cineshelf::test
