/*
 * Builds the 联网 page: a key field and two address fields, a connection test, and a language box
 * with common tags. Load reads the stored key and hosts and keeps them, so that Collect writes
 * only the values that changed. Collect and TestConnection both validate through TypedSettings,
 * which turns the fields into TmdbSettings. The test runs on the shared executor and posts its
 * answer back through handOver_, which the destructor closes before any member is destroyed.
 */
#include "settings_ui/network_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/settings.h"
#include "online/connection_check.h"
#include "online/tmdb.h"
#include "platform/element_id.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/settings_window_ids.h"

namespace cineshelf {

namespace {

// Colours of the test result line when the test succeeds and when it fails.
const QColor kFineText{120, 200, 120};
const QColor kProblemText{240, 110, 100};

QLineEdit* MakeEdit(QWidget* parent, int id, const QString& placeholder) {
    auto* edit = new QLineEdit(parent);
    SetElementId(edit, id);
    // Typing is capped at kMaxSettingLength characters.
    edit->setMaxLength(static_cast<int>(kMaxSettingLength));
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(28);
    return edit;
}

QString FromUtf8(std::string_view text) {
    // The length is passed explicitly, because a string_view need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A value the user left empty falls back to its default; an untouched one is not written.
void AddIfChanged(std::vector<SettingToSave>& values, std::string_view key, const QString& typed,
                  const std::string& stored, const char* name) {
    // Spaces around the value are trimmed before comparing, so " abc " against a stored "abc"
    // writes nothing, while a cleared field against a non-empty stored value writes an empty
    // value.
    const std::string value = typed.trimmed().toStdString();
    if (value != stored) values.push_back({ini::kNetwork, key, value, name});
}

}  // namespace

NetworkPage::NetworkPage(QWidget* parent) : QWidget(parent) {
    SetElementId(this, settings_id::kNetworkPage);
    QVBoxLayout* layout = MakePageLayout(this, QStringLiteral("联网"));
    QGridLayout* form = MakeForm();
    BuildServiceRows(form);
    // The service rows fill rows 0 to 5, so rowCount gives 6 and the language rows start there.
    BuildLanguageRows(form, form->rowCount());
    layout->addLayout(form);
    layout->addStretch(1);
}

// Closed in the body, before any member is destroyed; test_, declared last, is then the first
// member to be destroyed.
NetworkPage::~NetworkPage() { handOver_.Close(); }

void NetworkPage::BuildServiceRows(QGridLayout* form) {
    key_ = MakeEdit(this, settings_id::kTmdbKeyEdit, QStringLiteral("未设置:使用内置密钥"));
    key_->setEchoMode(QLineEdit::Password);  // never shown, as it is never logged
    testButton_ = MakeTextButton(this, settings_id::kTestConnectionButton,
                                 QStringLiteral("测试连接"), [this] { TestConnection(); });
    auto* keyRow = new QHBoxLayout();
    keyRow->setSpacing(8);
    keyRow->addWidget(key_, 1);
    keyRow->addWidget(testButton_);
    AddFormRow(form, 0, MakeLabel(QStringLiteral("密钥"), this), keyRow);
    testResult_ = MakeHint(QString(), this);
    SetElementId(testResult_, settings_id::kTestConnectionResult);
    testResult_->setTextFormat(Qt::PlainText);
    testResult_->hide();  // an empty line until a test has something to say
    // Row 1, column 1: directly under the key and the test button.
    form->addWidget(testResult_, 1, 1);
    form->addWidget(MakeHint(QStringLiteral("影片数据库的 API 密钥 (32 位) 或读取令牌。"
                                            "测试连接使用上面填写的内容,不必先保存。"),
                             this),
                    2, 1);

    // The placeholder shows the default host, which an empty field falls back to in TypedSettings.
    apiHost_ = MakeEdit(this, settings_id::kTmdbApiHostEdit, FromUtf8(kDefaultTmdbApiHost));
    AddFormRow(form, 3, MakeLabel(QStringLiteral("接口地址"), this), apiHost_);
    imageHost_ = MakeEdit(this, settings_id::kTmdbImageHostEdit, FromUtf8(kDefaultTmdbImageHost));
    AddFormRow(form, 4, MakeLabel(QStringLiteral("图片地址"), this), imageHost_);
    form->addWidget(MakeHint(QStringLiteral("留空则使用默认地址。http:// 只用于本机的地址,"
                                            "其他地址一律用 https:// 连接。"),
                             this),
                    5, 1);
}

void NetworkPage::BuildLanguageRows(QGridLayout* form, int row) {
    // Common languages to pick; any other language tag can be typed.
    language_ = new QComboBox(this);
    SetElementId(language_, settings_id::kLanguageBox);
    language_->setEditable(true);
    // With NoInsert, a typed tag becomes the current text but is not added to the list.
    language_->setInsertPolicy(QComboBox::NoInsert);
    const std::pair<const char*, const char*> languages[] = {
        {"zh-CN", "简体中文"}, {"zh-TW", "繁體中文(台湾)"}, {"zh-HK", "繁體中文(香港)"},
        {"en-US", "English"},  {"ja-JP", "日本語"},         {"ko-KR", "한국어"},
        {"fr-FR", "Français"}, {"de-DE", "Deutsch"},        {"es-ES", "Español"}};
    for (const auto& [tag, name] : languages) {
        language_->addItem(QString::fromLatin1(tag));
        // The tag is the item's text, and the language's own name appears only as its tooltip.
        language_->setItemData(language_->count() - 1, QString::fromUtf8(name), Qt::ToolTipRole);
    }
    language_->setMinimumHeight(28);
    language_->setMinimumWidth(160);
    auto* languageRow = new QHBoxLayout();
    languageRow->addWidget(language_);
    languageRow->addStretch(1);
    AddFormRow(form, row, MakeLabel(QStringLiteral("影片信息语言"), this), languageRow);
    form->addWidget(
        MakeHint(QStringLiteral("从影片数据库获取标题和简介时使用的语言,也可以输入其他语言代码,"
                                "如 it-IT。没有这种语言的简介时,依次使用同一语言其他地区、"
                                "英文和影片原语言的简介。"),
                 this),
        row + 1, 1);
}

void NetworkPage::Load() {
    storedKey_ = ReadSetting(ini::kNetwork, ini::kTmdbApiKey);
    storedApiHost_ = ReadSetting(ini::kNetwork, ini::kTmdbApiHost);
    storedImageHost_ = ReadSetting(ini::kNetwork, ini::kTmdbImageHost);
    key_->setText(QString::fromStdString(storedKey_));
    apiHost_->setText(QString::fromStdString(storedApiHost_));
    imageHost_->setText(QString::fromStdString(storedImageHost_));
    // The stored language goes through UsableLanguage before it is shown.
    language_->setCurrentText(QString::fromStdString(
        UsableLanguage(ReadSetting(ini::kNetwork, ini::kTmdbLanguage, kDefaultTmdbLanguage))));
}

bool NetworkPage::TypedSettings(TmdbSettings& settings, QString& problem) const {
    try {
        // ServiceBase may throw TmdbAddressError for an address it refuses; the error's message
        // becomes the problem text.
        settings.apiBase =
            ServiceBase(apiHost_->text().trimmed().toStdString(), kDefaultTmdbApiHost);
        settings.imageBase =
            ServiceBase(imageHost_->text().trimmed().toStdString(), kDefaultTmdbImageHost);
    } catch (const TmdbAddressError& e) {
        problem = QString::fromUtf8(e.what());
        return false;
    }
    const std::string key = key_->text().trimmed().toStdString();
    // An empty key field means the built-in key, matching the field's placeholder.
    settings.apiKey = key.empty() ? std::string(kDefaultTmdbApiKey) : key;
    settings.language = UsableLanguage(language_->currentText().trimmed().toStdString());
    return true;
}

std::optional<SaveRefusal> NetworkPage::Collect(std::vector<SettingToSave>& values) const {
    TmdbSettings typed;
    QString problem;
    // Address problems are reported first; the language is checked only once both addresses pass.
    if (!TypedSettings(typed, problem)) return SaveRefusal{problem, QStringLiteral("提示")};
    const std::string language = language_->currentText().trimmed().toStdString();
    // A tag that UsableLanguage would change is refused, rather than saved in its changed form.
    if (UsableLanguage(language) != language) {
        return SaveRefusal{QStringLiteral("影片信息语言应为语言代码,如 zh-CN 或 en-US。"),
                           QStringLiteral("提示")};
    }
    // The raw text is passed, because AddIfChanged does its own trimming.
    AddIfChanged(values, ini::kTmdbApiKey, key_->text(), storedKey_, "密钥");
    AddIfChanged(values, ini::kTmdbApiHost, apiHost_->text(), storedApiHost_, "接口地址");
    AddIfChanged(values, ini::kTmdbImageHost, imageHost_->text(), storedImageHost_, "图片地址");
    // A file without the key keeps going without it while the default is chosen.
    if (language != kDefaultTmdbLanguage ||
        !ReadSetting(ini::kNetwork, ini::kTmdbLanguage).empty()) {
        values.push_back({ini::kNetwork, ini::kTmdbLanguage, language, "影片信息语言"});
    }
    return std::nullopt;
}

void NetworkPage::TestConnection() {
    TmdbSettings settings;
    QString problem;
    if (!TypedSettings(settings, problem)) {
        ShowTestResult(problem, false);
        return;
    }
    // The button stays disabled until the posted answer comes back, so tests do not overlap.
    testButton_->setEnabled(false);
    ShowTestResult(QStringLiteral("正在连接影片数据库…"), true);
    // `settings` is copied into the task, so the fields can change while it runs, and the stop
    // token lets the job be stopped.
    test_ = Executor::Shared().Start([this, settings](std::stop_token stop) {
        const std::string answer = CheckTmdbConnection(settings, stop);
        // A stopped check posts nothing and leaves the button as it is.
        if (stop.stop_requested()) return;
        // The widget updates are posted through handOver_ rather than made in the task itself.
        handOver_.Post([this, answer] {
            testButton_->setEnabled(true);
            // An empty answer means success; any other text is the problem to show.
            ShowTestResult(answer.empty() ? QStringLiteral("连接正常,密钥有效")
                                          : QString::fromStdString(answer),
                           answer.empty());
        });
    });
}

void NetworkPage::ShowTestResult(const QString& text, bool fine) {
    testResult_->setText(text);
    // The label stays hidden until the first result and stays shown after that.
    testResult_->show();
    QPalette palette = testResult_->palette();
    palette.setColor(QPalette::WindowText, fine ? kFineText : kProblemText);
    testResult_->setPalette(palette);
}

}  // namespace cineshelf
