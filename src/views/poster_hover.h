#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <unordered_map>

class QParallelAnimationGroup;

namespace cineshelf {

// The hover animation of the wall's items: the poster frame grows from 160 x 240 to
// 180 x 270 and the play button from nothing to 30 x 30 while the mouse is over an item, and
// both shrink back when it leaves. Each change starts from the sizes the item has at that
// moment (a running animation of the item is stopped where it stands). Only items away from
// their resting sizes are kept.
class PosterHover : public QObject {
    Q_OBJECT
  public:
    struct Sizes {
        QSize frame;
        QSize play;
    };

    explicit PosterHover(QObject* parent = nullptr);
    ~PosterHover() override;

    Sizes SizesOf(quint64 id) const;
    void Enter(quint64 id);
    void Leave(quint64 id);
    // Drops an item (it was removed from the wall).
    void Forget(quint64 id);
    void Clear();
    bool IsAnimating(quint64 id) const;
    int TrackedCount() const { return static_cast<int>(items_.size()); }

  signals:
    // The sizes of item `id` changed: repaint it.
    void changed(quint64 id);

  private:
    struct Entry {
        Sizes sizes;
        QPointer<QParallelAnimationGroup> group;
    };

    void Run(quint64 id, QSize frameTarget, int frameMs, QSize playTarget, int playMs);
    void StopRunning(Entry& entry);

    std::unordered_map<quint64, Entry> items_;
};

}  // namespace cineshelf
