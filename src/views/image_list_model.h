#pragma once

#include <QAbstractListModel>
#include <QMetaType>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "scan/film_events.h"

namespace cineshelf {

// What the poster delegate needs of one item, in one data() call.
struct PosterItemRef {
    const WallItem* record = nullptr;  // null for an item without a record
    quint64 id = 0;                    // stable for the item's life
};

// The poster wall's two groups (0 the library, 1 the search results). The rows of the model
// are the items of the expanded groups, group 0's first.
//
// Appends to an expanded group are announced to the views in one batch when control returns
// to the event loop (or before any other change), so that filling the wall with many films
// costs one row insertion, not one per film. Group and item indexes always address the
// stored items, announced or not.
class ImageListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    static constexpr int kGroupCount = 2;
    enum Role { ItemRole = Qt::UserRole + 1 };

    explicit ImageListModel(QObject* parent = nullptr);
    ~ImageListModel() override;

    // Appends an item without a record; its index, or -1 for a group that does not exist.
    int Append(int group);
    // Gives item `index` (-2: the group's last item) a record; false when there is no such
    // item.
    bool SetRecord(int group, int index, WallItem record);
    const WallItem* Record(int group, int index) const;
    // Changes an item's record in place and repaints it; false without such a record.
    bool UpdateRecord(int group, int index, const std::function<void(WallItem&)>& change);
    bool Remove(int group, int index);
    void RemoveAll(int group);
    int Count(int group) const;

    quint64 ItemId(int group, int index) const;  // 0 for no such item
    std::optional<std::pair<int, int>> Locate(quint64 id) const;
    // The first item of `group` whose record has this path, or -1.
    int Find(int group, const std::string& path) const;

    void SetExpanded(int group, bool expanded);
    bool IsExpanded(int group) const;

    // The row of an item (after announcing pending appends), or an invalid index when its
    // group is collapsed.
    QModelIndex IndexOf(int group, int index);
    // (group, index) of a row; (-1, -1) for an invalid index.
    std::pair<int, int> Locate(const QModelIndex& index) const;

    // Announces pending appends now.
    void FlushAppends();
    // Calls of data() so far (the wall's cost per painted item).
    quint64 DataCalls() const { return dataCalls_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    // A record's title was edited in place (the rename box): the film's path and new title.
    void titleEdited(const QString& path, const QString& title);
    // Items are about to go away (their ids), so views drop what they keep for them.
    void itemsRemoved(const std::vector<quint64>& ids);

  private:
    struct Item {
        quint64 id = 0;
        std::unique_ptr<WallItem> record;
    };

    bool Valid(int group) const { return group >= 0 && group < kGroupCount; }
    int RowOffset(int group) const { return group == 0 ? 0 : shown_[0]; }
    void ScheduleFlush();

    std::vector<Item> groups_[kGroupCount];
    bool expanded_[kGroupCount] = {true, true};
    int shown_[kGroupCount] = {0, 0};  // rows of each group the views know about
    quint64 nextId_ = 1;
    bool flushScheduled_ = false;
    mutable quint64 dataCalls_ = 0;
};

}  // namespace cineshelf

Q_DECLARE_METATYPE(cineshelf::PosterItemRef)
