#include "views/image_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTextEdit>

#include "library/settings.h"
#include "platform/element_id.h"
#include "style/theme.h"
#include "views/image_list_model.h"
#include "views/poster_cache.h"
#include "views/poster_delegate.h"
#include "views/poster_hover.h"

namespace cineshelf {

ImageList::ImageList(QWidget* window, QLabel* barText) : barText_(barText), mainWindow_(window) {
    if (barText_ == nullptr) {
        barText_ = new QLabel(window);
        SetElementId(barText_, kWallBarTextId);
    }
    barText_->setTextFormat(Qt::PlainText);  // film titles and paths are not markup
    QPalette barPalette = barText_->palette();
    barPalette.setColor(QPalette::WindowText, theme::kWallBarText);
    barText_->setPalette(barPalette);
    status_ = std::make_unique<StatusLine>(barText_);
    connect(status_.get(), &StatusLine::textChanged, this, &ImageList::barTextChanged);

    view_ = new ImageListView(window);
    SetElementId(view_, kWallElementId);
    ApplySettings();

    connect(view_, &ImageListView::itemPressed, this,
            [this](int group, int index, Qt::MouseButton) { SelectItem(group, index); });
    connect(view_, &ImageListView::playPressed, this, [this](int group, int index) {
        if (const WallItem* record = ItemData(group, index)) {
            emit playRequested(QString::fromStdString(record->path));
        }
    });
    connect(&view_->Model(), &ImageListModel::titleEdited, this, &ImageList::titleRenamed);

    // The navigation keys act on the wall wherever the focus is in the main window.
    qApp->installEventFilter(this);
}

ImageList::~ImageList() {
    if (view_ && view_->parent() == nullptr) delete view_;
    if (barText_ && barText_->parent() == nullptr) delete barText_;
}

void ImageList::ApplySettings() {
    const Settings settings = GetSettings();
    view_->SetColumnSpace(PosterSpacing(settings.horizontalGap));
    view_->SetRowSpace(PosterSpacing(settings.verticalGap));
    view_->SetGroupHeight(-PosterSpacing(settings.verticalGap));
    view_->SetItemSize(PosterItemSize(settings.dateStyle));
}

int ImageList::AddItem(int group) { return view_ ? view_->Model().Append(group) : -1; }

bool ImageList::SetItemData(const WallItem& record, int group, int index) {
    return view_ && view_->Model().SetRecord(group, index, record);
}

void ImageList::AppendItem(int group, const WallItem& data) {
    if (AddItem(group) < 0) return;
    SetItemData(data, group, -2);
}

bool ImageList::DeleteItem(int group, int index) {
    if (!view_) return false;
    ImageListModel& model = view_->Model();
    const WallItem* record = model.Record(group, index);
    const std::string path = record != nullptr ? record->path : std::string();
    if (record != nullptr && !record->thumbnail.empty()) {
        view_->Cache().Forget(QString::fromStdString(record->thumbnail));
    }
    if (!model.Remove(group, index)) return false;
    // A search result is also taken off the library group (its first item with that path).
    if (group > 0 && !path.empty()) {
        const int twin = model.Find(kLibraryGroup, path);
        if (twin >= 0) model.Remove(kLibraryGroup, twin);
    }
    return true;
}

void ImageList::DeleteAllItems(int group) {
    if (view_) view_->Model().RemoveAll(group);
}

int ImageList::Count(int group) const { return view_ ? view_->Model().Count(group) : 0; }

int ImageList::GetGroupCount() const { return ImageListModel::kGroupCount; }

int ImageList::GetWidth() const { return view_ ? view_->width() : 0; }

void ImageList::SetBarText(const QString& text) { status_->Show(text); }

void ImageList::HoldBarText(const QString& text) { status_->Hold(text); }

void ImageList::ReleaseBarText(const QString& summary) { status_->Release(summary); }

void ImageList::Redraw() {
    // Coalesced like the scroll: one repaint after a run of added films.
    if (!view_ || redrawPending_) return;
    redrawPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            redrawPending_ = false;
            if (view_) view_->viewport()->update();
        },
        Qt::QueuedConnection);
}

bool ImageList::Rename() { return view_ && view_->RenameCurrent(); }

void ImageList::ReleasePictures() {
    if (!view_) return;
    view_->Cache().Clear();
    view_->Hover().Clear();
    view_->Delegate().Release();
}

void ImageList::ExpandGroup(int group, bool expand) {
    if (view_) view_->Model().SetExpanded(group, expand);
}

bool ImageList::IsGroupExpanded(int group) const {
    return view_ && view_->Model().IsExpanded(group);
}

void ImageList::SelectItem(int group, int index) {
    if (group < 0 || index < 0 || index >= Count(group)) return;
    if (view_) selectedId_ = view_->Model().ItemId(group, index);
    emit itemSelected(group, index);
    const WallItem* record = ItemData(group, index);
    if (record == nullptr) return;
    // The film is posted: the detail panel changes after this event is handled. The
    // texts are copies, so they stay valid whatever happens to the item meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, path = QString::fromStdString(record->path),
         info = QString::fromStdString(record->info)] { emit filmSelected(path, info); },
        Qt::QueuedConnection);
}

void ImageList::ScrollBottom() {
    // Coalesced: the listing adds films one by one and asks for the bottom after each.
    if (!view_ || scrollPending_) return;
    scrollPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scrollPending_ = false;
            if (!view_) return;
            view_->Model().FlushAppends();
            view_->scrollToBottom();
        },
        Qt::QueuedConnection);
}

void ImageList::ScrollToEndAndRedraw() {
    ScrollBottom();
    Redraw();
}

const WallItem* ImageList::ItemData(int group, int index) const {
    return view_ ? view_->Model().Record(group, index) : nullptr;
}

bool ImageList::UpdateItemData(int group, int index, const std::function<void(WallItem&)>& change) {
    return view_ && view_->Model().UpdateRecord(group, index, change);
}

bool ImageList::UpdateItemsOf(const std::string& path, const std::function<void(WallItem&)>& change,
                              bool reloadPicture) {
    bool changed = false;
    for (int group = 0; group < GetGroupCount(); ++group) {
        const int index = FindItem(group, path);
        if (index < 0 || !UpdateItemData(group, index, change)) continue;
        changed = true;
        if (reloadPicture) ReloadPicture(group, index);
    }
    if (changed) Redraw();
    return changed;
}

int ImageList::FindItem(int group, const std::string& path) const {
    return view_ ? view_->Model().Find(group, path) : -1;
}

void ImageList::ReloadPicture(int group, int index) {
    const WallItem* record = ItemData(group, index);
    if (record == nullptr || record->thumbnail.empty()) return;
    view_->Cache().Forget(QString::fromStdString(record->thumbnail));
    Redraw();
}

bool ImageList::SetCurrentItem(int group, int index) {
    return view_ && view_->SetCurrentItem(group, index);
}

std::optional<std::pair<int, int>> ImageList::CurrentItem() const {
    if (!view_) return std::nullopt;
    return view_->CurrentItem();
}

bool ImageList::IsRenaming() const { return view_ && view_->IsRenaming(); }

void ImageList::SetColumnSpace(int space) {
    if (view_) view_->SetColumnSpace(space);
}

void ImageList::SetRowSpace(int space) {
    if (view_) view_->SetRowSpace(space);
}

void ImageList::SetGroupHeight(int height) {
    if (view_) view_->SetGroupHeight(height);
}

int ImageList::GroupHeight() const { return view_ ? view_->GroupHeight() : 0; }

void ImageList::SetItemSize(int width, int height) {
    if (view_) view_->SetItemSize({width, height});
}

QSize ImageList::ItemSize() const { return view_ ? view_->ItemSize() : QSize(); }

void ImageList::RefreshData() {
    if (!view_) return;
    view_->Model().FlushAppends();
    view_->doItemsLayout();
    view_->RefreshLook();
}

void ImageList::SetFocusSink(QWidget* sink) {
    if (view_) view_->SetFocusSink(sink);
}

void ImageList::SetContextMenuBuilder(ImageListView::MenuBuilder builder) {
    if (view_) view_->SetMenuBuilder(std::move(builder));
}

std::optional<std::pair<int, int>> ImageList::SelectedItem() const {
    if (!view_ || selectedId_ == 0) return std::nullopt;
    return view_->Model().Locate(selectedId_);
}

bool ImageList::AdoptSelection() {
    if (!view_) return false;
    const auto selected = SelectedItem();
    if (!selected || selected->first != view_->ShownGroup()) return false;
    if (CurrentItem() != selected) view_->SetCurrentItem(selected->first, selected->second);
    return true;
}

bool ImageList::MoveSelectionByKey(int key) {
    if (!view_) return false;
    AdoptSelection();
    const auto target = view_->ItemForKey(key);
    return target && GoToItem(target->first, target->second);
}

bool ImageList::GoToItem(int group, int index) {
    if (!view_ || !view_->MoveCurrentTo(group, index)) return false;
    SelectItem(group, index);
    return true;
}

bool ImageList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !view_ || !mainWindow_ || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != mainWindow_->window()) return false;
    // A key press travels up the parents of the focus widget; act once, at its start.
    QWidget* focus = QApplication::focusWidget();
    if (widget != focus && !(focus == nullptr && widget == widget->window())) return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    const bool typing = qobject_cast<QLineEdit*>(focus) != nullptr ||
                        qobject_cast<QTextEdit*>(focus) != nullptr ||
                        (focus != nullptr && qobject_cast<QTextEdit*>(focus->parentWidget()));
    if (!typing && !(keyEvent->modifiers() & ~Qt::KeypadModifier)) {
        // Outside an edit box the navigation keys move the selection; the panel follows.
        if (!ImageListView::IsNavigationKey(key)) return false;
        MoveSelectionByKey(key);
        return true;
    }
    // While typing, the up and down arrows still scroll the wall.
    if (key == Qt::Key_Up) view_->ScrollStep(-1);
    if (key == Qt::Key_Down) view_->ScrollStep(+1);
    return false;  // the focused widget still gets the key
}

}  // namespace cineshelf
