#pragma once

#include <string>
#include <string_view>

namespace cineshelf {

// The record each poster-wall item carries.
struct WallItem {
    std::string path;        // the video path
    std::string title;       // the title shown
    std::string thumbnail;   // the thumbnail, or empty for the placeholder picture
    std::string date;        // the premiere date, or "暂无信息"
    std::string info;        // the technical text, or empty before the probe
    bool isPrivate = false;  // kept private (shown with a lock mark while unlocked)
};

// Wall groups.
inline constexpr int kLibraryGroup = 0;
inline constexpr int kSearchGroup = 1;

// What the import workers and the listing do to the poster wall, its bar text and the detail
// panel. The window implements it by handing each call to the UI thread in order (waiting
// for the answer where a value comes back); the command line and the tests implement it
// directly. Calls may come from a worker thread.
class LibraryView {
  public:
    virtual ~LibraryView() = default;

    // Appends an item with its record as the last item of `group`.
    virtual void AppendItem(int group, const WallItem& data) = 0;
    virtual int Count(int group) = 0;
    virtual void DeleteAllItems(int group) = 0;
    virtual void ExpandGroup(int group, bool expand) = 0;
    // Selects an item and shows it in the detail panel.
    virtual void SelectItem(int group, int index) = 0;
    virtual void SetBarText(const std::string& text) = 0;
    virtual void ScrollToEndAndRedraw() = 0;
    virtual void Redraw() = 0;
    virtual void ClearDetailPanel() = 0;
    // A notice owned by the main window (an OK button).
    virtual void ShowNotice(const std::string& text, const std::string& caption) = 0;
    // Gives every item of the video at `path`, in both groups, a new title and date (the row
    // followed an NFO changed by another program). Views that keep no items ignore it.
    virtual void UpdateItemTexts(const std::string& path, const std::string& title,
                                 const std::string& date) {
        (void)path;
        (void)title;
        (void)date;
    }
    // Appends the item unless `group` lists its path already (the watcher's imports, which a
    // listing running at the same time may have shown).
    virtual void AppendItemOnce(int group, const WallItem& data) { AppendItem(group, data); }
    // The film left the library: its items leave both groups, and the detail panel when it
    // shows it.
    virtual void RemoveItemsOf(const std::string& path) { (void)path; }
    // The film's file moved: its items (and the detail panel) follow it to `to`, with the
    // thumbnail it has there (empty for the placeholder).
    virtual void MoveItemsOf(const std::string& from, const std::string& to,
                             const std::string& thumbnail) {
        (void)from;
        (void)to;
        (void)thumbnail;
    }
    // The film's NFO or poster changed: its items read `thumbnail` again and the detail panel
    // shows it anew when it shows this film.
    virtual void RefreshItemsOf(const std::string& path, const std::string& thumbnail) {
        (void)path;
        (void)thumbnail;
    }
};

// The main window's parts the listing also changes.
class ListingControls {
  public:
    virtual ~ListingControls() = default;

    virtual void EnableBackButton(bool enable) = 0;
    virtual void SetSearchText(const std::string& text) = 0;
    // The listing overlay: shown opaque when a listing starts, faded out in 200 ms at its end.
    virtual void ShowListingOverlay() = 0;
    virtual void FadeOutListingOverlay() = 0;
};

}  // namespace cineshelf
