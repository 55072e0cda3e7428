#pragma once

#include <functional>
#include <string>

#include "scan/library_view.h"

namespace cineshelf {

class ImageList;

// The poster wall as the UI side of LibraryView: the wall's operations go to ImageList, the
// detail panel and the notice to the main window's callbacks. Used on the UI thread; workers
// reach it through UiThreadLibraryView.
class ImageListLibraryView : public LibraryView {
  public:
    using Notice = std::function<void(const std::string& text, const std::string& caption)>;

    ImageListLibraryView(ImageList& wall, std::function<void()> clearDetailPanel,
                         Notice showNotice);

    void AppendItem(int group, const WallItem& data) override;
    int Count(int group) override;
    void DeleteAllItems(int group) override;
    void ExpandGroup(int group, bool expand) override;
    void SelectItem(int group, int index) override;
    void SetBarText(const std::string& text) override;
    void ScrollToEndAndRedraw() override;
    void Redraw() override;
    void ClearDetailPanel() override;
    void ShowNotice(const std::string& text, const std::string& caption) override;
    void UpdateItemTexts(const std::string& path, const std::string& title,
                         const std::string& date) override;
    void AppendItemOnce(int group, const WallItem& data) override;
    void RemoveItemsOf(const std::string& path) override;
    void MoveItemsOf(const std::string& from, const std::string& to,
                     const std::string& thumbnail) override;
    void RefreshItemsOf(const std::string& path, const std::string& thumbnail) override;

  private:
    ImageList& wall_;
    std::function<void()> clearDetailPanel_;
    Notice showNotice_;
};

}  // namespace cineshelf
