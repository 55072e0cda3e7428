// The 联网 page: the key and addresses kept as typed, and a test of the connection with what
// is typed, answered in words without blocking the window.
#include "settings_ui/network_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "library/settings.h"
#include "online/tmdb.h"
#include "settings_ui/settings_window_ids.h"
#include "support/case_names.h"
#include "support/find_element.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace cineshelf {
namespace {

// Each test starts from the settings under a fresh temporary home, loaded into the page.
class NetworkPageTest : public testing::Test {
  protected:
    void SetUp() override {
        LoadSettings();
        page.Load();
    }
    // Finds a child widget by its settings id and casts it; a widget of another type gives null.
    template <typename T>
    T* Element(int id) {
        return qobject_cast<T*>(FindElement(&page, id));
    }
    // Clicks 测试连接 and waits for its answer.
    QString TestConnection() {
        // The button stays disabled while the test runs, so its being enabled again means the
        // answer is in.
        Element<QPushButton>(settings_id::kTestConnectionButton)->click();
        EXPECT_TRUE(test::WaitUntil(
            [&] { return Element<QPushButton>(settings_id::kTestConnectionButton)->isEnabled(); }));
        return Element<QLabel>(settings_id::kTestConnectionResult)->text();
    }

    test::TempHome home;
    NetworkPage page{nullptr};
};

// A reply for the loopback server to give and the text the page should show for it.
struct ConnectionCase {
    const char* name;
    test::HttpReply reply;
    std::string expected;
};

class NetworkPageConnectionTest : public NetworkPageTest,
                                  public testing::WithParamInterface<ConnectionCase> {};

TEST_P(NetworkPageConnectionTest, TheTestSaysInWordsWhetherTheServiceAnswers) {
    test::LoopbackHttpServer server;
    // Only the movie search path is served. The page reaches this server through the typed API
    // host.
    server.Route("/3/search/movie", GetParam().reply);
    Element<QLineEdit>(settings_id::kTmdbKeyEdit)->setText(QStringLiteral("typed-key-0123"));
    Element<QLineEdit>(settings_id::kTmdbApiHostEdit)
        ->setText(QString::fromStdString(server.Url("")));
    EXPECT_EQ(TestConnection().toStdString(), GetParam().expected);
    // One test sends exactly one request, and it carries the key as typed, not a stored one.
    ASSERT_EQ(server.Requests().size(), 1U);
    EXPECT_NE(server.Requests()[0].target.find("api_key=typed-key-0123"), std::string::npos)
        << "the typed key is tested, before any save";
}

// A normal answer, a 401 refusing the key, and a body that is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Replies, NetworkPageConnectionTest,
    testing::Values(ConnectionCase{"Answers", test::Reply(R"({"page":1,"results":[]})"),
                                   "连接正常,密钥有效"},
                    ConnectionCase{"RefusesTheKey",
                                   test::Reply(R"({"status_code":7,"status_message":"x"})", 401),
                                   std::string(kTmdbInvalidKeyText)},
                    ConnectionCase{"SendsGarbage", test::Reply("<html>proxy</html>"),
                                   "影片数据库的回复无法读取"}),
    test::CaseName());

TEST_F(NetworkPageTest, ADeadServerIsNamedAndABadAddressIsRefusedBeforeAnyRequest) {
    // The port from ClosedLoopbackPort; the expected text names it as a server that cannot be
    // reached.
    const std::string port = std::to_string(test::ClosedLoopbackPort());
    auto* result = Element<QLabel>(settings_id::kTestConnectionResult);
    EXPECT_TRUE(result->isHidden()) << "no empty line under the button before a test";
    Element<QLineEdit>(settings_id::kTmdbApiHostEdit)
        ->setText(QString::fromStdString("http://127.0.0.1:" + port));
    EXPECT_EQ(TestConnection().toStdString(), "无法连接服务器 (127.0.0.1:" + port + ")");
    EXPECT_FALSE(result->isHidden());

    // The page answers an ftp address at once, and Collect returns an error for it, so it would
    // not be saved.
    Element<QLineEdit>(settings_id::kTmdbApiHostEdit)->setText(QStringLiteral("ftp://example.org"));
    EXPECT_NE(TestConnection(), QString()) << "said at once, nothing sent";
    std::vector<SettingToSave> values;
    EXPECT_TRUE(page.Collect(values).has_value()) << "and not saved";
}

// The key field masks its text. Collect writes only fields that differ from what was loaded.
TEST_F(NetworkPageTest, OnlyWhatWasChangedIsWrittenAndTheKeyIsNeverShown) {
    WriteSetting(ini::kNetwork, ini::kTmdbApiKey, "stored-key");
    LoadSettings();
    page.Load();
    auto* key = Element<QLineEdit>(settings_id::kTmdbKeyEdit);
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_EQ(key->text(), "stored-key");
    std::vector<SettingToSave> values;
    ASSERT_FALSE(page.Collect(values).has_value());
    EXPECT_TRUE(values.empty()) << "nothing changed, nothing written";

    // Surrounding spaces are trimmed from the saved address, and the two changed values come out
    // key first.
    Element<QLineEdit>(settings_id::kTmdbImageHostEdit)
        ->setText(QStringLiteral(" https://img.example "));
    key->clear();
    ASSERT_FALSE(page.Collect(values).has_value());
    ASSERT_EQ(values.size(), 2U);
    EXPECT_EQ(values[0].key, ini::kTmdbApiKey);
    EXPECT_EQ(values[0].text, "") << "an emptied key goes back to the default";
    EXPECT_EQ(values[1].key, ini::kTmdbImageHost);
    EXPECT_EQ(values[1].text, "https://img.example");
}

}  // namespace
}  // namespace cineshelf
