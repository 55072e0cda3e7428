#include "views/image_list.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QTextEdit>

#include "library/settings.h"
#include "platform/element_id.h"
#include "platform/messages.h"
#include "style/button_style.h"
#include "style/theme.h"
#include "views/image_list_model.h"
#include "views/poster_cache.h"
#include "views/poster_delegate.h"
#include "views/poster_hover.h"

namespace cineshelf {

XImageList::XImageList(QObject* parent) : QObject(parent) {}

XImageList::~XImageList() {
    if (view_ && view_->parent() == nullptr) delete view_;
    if (mShapeText && mShapeText->parent() == nullptr) delete mShapeText;
}

void XImageList::Create(QWidget* hwnd, int pID) {
    mainWindow_ = hwnd;

    mShapeText = FindElementAs<QLabel>(hwnd, kWallBarTextId);
    if (!mShapeText) {
        mShapeText = new QLabel(hwnd);
        SetElementId(mShapeText, kWallBarTextId);
    }
    mShapeText->setTextFormat(Qt::PlainText);  // film titles and paths are not markup
    QPalette barPalette = mShapeText->palette();
    barPalette.setColor(QPalette::WindowText, theme::kWallBarText);
    mShapeText->setPalette(barPalette);

    view_ = FindElementAs<ImageListView>(hwnd, pID);
    if (!view_) {
        view_ = new ImageListView(hwnd);
        SetElementId(view_, pID);
    }

    const IniConfigData settings = GetSettings();
    view_->SetColumnSpace(PosterSpacing(settings.dwHspacer));
    view_->SetRowSpace(PosterSpacing(settings.dwVspacer));
    view_->SetGroupHeight(-PosterSpacing(settings.dwVspacer));
    view_->SetItemSize(PosterItemSize(settings.dwTitleMode));
    if (hwnd != nullptr) {
        if (QWidget* sink = FindElement(hwnd, kFocusSinkId)) view_->SetFocusSink(sink);
    }

    connect(view_, &ImageListView::itemPressed, this,
            [this](int group, int index, Qt::MouseButton) { SelectItem(group, index); });
    connect(view_, &ImageListView::playPressed, this, [this](int group, int index) {
        if (const ImageListData* record = ItemData(group, index)) {
            emit playRequested(QString::fromStdString(record->DwFileName));
        }
    });
    connect(view_, &ImageListView::menuChosen, this, [this](int id) {
        if (menuHandler_) menuHandler_(id);
        emit menuChosen(id);
    });
    connect(&view_->Model(), &ImageListModel::titleEdited, this, &XImageList::titleRenamed);

    StyleSideButtons();
    // The navigation keys act on the wall wherever the focus is in the main window.
    qApp->installEventFilter(this);
}

void XImageList::StyleSideButtons() {
    if (!mainWindow_) return;
    if (auto* sort = FindElementAs<QAbstractButton>(mainWindow_, kWallSortButtonId)) {
        StyleIconButton(sort, QStringLiteral("SysBtn\\Btn_Sort_16.svg"), QStringLiteral("排序"), 16,
                        16);
        connect(sort, &QAbstractButton::clicked, this, &XImageList::sortButtonClicked);
    }
    if (auto* cleanUp = FindElementAs<QAbstractButton>(mainWindow_, kWallCleanUpButtonId)) {
        StyleIconButton(cleanUp, QStringLiteral("SysBtn\\Btn_DeleteInvalid.svg"),
                        QStringLiteral("删除失效数据"), 16, 16);
        connect(cleanUp, &QAbstractButton::clicked, this, &XImageList::cleanUpButtonClicked);
    }
}

void XImageList::RegEventC(int nEvent, std::function<int(int id)> pFun) {
    if (nEvent == msg::kMenuChosen) menuHandler_ = std::move(pFun);
}

int XImageList::Additem(const std::string&, const std::string&, const std::string&, int Group) {
    return view_ ? view_->Model().Append(Group) : -1;
}

bool XImageList::SetItemData(const std::string& FileNmae, const std::string& TiTle,
                             const std::string& SmallImg, const std::string& Runtime,
                             const std::string& Info, int Group, int Index) {
    if (!view_) return false;
    return view_->Model().SetRecord(Group, Index,
                                    ImageListData{FileNmae, TiTle, SmallImg, Runtime, Info});
}

void XImageList::AppendItem(int group, const ImageListData& data) {
    if (Additem({}, {}, {}, group) < 0) return;
    SetItemData(data.DwFileName, data.DwTiTle, data.DwSmallImg, data.DwRuntime, data.Dwinfo, group,
                -2);
}

bool XImageList::DeleteItem(int nGroup, int nItem) {
    if (!view_) return false;
    ImageListModel& model = view_->Model();
    const ImageListData* record = model.Record(nGroup, nItem);
    const std::string path = record != nullptr ? record->DwFileName : std::string();
    if (record != nullptr && !record->DwSmallImg.empty()) {
        view_->Cache().Forget(QString::fromStdString(record->DwSmallImg));
    }
    if (!model.Remove(nGroup, nItem)) return false;
    // A search result is also taken off the library group (its first item with that path).
    if (nGroup > 0 && !path.empty()) {
        const int twin = model.Find(kLibraryGroup, path);
        if (twin >= 0) model.Remove(kLibraryGroup, twin);
    }
    return true;
}

void XImageList::DeleteALLItem(int Group) {
    if (view_) view_->Model().RemoveAll(Group);
}

int XImageList::Count(int Group) const { return view_ ? view_->Model().Count(Group) : 0; }

int XImageList::GetGroupCount() const { return ImageListModel::kGroupCount; }

int XImageList::GetWidth() const { return view_ ? view_->width() : 0; }

void XImageList::SetBarText(const QString& pText) {
    if (!mShapeText) return;
    mShapeText->setText(pText);
    emit barTextChanged(pText);
}

void XImageList::Redraw() {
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

bool XImageList::Rename() { return view_ && view_->RenameCurrent(); }

void XImageList::free() {
    if (!view_) return;
    view_->Cache().Clear();
    view_->Hover().Clear();
    view_->Delegate().Release();
}

void XImageList::ExpandGroup(int group, bool expand) {
    if (view_) view_->Model().SetExpanded(group, expand);
}

bool XImageList::IsGroupExpanded(int group) const {
    return view_ && view_->Model().IsExpanded(group);
}

void XImageList::SelectItem(int group, int index) {
    if (group < 0 || index < 0 || index >= Count(group)) return;
    if (view_) selectedId_ = view_->Model().ItemId(group, index);
    emit itemSelected(group, index);  // msg::kItemSelected
    const ImageListData* record = ItemData(group, index);
    if (record == nullptr) return;
    // msg::kShowFilm is posted: the detail panel changes after this event is handled. The
    // texts are copies, so they stay valid whatever happens to the item meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, path = QString::fromStdString(record->DwFileName),
         info = QString::fromStdString(record->Dwinfo)] { emit filmSelected(path, info); },
        Qt::QueuedConnection);
}

void XImageList::ScrollBottom() {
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

void XImageList::ScrollToEndAndRedraw() {
    ScrollBottom();
    Redraw();
}

const ImageListData* XImageList::ItemData(int group, int index) const {
    return view_ ? view_->Model().Record(group, index) : nullptr;
}

bool XImageList::UpdateItemData(int group, int index,
                                const std::function<void(ImageListData&)>& change) {
    return view_ && view_->Model().UpdateRecord(group, index, change);
}

int XImageList::FindItem(int group, const std::string& path) const {
    return view_ ? view_->Model().Find(group, path) : -1;
}

void XImageList::ReloadPicture(int group, int index) {
    const ImageListData* record = ItemData(group, index);
    if (record == nullptr || record->DwSmallImg.empty()) return;
    view_->Cache().Forget(QString::fromStdString(record->DwSmallImg));
    Redraw();
}

bool XImageList::SetCurrentItem(int group, int index) {
    return view_ && view_->SetCurrentItem(group, index);
}

std::optional<std::pair<int, int>> XImageList::CurrentItem() const {
    if (!view_) return std::nullopt;
    return view_->CurrentItem();
}

bool XImageList::IsRenaming() const { return view_ && view_->IsRenaming(); }

void XImageList::SetColumnSpace(int space) {
    if (view_) view_->SetColumnSpace(space);
}

void XImageList::SetRowSpace(int space) {
    if (view_) view_->SetRowSpace(space);
}

void XImageList::SetGroupHeight(int height) {
    if (view_) view_->SetGroupHeight(height);
}

int XImageList::GroupHeight() const { return view_ ? view_->GroupHeight() : 0; }

void XImageList::SetItemSize(int width, int height) {
    if (view_) view_->SetItemSize({width, height});
}

QSize XImageList::ItemSize() const { return view_ ? view_->ItemSize() : QSize(); }

void XImageList::RefreshData() {
    if (!view_) return;
    view_->Model().FlushAppends();
    view_->doItemsLayout();
    view_->RefreshLook();
}

void XImageList::SetFocusSink(QWidget* sink) {
    if (view_) view_->SetFocusSink(sink);
}

void XImageList::SetContextMenuBuilder(ImageListView::MenuBuilder builder) {
    if (view_) view_->SetMenuBuilder(std::move(builder));
}

QAction* XImageList::AddMenuItem(QMenu& menu, int id, const QString& text, const QIcon* icon) {
    QAction* action = icon != nullptr ? menu.addAction(*icon, text) : menu.addAction(text);
    action->setData(id);
    return action;
}

std::optional<std::pair<int, int>> XImageList::SelectedItem() const {
    if (!view_ || selectedId_ == 0) return std::nullopt;
    return view_->Model().Locate(selectedId_);
}

bool XImageList::AdoptSelection() {
    if (!view_) return false;
    const auto selected = SelectedItem();
    if (!selected || selected->first != view_->ShownGroup()) return false;
    if (CurrentItem() != selected) view_->SetCurrentItem(selected->first, selected->second);
    return true;
}

bool XImageList::MoveSelectionByKey(int key) {
    if (!view_) return false;
    AdoptSelection();
    const auto target = view_->ItemForKey(key);
    if (!target || !view_->MoveCurrentTo(target->first, target->second)) return false;
    SelectItem(target->first, target->second);
    return true;
}

bool XImageList::eventFilter(QObject* watched, QEvent* event) {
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
