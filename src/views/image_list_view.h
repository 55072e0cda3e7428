#pragma once

#include <QListView>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "views/poster_look.h"

class QMenu;

namespace cineshelf {

// The object names ("element-N") of the wall and its bar text, which tests find them by.
inline constexpr int kWallBarTextId = 21;
inline constexpr int kWallElementId = 101;

class ImageListModel;
class PosterCache;
class PosterDelegate;
class PosterHover;

// The poster wall's list view: a grid of uniform cells, one per item, painted by
// PosterDelegate. It has no selection and no keyboard focus of its own; the item last pressed
// is the current item and keeps its enlarged poster. It handles the mouse itself: hover
// animation, selection on a left or right press, the play button, the context menu, and the
// wheel, which first hands the keyboard focus to the focus sink.
class ImageListView : public QListView {
    Q_OBJECT
  public:
    explicit ImageListView(QWidget* parent = nullptr);
    ~ImageListView() override;

    ImageListModel& Model() const { return *model_; }
    PosterCache& Cache() const { return *cache_; }
    PosterHover& Hover() const { return *hover_; }
    PosterDelegate& Delegate() const { return *delegate_; }

    // Item size and the gaps between columns and rows.
    void SetItemSize(QSize size);
    QSize ItemSize() const;
    void SetColumnSpace(int space);
    void SetRowSpace(int space);
    int ColumnSpace() const;
    int RowSpace() const;
    // The group header height. No header band is drawn: rows start at the top of their
    // cells, as a header of minus the row space would put them. Kept so that what the
    // creation and the settings preview set stays visible to them.
    void SetGroupHeight(int height) { groupHeight_ = height; }
    int GroupHeight() const { return groupHeight_; }

    // The item (group, index) under a viewport point, when the point is on the item itself
    // (not on the gap beside it).
    std::optional<std::pair<int, int>> ItemAt(QPoint viewportPoint);
    // The item's rectangle in viewport coordinates (empty while it is not laid out).
    QRect ItemRect(int group, int index);
    // The play button's rectangle of an item, in the item's coordinates.
    QRect PlayButtonRectOf(int group, int index) const;
    QSize PosterFrameSizeOf(int group, int index) const;

    // The current item: the one last pressed.
    std::optional<std::pair<int, int>> CurrentItem() const;
    quint64 CurrentId() const { return currentId_; }
    // Makes an item the current one, as a press on it would (a command moved the selection);
    // false when there is no such item.
    bool SetCurrentItem(int group, int index);

    // The group whose items are shown (the search results while they are expanded).
    int ShownGroup() const;
    // The item of the shown group that a navigation key (arrows, Home, End, Page Up, Page
    // Down) leads to from the current item: left and right by one, up and down by a row,
    // the pages by the rows in view. Without a current item in that group every key leads
    // to its first item (End to its last). None for another key or an empty group.
    std::optional<std::pair<int, int>> ItemForKey(int key);
    // The arrows, Home, End, Page Up and Page Down: the keys that move the selection.
    static bool IsNavigationKey(int key);
    // Makes the item current as a press would, enlarges its poster and brings it into view.
    bool MoveCurrentTo(int group, int index);
    // Items in one row of the wall as it is laid out now.
    int ColumnCount();

    // Opens the rename box on the current item; false when there is none or it is not shown.
    bool RenameCurrent();
    bool IsRenaming() const;

    // Scroll one step up (-1) or down (+1), as the arrow keys do.
    void ScrollStep(int direction);

    // The widget that takes the keyboard focus on a wheel turn and when Enter ends a rename;
    // without one the focus just leaves an open rename box.
    void SetFocusSink(QWidget* sink) { focusSink_ = sink; }
    QWidget* FocusSink() const { return focusSink_; }
    void MoveFocusToSink();

    // Fills the context menu each time it opens (right press on an item); an empty menu is
    // not shown.
    using MenuBuilder = std::function<void(QMenu& menu, int group, int index)>;
    void SetMenuBuilder(MenuBuilder builder) { menuBuilder_ = std::move(builder); }

    // Repaint with the poster settings as they are now.
    void RefreshLook();

  signals:
    // Left or right press on an item (the selection, then the press).
    void itemPressed(int group, int index, Qt::MouseButton button);
    // A left press on the play button of an item, or a double click elsewhere on it.
    void playPressed(int group, int index);
    // The hovered item changed (0: none).
    void hoverChanged(quint64 id);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void updateGeometries() override;

  private:
    void ApplyCellSize();
    int LayoutWidth() const;
    void CentreColumns();
    void SetHovered(std::optional<std::pair<int, int>> item);
    void UpdateHoverAtCursor();
    void RepaintItem(quint64 id);
    void Track(quint64 id);
    void OpenMenu(int group, int index, QPoint globalPos);
    void ItemsRemoved(const std::vector<quint64>& ids);
    void SchedulePrune();
    void PruneLoads();

    ImageListModel* model_;
    PosterCache* cache_;
    PosterHover* hover_;
    PosterDelegate* delegate_;
    int groupHeight_ = -kDefaultPosterSpacing;
    quint64 hoveredId_ = 0;
    quint64 currentId_ = 0;
    std::optional<QPoint> mousePos_;  // last mouse position while over the viewport
    // Where the animated items are, so that only their cells are repainted.
    std::unordered_map<quint64, QPersistentModelIndex> tracked_;
    QPointer<QWidget> focusSink_;
    MenuBuilder menuBuilder_;
    QTimer pruneTimer_;
};

}  // namespace cineshelf
