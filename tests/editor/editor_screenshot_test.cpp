// The editor drawn with a search done and a hit chosen. With CINESHELF_EDITOR_SHOT set the
// picture is saved there (scripts/screenshot-editor makes docs/editor.png this way).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "editor/nfo_form.h"
#include "editor/nfo_form_ids.h"
#include "editor_test_support.h"
#include "library/settings.h"
#include "style/theme.h"
#include "support/find_element.h"
#include "support/loopback_http_server.h"
#include "views/image_list.h"

namespace cineshelf {
namespace {

// The main window under the editor: a wall.
class ShotHost {
  public:
    ShotHost() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(wall.View());
    }

    QWidget window;
    ImageList wall{&window};
};

class SilentNotifier : public Notifier {
  public:
    void Show(QWidget*, const QString&, const QString&) override {}
};

// A poster of our own: a dark red gradient, a light circle and the title.
std::string MadeUpPoster() {
    QImage image(500, 750, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, 750);
    fill.setColorAt(0, QColor(120, 20, 28));
    fill.setColorAt(1, QColor(18, 10, 14));
    painter.fillRect(image.rect(), fill);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 214, 170, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(250, 300), 170, 170);
    painter.setPen(QColor(255, 240, 225));
    QFont font = theme::UiFont(48, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    painter.setFont(font);
    painter.drawText(QRect(0, 520, 500, 90), Qt::AlignCenter, QStringLiteral("FIGHT CLUB"));
    painter.setFont(theme::UiFont(14));
    painter.drawText(QRect(0, 610, 500, 40), Qt::AlignCenter, QStringLiteral("1999"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 92);
    return bytes.toStdString();
}

// The recorded replies when this clone has them, else short ones of our own.
std::pair<std::string, std::string> Replies() {
    std::string search = test::TmdbFixture("ceg-search-movie.json");
    std::string detail = test::TmdbFixture("jdrouet-movie-details.json");
    if (search.empty() || detail.empty()) {
        search = R"({"page":1,"results":[
            {"id":550,"title":"Fight Club","release_date":"1999-10-15",
             "poster_path":"/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg"},
            {"id":14476,"title":"Clubbed","release_date":"2008-10-02","poster_path":null}]})";
        detail = R"({"id":550,"title":"Fight Club","release_date":"1999-10-15","runtime":139,
            "vote_average":8.4,"genres":[{"id":18,"name":"Drama"}],
            "production_companies":[{"name":"Fox 2000 Pictures"}],
            "overview":"A ticking-time-bomb insomniac and a slippery soap salesman channel primal male aggression into a shocking new form of therapy."})";
    }
    auto page = nlohmann::json::parse(detail);
    page["credits"] = {{"cast",
                        {{{"name", "Edward Norton"}, {"character", "The Narrator"}},
                         {{"name", "Brad Pitt"}, {"character", "Tyler Durden"}}}}};
    return {search, page.dump()};
}

TEST(EditorScreenshot, SearchDoneAndHitChosen) {
    test::TempHome home;
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    test::WriteFile(home.path() / "设置.ini",
                    "[联网设置]\n接口地址=" + server.base() + "\n图片地址=" + server.base() + "\n");
    LoadSettings();
    const auto [search, detail] = Replies();
    server.Route("/3/search/movie", test::Reply(search));
    server.Route("/3/movie/550", test::Reply(detail));
    server.Route("/t/p/w500/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg",
                 test::Reply(MadeUpPoster()).Type("image/jpeg"));

    const auto video = std::filesystem::path("/media/films/Fight.Club.1999.1080p.BluRay.mkv");
    ShotHost host;
    SilentNotifier notifier;
    NfoForm form(&host.window, video.string(), &notifier);
    form.show();
    FindElementAs<QLineEdit>(&form, nfo_form_id::kSearchEdit)->setText("Fight Club");
    form.Search();
    ASSERT_TRUE(test::WaitUntil([&] { return !form.Hits().empty(); }));
    auto* list = FindElementAs<QTreeWidget>(&form, nfo_form_id::kHitList);
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(test::WaitUntil([&] { return form.DetailsReady() && form.PosterReady(); }));
    QApplication::processEvents();  // the layout and paint those asked for

    const QImage shot = form.grab().toImage();
    ASSERT_EQ(shot.size(), form.size() * shot.devicePixelRatio());
    // The poster is drawn where element 106 is, and the hit list shows its rows.
    const QWidget* poster = FindElement(&form, nfo_form_id::kPoster);
    const QPoint inPoster = poster->mapTo(&form, QPoint(poster->width() / 2, 20));
    // The picture has device pixels: at a scale factor the point is further in.
    EXPECT_GT(shot.pixelColor(inPoster * shot.devicePixelRatio()).red(), 90);
    EXPECT_GE(list->topLevelItemCount(), 2);

    const char* target = std::getenv("CINESHELF_EDITOR_SHOT");
    if (target != nullptr && *target != '\0') {
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(target), "PNG")) << target;
    } else {
        ASSERT_TRUE(shot.save(QString::fromStdString((home.path() / "editor.png").string())));
    }
}

}  // namespace
}  // namespace cineshelf
