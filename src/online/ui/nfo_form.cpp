/*
 * A frameless modal dialog that finds a video's film in the movie database and saves the film's
 * details and poster for the video. A search sends a request through workers_ tagged with the
 * search text. Choosing a hit sends a detail request tagged with the film id and, when there is a
 * poster path, downloads the poster into the temp folder. Worker callbacks (the On… methods) run
 * off the UI thread and only queue the matching Handle… method onto it; each handler drops replies
 * whose tag no longer matches the current search or selected hit, and downloadGeneration_ drops
 * stale progress. Save appears once both detailsReady_ and posterReady_ are set, and done and the
 * destructor clear open_ and stop the workers.
 */
#include "online/ui/nfo_form.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/release_name.h"
#include "metadata/thumbnail.h"
#include "online/ui/dialog_text.h"
#include "online/ui/nfo_form_ids.h"
#include "platform/element_id.h"
#include "style/button_style.h"
#include "style/pictures.h"
#include "style/scroll_bar.h"
#include "style/theme.h"
#include "style/window_frame.h"

namespace cineshelf {

// The poster of the chosen hit, scaled into the element keeping its shape.
class PosterPicture : public QWidget {
  public:
    explicit PosterPicture(QWidget* parent) : QWidget(parent) {}

    // Repaints at once; a null pixmap leaves only the panel fill.
    void SetPicture(QPixmap picture) {
        picture_ = std::move(picture);
        update();
    }
    const QPixmap& Picture() const { return picture_; }

  protected:
    // Fits the picture's device-independent size into the widget, keeping its shape, and centres
    // it. Example: a 1000x500 picture in the 200x300 element becomes 200x100 drawn at (0, 100); a
    // 500x750 picture fills 200x300 at (0, 0).
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), theme::kPanelBackground);
        if (picture_.isNull()) return;
        QSize size = picture_.deviceIndependentSize().toSize();
        size.scale(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        painter.drawPixmap(target, picture_);
    }

  private:
    QPixmap picture_;
};

namespace {

// Shared by the hit rows (through the delegate's sizeHint) and the header's fixed height.
constexpr int kRowHeight = 26;
constexpr int kPosterWidth = 200;
constexpr int kPosterHeight = 300;
// The search edit hands on at most this many UTF-16 code units.
constexpr int kMaxSearchLength = 259;

// Every poster download goes to this one name in TempFolder(), so each download replaces the last,
// and HandlePosterDownloaded reads the file back from there.
const char kPosterFileName[] = "temp.jpg";
const QString kErrorCaption = QStringLiteral("错误");

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Paths keep their bytes: Qt's local 8-bit encoding is UTF-8 here.
QString FromPath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// `text` without leading and trailing blanks and control characters (every byte up to 32).
std::string_view TrimControls(std::string_view text) {
    // Trimming byte by byte leaves UTF-8 multi-byte characters whole, since all their bytes are
    // 0x80 or above.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) {
        text.remove_suffix(1);
    }
    return text;
}

// Why a reply the workers handed on cannot be used (they hand on 2xx replies only), or empty.
std::string ReceivedReplyProblem(const std::string& reply) {
    // Status 200 makes ReplyProblem judge only the body, for example an error object the service
    // sent with a success status.
    WebResult received;
    received.status = 200;
    received.body = reply;
    return ReplyProblem(received);
}

// The rows of the hit list: white text at alpha 170, a light fill under the mouse and a
// brighter one when selected; the style's own row look is not drawn.
class HitRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints selection and hover itself. The list palette's transparent Highlight, set in
    // BuildLayout, keeps the style from painting its own. The text is inset 8 px on the left and 4
    // px on the right and elided at the right.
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

    // Keeps the style's width but fixes every row at kRowHeight, which matches
    // setUniformRowHeights on the list.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

// The hit list's header: a light fill behind bright captions, in every state.
class HitHeader : public QHeaderView {
  public:
    // Sections cannot be clicked, so the header never reorders rows; the rows must keep the order
    // of hits_, which SelectedHit indexes by row.
    explicit HitHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(false);
        setHighlightSections(false);
        setFixedHeight(kRowHeight);
    }

  protected:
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
    // Draws the text on each paint so the elision follows the current width, in place of QLabel's
    // own text painting.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
    }
};

const QString kFieldStyle = QStringLiteral(
    "background-color: rgb(50, 50, 50); border: 1px solid rgba(255, 255, 255, 28);"
    " border-radius: 3px; color: rgba(255, 255, 255, 210);");

}  // namespace

// When `notifier` is null, the dialog owns a MessageBoxNotifier and notifier_ points at it.
// Otherwise the caller's notifier is used through a raw pointer and must outlive the dialog.
NfoForm::NfoForm(QWidget* parent, std::string videoPath, Notifier* notifier, WebLimits limits)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      videoPath_(std::move(videoPath)),
      ownNotifier_(notifier == nullptr ? std::make_unique<MessageBoxNotifier>() : nullptr),
      notifier_(notifier == nullptr ? ownNotifier_.get() : notifier),
      workers_(limits) {
    setWindowTitle(QStringLiteral("下载影片信息"));
    setModal(true);
    // Must run first: the lines below and ResetDetails use the widgets it creates.
    BuildLayout();

    // The search edit starts with the file name without its folder and its last extension.
    const std::filesystem::path path(videoPath_);
    // The search box starts with the title the names give; their year narrows the search while
    // the box still holds that title.
    const ReleaseName name = ReadReleaseName(path, GetSettings().ignoredWords);
    // Kept so that Search can tell whether the box still holds this title, and use nameYear_ only
    // then.
    nameTitle_ = name.title;
    nameYear_ = name.year;
    searchEdit_->setText(QString::fromStdString(name.title));
    videoPathText_->setText(FromPath(path));
    videoPathText_->setToolTip(videoPathText_->text());

    // Called by hand because the combo box picked its only item before the slot was connected.
    ShowSourceDescription(0);
    ResetDetails();
}

// Does the same as done: late queued handlers see open_ false, and the workers are also stopped
// for a dialog destroyed without being closed.
NfoForm::~NfoForm() {
    open_.store(false);
    workers_.Stop();
}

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
    outer->addLayout(body, 1);

    auto* pathText = new PathLabel(this);
    videoPathText_ = pathText;
    SetElementId(pathText, nfo_form_id::kVideoPath);
    QPalette dim = pathText->palette();
    dim.setColor(QPalette::WindowText, QColor(255, 255, 255, 120));
    pathText->setPalette(dim);
    // The Ignored horizontal policy with a minimum width of 1 keeps a long path from widening the
    // fixed-size window; PathLabel elides the text instead.
    pathText->setMinimumWidth(1);
    pathText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    pathText->setFixedHeight(20);
    body->addWidget(pathText);

    // Source of the metadata and what it is like.
    auto* sourceRow = new QHBoxLayout();
    sourceRow->setSpacing(12);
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
    source_->setFocusPolicy(Qt::NoFocus);
    connect(source_, &QComboBox::currentIndexChanged, this, &NfoForm::ShowSourceDescription);
    sourceRow->addWidget(source_);
    auto* sourceText =
        MakeDialogText(this, nfo_form_id::kSourceText, QColor(255, 255, 255, 120), 8.5);
    sourceText_ = sourceText;
    sourceText->setWordWrap(true);
    sourceRow->addWidget(sourceText, 1);
    body->addLayout(sourceRow);

    // Search text and button.
    auto* searchRow = new QHBoxLayout();
    searchRow->setSpacing(8);
    searchEdit_ = new QLineEdit(this);
    SetElementId(searchEdit_, nfo_form_id::kSearchEdit);
    searchEdit_->setFixedHeight(30);
    searchEdit_->setStyleSheet(QStringLiteral("QLineEdit { ") + kFieldStyle +
                               QStringLiteral(" padding: 0 8px; }"));
    QPalette selection = searchEdit_->palette();
    selection.setColor(QPalette::Highlight, QColor(0, 0, 0, 100));
    selection.setColor(QPalette::HighlightedText, Qt::white);
    searchEdit_->setPalette(selection);
    connect(searchEdit_, &QLineEdit::returnPressed, this, &NfoForm::Search);
    searchRow->addWidget(searchEdit_, 1);
    auto* search = new QPushButton(this);
    SetElementId(search, nfo_form_id::kSearchButton);
    StyleTextButton(search, "SysBtn\\Search_normal.png", "搜索");
    search->setFixedSize(84, 30);
    connect(search, &QAbstractButton::clicked, this, &NfoForm::Search);
    searchRow->addWidget(search);
    body->addLayout(searchRow);

    // The hits on the left, the chosen hit on the right.
    auto* content = new QHBoxLayout();
    content->setSpacing(18);
    body->addLayout(content, 1);

    hitList_ = new QTreeWidget(this);
    SetElementId(hitList_, nfo_form_id::kHitList);
    hitList_->setHeader(new HitHeader(hitList_));
    hitList_->setColumnCount(3);
    hitList_->setHeaderLabels(
        {QStringLiteral("影片名称"), QStringLiteral("年份"), QStringLiteral("ID")});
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
    hitList_->setItemDelegate(new HitRowDelegate(hitList_));
    hitList_->setFrameShape(QFrame::NoFrame);
    hitList_->setMouseTracking(true);
    hitList_->viewport()->setAttribute(Qt::WA_Hover, true);
    hitList_->viewport()->setAutoFillBackground(false);
    hitList_->setAutoFillBackground(false);
    // A transparent Base shows the dialog's background. A transparent Highlight, active and
    // inactive, leaves all selection drawing to HitRowDelegate.
    QPalette listPalette = hitList_->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    listPalette.setColor(QPalette::Highlight, Qt::transparent);
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    hitList_->setPalette(listPalette);
    hitList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleScrollBar(hitList_);
    // The three column widths, the scroll bar width and 4 px, so the columns always fit without
    // horizontal scrolling.
    hitList_->setFixedWidth(178 + 44 + 72 + theme::kScrollBarWidth + 4);
    // A cleared selection maps to -1, which SelectHit ignores, so the details of the last hit stay
    // shown.
    connect(hitList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto selected = hitList_->selectedItems();
        SelectHit(selected.isEmpty() ? -1 : hitList_->indexOfTopLevelItem(selected.front()));
    });
    content->addWidget(hitList_);
    // The state of the search, inside the list where its hits will be (the list is empty then).
    searchStatus_ = MakeDialogText(hitList_->viewport(), nfo_form_id::kSearchStatus,
                                   QColor(255, 255, 255, 150));
    searchStatus_->setWordWrap(true);
    searchStatus_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    searchStatus_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hitList_->viewport()->installEventFilter(this);

    auto* detail = new QVBoxLayout();
    detail->setSpacing(8);
    content->addLayout(detail, 1);

    // The poster with its progress below it; beside them the texts and the save button.
    auto* top = new QHBoxLayout();
    top->setSpacing(18);
    auto* posterColumn = new QVBoxLayout();
    posterColumn->setSpacing(8);
    poster_ = new PosterPicture(this);
    SetElementId(poster_, nfo_form_id::kPoster);
    poster_->setFixedSize(kPosterWidth, kPosterHeight);
    posterColumn->addWidget(poster_);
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
    texts->addWidget(plot_, 1);

    auto* saveRow = new QHBoxLayout();
    saveRow->addStretch(1);
    auto* save = new QPushButton(this);
    SetElementId(save, nfo_form_id::kSaveButton);
    StyleTextButton(save, {}, "保存");
    save->setFixedSize(96, 30);
    connect(save, &QAbstractButton::clicked, this, &NfoForm::Save);
    saveButton_ = save;
    // Hidden but keeping its place, so the layout does not jump when it appears.
    QSizePolicy keep = save->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    save->setSizePolicy(keep);
    saveRow->addWidget(save);
    texts->addLayout(saveRow);
    top->addLayout(texts, 1);
    detail->addLayout(top, 1);
}

void NfoForm::ShowSourceDescription(int index) {
    // Only index 0, the database, has a description; any other index leaves the text as it was.
    if (index == 0) sourceText_->setText(kTmdbSourceText);
}

void NfoForm::Notify(const QString& text, const QString& caption) {
    notifier_->Show(this, text, caption);
}

// LoadTmdbSettings may throw. The error is shown as a notice and nullopt is returned, so each
// caller stops without sending anything.
std::optional<TmdbSettings> NfoForm::ServiceSettings() {
    try {
        return LoadTmdbSettings();
    } catch (const std::exception& error) {
        Notify(QString::fromUtf8(error.what()), kErrorCaption);
        return std::nullopt;
    }
}

// --- Search --------------------------------------------------------------------------------

void NfoForm::Search() {
    // Example of the cut: for a 300-unit text whose unit at index 258 is a high surrogate, keeping
    // 259 units would end on half a pair, so 258 are kept.
    QString text = searchEdit_->text();
    if (text.size() > kMaxSearchLength) {
        // Never cut a surrogate pair in two.
        text.truncate(text.at(kMaxSearchLength - 1).isHighSurrogate() ? kMaxSearchLength - 1
                                                                      : kMaxSearchLength);
    }
    // The settings are read before any state changes, so a failure leaves the previous search and
    // its hits as they were.
    const auto settings = ServiceSettings();
    if (!settings) return;

    // searchText_ is both the request's tag and the test for stale replies. A newer search makes
    // replies to earlier ones fail the comparison in HandleSearchReply.
    searchText_ = text.toStdString();
    hits_.clear();
    {
        const QSignalBlocker quiet(hitList_);  // clearing is not a selection of the user's
        hitList_->clear();
    }
    // The file name's year applies only while the text is exactly the name's title; an edited
    // search goes out without a year.
    yearFilter_ = searchText_ == nameTitle_ ? nameYear_ : std::string();
    // The last argument 0 marks a search. HandlePageFailed takes mode 0 as a search and 1 as a
    // detail request.
    workers_.StartWebPageThread(*this, searchText_,
                                SearchRequest(searchText_, yearFilter_, *settings), 0);
    searching_ = true;
    ShowSearchStatus(kSearchingText);
}

void NfoForm::ShowSearchStatus(const QString& text) {
    searchStatus_->setText(text);
    searchStatus_->setToolTip(text);
}

void NfoForm::HandleSearchReply(const std::string& reply, const std::string& tag) {
    // A reply of an overtaken search changes nothing.
    if (tag != searchText_) {
        emit searchReplyHandled();
        return;
    }
    // Cleared before any outcome is decided. From here on, OnServerBusy notices for this tag go to
    // the details line, unless a retry sets the flag again.
    searching_ = false;
    if (const auto problem = ReceivedReplyProblem(reply); !problem.empty()) {
        ShowSearchStatus(kSearchFailedText + QString::fromStdString(problem));
        emit searchReplyHandled();
        return;
    }
    const SearchHits found =
        reply.find("\"results\":[]") != std::string::npos ? SearchHits{} : ReadSearchReply(reply);
    // The retry goes out under the same tag, so its reply passes the tag check. Because
    // yearFilter_ is now empty, a second empty reply ends at the no-hits text instead of retrying
    // again. If the settings cannot be read, the first reply counts as no hits. searchReplyHandled
    // is not emitted on the retry path; it comes with the handling of the retry's reply.
    if (found.empty() && !yearFilter_.empty()) {
        // Nothing of that year (the service may know the film a year off): all years.
        yearFilter_.clear();
        if (const auto settings = ServiceSettings()) {
            workers_.StartWebPageThread(*this, searchText_, SearchRequest(searchText_, *settings),
                                        0);
            searching_ = true;
            return;
        }
    }
    if (found.empty()) {
        ShowSearchStatus(kNoHitsText);  // the list stays as the search left it: empty
        emit searchReplyHandled();
        return;
    }
    ShowSearchStatus({});
    {
        const QSignalBlocker quiet(hitList_);
        // The same search made twice may bring its reply twice: the list shows it once.
        hits_.clear();
        hitList_->clear();
        // hits_ gets one entry per row in the same order, so a row index of the list indexes hits_
        // directly.
        for (const auto& hit : found) {
            auto* row = new QTreeWidgetItem(hitList_);
            row->setText(0, FromUtf8(hit.title));
            row->setText(1, FromUtf8(hit.year));
            row->setText(2, FromUtf8(hit.filmId));
            row->setToolTip(0, row->text(0));
            hits_.push_back({hit.filmId, hit.posterPath});
        }
    }
    emit searchReplyHandled();
}

// --- Choosing a hit ------------------------------------------------------------------------

const HitRow* NfoForm::SelectedHit() const {
    // Checks the row against hits_ as well, so a row without a matching hits_ entry gives null.
    const auto selected = hitList_->selectedItems();
    if (selected.isEmpty()) return nullptr;
    const int row = hitList_->indexOfTopLevelItem(selected.front());
    return row >= 0 && row < static_cast<int>(hits_.size()) ? &hits_[row] : nullptr;
}

// Out-of-range rows, including the -1 of an empty selection, change nothing.
void NfoForm::SelectHit(int row) {
    if (row < 0 || row >= static_cast<int>(hits_.size())) return;
    // Moves the current item when the call did not come from a click. Blocking signals keeps
    // itemSelectionChanged from calling SelectHit again.
    if (hitList_->currentItem() != hitList_->topLevelItem(row)) {
        const QSignalBlocker quiet(hitList_);
        hitList_->setCurrentItem(hitList_->topLevelItem(row));
    }
    ResetDetails();
    // Progress still on its way from an earlier download is dropped from now on.
    const unsigned generation = ++downloadGeneration_;
    poster_->SetPicture(LoadPicture(QStringLiteral("SysBtn\\DownLoading.png")));

    const HitRow hit = hits_[row];
    // A hit without a film id keeps the downloading picture and an empty detail area. Save stays
    // hidden because neither ready flag is set.
    if (hit.filmId.empty()) return;
    const auto settings = ServiceSettings();
    if (!settings) return;
    // This also stops a poster download for another hit.
    language_ = settings->language;
    workers_.StartWebPageThread(*this, hit.filmId, DetailRequest(hit.filmId, *settings), 1);
    info_->setText(kDetailLoadingText);

    // The error_code overloads report errors instead of throwing. The is_directory check decides,
    // so an existing folder passes even when creation reported an error.
    std::error_code error;
    std::filesystem::create_directories(TempFolder(), error);
    if (!std::filesystem::is_directory(TempFolder(), error)) {
        Notify(QString::fromUtf8(kTempFolderFailedText),
               QString::fromUtf8(kTempFolderFailedCaption));
        PosterUnavailable(QString::fromUtf8(kTempFolderFailedText));
        return;
    }

    // The path text "null" means the film has no poster; any other path that PosterAddress cannot
    // turn into an address is a failure. Every branch ends with posterReady_ set, so the details
    // can be saved even without a poster.
    if (hit.posterPath != "null" && PosterAddress(hit.posterPath, *settings).empty()) {
        // No poster path, or one that must not be requested: there is nothing to wait for.
        PosterUnavailable(hit.posterPath.empty() ? QStringLiteral("影片数据库没有给出海报路径")
                                                 : QStringLiteral("海报路径无效"));
    } else if (hit.posterPath != "null") {
        // The download calls this on its own thread: the text changes on the UI thread, and
        // only for the latest download.
        auto progress = [this, generation](std::uint64_t received, std::uint64_t total) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, received, total] {
                    if (generation == downloadGeneration_) ShowProgress(received, total);
                },
                Qt::QueuedConnection);
        };
        try {
            workers_.StartDownLoadThread(*this, hit.filmId, hit.posterPath, std::move(progress),
                                         TempFolder() / kPosterFileName);
        } catch (const std::exception& failure) {  // the image address setting is refused
            Notify(QString::fromUtf8(failure.what()), kErrorCaption);
            PosterUnavailable(QString::fromUtf8(failure.what()));
            return;
        }
        // Replaced by the first progress update of this generation.
        progress_->setText(kWaitingForPosterText);
    } else {
        // Shows kNoPosterText and sets noPoster_.
        ShowProgress(0, 0);
        poster_->SetPicture(LoadPicture(QStringLiteral("SysBtn\\NO.png")));
        preparedPoster_ = PreparedPoster::None(videoPath_);
        posterReady_ = true;
        CheckSaveButton();
    }
}

// Counts the poster as settled, so Save goes ahead with PreparedPoster::Unavailable for the video.
// The text is also set as the tooltip, since the reason can be long.
void NfoForm::PosterUnavailable(const QString& reason) {
    const QString text = kPosterFailedText + reason + QLatin1Char('\n') + kPosterKeptText;
    progress_->setText(text);
    progress_->setToolTip(text);
    poster_->SetPicture(LoadPicture(QStringLiteral("SysBtn\\NO.png")));
    preparedPoster_ = PreparedPoster::Unavailable(videoPath_);
    posterReady_ = true;
    CheckSaveButton();
}

// The cases in order: 0 of 0 means no poster; a received count equal to a known total means
// complete; an unknown total shows kilobytes rounded up (1500 bytes gives 2KB); anything else
// shows a percentage.
QString NfoForm::ProgressText(std::uint64_t received, std::uint64_t total) {
    if (received == 0 && total == 0) return kNoPosterText;
    if (total > 0 && received == total) return kPosterCompleteText;
    if (total == 0) {
        return QStringLiteral("下载中%1KB").arg((received + 1023) / 1024);
    }
    // The whole percentage, a tie rounded up.
    std::uint64_t percent = 0;
    // Example: 1 of 8 bytes is 12.5%, and (200 + 8) / 16 gives 13. At or below max / 200 the
    // product received * 200 cannot overflow; above that, the long double path rounds the same
    // way.
    if (received <= std::numeric_limits<std::uint64_t>::max() / 200) {
        percent = (received * 200 + total) / (2 * total);
    } else {
        percent = static_cast<std::uint64_t>(
            std::floor(static_cast<long double>(received) * 100.0L / total + 0.5L));
    }
    return QStringLiteral("下载中%1%").arg(percent);
}

void NfoForm::ShowProgress(std::uint64_t received, std::uint64_t total) {
    // A closed window ignores progress still queued from its download.
    if (!open_.load()) return;
    if (received == 0 && total == 0) {
        noPoster_ = true;
    } else if (total > 0 && received == total) {
        noPoster_ = false;
    }
    progress_->setText(ProgressText(received, total));
}

void NfoForm::HandleDetailReply(const std::string& reply, const std::string& tag) {
    // Only the details of the hit selected now: a late reply for another hit would otherwise
    // be saved with this hit's poster.
    const HitRow* hit = SelectedHit();
    if (hit == nullptr || hit->filmId != tag) {
        emit detailReplyHandled();
        return;
    }
    if (const auto problem = ReceivedReplyProblem(reply); !problem.empty()) {
        HandlePageFailed(1, tag, QString::fromStdString(problem));
        return;
    }
    // Read in language_, the settings' language when the hit was chosen.
    page_ = ReadDetailReply(reply, language_);
    if (TrimControls(page_.title).empty()) {
        // Nothing to save: a save would blank the film.
        HandlePageFailed(1, tag, kNoFilmInReplyReason);
        return;
    }

    // Example: rating "7.8", date "1995-12-15" and runtime "170" give "评分: 7.8   1995-12-15
    // 170分钟". An empty part is left out together with its separator.
    std::string info;
    if (!page_.rating.empty()) info += "评分: " + page_.rating + "   ";
    if (!page_.releaseDate.empty()) info += page_.releaseDate + "   ";
    if (!page_.runtimeMinutes.empty()) info += page_.runtimeMinutes + "分钟";

    // Set before CheckSaveButton, so the button appears at once if the poster has already settled.
    detailsReady_ = true;
    CheckSaveButton();
    title_->setText(FromUtf8(page_.title));
    info_->setText(FromUtf8(info));
    plot_->setPlainText(FromUtf8(std::string(TrimControls(page_.plot))));
    emit detailReplyHandled();
}

void NfoForm::HandlePosterDownloaded(const std::string& id) {
    const HitRow* hit = SelectedHit();
    // The open_ check means a download that finishes after the window closed touches nothing.
    if (!open_.load() || hit == nullptr || hit->filmId != id) {
        emit posterHandled();
        return;
    }
    // The thumbnail is made now, beside the film's, so that a reply that is not a picture we
    // can read counts as a failed download and the save never touches the old thumbnail for it.
    const auto file = TempFolder() / kPosterFileName;
    PreparedPoster prepared = PreparedPoster::Make(
        file, videoPath_,
        [](const std::filesystem::path& source, const std::filesystem::path& target) {
            return TryMakePosterThumbnail(source, target);
        });
    // setAutoTransform applies the image's orientation tag, so the poster is shown upright. Both
    // the thumbnail and this read must succeed, otherwise the poster counts as unavailable.
    QImageReader reader(FromPath(file));
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (prepared.state() != PreparedPoster::State::kReady || picture.isNull()) {
        PosterUnavailable(kPosterUnreadableReason);
        emit posterHandled();
        return;
    }
    // preparedPoster_ holds the ready thumbnail until Save moves it out or ResetDetails drops it.
    preparedPoster_ = std::move(prepared);
    noPoster_ = false;
    posterReady_ = true;
    CheckSaveButton();
    poster_->SetPicture(QPixmap::fromImage(picture));
    emit posterHandled();
}

void NfoForm::HandlePageFailed(int mode, const std::string& tag, const QString& reason) {
    // Mode 0 is a search. Only a failure of the current search changes the status; a failure of an
    // overtaken search only emits the signal.
    if (mode == 0) {
        if (tag == searchText_) {
            searching_ = false;
            ShowSearchStatus(kSearchFailedText + reason);
        }
        emit searchReplyHandled();
        return;
    }
    const HitRow* hit = SelectedHit();
    if (hit != nullptr && hit->filmId == tag) {
        // Without the film's details there is nothing to save.
        page_ = FilmDetails{};
        detailsReady_ = false;
        // Hidden even when the poster is ready, because CheckSaveButton never hides the button.
        saveButton_->setVisible(false);
        title_->clear();
        plot_->clear();
        info_->setText(kDetailFailedText + reason);
        info_->setToolTip(info_->text());
    }
    emit detailReplyHandled();
}

void NfoForm::HandlePosterFailed(const std::string& id, const QString& reason) {
    const HitRow* hit = SelectedHit();
    if (open_.load() && hit != nullptr && hit->filmId == id) {
        PosterUnavailable(reason);
    }
    emit posterHandled();
}

// Clears both ready flags and the prepared poster, so Save stays hidden until the new hit's
// details and poster have both settled.
void NfoForm::ResetDetails() {
    detailsReady_ = false;
    posterReady_ = false;
    preparedPoster_.reset();
    saveButton_->setVisible(false);
    plot_->clear();
    title_->clear();
    info_->clear();
    info_->setToolTip({});
    progress_->clear();
    progress_->setToolTip({});
}

// Only ever shows the button; ResetDetails and HandlePageFailed hide it. Once both flags are set,
// any order of calls leaves it visible.
void NfoForm::CheckSaveButton() {
    if (detailsReady_ && posterReady_) {
        saveButton_->setVisible(true);
    }
}

// --- Saving --------------------------------------------------------------------------------

namespace {

// The editor's side of a save: it collects what the main window applies (FilmSaved) and
// shows the notices.
class EditorSaveSink : public FilmSaveSink {
  public:
    // Holds references, so `saved` and `notify` must outlive the sink, as the locals in Save do.
    EditorSaveSink(FilmSaved& saved, const std::function<void(QString, QString)>& notify)
        : saved_(saved), notify_(notify) {}

    // Records where the thumbnail was written, for the main window.
    void ThumbnailSaved(const Sidecars& sidecars, const FilmDetails&, ThumbnailOutcome) override {
        saved_.thumbnail = sidecars.thumbnail;
    }

    // Column updates are collected in order for the main window to apply; none is applied here.
    void UpdateColumn(const ColumnUpdate& request) override {
        saved_.storeUpdates.push_back(request);
    }

    // Converts with explicit lengths, because a string_view need not end in a null character.
    void Notice(std::string_view text, std::string_view caption) override {
        notify_(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }

  private:
    FilmSaved& saved_;
    const std::function<void(QString, QString)>& notify_;
};

}  // namespace

void NfoForm::Save() {
    // Repeats the checks behind the button's visibility, so a call with stale state saves nothing;
    // a blank title would blank the film.
    if (!detailsReady_ || !posterReady_ || TrimControls(page_.title).empty()) return;
    // The poster is moved out and the optional reset, so the prepared thumbnail belongs to this
    // one save.
    PreparedPoster poster =
        preparedPoster_ ? std::move(*preparedPoster_) : PreparedPoster::Unavailable(videoPath_);
    preparedPoster_.reset();

    const std::function<void(QString, QString)> notify = [this](QString text, QString caption) {
        Notify(text, caption);
    };
    // Starts from the page's title, date and runtime; the sink adds the thumbnail and the column
    // updates while SaveFilm runs.
    FilmSaved saved{videoPath_, page_.title, page_.releaseDate, page_.runtimeMinutes, {}, {}};
    EditorSaveSink sink(saved, notify);
    SaveFilm(videoPath_, page_, std::move(poster), sink);

    // accept() goes through done(), which closes the window and stops the workers. filmSaved is
    // emitted afterwards, still inside this call, so the handler in ShowNfoForm receives it before
    // exec returns.
    accept();
    emit filmSaved(saved);
}

// --- Window --------------------------------------------------------------------------------

void NfoForm::done(int result) {
    // Nothing more reaches a closed window; the workers stop with it.
    open_.store(false);
    workers_.Stop();
    QDialog::done(result);
}

// Only resizes of the hit list's viewport matter here. The status label is kept 16 px from each
// side and 40 px from the top of the viewport, and every event still goes on to the base filter.
bool NfoForm::eventFilter(QObject* watched, QEvent* event) {
    if (hitList_ != nullptr && watched == hitList_->viewport() && event->type() == QEvent::Resize) {
        searchStatus_->setGeometry(hitList_->viewport()->rect().adjusted(16, 40, -16, 0));
    }
    return QDialog::eventFilter(watched, event);
}

// Paints only the frame; the child widgets draw themselves.
void NfoForm::paintEvent(QPaintEvent*) { PaintWindowFrame(this); }

void NfoForm::mousePressEvent(QMouseEvent* event) {
    // The window has no frame: a press on its background moves it.
    if (StartWindowMove(this, event)) return;
    QDialog::mousePressEvent(event);
}

// --- Worker hand-over ----------------------------------------------------------------------

bool NfoForm::Exists() const { return open_.load(); }

// Called on a worker thread. The reply and tag are copied into the queued lambda, so the handler
// runs later on the UI thread with its own strings.
void NfoForm::OnSearchReply(const std::string& reply, const std::string& tag) {
    QMetaObject::invokeMethod(
        this, [this, reply, tag] { HandleSearchReply(reply, tag); }, Qt::QueuedConnection);
}

void NfoForm::OnDetailReply(const std::string& reply, const std::string& tag) {
    QMetaObject::invokeMethod(
        this, [this, reply, tag] { HandleDetailReply(reply, tag); }, Qt::QueuedConnection);
}

void NfoForm::OnPosterDownloaded(const std::string& id) {
    QMetaObject::invokeMethod(
        this, [this, id] { HandlePosterDownloaded(id); }, Qt::QueuedConnection);
}

// The reason text is built here on the worker thread from `result`, so only a QString crosses to
// the UI thread.
void NfoForm::OnPageFailed(int mode, const std::string& tag, const WebResult& result) {
    const QString reason = QString::fromStdString(ReplyProblem(result));
    QMetaObject::invokeMethod(
        this, [this, mode, tag, reason] { HandlePageFailed(mode, tag, reason); },
        Qt::QueuedConnection);
}

// The busy text is built on the calling thread; which label shows it is decided on the UI thread,
// from the state at that time.
void NfoForm::OnServerBusy(const std::string& tag, int seconds) {
    const QString text = QString::fromStdString(BusyRetryText(seconds));
    QMetaObject::invokeMethod(
        this,
        [this, tag, text] {
            // Said where the answer will appear: the hit list for a search, the details else.
            if (searching_ && tag == searchText_) {
                ShowSearchStatus(text);
            } else {
                info_->setText(text);
            }
        },
        Qt::QueuedConnection);
}

// Describes the failure with DescribeWebError rather than ReplyProblem, then queues
// HandlePosterFailed in the same way as the other callbacks.
void NfoForm::OnPosterFailed(const std::string& id, const WebResult& result) {
    const QString reason = QString::fromStdString(DescribeWebError(result));
    QMetaObject::invokeMethod(
        this, [this, id, reason] { HandlePosterFailed(id, reason); }, Qt::QueuedConnection);
}

// Runs the dialog modally on the stack. `result` is filled only when a save emits filmSaved, and
// `saved` is called after the dialog has closed, only when a save happened and a callback was
// given. A null notifier makes the dialog use its own message boxes.
void ShowNfoForm(QWidget* parent, const std::string& videoPath,
                 const std::function<void(const FilmSaved&)>& saved, Notifier* notifier) {
    NfoForm form(parent, videoPath, notifier);
    std::optional<FilmSaved> result;
    QObject::connect(&form, &NfoForm::filmSaved, &form,
                     [&result](const FilmSaved& film) { result = film; });
    form.exec();
    if (result && saved) saved(*result);
}

}  // namespace cineshelf
