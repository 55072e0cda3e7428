/*
 * Keeps animated frame and play-button sizes for wall items under the mouse, and signals each
 * change so the view can repaint. Enter and Leave both go through Run. Run stops any running
 * animation of the item where it stands, then starts a parallel group of two linear tracks from
 * the current sizes toward the targets. SizesOf gives rest sizes for untracked items. An item is
 * dropped once a finished animation leaves it at rest.
 */
#include "views/poster_hover.h"

#include <QParallelAnimationGroup>
#include <QVariantAnimation>

#include "views/poster_look.h"

namespace cineshelf {

PosterHover::PosterHover(QObject* parent) : QObject(parent) {}

PosterHover::~PosterHover() { Clear(); }

PosterHover::Sizes PosterHover::SizesOf(quint64 id) const {
    auto it = items_.find(id);
    if (it == items_.end()) return {kPosterRestSize, kPlayRestSize};
    return it->second.sizes;
}

bool PosterHover::IsAnimating(quint64 id) const {
    auto it = items_.find(id);
    // True only while the QPointer still holds a group; it is cleared when the group finishes or
    // is stopped.
    return it != items_.end() && it->second.group;
}

void PosterHover::Enter(quint64 id) {
    Run(id, kPosterHoverSize, kPosterEnterMs, kPlayHoverSize, kPlayEnterMs);
}

void PosterHover::Leave(quint64 id) {
    if (items_.find(id) == items_.end()) return;  // already at rest
    Run(id, kPosterRestSize, kPosterLeaveMs, kPlayRestSize, kPlayLeaveMs);
}

void PosterHover::Forget(quint64 id) {
    auto it = items_.find(id);
    if (it == items_.end()) return;
    StopRunning(it->second);
    items_.erase(it);
}

void PosterHover::Clear() {
    for (auto& [id, entry] : items_) StopRunning(entry);
    items_.clear();
}

void PosterHover::StopRunning(Entry& entry) {
    if (entry.group) {
        // Stopped where it stands: the sizes keep their last values.
        QParallelAnimationGroup* group = entry.group;
        // The entry forgets the group first. The group's and its tracks' connections to this
        // object are then cut, so no size update or finish handler runs for a group being torn
        // down.
        entry.group = nullptr;
        group->disconnect(this);
        for (int i = 0; i < group->animationCount(); ++i) group->animationAt(i)->disconnect(this);
        group->stop();
        delete group;
    }
}

void PosterHover::Run(quint64 id, QSize frameTarget, int frameMs, QSize playTarget, int playMs) {
    // A new item starts from rest sizes; an existing one keeps the sizes it has reached.
    auto [it, inserted] = items_.try_emplace(id, Entry{{kPosterRestSize, kPlayRestSize}, {}});
    Entry& entry = it->second;
    StopRunning(entry);

    auto* group = new QParallelAnimationGroup(this);
    // `field` points to the Sizes member this track drives, so one helper serves both the frame
    // and the play button.
    auto addTrack = [&](QSize from, QSize to, int ms, QSize Sizes::*field) {
        auto* animation = new QVariantAnimation(group);
        animation->setStartValue(from);
        animation->setEndValue(to);
        animation->setDuration(ms);
        animation->setEasingCurve(QEasingCurve::Linear);
        animation->setLoopCount(1);
        connect(animation, &QVariantAnimation::valueChanged, this,
                [this, id, field](const QVariant& value) {
                    // The entry is looked up by id on every step instead of being captured, since
                    // it may have been erased.
                    auto found = items_.find(id);
                    if (found == items_.end()) return;
                    found->second.sizes.*field = value.toSize();
                    emit changed(id);
                });
        group->addAnimation(animation);
    };
    addTrack(entry.sizes.frame, frameTarget, frameMs, &Sizes::frame);
    addTrack(entry.sizes.play, playTarget, playMs, &Sizes::play);
    group->setLoopCount(1);
    connect(group, &QAbstractAnimation::finished, this, [this, id, group] {
        auto found = items_.find(id);
        // A finish from a group that is no longer the item's current one is ignored.
        if (found == items_.end() || found->second.group != group) return;
        found->second.group = nullptr;
        // deleteLater is used because the group is still emitting this signal.
        group->deleteLater();
        const Sizes& sizes = found->second.sizes;
        // Only items left away from their rest sizes stay tracked. A later Leave on an erased item
        // then does nothing.
        if (sizes.frame == kPosterRestSize && sizes.play == kPlayRestSize) items_.erase(found);
        emit changed(id);
    });
    entry.group = group;
    group->start();
}

}  // namespace cineshelf
