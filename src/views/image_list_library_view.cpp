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

}  // namespace cineshelf
