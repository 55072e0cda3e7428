/*
 * Tests the dialog that lists films deleted from the library and restores them to it. The fixture
 * stores three films, names two of them and deletes all three, so the store's removed list holds
 * them in that order. Open builds the dialog over the store with a notifier that records notices.
 * Its question callback records each question and returns the answer field. Tests read the list's
 * rows, the buttons found by settings id and the status label, then check the store afterwards.
 */
#include "settings_ui/removed_films_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "library/video_db.h"
#include "platform/notifier.h"
#include "settings_ui/settings_window_ids.h"
#include "support/find_element.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Records notices instead of showing them.
class QuietNotifier : public Notifier {
  public:
    void Show(QWidget*, const QString& text, const QString&) override {
        notices.push_back(text.toStdString());
    }
    std::vector<std::string> notices;
};

class RemovedFilmsDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        store.Create();
        // A path whose bytes are not UTF-8 must come back exactly as it was stored.
        for (const std::string& path : {std::string("/f/alien.mkv"), std::string("/f/heat.mkv"),
                                        std::string("/f/caf\xe9.mkv")}) {
            store.AddItem("", path, "", "");
        }
        store.UpdateItem("/f/alien.mkv", FilmColumn::kName, "我的异形");
        store.UpdateItem("/f/heat.mkv", FilmColumn::kName, "盗火线");
        for (const char* path : {"/f/alien.mkv", "/f/heat.mkv", "/f/caf\xe9.mkv"}) {
            // Deleted in this order, so the café film is the latest removal and is listed first.
            store.DeleteItem(path);
        }
    }

    std::unique_ptr<RemovedFilmsDialog> Open() {
        auto dialog = std::make_unique<RemovedFilmsDialog>(store, notifier);
        dialog->SetQuestion([this](QWidget*, const QString& text) {
            questions.push_back(text.toStdString());
            return answer;
        });
        return dialog;
    }
    std::vector<std::string> Titles(const RemovedFilmsDialog& dialog) {
        std::vector<std::string> titles;
        for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i) {
            titles.push_back(dialog.List()->topLevelItem(i)->text(0).toStdString());
        }
        return titles;
    }
    QPushButton* Button(QWidget& dialog, int id) { return FindElementAs<QPushButton>(&dialog, id); }
    std::string Status(QWidget& dialog) {
        return FindElementAs<QLabel>(&dialog, settings_id::kRemovedFilmsStatus)
            ->text()
            .toStdString();
    }

    test::TempHome home;
    VideoDatabase store;
    QuietNotifier notifier;
    std::vector<std::string> questions;
    bool answer = true;
};

TEST_F(RemovedFilmsDialogTest, ListsTitleAndPathLatestFirst) {
    auto dialog = Open();
    // Rows run latest removal first. The unnamed film shows its file name with the non-UTF-8 byte
    // as U+FFFD, while its stored path keeps the byte.
    EXPECT_THAT(Titles(*dialog), ElementsAre("caf\xef\xbf\xbd", "盗火线", "我的异形"))
        << "a film without a title shows its file name";
    EXPECT_EQ(dialog->List()->topLevelItem(1)->text(1).toStdString(), "/f/heat.mkv");
    // The first row starts selected, which enables restoring the selection. Restore-all depends
    // only on the list having rows.
    EXPECT_TRUE(dialog->List()->topLevelItem(0)->isSelected()) << "the latest is chosen";
    EXPECT_TRUE(Button(*dialog, settings_id::kRestoreSelectedButton)->isEnabled());
    dialog->List()->clearSelection();
    EXPECT_FALSE(Button(*dialog, settings_id::kRestoreSelectedButton)->isEnabled());
    EXPECT_TRUE(Button(*dialog, settings_id::kRestoreAllButton)->isEnabled());
}

// Several chosen, a no to the question: nothing comes back; a yes: just those.
TEST_F(RemovedFilmsDialogTest, BringsBackTheChosenFilmsAfterAYes) {
    auto dialog = Open();
    // Adds the third row to the first, already selected, so two films are chosen: café and alien.
    dialog->List()->topLevelItem(2)->setSelected(true);
    ASSERT_TRUE(Button(*dialog, settings_id::kRestoreSelectedButton)->isEnabled());

    // A no leaves the store, the list and the restored count untouched.
    answer = false;
    Button(*dialog, settings_id::kRestoreSelectedButton)->click();
    EXPECT_THAT(questions, ElementsAre("把所选的 2 部影片恢复到媒体库?"));
    EXPECT_EQ(store.RemovedItems().size(), 3u);
    EXPECT_EQ(dialog->Restored(), 0);

    answer = true;
    Button(*dialog, settings_id::kRestoreSelectedButton)->click();
    // After a yes the two come back under their own paths and names while heat stays removed. The
    // list, count and status follow.
    EXPECT_TRUE(store.HasItem("/f/caf\xe9.mkv")) << "the path's own bytes";
    EXPECT_EQ(store.GetItem("/f/alien.mkv", FilmColumn::kName), "我的异形");
    EXPECT_TRUE(store.IsRemoved("/f/heat.mkv"));
    EXPECT_THAT(Titles(*dialog), ElementsAre("盗火线"));
    EXPECT_EQ(dialog->Restored(), 2);
    EXPECT_EQ(Status(*dialog), "已恢复 2 部影片到媒体库。");

    dialog->List()->topLevelItem(0)->setSelected(true);
    // With one film chosen, the question names its title instead of a count.
    Button(*dialog, settings_id::kRestoreSelectedButton)->click();
    EXPECT_EQ(questions.back(), "把《盗火线》恢复到媒体库?");
    EXPECT_THAT(Titles(*dialog), IsEmpty());
    EXPECT_EQ(dialog->Restored(), 3);
    // With the list empty, restore-all is disabled.
    EXPECT_FALSE(Button(*dialog, settings_id::kRestoreAllButton)->isEnabled());
}

TEST_F(RemovedFilmsDialogTest, BringsBackAllAfterAYes) {
    auto dialog = Open();
    // Restore-all asks once with the total, then empties the removed list and brings back all
    // three rows without a notice.
    Button(*dialog, settings_id::kRestoreAllButton)->click();
    EXPECT_THAT(questions, ElementsAre("把全部 3 部删除的影片恢复到媒体库?"));
    EXPECT_THAT(store.RemovedItems(), IsEmpty());
    EXPECT_EQ(store.AllRows().size(), 3u);
    EXPECT_EQ(dialog->Restored(), 3);
    EXPECT_TRUE(notifier.notices.empty());
}

TEST_F(RemovedFilmsDialogTest, AnEmptyListSaysSo) {
    // Restoring everything in the store first leaves the dialog nothing to list.
    store.RestoreAllItems();
    auto dialog = Open();
    EXPECT_THAT(Titles(*dialog), IsEmpty());
    EXPECT_EQ(Status(*dialog), "没有删除的影片。");
    EXPECT_FALSE(Button(*dialog, settings_id::kRestoreAllButton)->isEnabled());
}

}  // namespace
}  // namespace cineshelf
