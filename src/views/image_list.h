#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "scan/film_events.h"
#include "views/image_list_view.h"
#include "views/status_line.h"

class QWidget;

namespace cineshelf {

// The poster wall: the library (group 0) and the search results (group 1) as a wall of
// posters, with the bar text above it. One per main window; every call is made on the UI
// thread (workers reach it through UiThreadFilmEvents).
class ImageList : public QObject {
    Q_OBJECT
  public:
    // Makes the list view as a child of the main window `window` (which places it in its
    // layout), takes the spacing and item size from the settings, and handles the navigation
    // keys anywhere in the window. The bar text is `barText`, or a label of its own.
    explicit ImageList(QWidget* window, QLabel* barText = nullptr);
    ~ImageList() override;

    // Takes the spacing and the item size from the settings as they are now.
    void ApplySettings();

    // The list view.
    ImageListView* View() const { return view_; }
    QLabel* BarText() const { return barText_; }

    // Appends an empty item (no record, no picture) to the group; returns its index, -1 for a
    // group that does not exist.
    int AddItem(int group);
    // Gives item `index` of the group its record; -2 is the group's last item. False when
    // there is no such item (also -2 on an empty group).
    bool SetItemData(const WallItem& record, int group, int index);
    // Removes one item; removing a search result (group 1) also removes the first item of
    // group 0 with the same path.
    bool DeleteItem(int group, int index);
    void DeleteAllItems(int group);
    int Count(int group) const;
    int GetGroupCount() const;
    int GetWidth() const;
    void SetBarText(const QString& text);
    void SetBarText(const std::string& text) { SetBarText(QString::fromStdString(text)); }
    // Long work's progress, which other bar texts do not replace until ReleaseBarText; its
    // summary then stays until the user's next key or click (StatusLine).
    void HoldBarText(const QString& text);
    void ReleaseBarText(const QString& summary);
    StatusLine& Status() { return *status_; }
    // Asks for a repaint (not at once).
    void Redraw();
    // Opens the rename box over the current item's title; false without a current item.
    bool Rename();
    // Moves the selection as a navigation key does (arrows, Home, End, Page Up, Page Down),
    // from the film the detail panel shows: the item becomes current, comes into view and is
    // shown in the panel. False when the key leads nowhere.
    bool MoveSelectionByKey(int key);
    // Makes the item current, brings it into view and selects it, as a key onto it does.
    bool GoToItem(int group, int index);
    // The item last selected (a press, a listing, a scan, a key), if it is still on the wall.
    std::optional<std::pair<int, int>> SelectedItem() const;
    // Makes the selected item of the shown group the current one, so that the keyboard's
    // commands act on the film the panel shows; false when it has none.
    bool AdoptSelection();
    // Releases the pictures the wall holds (posters, placeholder, play button).
    void ReleasePictures();

    // What the film events do to the wall (WallFilmEvents).
    void AppendItem(int group, const WallItem& data);
    // Shows (or hides) a group's items.
    void ExpandGroup(int group, bool expand);
    bool IsGroupExpanded(int group) const;
    // The selection: emits itemSelected at once and, for an item with a record,
    // filmSelected after the current event has been handled.
    void SelectItem(int group, int index);
    void ScrollBottom();
    void ScrollToEndAndRedraw();

    // Item records, for the commands, the metadata editor and the probe results.
    const WallItem* ItemData(int group, int index) const;
    bool UpdateItemData(int group, int index, const std::function<void(WallItem&)>& change);
    // Changes the record of every item of the video at `path`, in both groups (a film is listed
    // at most once in each), and redraws when any changed. With `reloadPicture` the items'
    // thumbnails are read again. True when an item was changed.
    bool UpdateItemsOf(const std::string& path, const std::function<void(WallItem&)>& change,
                       bool reloadPicture = false);
    // The first item of the group with this path, or -1.
    int FindItem(int group, const std::string& path) const;
    // Reads the item's poster file again at its next paint (its thumbnail was rewritten).
    void ReloadPicture(int group, int index);
    // The item last pressed (group, index), if it is still on the wall.
    std::optional<std::pair<int, int>> CurrentItem() const;
    bool SetCurrentItem(int group, int index);
    bool IsRenaming() const;

    // Layout, also for the settings window's live preview.
    void SetColumnSpace(int space);
    void SetRowSpace(int space);
    // The group header height (minus the row space; see ImageListView::SetGroupHeight).
    void SetGroupHeight(int height);
    int GroupHeight() const;
    void SetItemSize(int width, int height);
    QSize ItemSize() const;
    // Lays the items out again and repaints them with the current settings.
    void RefreshData();

    // The widget that takes the keyboard focus from a closing rename box or a wheel turn.
    void SetFocusSink(QWidget* sink);
    // Fills the context menu each time it opens; its actions do their own work.
    void SetContextMenuBuilder(ImageListView::MenuBuilder builder);

  signals:
    // Show the film in the detail panel. Always delivered after the event that caused it
    // (queued), with the item's path and technical text.
    void filmSelected(const QString& path, const QString& info);
    // An item was selected (also items without a record).
    void itemSelected(int group, int index);
    // The play button of an item was clicked (the play command).
    void playRequested(const QString& path);
    // The rename box committed a new title (for the store's "name" column); sent before the
    // box closes.
    void titleRenamed(const QString& path, const QString& title);
    void barTextChanged(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QLabel> barText_;
    std::unique_ptr<StatusLine> status_;
    QPointer<QWidget> mainWindow_;
    QPointer<ImageListView> view_;
    quint64 selectedId_ = 0;
    bool scrollPending_ = false;
    bool redrawPending_ = false;
};

}  // namespace cineshelf
