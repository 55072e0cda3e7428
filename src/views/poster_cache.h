#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <memory>

namespace cineshelf {

// Poster pictures of the wall, read only when an item asks for its picture while being
// painted. Files are decoded (already shrunk to the size the wall paints) on a small thread
// pool; the pixmaps are made on the UI thread and kept in a cache bounded by bytes, least
// recently used first out. A file that cannot be read is remembered as failed until it is
// forgotten or the cache clears.
class PosterCache : public QObject {
    Q_OBJECT
  public:
    enum class State { kMissing, kLoading, kReady, kFailed };

    explicit PosterCache(QObject* parent = nullptr);
    ~PosterCache() override;

    // The state of `path`; with kReady, `pixmap` (if given) gets the picture.
    State Lookup(const QString& path, QPixmap* pixmap = nullptr);
    // Looks `path` up and starts reading it when nothing is known of it yet.
    State Fetch(const QString& path, QPixmap* pixmap);

    // Drops waiting reads of every path not in `wanted` (the items in view).
    void KeepOnly(const QSet<QString>& wanted);
    // Forgets the picture of `path`, so that it is read again at its next use.
    void Forget(const QString& path);
    void Clear();

    // The size pictures are decoded at (device pixels).
    void SetDecodeSize(QSize size);
    QSize DecodeSize() const { return decodeSize_; }
    // The budget; never below what the items in view need (SetInViewBytes), or a wall with
    // more posters in view than the budget holds would read them again and again.
    void SetMaxBytes(qint64 bytes);
    void SetInViewBytes(qint64 bytes);
    qint64 MaxBytes() const { return cache_.maxCost(); }
    qint64 UsedBytes() const { return cache_.totalCost(); }

    // Reads waiting or running, and reads finished since the cache was made.
    int PendingCount() const { return static_cast<int>(loading_.size()); }
    quint64 DecodedCount() const { return decoded_; }

  signals:
    // A picture was read (or failed); items showing `path` should be repainted.
    void posterReady(const QString& path);

  private:
    struct Queue;
    class DecodeJob;

    void StartWorkers();
    void Finished(const QString& path, const QImage& image, quint64 ticket);

    std::shared_ptr<Queue> queue_;
    QThreadPool pool_;
    QCache<QString, QPixmap> cache_;   // a null pixmap marks a failed read
    QHash<QString, quint64> loading_;  // path -> ticket of its read; a stale ticket is dropped
    QSize decodeSize_;
    qint64 budget_ = 0;
    qint64 inView_ = 0;
    quint64 nextTicket_ = 1;
    bool startScheduled_ = false;
    quint64 decoded_ = 0;
};

}  // namespace cineshelf
