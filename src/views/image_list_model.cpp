/*
 * Stores the wall's items in one vector per group and shows the expanded groups to views as a
 * single flat list, with group 0's rows before group 1's. shown_ counts how many of each group's
 * items the views have been told about. Append only grows the vector and queues FlushAppends on
 * the event loop, which announces the whole gap as one insertion. Remove, RemoveAll, SetExpanded
 * and IndexOf flush first, so the row arithmetic in RowOffset and Locate matches what views hold.
 * Ids come from a counter that starts at 1, so 0 can stand for no item.
 */
#include "views/image_list_model.h"

#include <QMetaObject>

namespace cineshelf {

ImageListModel::ImageListModel(QObject* parent) : QAbstractListModel(parent) {}

ImageListModel::~ImageListModel() = default;

int ImageListModel::Append(int group) {
    if (!Valid(group)) return -1;
    // The new item has an id but no record, so until SetRecord runs, Find skips it and data()
    // hands out a null record.
    groups_[group].push_back(Item{nextId_++, nullptr});
    // Appends to a collapsed group schedule nothing; those items reach the views through
    // SetExpanded's reset.
    if (expanded_[group]) ScheduleFlush();
    // The returned index counts stored items, so it can be past shown_ until the flush.
    return static_cast<int>(groups_[group].size()) - 1;
}

bool ImageListModel::SetRecord(int group, int index, WallItem record) {
    if (!Valid(group)) return false;
    auto& items = groups_[group];
    // For an empty group, -2 becomes -1, which the range check then rejects.
    if (index == -2) index = static_cast<int>(items.size()) - 1;
    if (index < 0 || index >= static_cast<int>(items.size())) return false;
    items[index].record = std::make_unique<WallItem>(std::move(record));
    // Only rows the views already have get dataChanged; a row still pending is painted fresh once
    // it is inserted.
    if (expanded_[group] && index < shown_[group]) {
        QModelIndex row = createIndex(RowOffset(group) + index, 0);
        emit dataChanged(row, row);
    }
    return true;
}

const WallItem* ImageListModel::Record(int group, int index) const {
    if (!Valid(group) || index < 0 || index >= static_cast<int>(groups_[group].size())) {
        return nullptr;
    }
    return groups_[group][index].record.get();
}

bool ImageListModel::UpdateRecord(int group, int index,
                                  const std::function<void(WallItem&)>& change) {
    // Record returns null both for a bad index and for an item without a record, so `change` never
    // runs on null.
    if (Record(group, index) == nullptr) return false;
    change(*groups_[group][index].record);
    if (expanded_[group] && index < shown_[group]) {
        QModelIndex row = createIndex(RowOffset(group) + index, 0);
        emit dataChanged(row, row);
    }
    return true;
}

bool ImageListModel::Remove(int group, int index) {
    if (!Valid(group) || index < 0 || index >= static_cast<int>(groups_[group].size())) {
        return false;
    }
    // After the flush, every item of an expanded group is shown, so `announced` depends on
    // expansion alone.
    FlushAppends();
    auto& items = groups_[group];
    // The signal is emitted while the item still exists, so listeners drop their per-id state
    // before the row goes.
    emit itemsRemoved({items[index].id});
    const bool announced = expanded_[group] && index < shown_[group];
    if (announced) {
        const int row = RowOffset(group) + index;
        beginRemoveRows({}, row, row);
    }
    items.erase(items.begin() + index);
    if (announced) {
        // Decrementing shown_ alongside the erase keeps it equal to the group's size.
        --shown_[group];
        endRemoveRows();
    }
    return true;
}

void ImageListModel::RemoveAll(int group) {
    if (!Valid(group) || groups_[group].empty()) return;
    FlushAppends();
    auto& items = groups_[group];
    std::vector<quint64> ids;
    ids.reserve(items.size());
    for (const Item& item : items) ids.push_back(item.id);
    emit itemsRemoved(ids);
    // A reset is far cheaper for the view than removing a large block of rows.
    const bool announced = shown_[group] > 0;
    // A collapsed group has shown_ 0, so it is cleared without any signal, because views hold none
    // of its rows.
    if (announced) beginResetModel();
    items.clear();
    items.shrink_to_fit();
    shown_[group] = 0;
    if (announced) endResetModel();
}

int ImageListModel::Count(int group) const {
    return Valid(group) ? static_cast<int>(groups_[group].size()) : 0;
}

quint64 ImageListModel::ItemId(int group, int index) const {
    if (!Valid(group) || index < 0 || index >= static_cast<int>(groups_[group].size())) return 0;
    return groups_[group][index].id;
}

std::optional<std::pair<int, int>> ImageListModel::Locate(quint64 id) const {
    // 0 is never handed out as an id, so there is nothing to search for.
    if (id == 0) return std::nullopt;
    // This is a linear scan across both groups, so its cost grows with the number of items.
    for (int group = 0; group < kGroupCount; ++group) {
        const auto& items = groups_[group];
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].id == id) return std::pair{group, static_cast<int>(i)};
        }
    }
    return std::nullopt;
}

int ImageListModel::Find(int group, const std::string& path) const {
    if (!Valid(group)) return -1;
    const auto& items = groups_[group];
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items without a record are skipped, and only the first match is returned.
        if (items[i].record && items[i].record->path == path) return static_cast<int>(i);
    }
    return -1;
}

void ImageListModel::SetExpanded(int group, bool expanded) {
    if (!Valid(group) || expanded_[group] == expanded) return;
    FlushAppends();
    // Expanding or collapsing an empty group changes no rows, so no reset is needed.
    const bool visibleChange = !groups_[group].empty();
    if (visibleChange) beginResetModel();
    expanded_[group] = expanded;
    // Expanding shows every stored item at once, because the reset makes the views re-read
    // rowCount.
    shown_[group] = expanded ? static_cast<int>(groups_[group].size()) : 0;
    if (visibleChange) endResetModel();
}

bool ImageListModel::IsExpanded(int group) const { return Valid(group) && expanded_[group]; }

QModelIndex ImageListModel::IndexOf(int group, int index) {
    if (!Valid(group) || !expanded_[group]) return {};
    FlushAppends();
    // The check comes after the flush, so an item appended just now still gets a valid index.
    if (index < 0 || index >= shown_[group]) return {};
    return createIndex(RowOffset(group) + index, 0);
}

std::pair<int, int> ImageListModel::Locate(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return {-1, -1};
    const int row = index.row();
    // With shown_ = {3, 2}: row 2 gives (0, 2), row 4 gives (1, 1), and row 5 gives (-1, -1).
    if (row < shown_[0]) return {0, row};
    if (row - shown_[0] < shown_[1]) return {1, row - shown_[0]};
    return {-1, -1};
}

void ImageListModel::FlushAppends() {
    // Clearing the flag first makes a still-queued call skip the flush.
    flushScheduled_ = false;
    for (int group = 0; group < kGroupCount; ++group) {
        const int size = static_cast<int>(groups_[group].size());
        if (!expanded_[group] || shown_[group] >= size) continue;
        const int first = RowOffset(group) + shown_[group];
        // With shown_ 3 and 7 items, the rows inserted are 3 to 6. Group 1's offset uses
        // shown_[0], which was already updated earlier in this loop.
        beginInsertRows({}, first, first + size - shown_[group] - 1);
        shown_[group] = size;
        endInsertRows();
    }
}

void ImageListModel::ScheduleFlush() {
    // One queued call covers any number of appends made before control returns to the event loop.
    if (flushScheduled_) return;
    flushScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // An earlier flush, triggered by some other change, may already have done this work
            // and cleared the flag.
            if (flushScheduled_) FlushAppends();
        },
        Qt::QueuedConnection);
}

int ImageListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : shown_[0] + shown_[1];
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const {
    ++dataCalls_;
    auto [group, item] = Locate(index);
    if (group < 0) return {};
    const Item& entry = groups_[group][item];
    switch (role) {
        case ItemRole:
            // The pointer refers to the record owned by the item and stays valid only while the
            // item keeps that record.
            return QVariant::fromValue(PosterItemRef{entry.record.get(), entry.id});
        case Qt::DisplayRole:
        case Qt::EditRole:
            return entry.record ? QString::fromStdString(entry.record->title) : QString();
        case Qt::ToolTipRole:
            return entry.record ? QString::fromStdString(entry.record->path) : QString();
        default:
            return {};
    }
}

bool ImageListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    auto [group, item] = Locate(index);
    // An item without a record cannot be renamed.
    if (group < 0 || !groups_[group][item].record) return false;
    const QString title = value.toString();
    // An empty title is how the user cancels a rename.
    if (title.isEmpty()) return false;
    WallItem& record = *groups_[group][item].record;
    record.title = title.toStdString();
    emit dataChanged(index, index);
    // The listener gets the film's path so it can find the film regardless of its row.
    emit titleEdited(QString::fromStdString(record.path), title);
    return true;
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid row is editable but not selectable.
    return Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

}  // namespace cineshelf
