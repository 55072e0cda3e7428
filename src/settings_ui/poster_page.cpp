/*
 * Builds the 海报墙 page: three sliders and two option groups whose changes preview at once on the
 * wall and become settings-file entries for the save. Load records the look at opening, then sets
 * the controls, and only after that connects their signals, so the initial values do not repaint
 * the wall. SliderMoved and OptionChecked push each later change either through ChangeSettings or
 * straight into the wall. RestoreWallLook puts the recorded radius, alignment and subtitle back
 * and resets both gaps from the settings' stored gap texts.
 */
#include "settings_ui/poster_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "library/settings.h"
#include "platform/element_id.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/settings_window_ids.h"
#include "views/image_list.h"
#include "views/poster_look.h"

namespace cineshelf {
namespace {

void Check(QButtonGroup* group, int id) {
    // group->button returns null for an id the group does not hold, and that case is skipped.
    if (QAbstractButton* button = group->button(id)) button->setChecked(true);
}

// The checked option's setting text, or nothing when no option is checked.
std::optional<std::string_view> CheckedText(
    const QButtonGroup* group, std::initializer_list<std::pair<int, std::string_view>> texts) {
    // With nothing checked Qt returns -1 here, and the loop then matches only an option whose id
    // is -1.
    const int id = group->checkedId();
    for (const auto& [option, text] : texts) {
        if (option == id) return text;
    }
    return std::nullopt;
}

// A row of options of `group`.
QHBoxLayout* OptionRow(QWidget* page, QButtonGroup* group,
                       std::initializer_list<std::pair<int, const char*>> options) {
    auto* row = new QHBoxLayout();
    row->setSpacing(24);
    for (const auto& [id, text] : options) {
        row->addWidget(MakeOption(page, group, id, QString::fromUtf8(text)));
    }
    row->addStretch(1);
    return row;
}

// A slider with its value in pixels beside it.
QHBoxLayout* SliderRow(QWidget* page, int id, int maximum, QSlider*& slider) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    slider = new QSlider(Qt::Horizontal, page);
    SetElementId(slider, id);
    slider->setRange(0, maximum);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setCursor(Qt::PointingHandCursor);
    QLabel* value = MakeLabel(QStringLiteral("0 px"), page);
    // Fixed to the width of "000 px", so the label and the slider keep their widths as the number
    // changes.
    value->setFixedWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000 px")));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label follows every value change, including the one Load makes when it sets the stored
    // position.
    QObject::connect(slider, &QSlider::valueChanged, value, [value](int position) {
        value->setText(QStringLiteral("%1 px").arg(position));
    });
    row->addWidget(slider, 1);
    row->addWidget(value);
    return row;
}

}  // namespace

// Example: " 12.6 " loses its blanks, parses as 12.6 and rounds to 13; "-3" gives 0; "999" with
// maximum 20 gives 20; "12px" or "" gives the fallback.
int SliderPosition(std::string_view stored, int fallback, int maximum) {
    while (!stored.empty() && (stored.front() == ' ' || stored.front() == '\t')) {
        stored.remove_prefix(1);
    }
    while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\t')) {
        stored.remove_suffix(1);
    }
    // std::from_chars rejects a leading plus sign, so one is dropped here and "+8" reads as 8.
    if (!stored.empty() && stored.front() == '+') stored.remove_prefix(1);
    double value = 0;
    const char* end = stored.data() + stored.size();
    const auto [stop, error] = std::from_chars(stored.data(), end, value);
    double position = fallback;
    // The whole text must be the number. "12px" stops before "px", an out-of-range number sets an
    // error, and inf or nan fail isfinite; each of these keeps the fallback.
    if (!stored.empty() && error == std::errc() && stop == end && std::isfinite(value)) {
        position = std::round(value);
    }
    // The fallback goes through the same clamp. The clamped double lies within 0..maximum, so the
    // cast to int cannot overflow.
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(maximum)));
}

PosterPage::PosterPage(ImageList& wall, QWidget* parent)
    : QWidget(parent),
      wall_(wall),
      alignment_(new QButtonGroup(this)),
      subtitle_(new QButtonGroup(this)) {
    SetElementId(this, settings_id::kPosterPage);
    QVBoxLayout* layout = MakePageLayout(this, QStringLiteral("海报墙"));
    QGridLayout* form = MakeForm();
    form->setVerticalSpacing(16);
    // row++ numbers the form rows in the order they are added.
    int row = 0;
    AddFormRow(form, row++, MakeLabel(QStringLiteral("海报圆角"), this),
               SliderRow(this, settings_id::kRadiusSlider, kRadiusMaximum, radius_));
    AddFormRow(form, row++, MakeLabel(QStringLiteral("横向间隔"), this),
               SliderRow(this, settings_id::kColumnSpaceSlider, kColumnSpaceMaximum, columnSpace_));
    AddFormRow(form, row++, MakeLabel(QStringLiteral("纵向间隔"), this),
               SliderRow(this, settings_id::kRowSpaceSlider, kRowSpaceMaximum, rowSpace_));
    AddFormRow(form, row++, MakeLabel(QStringLiteral("标题对齐"), this),
               OptionRow(this, alignment_,
                         {{settings_id::kAlignLeft, "左对齐"},
                          {settings_id::kAlignCentre, "居中"},
                          {settings_id::kAlignRight, "右对齐"}}));
    AddFormRow(form, row++, MakeLabel(QStringLiteral("副标题"), this),
               OptionRow(this, subtitle_,
                         {{settings_id::kSubtitleFullDate, "年月日"},
                          {settings_id::kSubtitleYear, "仅年份"},
                          {settings_id::kSubtitleNone, "不显示"}}));
    layout->addLayout(form);
    layout->addStretch(1);
}

void PosterPage::Load(const Settings& settings) {
    // Only these three are recorded. The gap sliders write to the wall and never to Settings, so
    // RestoreWallLook can take the gaps from the settings instead.
    lookAtOpen_ = {settings.cornerRadius, settings.titleAlign, settings.dateStyle};
    // The sliders show the settings in memory.
    radius_->setValue(SliderPosition(settings.cornerRadius,
                                     PosterCornerRadius(settings.cornerRadius), kRadiusMaximum));
    columnSpace_->setValue(SliderPosition(
        settings.horizontalGap, PosterSpacing(settings.horizontalGap), kColumnSpaceMaximum));
    rowSpace_->setValue(SliderPosition(settings.verticalGap, PosterSpacing(settings.verticalGap),
                                       kRowSpaceMaximum));

    // The alignment and the subtitle show what the wall uses now (the key's default is the
    // loader's "中", so a file without it shows the centred titles the wall draws).
    const std::string& align = settings.titleAlign;
    // A value matching none of the three leaves every alignment option unchecked, and Collect then
    // adds no alignment entry.
    if (align == "左") Check(alignment_, settings_id::kAlignLeft);
    if (align == "中") Check(alignment_, settings_id::kAlignCentre);
    if (align == "右") Check(alignment_, settings_id::kAlignRight);
    const std::string& mode = settings.dateStyle;
    // As with alignment, an unrecognised style checks nothing and Collect adds no subtitle entry.
    if (mode == kSubtitleFullDate) Check(subtitle_, settings_id::kSubtitleFullDate);
    if (mode == kSubtitleYear) Check(subtitle_, settings_id::kSubtitleYear);
    if (mode == kSubtitleNone) Check(subtitle_, settings_id::kSubtitleNone);

    // Connected after the initial selections: opening the window leaves the wall as it is.
    for (QSlider* slider : {radius_, columnSpace_, rowSpace_}) {
        connect(slider, &QSlider::valueChanged, this,
                [this, slider](int position) { SliderMoved(slider, position); });
    }
    for (QButtonGroup* group : {alignment_, subtitle_}) {
        // idToggled fires for both the option turned off and the one turned on; only the newly
        // checked one is acted on.
        connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
            if (checked) OptionChecked(id);
        });
    }
}

void PosterPage::Collect(std::vector<SettingToSave>& values) const {
    // An unchecked group adds no entry for its key.
    if (auto align = CheckedText(alignment_, {{settings_id::kAlignLeft, "左"},
                                              {settings_id::kAlignCentre, "中"},
                                              {settings_id::kAlignRight, "右"}})) {
        values.push_back({ini::kPosterSection, ini::kTitleAlign, std::string(*align), "标题对齐"});
    }
    if (auto mode = CheckedText(subtitle_, {{settings_id::kSubtitleFullDate, kSubtitleFullDate},
                                            {settings_id::kSubtitleYear, kSubtitleYear},
                                            {settings_id::kSubtitleNone, kSubtitleNone}})) {
        values.push_back({ini::kPosterSection, ini::kDateStyle, std::string(*mode), "副标题"});
    }
    // Slider values are whole numbers, so a stored fraction such as "12.6" is saved back as "13".
    values.push_back(
        {ini::kPosterSection, ini::kCornerRadius, std::to_string(radius_->value()), "海报圆角"});
    values.push_back({ini::kPosterSection, ini::kHorizontalGap,
                      std::to_string(columnSpace_->value()), "横向间隔"});
    values.push_back(
        {ini::kPosterSection, ini::kVerticalGap, std::to_string(rowSpace_->value()), "纵向间隔"});
}

void PosterPage::SliderMoved(QSlider* slider, int position) {
    // The radius goes through the settings in memory, while the gaps go only to the wall.
    if (slider == radius_) {
        ChangeSettings(
            [position](Settings& settings) { settings.cornerRadius = std::to_string(position); });
    } else if (slider == columnSpace_) {
        wall_.SetColumnSpace(position);
    } else if (slider == rowSpace_) {
        wall_.SetRowSpace(position);
        // The group height is the row gap negated: a row gap of 12 sets it to -12, and
        // RestoreWallLook repeats this rule.
        wall_.SetGroupHeight(-position);
    }
    // Every slider change, whichever it is, ends with a refresh and a redraw of the wall.
    wall_.RefreshData();
    wall_.Redraw();
}

void PosterPage::OptionChecked(int id) {
    // The switch sets exactly one of the two; the one left empty is not written to the settings.
    std::string_view align;
    std::string_view mode;
    switch (id) {
        case settings_id::kAlignLeft:
            align = "左";
            break;
        case settings_id::kAlignCentre:
            align = "中";
            break;
        case settings_id::kAlignRight:
            align = "右";
            break;
        case settings_id::kSubtitleFullDate:
            mode = kSubtitleFullDate;
            break;
        case settings_id::kSubtitleYear:
            mode = kSubtitleYear;
            break;
        case settings_id::kSubtitleNone:
            mode = kSubtitleNone;
            break;
        default:
            // An id from neither group changes nothing, not even the wall.
            return;
    }
    std::string currentMode;
    ChangeSettings([&](Settings& settings) {
        if (!align.empty()) settings.titleAlign = std::string(align);
        if (!mode.empty()) settings.dateStyle = std::string(mode);
        // Read inside the lambda so the item size follows the subtitle in force after the change,
        // even when only the alignment changed.
        currentMode = settings.dateStyle;
    });
    // The poster item size depends on the subtitle style, so it is recomputed after either kind of
    // option change.
    const QSize size = PosterItemSize(currentMode);
    wall_.SetItemSize(size.width(), size.height());
    wall_.RefreshData();
    wall_.Redraw();
}

void PosterPage::RestoreWallLook() {
    Settings settings;
    ChangeSettings([&](Settings& current) {
        current.cornerRadius = lookAtOpen_.radius;
        current.titleAlign = lookAtOpen_.align;
        current.dateStyle = lookAtOpen_.mode;
        // Copies the restored settings out, so the wall can be set from them after the lambda
        // returns.
        settings = current;
    });
    // PosterSpacing reads the stored gap texts, which the gap sliders never changed, so the wall
    // gets back its gaps from opening.
    wall_.SetColumnSpace(PosterSpacing(settings.horizontalGap));
    wall_.SetRowSpace(PosterSpacing(settings.verticalGap));
    wall_.SetGroupHeight(-PosterSpacing(settings.verticalGap));
    const QSize size = PosterItemSize(settings.dateStyle);
    wall_.SetItemSize(size.width(), size.height());
    wall_.RefreshData();
    wall_.Redraw();
}

}  // namespace cineshelf
