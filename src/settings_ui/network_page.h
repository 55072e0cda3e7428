#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "library/executor.h"
#include "platform/ui_thread_hand_over.h"
#include "settings_ui/setting_to_save.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cineshelf {

struct TmdbSettings;

// The settings window's 联网 page: the movie database's key and addresses, a test of the
// connection with what is typed, and the language of titles and plots.
class NetworkPage : public QWidget {
    Q_OBJECT
  public:
    explicit NetworkPage(QWidget* parent);
    ~NetworkPage() override;

    void Load();
    // Refuses an address the requests would not go to and a text that is no language tag;
    // else adds what is to be written.
    std::optional<SaveRefusal> Collect(std::vector<SettingToSave>& values) const;

  private:
    void BuildServiceRows(QGridLayout* form);
    void BuildLanguageRows(QGridLayout* form, int row);
    // The service as the fields say now; false (with the reason shown) for a bad address.
    bool TypedSettings(TmdbSettings& settings, QString& problem) const;
    void TestConnection();
    void ShowTestResult(const QString& text, bool fine);

    QLineEdit* key_ = nullptr;
    QLineEdit* apiHost_ = nullptr;
    QLineEdit* imageHost_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QLabel* testResult_ = nullptr;
    QComboBox* language_ = nullptr;
    std::string storedKey_;  // as the file holds it, so that an untouched key is not rewritten
    std::string storedApiHost_;
    std::string storedImageHost_;

    UiThreadHandOver handOver_;
    Job test_;  // last: stopped and waited for before anything above goes
};

}  // namespace cineshelf
