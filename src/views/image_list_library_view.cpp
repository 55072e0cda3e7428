/*
 * Adapts the LibraryView operations to an ImageList poster wall. Most calls pass straight through
 * with the same group numbers. The detail-panel and notice calls go to the callbacks given at
 * construction, and either callback may be empty. The path-based operations find items by path
 * through ImageList and change or delete them there. AppendItemOnce and RemoveItemsOf look an item
 * up before acting on it, so neither one adds or deletes anything when the lookup fails.
 */
#include "views/image_list_library_view.h"

#include <utility>

#include "views/image_list.h"

namespace cineshelf {

ImageListLibraryView::ImageListLibraryView(ImageList& wall, std::function<void()> clearDetailPanel,
                                           Notice showNotice)
    : wall_(wall),
      clearDetailPanel_(std::move(clearDetailPanel)),
      showNotice_(std::move(showNotice)) {}

void ImageListLibraryView::AppendItem(int group, const WallItem& data) {
    wall_.AppendItem(group, data);
}

int ImageListLibraryView::Count(int group) { return wall_.Count(group); }

void ImageListLibraryView::DeleteAllItems(int group) { wall_.DeleteAllItems(group); }

void ImageListLibraryView::ExpandGroup(int group, bool expand) { wall_.ExpandGroup(group, expand); }

void ImageListLibraryView::SelectItem(int group, int index) { wall_.SelectItem(group, index); }

void ImageListLibraryView::SetBarText(const std::string& text) { wall_.SetBarText(text); }

void ImageListLibraryView::ScrollToEndAndRedraw() { wall_.ScrollToEndAndRedraw(); }

void ImageListLibraryView::Redraw() { wall_.Redraw(); }

void ImageListLibraryView::ClearDetailPanel() {
    // With an empty callback this does nothing, and ShowNotice behaves the same way.
    if (clearDetailPanel_) clearDetailPanel_();
}

void ImageListLibraryView::ShowNotice(const std::string& text, const std::string& caption) {
    if (showNotice_) showNotice_(text, caption);
}

void ImageListLibraryView::UpdateItemTexts(const std::string& path, const std::string& title,
                                           const std::string& date) {
    wall_.UpdateItemsOf(path, [&](WallItem& record) {
        record.title = title;
        record.date = date;
    });
}

void ImageListLibraryView::AppendItemOnce(int group, const WallItem& data) {
    // Items are deduplicated by path within the given group only, so the same film can still
    // appear in both groups.
    if (wall_.FindItem(group, data.path) < 0) wall_.AppendItem(group, data);
}

void ImageListLibraryView::RemoveItemsOf(const std::string& path) {
    // A search result goes with its library item (DeleteItem of group 1 removes both).
    if (const int hit = wall_.FindItem(kSearchGroup, path); hit >= 0) {
        wall_.DeleteItem(kSearchGroup, hit);
    }
    // The library lookup runs after the search deletion, so it sees the wall as that deletion left
    // it.
    if (const int item = wall_.FindItem(kLibraryGroup, path); item >= 0) {
        wall_.DeleteItem(kLibraryGroup, item);
    }
}

void ImageListLibraryView::MoveItemsOf(const std::string& from, const std::string& to,
                                       const std::string& thumbnail) {
    // Rewrites the path and thumbnail of the items found under `from`, so any later lookup of
    // these items must use `to`.
    wall_.UpdateItemsOf(
        from,
        [&](WallItem& record) {
            record.path = to;
            record.thumbnail = thumbnail;
        },
        true);
}

void ImageListLibraryView::RefreshItemsOf(const std::string& path, const std::string& thumbnail) {
    wall_.UpdateItemsOf(
        path, [&](WallItem& record) { record.thumbnail = thumbnail; }, true);
}

}  // namespace cineshelf
