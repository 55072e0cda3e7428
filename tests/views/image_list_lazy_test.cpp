// Posters are read only for items in view, off the UI thread, and a picture that cannot be
// read shows the placeholder. The file opens are watched with inotify, so "never read" means
// the file was never opened.
#include <sys/inotify.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QSet>
#include <cerrno>
#include <set>

#include "support/poll_until.h"
#include "views/image_list_fixture.h"
#include "views/poster_delegate.h"

namespace cineshelf {
namespace {

using test::WaitUntil;

// The names of the files opened in one folder since the watch began.
class OpenWatch {
  public:
    explicit OpenWatch(const std::filesystem::path& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

    const std::set<std::string>& Opened() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) break;
            for (char* at = buffer; at < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->len > 0) opened_.insert(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opened_;
    }

  private:
    int fd_ = -1;
    std::set<std::string> opened_;
};

std::string Name(int index) { return "poster-" + std::to_string(index) + ".jpg"; }

class ImageListLazyTest : public test::WallFixture {
  protected:
    // `count` films, each with its own small thumbnail.
    void AddFilms(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string thumbnail = test::WriteThumbnail(
                thumbs.path() / Name(i), QColor::fromHsv(i % 360, 200, 200), {30, 45});
            Add(0, "/v/" + std::to_string(i) + ".mkv", "Film", thumbnail);
        }
    }
    // Items of group 0 whose cell meets the viewport.
    std::set<int> VisibleItems() {
        std::set<int> visible;
        for (int i = 0; i < wall.Count(0); ++i) {
            if (View().ItemRect(0, i).intersects(Viewport()->rect())) visible.insert(i);
        }
        return visible;
    }
    // Items whose cell (the item and the gaps after it) meets the viewport.
    int VisibleCells() {
        int cells = 0;
        for (int i = 0; i < wall.Count(0); ++i) {
            const QRect cell =
                View().ItemRect(0, i).adjusted(0, 0, View().ColumnSpace(), View().RowSpace());
            cells += cell.intersects(Viewport()->rect());
        }
        return cells;
    }
    bool Settled() { return View().Cache().PendingCount() == 0; }
    // Every poster in view has been read (or failed).
    bool InViewRead() {
        QApplication::processEvents();  // the paint that asks for them
        for (int i : VisibleItems()) {
            const QString path = QString::fromStdString(wall.ItemData(0, i)->thumbnail);
            const PosterCache::State state = View().Cache().Lookup(path);
            if (state != PosterCache::State::kReady && state != PosterCache::State::kFailed) {
                return false;
            }
        }
        return Settled();
    }

    test::TempDir thumbs;
};

TEST_F(ImageListLazyTest, OnlyPostersInViewAreRead) {
    AddFilms(300);
    OpenWatch watch(thumbs.path());
    ASSERT_TRUE(watch.Ok());
    QApplication::processEvents();
    EXPECT_TRUE(watch.Opened().empty());  // adding films reads nothing

    Show();
    const std::set<int> visible = VisibleItems();
    ASSERT_FALSE(visible.empty());
    ASSERT_LT(visible.size(), 40u);
    ASSERT_TRUE(
        WaitUntil([&] { return Settled() && View().Cache().DecodedCount() >= visible.size(); }));
    std::set<std::string> expected;
    for (int i : visible) expected.insert(Name(i));
    EXPECT_EQ(watch.Opened(), expected);

    // Scrolling to the end reads the last posters, and still not the ones skipped over.
    View().scrollToBottom();
    const std::set<int> atEnd = VisibleItems();
    ASSERT_TRUE(atEnd.count(299));
    ASSERT_TRUE(WaitUntil([&] { return Settled() && watch.Opened().count(Name(299)); }));
    for (int i = 100; i < 200; ++i) EXPECT_EQ(watch.Opened().count(Name(i)), 0u) << i;
}

TEST_F(ImageListLazyTest, ReadsWaitingForItemsScrolledAwayAreDropped) {
    AddFilms(200);
    Show();
    // Jump through the wall faster than the posters can be read.
    QScrollBar* bar = View().verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; }));
    OpenWatch watch(thumbs.path());
    for (int step = 0; step <= 10; ++step) {
        bar->setValue(bar->maximum() * step / 10);
        QApplication::processEvents();
    }
    // Every item now in view gets its picture; far fewer than all films were read.
    EXPECT_TRUE(WaitUntil([&] { return InViewRead(); }));
    EXPECT_LT(watch.Opened().size(), 150u);
}

TEST_F(ImageListLazyTest, PostersAreDecodedOffTheUiThreadAtPaintSize) {
    const std::string big = test::WriteThumbnail(thumbs.path() / "big.jpg", Qt::blue);
    Show();
    Add(0, "/v/a.mkv", "A", big);
    OpenWatch watch(thumbs.path());
    View().Model().FlushAppends();
    View().doItemsLayout();
    Viewport()->repaint();  // paints the item, which asks for its poster
    const QString path = QString::fromStdString(big);
    EXPECT_EQ(View().Cache().Lookup(path), PosterCache::State::kLoading);
    EXPECT_TRUE(watch.Opened().empty());  // not read while painting
    // The reads start after the paint; then the UI thread does nothing, and the file is read
    // all the same.
    QCoreApplication::sendPostedEvents(&View().Cache(), QEvent::MetaCall);
    // Polled without running the event loop.
    EXPECT_TRUE(test::PollUntil([&] { return watch.Opened().count("big.jpg") == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return View().Cache().DecodedCount() == 1; }));
    QPixmap picture;
    ASSERT_EQ(View().Cache().Lookup(path, &picture), PosterCache::State::kReady);
    EXPECT_EQ(picture.size(), kPosterHoverSize * View().devicePixelRatioF());
}

TEST_F(ImageListLazyTest, UnreadablePicturesShowThePlaceholder) {
    test::WriteFile(thumbs.path() / "broken.jpg", "not a picture at all");
    const std::string broken = (thumbs.path() / "broken.jpg").string();
    const std::string missing = (thumbs.path() / "gone.jpg").string();
    Add(0, "/v/a.mkv", "A", broken);
    Add(0, "/v/b.mkv", "B", missing);
    Add(0, "/v/c.mkv", "C", "");
    Show();
    ASSERT_TRUE(WaitUntil([&] { return View().Cache().DecodedCount() == 2 && Settled(); }));
    EXPECT_EQ(View().Cache().Lookup(QString::fromStdString(broken)), PosterCache::State::kFailed);
    EXPECT_EQ(View().Cache().Lookup(QString::fromStdString(missing)), PosterCache::State::kFailed);

    // All three paint the placeholder's middle.
    Viewport()->repaint();
    const QImage shot = window.grab().toImage();
    const QImage placeholder = View().Delegate().Placeholder().toImage();
    const QRgb expected = placeholder.pixel(placeholder.width() / 2, placeholder.height() / 2);
    for (int i = 0; i < 3; ++i) {
        const QRect frame =
            PosterFrameRect(kPosterRestSize).translated(View().ItemRect(0, i).topLeft());
        const QRgb got = shot.pixel(Viewport()->mapTo(&window, frame.center()));
        EXPECT_NEAR(qRed(got), qRed(expected), 12) << i;
        EXPECT_NEAR(qGreen(got), qGreen(expected), 12) << i;
        EXPECT_NEAR(qBlue(got), qBlue(expected), 12) << i;
    }
    // A failed file is not read again at every repaint: the paint would ask for the read
    // there and then.
    const quint64 decoded = View().Cache().DecodedCount();
    Viewport()->repaint();
    EXPECT_TRUE(Settled()) << "the repaint asked for a read";
    QApplication::processEvents();
    EXPECT_EQ(View().Cache().DecodedCount(), decoded);
}

TEST_F(ImageListLazyTest, ReloadPictureReadsARewrittenThumbnail) {
    const std::string file = test::WriteThumbnail(thumbs.path() / "t.jpg", Qt::red);
    Add(0, "/v/a.mkv", "A", file);
    Show();
    ASSERT_TRUE(WaitUntil([&] { return View().Cache().DecodedCount() == 1; }));
    test::WriteThumbnail(thumbs.path() / "t.jpg", Qt::green);
    wall.ReloadPicture(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return View().Cache().DecodedCount() == 2 && Settled(); }));
    QPixmap picture;
    ASSERT_EQ(View().Cache().Lookup(QString::fromStdString(file), &picture),
              PosterCache::State::kReady);
    const QRgb middle = picture.toImage().pixel(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(qGreen(middle), 200);
    EXPECT_LT(qRed(middle), 60);
}

TEST_F(ImageListLazyTest, ABudgetBelowTheViewNeitherThrashesNorGrowsWithoutEnd) {
    AddFilms(120);
    const qint64 poster = 180LL * 270 * 4;
    View().Cache().SetMaxBytes(4 * poster);  // fewer posters than are in view
    Show();
    QScrollBar* bar = View().verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; }));
    for (int step = 0; step <= 4; ++step) {
        bar->setValue(bar->maximum() * step / 4);
        ASSERT_TRUE(WaitUntil([&] { return InViewRead(); })) << step;
        const qint64 inView = VisibleCells();
        EXPECT_LE(View().Cache().UsedBytes(), std::max<qint64>(4, 2 * inView) * poster);
        // Settled means settled: repainting asks for nothing more (the paint would ask there
        // and then).
        const quint64 decoded = View().Cache().DecodedCount();
        Viewport()->repaint();
        EXPECT_TRUE(Settled()) << step;
        QApplication::processEvents();
        EXPECT_EQ(View().Cache().DecodedCount(), decoded) << step;
    }
}

TEST_F(ImageListLazyTest, AManyFilmWallAsksLittleOfItsModelBeforeTheFirstPaint) {
    for (int i = 0; i < 20000; ++i) Add(0, "/v/" + std::to_string(i) + ".mkv");
    const quint64 before = View().Model().DataCalls();
    Show();
    ASSERT_TRUE(WaitUntil([&] { return View().model()->rowCount() == 20000; }));
    QApplication::processEvents();
    const quint64 calls = View().Model().DataCalls() - before;
    int visible = 0;
    for (int i = 0; i < 200; ++i) visible += View().ItemRect(0, i).intersects(Viewport()->rect());
    ASSERT_GT(visible, 0);
    EXPECT_LE(calls, static_cast<quint64>(2 * visible));
}

}  // namespace
}  // namespace cineshelf
