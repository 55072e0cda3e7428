#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "scan/library_view.h"
#include "views/image_list_view.h"

class QAction;
class QIcon;
class QMenu;
class QWidget;

namespace cineshelf {

// The poster wall: the library (group 0) and the search results (group 1) as a wall of
// posters, with the bar text above it. One per main window; every call is made on the UI
// thread (workers reach it through UiThreadLibraryView).
//
// The main window finds the wall as element 101 and the bar text as element 21; Create()
// adopts widgets with those ids when the window already has them and makes them otherwise
// (the main window then places View() and BarText() in its layout).
class ImageList : public QObject {
    Q_OBJECT
  public:
    explicit ImageList(QObject* parent = nullptr);
    ~ImageList() override;

    // Builds the wall in the main window `window`: the list view with element id `pID`, the
    // bar text (21), the styling of the sort (22) and clean-up (23) buttons when the window
    // has them, the navigation keys of the window, and the spacing and item size from the settings.
    void Create(QWidget* window, int pID = kWallElementId);
    // The list view.
    ImageListView* View() const { return view_; }
    QLabel* BarText() const { return barText_; }

    // Registers the handler of event 59 (a context-menu entry was chosen; it gets the id).
    // Other event numbers are ignored.
    void SetMenuHandler(int nEvent, std::function<int(int id)> pFun);

    // Appends an empty item (no record, no picture) to the group; the texts are not used.
    // Returns its index, -1 for a group that does not exist.
    int AddItem(const std::string& imgPath, const std::string& Title, const std::string& runTime,
                int Group);
    // Gives item `Index` of the group its record; -2 is the group's last item. False when
    // there is no such item (also -2 on an empty group).
    bool SetItemData(const std::string& path, const std::string& title, const std::string& SmallImg,
                     const std::string& Runtime, const std::string& Info, int Group, int Index);
    // Removes one item; removing a search result (group 1) also removes the first item of
    // group 0 with the same path.
    bool DeleteItem(int nGroup, int nItem);
    void DeleteAllItems(int Group);
    int Count(int Group) const;
    int GetGroupCount() const;
    int GetWidth() const;
    void SetBarText(const QString& pText);
    void SetBarText(const std::string& pText) { SetBarText(QString::fromStdString(pText)); }
    // Asks for a repaint (not at once).
    void Redraw();
    // Opens the rename box over the current item's title; false without a current item.
    bool Rename();
    // Moves the selection as a navigation key does (arrows, Home, End, Page Up, Page Down),
    // from the film the detail panel shows: the item becomes current, comes into view and is
    // shown in the panel. False when the key leads nowhere.
    bool MoveSelectionByKey(int key);
    // The item last selected (a press, a listing, a scan, a key), if it is still on the wall.
    std::optional<std::pair<int, int>> SelectedItem() const;
    // Makes the selected item of the shown group the current one, so that the keyboard's
    // commands act on the film the panel shows; false when it has none.
    bool AdoptSelection();
    // Releases the pictures the wall holds (posters, placeholder, play button).
    void ReleasePictures();

    // What the listing and the workers do to the wall (LibraryView's wall operations).
    void AppendItem(int group, const WallItem& data);
    // Shows (or hides) a group's items.
    void ExpandGroup(int group, bool expand);
    bool IsGroupExpanded(int group) const;
    // The selection (event 146): emits itemSelected at once and, for an item with a record,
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

    // The main window's focus sink (element 9001), found in the window when not set.
    void SetFocusSink(QWidget* sink);
    // Fills the context menu each time it opens; entries added with AddMenuItem report their
    // id through event 59.
    void SetContextMenuBuilder(ImageListView::MenuBuilder builder);
    static QAction* AddMenuItem(QMenu& menu, int id, const QString& text,
                                const QIcon* icon = nullptr);

  signals:
    // Message 1513 (kShowFilm): show the film in the detail panel. Always delivered after
    // the event that caused it (queued), with the item's path and technical text.
    void filmSelected(const QString& path, const QString& info);
    // Event 146: an item was selected (also items without a record).
    void itemSelected(int group, int index);
    // Event 59: a context-menu entry was chosen.
    void menuChosen(int id);
    // The play button of an item was clicked (the play command).
    void playRequested(const QString& path);
    // The rename box committed a new title (message 1212 with column "name"); sent before the
    // box closes.
    void titleRenamed(const QString& path, const QString& title);
    // The sort button (22) and the clean-up button (23) were clicked.
    void sortButtonClicked();
    void cleanUpButtonClicked();
    void barTextChanged(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void StyleSideButtons();

    QPointer<QLabel> barText_;  // the bar text (element 21)
    QPointer<QWidget> mainWindow_;
    QPointer<ImageListView> view_;
    std::function<int(int)> menuHandler_;
    quint64 selectedId_ = 0;
    bool scrollPending_ = false;
    bool redrawPending_ = false;
};

}  // namespace cineshelf
