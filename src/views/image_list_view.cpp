#include "views/image_list_view.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyleOption>
#include <QWheelEvent>
#include <algorithm>

#include "library/settings.h"
#include "style/menu_skin.h"
#include "style/scroll_bar.h"
#include "views/image_list_model.h"
#include "views/poster_cache.h"
#include "views/poster_delegate.h"
#include "views/poster_hover.h"

namespace cineshelf {

namespace {

// Pixels per arrow-key step; a wheel notch scrolls three of them.
constexpr int kScrollStep = 60;
// The enlarged poster's subtitle reaches a few pixels past the item.
constexpr int kPaintOverflow = 6;

// Exactly one mouse button, and neither Shift nor Control held.
bool OnlyButton(const QMouseEvent* event, Qt::MouseButton button) {
    return event->buttons() == button &&
           !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
}

}  // namespace

ImageListView::ImageListView(QWidget* parent)
    : QListView(parent),
      model_(new ImageListModel(this)),
      cache_(new PosterCache(this)),
      hover_(new PosterHover(this)),
      delegate_(new PosterDelegate(*cache_, *hover_, this)) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);  // files dropped on the wall go to the main window
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Window, Qt::transparent);
    setPalette(clear);
    StyleScrollBar(this);

    setItemDelegate(delegate_);
    setModel(model_);
    ApplyCellSize();

    pruneTimer_.setSingleShot(true);
    pruneTimer_.setInterval(0);
    connect(&pruneTimer_, &QTimer::timeout, this, &ImageListView::PruneLoads);
    connect(cache_, &PosterCache::posterReady, viewport(), qOverload<>(&QWidget::update));
    connect(hover_, &PosterHover::changed, this, &ImageListView::RepaintItem);
    connect(model_, &ImageListModel::itemsRemoved, this, &ImageListView::ItemsRemoved);
    auto layoutChanged = [this] {
        // A rename box whose item went (or whose group was hidden) is gone without a commit.
        if (IsRenaming() && state() != QAbstractItemView::EditingState) {
            delegate_->SetRenaming(0);
        }
        SchedulePrune();
        QMetaObject::invokeMethod(this, &ImageListView::UpdateHoverAtCursor, Qt::QueuedConnection);
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, layoutChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, layoutChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, layoutChanged);
}

ImageListView::~ImageListView() {
    // The delegate refers to the hover state and the cache: let it go first.
    setItemDelegate(nullptr);
}

void ImageListView::ApplyCellSize() {
    const QSize cell = delegate_->CellSize();
    if (gridSize() != cell) setGridSize(cell);
    CentreColumns();
    scheduleDelayedItemsLayout();
    viewport()->update();
    SchedulePrune();
}

void ImageListView::SetItemSize(QSize size) {
    delegate_->SetItemSize(size);
    ApplyCellSize();
}

QSize ImageListView::ItemSize() const { return delegate_->ItemSize(); }

void ImageListView::SetColumnSpace(int space) {
    delegate_->SetSpacing(space, delegate_->RowSpace());
    ApplyCellSize();
}

void ImageListView::SetRowSpace(int space) {
    delegate_->SetSpacing(delegate_->ColumnSpace(), space);
    ApplyCellSize();
}

int ImageListView::ColumnSpace() const { return delegate_->ColumnSpace(); }
int ImageListView::RowSpace() const { return delegate_->RowSpace(); }

void ImageListView::RefreshLook() {
    delegate_->SetLook(PosterLookFrom(GetSettings()));
    viewport()->update();
}

std::optional<std::pair<int, int>> ImageListView::ItemAt(QPoint viewportPoint) {
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid()) return std::nullopt;
    const QRect item(delegate_->ItemOrigin(visualRect(index)), delegate_->ItemSize());
    if (!item.contains(viewportPoint)) return std::nullopt;
    auto [group, row] = model_->Locate(index);
    if (group < 0) return std::nullopt;
    return std::pair{group, row};
}

QRect ImageListView::ItemRect(int group, int index) {
    const QModelIndex row = model_->IndexOf(group, index);
    if (!row.isValid()) return {};
    executeDelayedItemsLayout();
    const QRect cell = visualRect(row);
    if (cell.isEmpty()) return {};
    return {delegate_->ItemOrigin(cell), delegate_->ItemSize()};
}

QRect ImageListView::PlayButtonRectOf(int group, int index) const {
    return PlayButtonRect(hover_->SizesOf(model_->ItemId(group, index)).play);
}

QSize ImageListView::PosterFrameSizeOf(int group, int index) const {
    return hover_->SizesOf(model_->ItemId(group, index)).frame;
}

std::optional<std::pair<int, int>> ImageListView::CurrentItem() const {
    return model_->Locate(currentId_);
}

bool ImageListView::SetCurrentItem(int group, int index) {
    if (group < 0 || index < 0 || index >= model_->Count(group)) return false;
    const quint64 id = model_->ItemId(group, index);
    const quint64 previous = currentId_;
    currentId_ = id;
    if (previous != 0 && previous != id) {
        Track(previous);
        hover_->Leave(previous);
    }
    return true;
}

int ImageListView::ShownGroup() const {
    return model_->IsExpanded(1) && !model_->IsExpanded(0) ? 1 : 0;
}

int ImageListView::ColumnCount() {
    const int group = ShownGroup();
    const int count = model_->Count(group);
    if (count == 0) return 1;
    executeDelayedItemsLayout();
    const int top = visualRect(model_->IndexOf(group, 0)).top();
    int columns = 1;
    while (columns < count && visualRect(model_->IndexOf(group, columns)).top() == top) {
        ++columns;
    }
    return columns;
}

bool ImageListView::IsNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

std::optional<std::pair<int, int>> ImageListView::ItemForKey(int key) {
    const int group = ShownGroup();
    const int count = model_->Count(group);
    if (count == 0 || !IsNavigationKey(key)) return std::nullopt;
    const auto current = CurrentItem();
    if (!current || current->first != group) {
        return std::pair{group, key == Qt::Key_End ? count - 1 : 0};
    }
    const int index = current->second;
    const int columns = ColumnCount();
    const int cellHeight = std::max(1, delegate_->CellSize().height());
    const int page = std::max(1, viewport()->height() / cellHeight) * columns;
    int target = index;
    switch (key) {
        case Qt::Key_Left:
            target = index - 1;
            break;
        case Qt::Key_Right:
            target = index + 1;
            break;
        case Qt::Key_Up:
            if (index >= columns) target = index - columns;
            break;
        case Qt::Key_Down:
            // From a row above a shorter last row the last item is the nearest below.
            if (index / columns < (count - 1) / columns) target = index + columns;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = count - 1;
            break;
        case Qt::Key_PageUp:
            target = index - page;
            break;
        case Qt::Key_PageDown:
            target = index + page;
            break;
        default:
            return std::nullopt;
    }
    return std::pair{group, std::clamp(target, 0, count - 1)};
}

bool ImageListView::MoveCurrentTo(int group, int index) {
    if (!SetCurrentItem(group, index)) return false;
    const quint64 id = model_->ItemId(group, index);
    const QModelIndex row = model_->IndexOf(group, index);
    if (!row.isValid()) return true;
    tracked_[id] = QPersistentModelIndex(row);
    hover_->Enter(id);  // the current item shows enlarged, as after a press
    scrollTo(row);
    return true;
}

bool ImageListView::RenameCurrent() {
    if (IsRenaming()) return false;
    auto current = CurrentItem();
    if (!current) return false;
    const QModelIndex index = model_->IndexOf(current->first, current->second);
    if (!index.isValid() || model_->Record(current->first, current->second) == nullptr) {
        return false;
    }
    delegate_->SetRenaming(currentId_);
    if (!edit(index, QAbstractItemView::AllEditTriggers, nullptr)) {
        delegate_->SetRenaming(0);
        return false;
    }
    viewport()->update(visualRect(index));
    return true;
}

bool ImageListView::IsRenaming() const { return delegate_->Renaming() != 0; }

void ImageListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    delegate_->SetRenaming(0);
    QListView::closeEditor(editor, hint);
    // A rename ended by Enter or Esc hands the keyboard back to the wall; one ended by a
    // click elsewhere leaves the focus where the click put it.
    if (hint != QAbstractItemDelegate::NoHint) MoveFocusToSink();
    viewport()->update();
}

void ImageListView::ScrollStep(int direction) {
    verticalScrollBar()->triggerAction(direction < 0 ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
}

void ImageListView::MoveFocusToSink() {
    if (focusSink_) {
        focusSink_->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        // Without a sink the focus still has to leave an open rename box.
        focused->clearFocus();
    }
}

void ImageListView::paintEvent(QPaintEvent* event) {
    // The poster settings may change at any time (the settings window previews them live).
    delegate_->SetLook(PosterLookFrom(GetSettings()));
    // Posters are decoded at the largest size they are painted, in device pixels.
    cache_->SetDecodeSize(kPosterHoverSize * viewport()->devicePixelRatioF());
    QListView::paintEvent(event);
}

void ImageListView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const QPoint pos = event->position().toPoint();
    auto item = ItemAt(pos);
    if (!item) return;
    if (IsRenaming()) MoveFocusToSink();  // a press elsewhere ends the rename first
    auto [group, index] = *item;
    const quint64 id = model_->ItemId(group, index);
    const quint64 previous = currentId_;
    emit itemPressed(group, index, event->button());

    currentId_ = id;
    if (previous != 0 && previous != id) {
        Track(previous);
        hover_->Leave(previous);  // the previous current item shrinks back
    }

    const QRect itemRect = ItemRect(group, index);
    const QPoint local = pos - itemRect.topLeft();
    if (OnlyButton(event, Qt::LeftButton)) {
        if (PlayButtonHit(PlayButtonRectOf(group, index), local)) emit playPressed(group, index);
    } else if (OnlyButton(event, Qt::RightButton) && index >= 0) {
        OpenMenu(group, index, event->globalPosition().toPoint());
    }
}

void ImageListView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    mousePos_ = event->position().toPoint();
    SetHovered(ItemAt(*mousePos_));
}

void ImageListView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ImageListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is not another press. A double click plays the
    // film, once: on the play button its first press has started the player already.
    event->accept();
    if (!OnlyButton(event, Qt::LeftButton) || IsRenaming()) return;
    const QPoint pos = event->position().toPoint();
    const auto item = ItemAt(pos);
    if (!item) return;
    const QPoint local = pos - ItemRect(item->first, item->second).topLeft();
    if (!PlayButtonHit(PlayButtonRectOf(item->first, item->second), local)) {
        emit playPressed(item->first, item->second);
    }
}

void ImageListView::wheelEvent(QWheelEvent* event) {
    MoveFocusToSink();
    QListView::wheelEvent(event);
}

bool ImageListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        mousePos_.reset();
        SetHovered(std::nullopt);
    }
    return QListView::viewportEvent(event);
}

int ImageListView::LayoutWidth() const {
    // What the list view lays its rows out in (as QListView counts it): the view's width
    // without its frame and with room kept for the vertical scroll bar, shown or not.
    QStyleOption option;
    option.initFrom(this);
    int frame = 2 * frameWidth();
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, &option, this)) {
        frame += 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    }
    const QScrollBar* bar = verticalScrollBar();
    const bool overlaps =
        style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar);
    const int barRoom =
        overlaps ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    return width() - frame - barRoom;
}

void ImageListView::CentreColumns() {
    // The columns' spare width goes half to the left: a viewport margin there. The right half
    // stays inside the viewport, so the columns that fit are the same with the margin as
    // without it; the items sit in the middle of their cells, so both edges get the same gap.
    const int cell = std::max(1, delegate_->CellSize().width());
    const int room = LayoutWidth();
    const int columns = std::max(1, room / cell);
    const int margin = std::max(0, (room - columns * cell) / 2);
    if (viewportMargins().left() != margin) setViewportMargins(margin, 0, 0, 0);
}

void ImageListView::resizeEvent(QResizeEvent* event) {
    CentreColumns();
    QListView::resizeEvent(event);
    SchedulePrune();
}

void ImageListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    SchedulePrune();
    UpdateHoverAtCursor();
}

void ImageListView::startDrag(Qt::DropActions) {}

void ImageListView::updateGeometries() {
    QListView::updateGeometries();
    verticalScrollBar()->setSingleStep(kScrollStep);
}

void ImageListView::SetHovered(std::optional<std::pair<int, int>> item) {
    const quint64 id = item ? model_->ItemId(item->first, item->second) : 0;
    if (id == hoveredId_) return;
    const quint64 old = hoveredId_;
    hoveredId_ = id;
    if (old != 0 && old != currentId_) {
        Track(old);
        hover_->Leave(old);  // the current item keeps its enlarged poster
    }
    if (id != 0) {
        tracked_[id] = QPersistentModelIndex(model_->IndexOf(item->first, item->second));
        hover_->Enter(id);
    }
    viewport()->setCursor(id != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    emit hoverChanged(id);
}

void ImageListView::UpdateHoverAtCursor() {
    if (!mousePos_) return;
    SetHovered(ItemAt(*mousePos_));
}

void ImageListView::Track(quint64 id) {
    // Items are tracked from their hover on; the search is only a fallback.
    if (auto it = tracked_.find(id); it != tracked_.end() && it->second.isValid()) return;
    auto where = model_->Locate(id);
    if (!where) return;
    tracked_[id] = QPersistentModelIndex(model_->IndexOf(where->first, where->second));
}

void ImageListView::RepaintItem(quint64 id) {
    auto it = tracked_.find(id);
    if (it == tracked_.end() || !it->second.isValid()) {
        viewport()->update();
    } else {
        viewport()->update(visualRect(it->second).adjusted(0, 0, 0, kPaintOverflow));
    }
    if (it != tracked_.end() && !hover_->IsAnimating(id)) {
        const PosterHover::Sizes sizes = hover_->SizesOf(id);
        if (sizes.frame == kPosterRestSize && sizes.play == kPlayRestSize) tracked_.erase(it);
    }
}

void ImageListView::ItemsRemoved(const std::vector<quint64>& ids) {
    const bool tracking = !tracked_.empty() || hover_->TrackedCount() > 0;
    for (quint64 id : ids) {
        if (tracking) {
            hover_->Forget(id);
            tracked_.erase(id);
        }
        if (id == hoveredId_) hoveredId_ = 0;
        if (id == currentId_) currentId_ = 0;
    }
}

void ImageListView::OpenMenu(int group, int index, QPoint globalPos) {
    if (!menuBuilder_) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("wall-context-menu"));
    ApplyMenuSkin(menu);
    menuBuilder_(*menu, group, index);
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(globalPos);
}

void ImageListView::SchedulePrune() {
    if (!pruneTimer_.isActive()) pruneTimer_.start();
}

void ImageListView::PruneLoads() {
    // Reads still waiting for items that scrolled out of view are dropped.
    QSet<QString> wanted;
    const QRect area = viewport()->rect();
    const QSize cell = delegate_->CellSize();
    const int stepX = std::max(1, cell.width() / 2);
    const int stepY = std::max(1, cell.height() / 2);
    for (int y = area.top();; y = std::min(y + stepY, area.bottom())) {
        for (int x = area.left();; x = std::min(x + stepX, area.right())) {
            auto [group, index] = model_->Locate(indexAt({x, y}));
            if (const WallItem* record = model_->Record(group, index)) {
                if (!record->thumbnail.empty()) {
                    wanted.insert(QString::fromStdString(record->thumbnail));
                }
            }
            if (x >= area.right()) break;
        }
        if (y >= area.bottom()) break;
    }
    cache_->KeepOnly(wanted);
    // Room for twice what is in view, so scrolling back a little finds its posters.
    const QSize poster = cache_->DecodeSize().isValid() ? cache_->DecodeSize() : kPosterHoverSize;
    cache_->SetInViewBytes(2LL * wanted.size() * poster.width() * poster.height() * 4);
}

}  // namespace cineshelf
