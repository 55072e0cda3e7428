/*
 * Builds the 播放 settings page, a single external-player field with pick and clear buttons, and
 * turns its text into the player setting. Load must run before Collect. Load keeps the raw bytes
 * read from the settings file and the text the field first showed. When the field still shows that
 * text, Collect writes those bytes back unchanged, so a save that never touched the path does not
 * re-encode it.
 */
#include "settings_ui/play_page.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/settings.h"
#include "platform/element_id.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/settings_window_ids.h"
#include "style/pickers.h"

namespace cineshelf {
namespace {

// Checks for LF, CR, the Unicode line separator U+2028 and the paragraph separator U+2029; Collect
// refuses a path containing any of them.
bool HasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0x2028)) ||
           text.contains(QChar(0x2029));
}

}  // namespace

PlayPage::PlayPage(QWidget* parent) : QWidget(parent) {
    SetElementId(this, settings_id::kPlayPage);
    QVBoxLayout* layout = MakePageLayout(this, QStringLiteral("播放"));
    QGridLayout* form = MakeForm();

    player_ = new QLineEdit(this);
    SetElementId(player_, settings_id::kPlayerEdit);
    // Input stops at kMaxSettingLength, the same bound Save applies to each value's character
    // count.
    player_->setMaxLength(static_cast<int>(kMaxSettingLength));
    player_->setPlaceholderText(QStringLiteral("未设置:使用系统默认程序"));
    player_->setMinimumHeight(28);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(player_, 1);
    row->addWidget(MakeTextButton(this, settings_id::kPickPlayerButton, QStringLiteral("选择…"),
                                  [this] { PickPlayer(); }));
    row->addWidget(MakeTextButton(this, settings_id::kClearPlayerButton, QStringLiteral("清除"),
                                  [this] { player_->clear(); }));
    AddFormRow(form, 0, MakeLabel(QStringLiteral("外部播放器"), this), row);
    form->addWidget(
        MakeHint(
            QStringLiteral("播放影片时用这个程序打开影片文件;留空则用系统为该文件关联的程序。"),
            this),
        1, 1);

    layout->addLayout(form);
    layout->addStretch(1);
}

void PlayPage::Load() {
    playerBytes_ = ReadSetting(ini::kPlaySection, ini::kPlayer);
    // decodeName turns the stored bytes into text with the local 8-bit file-name encoding; an
    // empty setting leaves the field empty, so the placeholder shows.
    player_->setText(QFile::decodeName(QByteArray::fromStdString(playerBytes_)));
    playerShown_ = player_->text();
}

std::optional<SaveRefusal> PlayPage::Collect(std::vector<SettingToSave>& values) const {
    const QString playerText = player_->text();
    if (HasLineBreak(playerText)) {
        return SaveRefusal{QStringLiteral("播放器路径中不能含有换行符。"), QStringLiteral("提示")};
    }
    // The player path keeps the bytes it was read with unless it was changed here.
    std::string player =
        playerText == playerShown_ ? playerBytes_ : QFile::encodeName(playerText).toStdString();
    values.push_back({ini::kPlaySection, ini::kPlayer, std::move(player), "外部播放器"});
    return std::nullopt;
}

void PlayPage::PickPlayer() {
    const QString program = AppPickers().PickProgram(this);
    // An empty result from the picker leaves the current text untouched.
    if (!program.isEmpty()) player_->setText(program);
}

}  // namespace cineshelf
