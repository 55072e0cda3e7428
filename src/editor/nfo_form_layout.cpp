// The metadata editor's parts and their places.
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/dialog_text.h"
#include "editor/film_changes_dialog.h"
#include "editor/nfo_form.h"
#include "editor/nfo_form_ids.h"
#include "editor/poster_picture.h"
#include "platform/element_id.h"
#include "style/button_style.h"
#include "style/pictures.h"
#include "style/scroll_bar.h"
#include "style/theme.h"
#include "style/window_frame.h"

namespace cineshelf {
namespace {

// Builds the metadata editor's widgets and places them in a fixed 880 by 580 window: the title
// row, the path line, the source row and the search row, then the hit list on the left and the
// chosen hit's details on the right. Each Build step creates its widgets, stores them in the
// form's QPointer members, tags them with element ids and returns one widget or layout, which
// BuildLayout inserts top to bottom. The local delegate, header and label classes do their own
// painting in place of the style's. Signals connect the controls to Search, Save, SelectHit and
// ShowSourceDescription.
constexpr int kRowHeight = 26;
constexpr int kPosterWidth = 200;
constexpr int kPosterHeight = 300;

// The rows of the hit list: white text at alpha 170, a light fill under the mouse and a
// brighter one when selected; the style's own row look is not drawn.
class HitRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A selected row gets the selected fill and no hover fill. Text is inset 8 px on the left and
    // 4 px on the right and cut off with an ellipsis to that width, so with the 178 px first
    // column, 166 px remain for the title. save and restore keep the pen and font from carrying
    // over to the next row drawn.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(option.rect, theme::kHitRowSelected);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(option.rect, theme::kHitRowHover);
        }
        painter->setPen(theme::kHitRowText);
        painter->setFont(option.font);
        const QRect text = option.rect.adjusted(8, 0, -4, 0);
        painter->drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }

    // Keeps the style's width but forces every row to kRowHeight, the same height the header gets,
    // which fits the list's uniform row heights.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

// The hit list's header: a light fill behind bright captions, in every state.
class HitHeader : public QHeaderView {
  public:
    // With sections not clickable and not highlighted, the captions look the same whatever is
    // selected.
    explicit HitHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(false);
        setHighlightSections(false);
        setFixedHeight(kRowHeight);
    }

  protected:
    // Draws only the model's caption text for the section, with the same 8 and 4 px insets as the
    // rows, so captions line up with the row texts.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->save();
        painter->fillRect(rect, theme::kHitHeaderFill);
        painter->setPen(theme::kHitHeaderText);
        painter->drawText(rect.adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          model()->headerData(logicalIndex, Qt::Horizontal).toString());
        painter->restore();
    }
};

// The video path: the middle of a long path gives way, the whole path is the tooltip.
class PathLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    // Elides in the middle to the label's current width, so both ends of a long path stay visible.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
    }
};

// Shared by the source box and the search text; each caller wraps it in its own selector block and
// adds 8 px side padding.
const QString kFieldStyle = QStringLiteral(
    "background-color: rgb(50, 50, 50); border: 1px solid rgba(255, 255, 255, 28);"
    " border-radius: 3px; color: rgba(255, 255, 255, 210);");

}  // namespace

void NfoForm::BuildLayout() {
    setFixedSize(880, 580);
    setFont(theme::UiFont());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 8, 10, 18);
    outer->setSpacing(10);

    // Title row: the window's name and the close button.
    SetElementId(AddDialogTitleRow(this, outer), nfo_form_id::kCloseButton);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(0, 0, 8, 0);
    body->setSpacing(10);
    // The stretch factor sends spare height to the body and, through the factor at the content
    // row, on to the hit list and the details.
    outer->addLayout(body, 1);
    body->addWidget(BuildPathLine());
    body->addLayout(BuildSourceRow());
    body->addLayout(BuildSearchRow());

    // The hits on the left, the chosen hit on the right.
    auto* content = new QHBoxLayout();
    content->setSpacing(18);
    body->addLayout(content, 1);
    content->addWidget(BuildHitList());
    auto* detail = new QVBoxLayout();
    detail->setSpacing(8);
    content->addLayout(detail, 1);
    detail->addLayout(BuildHitDetail(), 1);
}

QWidget* NfoForm::BuildPathLine() {
    auto* pathText = new PathLabel(this);
    videoPathText_ = pathText;
    SetElementId(pathText, nfo_form_id::kVideoPath);
    QPalette dim = pathText->palette();
    dim.setColor(QPalette::WindowText, QColor(255, 255, 255, 120));
    pathText->setPalette(dim);
    // A one-pixel minimum with an Ignored horizontal policy lets the label be narrower than its
    // text, so a long path is elided instead of asking for a wider window.
    pathText->setMinimumWidth(1);
    pathText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    pathText->setFixedHeight(20);

    return pathText;
}

// The source of the metadata and what it is like.
QLayout* NfoForm::BuildSourceRow() {
    auto* sourceRow = new QHBoxLayout();
    sourceRow->setSpacing(12);
    // Holds a single entry.
    source_ = new QComboBox(this);
    SetElementId(source_, nfo_form_id::kSource);
    source_->setEditable(false);
    source_->addItem(kTmdbSourceName);
    source_->setFixedSize(160, 28);
    source_->setStyleSheet(QStringLiteral("QComboBox { ") + kFieldStyle +
                           QStringLiteral(" padding: 0 8px; }"
                                          " QComboBox QAbstractItemView { background-color:"
                                          " rgb(43, 43, 43); color: rgba(255, 255, 255, 220);"
                                          " selection-background-color: rgba(255, 255, 255, 50);"
                                          " border: none; }"));
    // The box takes no keyboard focus.
    source_->setFocusPolicy(Qt::NoFocus);
    // The connection is made after the only item is added, so building the row by itself shows no
    // description.
    connect(source_, &QComboBox::currentIndexChanged, this, &NfoForm::ShowSourceDescription);
    sourceRow->addWidget(source_);
    auto* sourceText =
        MakeDialogText(this, nfo_form_id::kSourceText, QColor(255, 255, 255, 120), 8.5);
    sourceText_ = sourceText;
    sourceText->setWordWrap(true);
    sourceRow->addWidget(sourceText, 1);

    return sourceRow;
}

// The search text and button.
QLayout* NfoForm::BuildSearchRow() {
    auto* searchRow = new QHBoxLayout();
    searchRow->setSpacing(8);
    searchEdit_ = new QLineEdit(this);
    SetElementId(searchEdit_, nfo_form_id::kSearchEdit);
    searchEdit_->setFixedHeight(30);
    searchEdit_->setStyleSheet(QStringLiteral("QLineEdit { ") + kFieldStyle +
                               QStringLiteral(" padding: 0 8px; }"));
    // Selected search text is shown in white on a dark translucent fill, in place of the palette's
    // default highlight.
    QPalette selection = searchEdit_->palette();
    selection.setColor(QPalette::Highlight, QColor(0, 0, 0, 100));
    selection.setColor(QPalette::HighlightedText, Qt::white);
    searchEdit_->setPalette(selection);
    // Return in the field and the button both go to Search.
    connect(searchEdit_, &QLineEdit::returnPressed, this, &NfoForm::Search);
    searchRow->addWidget(searchEdit_, 1);
    auto* search = new QPushButton(this);
    SetElementId(search, nfo_form_id::kSearchButton);
    StyleTextButton(search, "SysBtn\\Search_normal.png", "搜索");
    search->setFixedSize(84, 30);
    connect(search, &QAbstractButton::clicked, this, &NfoForm::Search);
    searchRow->addWidget(search);

    return searchRow;
}

// The list of hits, with the state of the search shown inside it while it is empty.
QWidget* NfoForm::BuildHitList() {
    hitList_ = new QTreeWidget(this);
    SetElementId(hitList_, nfo_form_id::kHitList);
    hitList_->setHeader(new HitHeader(hitList_));
    hitList_->setColumnCount(3);
    hitList_->setHeaderLabels(
        {QStringLiteral("影片名称"), QStringLiteral("年份"), QStringLiteral("ID")});
    // Fixed sections of 178, 44 and 72 px total 294; the fixed width below adds the scroll bar
    // width and 4 px, so all three columns fit and the horizontal bar stays off.
    hitList_->header()->setSectionResizeMode(QHeaderView::Fixed);
    hitList_->header()->setStretchLastSection(false);
    hitList_->setColumnWidth(0, 178);
    hitList_->setColumnWidth(1, 44);
    hitList_->setColumnWidth(2, 72);
    hitList_->setRootIsDecorated(false);
    hitList_->setIndentation(0);
    hitList_->setUniformRowHeights(true);
    hitList_->setItemsExpandable(false);
    hitList_->setSelectionMode(QAbstractItemView::SingleSelection);
    hitList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    hitList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate has the list as its parent, so the list deletes it.
    hitList_->setItemDelegate(new HitRowDelegate(hitList_));
    hitList_->setFrameShape(QFrame::NoFrame);
    // Mouse tracking and hover on the viewport are needed for the delegate to see State_MouseOver
    // and draw the hover fill.
    hitList_->setMouseTracking(true);
    hitList_->viewport()->setAttribute(Qt::WA_Hover, true);
    hitList_->viewport()->setAutoFillBackground(false);
    hitList_->setAutoFillBackground(false);
    // A transparent base and highlight, active and inactive, keep the style's selection colour
    // from showing under the delegate's own fills.
    QPalette listPalette = hitList_->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    listPalette.setColor(QPalette::Highlight, Qt::transparent);
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    hitList_->setPalette(listPalette);
    hitList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleScrollBar(hitList_);
    hitList_->setFixedWidth(178 + 44 + 72 + theme::kScrollBarWidth + 4);
    // With single selection the first selected item is the only one; a cleared selection reaches
    // SelectHit as -1.
    connect(hitList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto selected = hitList_->selectedItems();
        SelectHit(selected.isEmpty() ? -1 : hitList_->indexOfTopLevelItem(selected.front()));
    });
    // The status text is a child of the viewport, so it shows inside the list area; being
    // transparent for mouse events, clicks on it reach the rows.
    searchStatus_ = MakeDialogText(hitList_->viewport(), nfo_form_id::kSearchStatus,
                                   QColor(255, 255, 255, 150));
    searchStatus_->setWordWrap(true);
    searchStatus_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    searchStatus_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The form is installed as the viewport's event filter, so its eventFilter sees the events of
    // the viewport the status text sits on.
    hitList_->viewport()->installEventFilter(this);

    return hitList_;
}

// The chosen hit: the poster with its progress below it; beside them the texts and the save
// button.
QLayout* NfoForm::BuildHitDetail() {
    auto* top = new QHBoxLayout();
    top->setSpacing(18);
    auto* posterColumn = new QVBoxLayout();
    posterColumn->setSpacing(8);
    poster_ = new PosterPicture(this);
    SetElementId(poster_, nfo_form_id::kPoster);
    // The poster has a fixed 200 by 300 px frame, a 2:3 shape.
    poster_->setFixedSize(kPosterWidth, kPosterHeight);
    posterColumn->addWidget(poster_);
    // The progress text is as wide as the poster and wraps, so a failure reason and the line after
    // it stay under the poster.
    progress_ = MakeDialogText(this, nfo_form_id::kProgress, QColor(255, 255, 255, 150));
    progress_->setFixedWidth(kPosterWidth);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setWordWrap(true);
    posterColumn->addWidget(progress_);
    posterColumn->addStretch(1);
    top->addLayout(posterColumn);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(8);
    title_ =
        MakeDialogText(this, nfo_form_id::kTitle, QColor(255, 255, 255, 230), 13, QFont::DemiBold);
    title_->setWordWrap(true);
    texts->addWidget(title_);
    info_ = MakeDialogText(this, nfo_form_id::kInfo, QColor(255, 255, 255, 150));
    info_->setWordWrap(true);
    texts->addWidget(info_);
    texts->addSpacing(4);
    // The plot is read-only, takes no focus and is drawn on a transparent base; a zero document
    // margin lines its text up with the labels above it.
    plot_ = new QTextEdit(this);
    SetElementId(plot_, nfo_form_id::kPlot);
    plot_->setReadOnly(true);
    plot_->setLineWrapMode(QTextEdit::WidgetWidth);
    plot_->setFrameShape(QFrame::NoFrame);
    plot_->setFocusPolicy(Qt::NoFocus);
    plot_->viewport()->setAutoFillBackground(false);
    plot_->setAutoFillBackground(false);
    QPalette plotPalette = plot_->palette();
    plotPalette.setColor(QPalette::Base, Qt::transparent);
    plotPalette.setColor(QPalette::Text, QColor(255, 255, 255, 165));
    plot_->setPalette(plotPalette);
    plot_->document()->setDocumentMargin(0);
    StyleScrollBar(plot_);
    // The plot takes the texts column's spare height, which pushes the save row to the bottom.
    texts->addWidget(plot_, 1);

    auto* saveRow = new QHBoxLayout();
    saveRow->addStretch(1);
    auto* save = new QPushButton(this);
    SetElementId(save, nfo_form_id::kSaveButton);
    // This button gets no icon picture, only its caption.
    StyleTextButton(save, {}, "保存");
    save->setFixedSize(96, 30);
    connect(save, &QAbstractButton::clicked, this, &NfoForm::Save);
    // The button is kept in saveButton_ so it can be shown or hidden later.
    saveButton_ = save;
    // Hidden but keeping its place, so the layout does not jump when it appears.
    QSizePolicy keep = save->sizePolicy();
    // Keeping its size while hidden means the row keeps its height whether or not the button
    // shows.
    keep.setRetainSizeWhenHidden(true);
    save->setSizePolicy(keep);
    saveRow->addWidget(save);
    texts->addLayout(saveRow);
    top->addLayout(texts, 1);
    return top;
}

}  // namespace cineshelf
