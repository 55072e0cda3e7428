#include "views/poster_cache.h"

#include <QImageReader>
#include <QMetaObject>
#include <QRunnable>
#include <deque>
#include <mutex>
#include <utility>

namespace cineshelf {

namespace {

constexpr int kDecodeThreads = 2;
constexpr qint64 kDefaultMaxBytes = 96LL * 1024 * 1024;

QImage Decode(const QString& path, QSize target) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Shrinking while decoding lets the JPEG decoder skip most of the work.
    if (target.isValid() && size.isValid() &&
        (size.width() > target.width() || size.height() > target.height())) {
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (!image.isNull() && target.isValid() && image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

struct PosterCache::Queue {
    std::mutex mutex;
    std::deque<std::pair<QString, quint64>> waiting;  // path, ticket
    QSize target;
    int running = 0;
    bool closed = false;
};

class PosterCache::DecodeJob : public QRunnable {
  public:
    DecodeJob(std::shared_ptr<Queue> queue, PosterCache* cache)
        : queue_(std::move(queue)), cache_(cache) {}

    void run() override {
        for (;;) {
            QString path;
            quint64 ticket = 0;
            QSize target;
            {
                std::lock_guard lock(queue_->mutex);
                if (queue_->closed || queue_->waiting.empty()) {
                    --queue_->running;
                    return;
                }
                std::tie(path, ticket) = std::move(queue_->waiting.front());
                queue_->waiting.pop_front();
                target = queue_->target;
            }
            QImage image = Decode(path, target);
            // The cache waits for this pool before it goes, so it is still there.
            QMetaObject::invokeMethod(
                cache_,
                [cache = cache_, path, image = std::move(image), ticket] {
                    cache->Finished(path, image, ticket);
                },
                Qt::QueuedConnection);
        }
    }

  private:
    std::shared_ptr<Queue> queue_;
    PosterCache* cache_;
};

PosterCache::PosterCache(QObject* parent)
    : QObject(parent),
      queue_(std::make_shared<Queue>()),
      cache_(kDefaultMaxBytes),
      budget_(kDefaultMaxBytes) {
    pool_.setMaxThreadCount(kDecodeThreads);
    pool_.setExpiryTimeout(5000);
}

PosterCache::~PosterCache() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
        queue_->waiting.clear();
    }
    pool_.waitForDone();
}

PosterCache::State PosterCache::Lookup(const QString& path, QPixmap* pixmap) {
    if (const QPixmap* cached = cache_.object(path)) {
        if (cached->isNull()) return State::kFailed;
        if (pixmap != nullptr) *pixmap = *cached;
        return State::kReady;
    }
    return loading_.contains(path) ? State::kLoading : State::kMissing;
}

PosterCache::State PosterCache::Fetch(const QString& path, QPixmap* pixmap) {
    State state = Lookup(path, pixmap);
    if (state != State::kMissing) return state;
    if (path.isEmpty()) return State::kFailed;
    const quint64 ticket = nextTicket_++;
    loading_.insert(path, ticket);
    {
        std::lock_guard lock(queue_->mutex);
        queue_->waiting.emplace_back(path, ticket);
        queue_->target = decodeSize_;
    }
    // The reads start once the paint that asked for them is done, so that the decoding
    // threads do not compete with it for the processor.
    if (!startScheduled_) {
        startScheduled_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                startScheduled_ = false;
                StartWorkers();
            },
            Qt::QueuedConnection);
    }
    return State::kLoading;
}

void PosterCache::StartWorkers() {
    int toStart = 0;
    {
        std::lock_guard lock(queue_->mutex);
        const int wanted = std::min<int>(kDecodeThreads, static_cast<int>(queue_->waiting.size()));
        toStart = std::max(0, wanted - queue_->running);
        queue_->running += toStart;
    }
    for (int i = 0; i < toStart; ++i) pool_.start(new DecodeJob(queue_, this));
}

void PosterCache::KeepOnly(const QSet<QString>& wanted) {
    std::lock_guard lock(queue_->mutex);
    auto& waiting = queue_->waiting;
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (wanted.contains(it->first)) {
            ++it;
        } else {
            loading_.remove(it->first);
            it = waiting.erase(it);
        }
    }
}

void PosterCache::Forget(const QString& path) {
    cache_.remove(path);
    // A read already under way may have seen the old file: its result is dropped.
    if (loading_.remove(path) == 0) return;
    std::lock_guard lock(queue_->mutex);
    auto& waiting = queue_->waiting;
    for (auto it = waiting.begin(); it != waiting.end();) {
        it = it->first == path ? waiting.erase(it) : it + 1;
    }
}

void PosterCache::Clear() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->waiting.clear();
    }
    loading_.clear();
    cache_.clear();
}

void PosterCache::SetDecodeSize(QSize size) {
    if (size == decodeSize_) return;
    decodeSize_ = size;
    Clear();
}

void PosterCache::SetMaxBytes(qint64 bytes) {
    budget_ = bytes;
    cache_.setMaxCost(std::max(budget_, inView_));
}

void PosterCache::SetInViewBytes(qint64 bytes) {
    inView_ = bytes;
    cache_.setMaxCost(std::max(budget_, inView_));
}

void PosterCache::Finished(const QString& path, const QImage& image, quint64 ticket) {
    ++decoded_;
    auto it = loading_.find(path);
    if (it == loading_.end() || it.value() != ticket) {
        // Forgotten while it was read: the items still showing the path ask again.
        if (it == loading_.end()) emit posterReady(path);
        return;
    }
    loading_.erase(it);
    if (image.isNull()) {
        cache_.insert(path, new QPixmap(), 1);
    } else {
        auto* pixmap = new QPixmap(QPixmap::fromImage(image));
        const qint64 bytes =
            static_cast<qint64>(pixmap->width()) * pixmap->height() * pixmap->depth() / 8;
        cache_.insert(path, pixmap, std::max<qint64>(1, bytes));
    }
    emit posterReady(path);
}

}  // namespace cineshelf
