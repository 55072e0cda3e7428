#include "settings_ui/network_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/settings.h"
#include "online/tmdb.h"
#include "platform/element_id.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/settings_window_ids.h"

namespace cineshelf {

NetworkPage::NetworkPage(QWidget* parent) : QWidget(parent) {
    SetElementId(this, settings_id::kNetworkPage);
    QVBoxLayout* layout = MakePageLayout(this, QStringLiteral("联网"));
    QGridLayout* form = MakeForm();

    // Common languages to pick; any other language tag can be typed.
    language_ = new QComboBox(this);
    SetElementId(language_, settings_id::kLanguageBox);
    language_->setEditable(true);
    language_->setInsertPolicy(QComboBox::NoInsert);
    const std::pair<const char*, const char*> languages[] = {
        {"zh-CN", "简体中文"}, {"zh-TW", "繁體中文(台湾)"}, {"zh-HK", "繁體中文(香港)"},
        {"en-US", "English"},  {"ja-JP", "日本語"},         {"ko-KR", "한국어"},
        {"fr-FR", "Français"}, {"de-DE", "Deutsch"},        {"es-ES", "Español"}};
    for (const auto& [tag, name] : languages) {
        language_->addItem(QString::fromLatin1(tag));
        language_->setItemData(language_->count() - 1, QString::fromUtf8(name), Qt::ToolTipRole);
    }
    language_->setMinimumHeight(28);
    language_->setMinimumWidth(160);
    auto* row = new QHBoxLayout();
    row->addWidget(language_);
    row->addStretch(1);
    AddFormRow(form, 0, MakeLabel(QStringLiteral("影片信息语言"), this), row);
    form->addWidget(
        MakeHint(QStringLiteral("从影片数据库获取标题和简介时使用的语言,也可以输入其他语言代码,"
                                "如 it-IT。没有这种语言的简介时,依次使用同一语言其他地区、"
                                "英文和影片原语言的简介。"),
                 this),
        1, 1);

    layout->addLayout(form);
    layout->addStretch(1);
}

void NetworkPage::Load() {
    language_->setCurrentText(QString::fromStdString(
        UsableLanguage(ReadSetting(ini::kNetwork, ini::kTmdbLanguage, kDefaultTmdbLanguage))));
}

std::optional<SaveRefusal> NetworkPage::Collect(std::vector<SettingToSave>& values) const {
    const std::string language = language_->currentText().trimmed().toStdString();
    if (UsableLanguage(language) != language) {
        return SaveRefusal{QStringLiteral("影片信息语言应为语言代码,如 zh-CN 或 en-US。"),
                           QStringLiteral("提示")};
    }
    // A file without the key keeps going without it while the default is chosen.
    if (language != kDefaultTmdbLanguage ||
        !ReadSetting(ini::kNetwork, ini::kTmdbLanguage).empty()) {
        values.push_back({ini::kNetwork, ini::kTmdbLanguage, language, "影片信息语言"});
    }
    return std::nullopt;
}

}  // namespace cineshelf
