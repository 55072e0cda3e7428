/*
 * Builds the frameless confirmation dialog shown before metadata is saved. It is a grid with one
 * row per field change: a checkbox, the value now and the value after. The poster change has no
 * row; it gets two pictures side by side, with its checkbox beside them. Value texts come from
 * ValueText through BeforeText and AfterText, and ValueLabel draws each one cut short on a single
 * line, with the full text as tooltip. Checkboxes are stored in checks_ by the field's enum value,
 * and Chosen reads them back, counting only boxes that are enabled and checked.
 */
#include "editor/film_changes_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "editor/dialog_text.h"
#include "editor/nfo_form_ids.h"
#include "editor/poster_picture.h"
#include "platform/element_id.h"
#include "platform/text.h"
#include "style/button_style.h"
#include "style/theme.h"
#include "style/window_frame.h"

namespace cineshelf {
namespace {

// Fixed width of each value label; longer values are elided to fit it.
constexpr int kValueWidth = 290;
constexpr int kPictureWidth = 100;
constexpr int kPictureHeight = 150;
// Names shown of a cast; the count says how many there are.
constexpr std::size_t kActorsShown = 4;

// White with partial alpha: values are fairly bright, while heads, the intro and values that
// cannot be chosen are dimmer.
const QColor kValueText(255, 255, 255, 200);
const QColor kDimText(255, 255, 255, 110);

// Joins at most `most` names and marks a longer list; e.g. six actors with most 4 give the first
// four, joined, plus the suffix.
QString Joined(const std::vector<std::string>& names, const QString& separator, std::size_t most) {
    QStringList shown;
    for (std::size_t i = 0; i < names.size() && i < most; ++i) shown << ToQString(names[i]);
    QString text = shown.join(separator);
    if (names.size() > most) text += QStringLiteral(" 等");
    return text;
}

// One value of a field as the list shows it; "(无)" for nothing.
QString ValueText(FilmField field, const std::vector<std::string>& value, bool beside) {
    if (value.empty()) return QStringLiteral("(无)");
    switch (field) {
        case FilmField::kActors:
            // A cast shows its total count first, then up to kActorsShown names, so ten actors
            // still read as ten.
            return QStringLiteral("共 %1 人: ").arg(value.size()) +
                   Joined(value, QStringLiteral("、"), kActorsShown);
        case FilmField::kGenres:
            // Genres pass their own size as the limit, so all of them are shown and no suffix is
            // ever added.
            return Joined(value, QStringLiteral(" / "), value.size());
        case FilmField::kRating:
            // Only the first value is used; the score is shown out of 10.
            return ToQString(value.front()) + QStringLiteral(" / 10");
        case FilmField::kPoster:
            // A poster beside the film shows that file's name; otherwise a fixed text stands for
            // the thumbnail, which has no file name to show.
            return beside ? QStringLiteral("影片旁的 ") +
                                QFile::decodeName(
                                    std::filesystem::path(value.front()).filename().c_str())
                          : QStringLiteral("海报缩略图");
        default:
            // Other fields use their first value with whitespace runs collapsed, so a multi-line
            // text fits on one line.
            return ToQString(value.front()).simplified();
    }
}

// A value on one line: the end of a long one gives way, the whole value is the tooltip.
class ValueLabel : public QLabel {
  public:
    ValueLabel(QWidget* parent, const QString& text, const QColor& colour) : QLabel(parent) {
        setText(text);
        setToolTip(text);
        setFont(theme::UiFont(9));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, colour);
        setPalette(palette);
        setFixedWidth(kValueWidth);
        setFixedHeight(24);
    }

  protected:
    // Draws the text itself, elided at the right to the label's fixed width, instead of letting
    // QLabel wrap or clip it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QPixmap LoadFile(const std::string& path) {
    // An empty path, or an image that fails to read, gives a null pixmap.
    if (path.empty()) return {};
    QImageReader reader(QFile::decodeName(path.c_str()));
    // Applies the image's orientation metadata so that rotated images show upright.
    reader.setAutoTransform(true);
    return QPixmap::fromImage(reader.read());
}

QCheckBox* MakeCheck(QWidget* parent, const QString& text) {
    auto* check = new QCheckBox(text, parent);
    check->setFont(theme::UiFont(9));
    // The checkboxes never take keyboard focus.
    check->setFocusPolicy(Qt::NoFocus);
    check->setStyleSheet(
        QStringLiteral("QCheckBox { color: rgba(255, 255, 255, 220); spacing: 8px; }"
                       " QCheckBox:disabled { color: rgba(255, 255, 255, 110); }"
                       " QCheckBox::indicator { width: 14px; height: 14px; border-radius: 3px;"
                       " border: 1px solid rgba(255, 255, 255, 120); background: rgb(50, 50, 50); }"
                       " QCheckBox::indicator:checked { background: rgb(64, 158, 255);"
                       " border-color: rgb(64, 158, 255); }"
                       " QCheckBox::indicator:disabled { border-color: rgba(255, 255, 255, 40);"
                       " background: rgb(40, 40, 40); }"));
    return check;
}

}  // namespace

QString FilmChangesDialog::BeforeText(const FieldChange& change) {
    return ValueText(change.field, change.before, change.posterBeside);
}

QString FilmChangesDialog::AfterText(const FieldChange& change) {
    // Unchanged and kept fields show a fixed text instead of a value; other kinds fall through.
    switch (change.kind) {
        case ChangeKind::kSame:
            return QStringLiteral("不变");
        case ChangeKind::kKept:
            return QStringLiteral("数据库中没有, 保留现有");
        default:
            break;
    }
    if (change.field == FilmField::kPoster) return QStringLiteral("下载的海报");
    return ValueText(change.field, change.after, false);
}

FilmChangesDialog::FilmChangesDialog(QWidget* parent, std::vector<FieldChange> changes)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), changes_(std::move(changes)) {
    setWindowTitle(QStringLiteral("保存前确认"));
    SetElementId(this, nfo_form_id::kChanges);
    setFont(theme::UiFont());
    setFixedWidth(800);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 8, 10, 18);
    outer->setSpacing(10);
    AddDialogTitleRow(this, outer);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(0, 0, 8, 0);
    body->setSpacing(10);
    outer->addLayout(body, 1);
    auto* intro = MakeDialogText(this, 0, kDimText);
    intro->setText(
        QStringLiteral("勾选的项目写入 NFO; 未勾选的和影片数据库中没有的项目保留现有的内容。"));
    body->addWidget(intro);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    const QStringList heads = {QStringLiteral("项目"), QStringLiteral("现在"),
                               QStringLiteral("保存后")};
    for (int column = 0; column < heads.size(); ++column) {
        auto* head = MakeDialogText(this, 0, kDimText, 9, QFont::DemiBold);
        head->setText(heads[column]);
        grid->addWidget(head, 0, column);
    }
    // Row 0 holds the heads, so field rows start at 1; the poster skips the increment and leaves
    // no gap.
    int row = 1;
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        const FieldChange& change = changes_[i];
        // The field's enum value offsets the element ids and indexes checks_, so it must stay
        // below kFilmFields.size().
        const int index = static_cast<int>(change.field);
        auto* check = MakeCheck(this, ToQString(std::string(FieldLabel(change.field))));
        SetElementId(check, nfo_form_id::kChangeCheck + index);
        check->setEnabled(change.Choosable());
        // A box that cannot be chosen is never checked, whatever checkedByDefault says.
        check->setChecked(change.Choosable() && change.checkedByDefault);
        // The box is stored before AddPosterChoice runs, because that method reads the poster's
        // box from checks_.
        checks_[static_cast<std::size_t>(index)] = check;
        // The poster gets no grid row; its box sits next to the pictures instead.
        if (change.field == FilmField::kPoster) {
            AddPosterChoice(body, change);  // beside the two pictures, below the list
            check->setText(QStringLiteral("使用下载的海报"));
            continue;
        }
        auto* before = new ValueLabel(this, BeforeText(change), kValueText);
        SetElementId(before, nfo_form_id::kChangeBefore + index);
        auto* after =
            new ValueLabel(this, AfterText(change), change.Choosable() ? kValueText : kDimText);
        SetElementId(after, nfo_form_id::kChangeAfter + index);
        grid->addWidget(check, row, 0);
        grid->addWidget(before, row, 1);
        grid->addWidget(after, row, 2);
        ++row;
    }
    grid->setColumnStretch(0, 1);
    // Inserted at index 1: by now body holds the intro at 0 and, when there was a poster change,
    // the poster row after it, so the grid goes between them.
    body->insertLayout(1, grid);

    auto* buttons = new QHBoxLayout();
    // The leading stretch pushes both buttons to the right.
    buttons->addStretch(1);
    auto* cancel = new QPushButton(this);
    SetElementId(cancel, nfo_form_id::kChangesCancel);
    StyleTextButton(cancel, {}, "取消");
    cancel->setFixedSize(96, 30);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm = new QPushButton(this);
    SetElementId(confirm, nfo_form_id::kChangesConfirm);
    StyleTextButton(confirm, {}, "保存");
    confirm->setFixedSize(96, 30);
    connect(confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    body->addStretch(1);
    body->addLayout(buttons);
}

// Adds the current poster and the downloaded one as captioned pictures, then the poster's
// checkbox, centred vertically by stretches above and below it.
void FilmChangesDialog::AddPosterChoice(QVBoxLayout* body, const FieldChange& poster) {
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    const auto addPicture = [&](int id, const std::string& path, const QString& caption) {
        auto* column = new QVBoxLayout();
        column->setSpacing(4);
        auto* picture = new PosterPicture(this);
        SetElementId(picture, id);
        picture->setFixedSize(kPictureWidth, kPictureHeight);
        picture->SetPicture(LoadFile(path));
        column->addWidget(picture);
        auto* text = MakeDialogText(this, 0, kDimText, 8.5);
        text->setText(caption);
        text->setFixedWidth(kPictureWidth + 40);
        text->setWordWrap(true);
        column->addWidget(text);
        row->addLayout(column);
    };
    // With no current poster the path is empty and the picture stays blank.
    addPicture(nfo_form_id::kChangesPosterNow,
               poster.before.empty() ? std::string() : poster.before.front(),
               QStringLiteral("现在: ") + BeforeText(poster));
    const bool downloaded = poster.Choosable();
    addPicture(nfo_form_id::kChangesPosterNew,
               downloaded && !poster.after.empty() ? poster.after.front() : std::string(),
               downloaded ? QStringLiteral("下载的海报") : QStringLiteral("没有可用的下载海报"));
    auto* side = new QVBoxLayout();
    side->addStretch(1);
    side->addWidget(checks_[static_cast<std::size_t>(FilmField::kPoster)]);
    // The note appears only when a poster file sits beside the film and a downloaded poster
    // exists.
    if (poster.posterBeside && downloaded) {
        auto* note = MakeDialogText(this, 0, kDimText, 8.5);
        note->setText(QStringLiteral("不勾选时保留影片旁的海报"));
        side->addWidget(note);
    }
    side->addStretch(1);
    row->addLayout(side, 1);
    body->addLayout(row);
}

FieldChoice FilmChangesDialog::Chosen() const {
    FieldChoice chosen;
    for (const auto& change : changes_) {
        const QCheckBox* check = checks_[static_cast<std::size_t>(change.field)];
        // Only enabled, checked boxes count, so a field the save cannot change is never chosen.
        if (check != nullptr && check->isEnabled() && check->isChecked()) {
            chosen.insert(change.field);
        }
    }
    return chosen;
}

// Paints the shared window frame in place of the system frame the dialog lacks.
void FilmChangesDialog::paintEvent(QPaintEvent*) { PaintWindowFrame(this); }

void FilmChangesDialog::mousePressEvent(QMouseEvent* event) {
    // A press that starts a window move is consumed; any other press goes to QDialog.
    if (StartWindowMove(this, event)) return;
    QDialog::mousePressEvent(event);
}

}  // namespace cineshelf
