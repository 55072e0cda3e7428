// The poster wall under load, offscreen: 10,000 and 100,000 films set into the wall, the time
// until its first paint and the data() calls before it, beside the floor of a bare uniform
// QListView with the same count and grid. With --screenshot FILE it grabs a small wall of
// generated posters instead.
#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "library/settings.h"
#include "platform/element_id.h"
#include "platform/resource_archive.h"
#include "style/theme.h"
#include "views/image_list.h"
#include "views/image_list_model.h"
#include "views/poster_cache.h"

namespace {

using namespace cineshelf;

constexpr QSize kWindowSize{1280, 800};

// Processes events until `done` or `ms` have passed.
template <typename Done>
bool WaitFor(Done done, int ms = 10000) {
    // Returns true as soon as `done()` holds, even before any event is processed, and false once
    // more than `ms` milliseconds pass. Each round processes events for at most 5 ms, so `done()`
    // is polled often; the callers here ignore the result.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The floor: a model that knows its row count and nothing else.
class BareModel : public QAbstractListModel {
  public:
    // The row count is fixed at construction. Only DisplayRole carries a value, so the view gets
    // the least a model can give.
    explicit BareModel(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // Only the invisible root has children, which keeps the list flat.
        return parent.isValid() ? 0 : rows_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Counts every call whatever the role; it is `mutable` because `data()` is const.
        ++calls;
        if (role == Qt::DisplayRole) return QStringLiteral("Film %1").arg(index.row());
        return {};
    }
    mutable quint64 calls = 0;

  private:
    int rows_;
};

// Records the shared clock's reading at the end of its first paint once `clock` is set, so paints
// caused by showing the window before the run is armed are never timed.
class TimedListView : public QListView {
  public:
    using QListView::QListView;
    qint64 paintedAt = -1;
    QElapsedTimer* clock = nullptr;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QListView::paintEvent(event);
        // Only the first paint after arming sets `paintedAt`; later paints leave it unchanged.
        if (paintedAt < 0 && clock != nullptr) paintedAt = clock->nsecsElapsed();
    }
};

// Like TimedListView, but it also needs a non-empty model, so a paint of the still empty wall is
// not taken as the first paint. It snapshots the model's data() count at that moment so calls
// after the first paint are left out.
class TimedWallView : public ImageListView {
  public:
    using ImageListView::ImageListView;
    qint64 paintedAt = -1;
    quint64 dataCallsAtPaint = 0;
    QElapsedTimer* clock = nullptr;

  protected:
    void paintEvent(QPaintEvent* event) override {
        ImageListView::paintEvent(event);
        if (paintedAt < 0 && clock != nullptr && model()->rowCount() > 0) {
            paintedAt = clock->nsecsElapsed();
            dataCallsAtPaint = Model().DataCalls();
        }
    }
};

// Walks every row and counts those whose visual rectangle meets the viewport, so a cell cut off at
// an edge counts too. It is O(rows), and it is called only after the timings are taken.
int VisibleItems(QListView& view) {
    int visible = 0;
    const QRect area = view.viewport()->rect();
    const int rows = view.model()->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (view.visualRect(view.model()->index(row, 0)).intersects(area)) ++visible;
    }
    return visible;
}

// Times are milliseconds from `clock.start()`. `firstPaintMs` includes the fill, and main takes
// `firstPaintMs - fillMs` as the paint time.
struct Result {
    double fillMs = 0;
    double firstPaintMs = 0;  // from the start of the fill to the end of the first paint
    quint64 dataCalls = 0;
    int visible = 0;
};

// Builds the bare list in a wrapping, static icon grid. With uniform item sizes, QListView sizes
// every cell from one item instead of asking each row.
Result RunFloor(int films) {
    QWidget window;
    window.resize(kWindowSize);
    auto* layout = new QVBoxLayout(&window);
    auto* view = new TimedListView(&window);
    layout->addWidget(view);
    view->setViewMode(QListView::IconMode);
    view->setMovement(QListView::Static);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(QListView::Adjust);
    view->setUniformItemSizes(true);
    view->setSpacing(0);
    view->setGridSize({kPosterItemWidth + 12, kPosterItemHeight + 12});
    // Shows the window and flushes its events before the clock starts and `clock` is set, so the
    // first layout and paint stay out of the measurement.
    window.show();
    WaitFor([&] { return window.isVisible(); });
    QApplication::processEvents();

    QElapsedTimer clock;
    view->clock = &clock;
    clock.start();
    BareModel model(films);
    // For the floor, handing over the model is the whole fill.
    view->setModel(&model);
    Result result;
    result.fillMs = clock.nsecsElapsed() / 1e6;
    WaitFor([&] { return view->paintedAt >= 0; });
    result.firstPaintMs = view->paintedAt / 1e6;
    result.dataCalls = model.calls;
    result.visible = VisibleItems(*view);
    // The model is a local destroyed before the window that owns the view, so it is detached
    // first.
    view->setModel(nullptr);
    return result;
}

Result RunWall(int films, const std::vector<std::string>& thumbnails) {
    QWidget window;
    window.resize(kWindowSize);
    auto* layout = new QVBoxLayout(&window);
    auto* view = new TimedWallView(&window);
    SetElementId(view, kWallElementId);
    layout->addWidget(view);
    ImageList wall;
    wall.Create(&window, kWallElementId);
    window.show();
    WaitFor([&] { return window.isVisible(); });
    QApplication::processEvents();

    QElapsedTimer clock;
    view->clock = &clock;
    // data() calls made while the empty wall was shown are subtracted. Only calls between the
    // start of the fill and the first paint count.
    const quint64 callsBefore = view->Model().DataCalls();
    clock.start();
    // No events are processed inside the loop. Any first paint found by WaitFor comes after the
    // whole fill.
    for (int i = 0; i < films; ++i) {
        const std::string number = std::to_string(i);
        wall.AddItem({}, {}, {}, kLibraryGroup);
        // Thumbnails cycle by index: with 12 of them, film 25 gets `thumbnails[1]`. An empty
        // vector gives every film an empty path.
        wall.SetItemData("/films/" + number + "/film.mkv", "影片 " + number,
                         thumbnails.empty() ? std::string() : thumbnails[i % thumbnails.size()],
                         "2019-05-17", "1920x1080,1.2 GB,Matroska,23.976,16:9,AAC,5800,",
                         kLibraryGroup, -2);
        // What the listing does after each film it adds.
        wall.ScrollToEndAndRedraw();
    }
    Result result;
    result.fillMs = clock.nsecsElapsed() / 1e6;
    WaitFor([&] { return view->paintedAt >= 0; });
    result.firstPaintMs = view->paintedAt / 1e6;
    // The snapshot taken at the first paint, minus the calls made before the fill.
    result.dataCalls = view->dataCallsAtPaint - callsBefore;
    result.visible = VisibleItems(*view);
    return result;
}

// The runs sorted by their time to the first paint: the best run shows the cost with the
// least interference from other processes, the median how much that varies.
std::vector<Result> Sorted(std::vector<Result> runs) {
    // Ascending by first paint, so `front()` is the best run and `[size / 2]` the median. Each
    // run's other fields stay with it.
    std::sort(runs.begin(), runs.end(),
              [](const Result& a, const Result& b) { return a.firstPaintMs < b.firstPaintMs; });
    return runs;
}

// A poster that looks like one: a two-colour gradient sky, a sun, hills and a title.
QImage MakePoster(int seed, const QString& title) {
    // The same seed always gives the same poster: seed 0 seeds the generator with 17, seed 1 with
    // 7936.
    QRandomGenerator random(static_cast<quint32>(seed * 7919 + 17));
    QImage image(300, 450, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Colour stops are offset from one hue and wrapped to 0…359. With hue 300 the stops are 300,
    // 340 and 20.
    const int hue = random.bounded(360);
    QLinearGradient sky(0, 0, 0, 450);
    sky.setColorAt(0, QColor::fromHsv(hue, 200, 90));
    sky.setColorAt(0.55, QColor::fromHsv((hue + 40) % 360, 170, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 80) % 360, 220, 60));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 255, 200));
    // Sun radius 50…109, centre x 60…239, centre y 90…209 (`bounded` excludes its limit).
    const int sun = 50 + random.bounded(60);
    painter.drawEllipse(QPoint(60 + random.bounded(180), 90 + random.bounded(120)), sun, sun);
    // Three layers, bases at 260, 305 and 350, drawn back to front so nearer and darker hills
    // (value 110, 80, 50) cover the farther ones.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, 450);
        const int base = 260 + layer * 45;
        // Eleven points, x = 0, 30, …, 300. Each rises up to 49, 59 or 69 pixels above its base,
        // depending on the layer.
        for (int x = 0; x <= 300; x += 30) hills.lineTo(x, base - random.bounded(50 + layer * 10));
        hills.lineTo(300, 450);
        hills.closeSubpath();
        painter.setBrush(QColor::fromHsv((hue + 200 + layer * 20) % 360, 160, 110 - layer * 30));
        painter.drawPath(hills);
    }
    QFont font = theme::UiFont(26, QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(QRect(16, 330, 268, 80), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     title);
    painter.setFont(theme::UiFont(9));
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawText(QRect(0, 420, 300, 20), Qt::AlignHCenter, QStringLiteral("IN CINEMAS"));
    // Ends painting before the image is returned and saved.
    painter.end();
    return image;
}

int Screenshot(const QString& output) {
    QTemporaryDir folder;
    const QStringList titles = {
        "星际穿越",      "The Long Voyage", "山海之间",      "Midnight Harbor", "长安十二时辰",
        "Paper Moon",    "无名之辈",        "Glass City",    "海上钢琴师",      "Northern Lights",
        "霸王别姬",      "The Quiet Field", "流浪地球",      "Red Desert",      "一代宗师",
        "Falling Water", "让子弹飞",        "Silver Lining", "大红灯笼高高挂",  "Ashes"};
    // Paired with `titles` by index; the loop reads `dates[i]` for each title, so both lists must
    // stay the same length.
    const QStringList dates = {"2014-11-12", "2019-03-08", "",           "2021-07-30",
                               "2019-06-27", "1973-05-09", "2018-11-16", "2020-01-01",
                               "1998-10-28", "2016-02-14", "1993-01-01", "2011-09-09",
                               "2019-02-05", "1964-09-07", "2013-01-08", "2007-04-04",
                               "2010-12-16", "2012-11-16", "暂无信息",   "1987-06-06"};

    QWidget window;
    window.setObjectName(QStringLiteral("main-window"));
    window.resize(1010, 740);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, theme::kWindowBackground);
    window.setPalette(palette);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 14, 8, 0);
    auto* bar = new QHBoxLayout;
    auto* barText = new QLabel(&window);
    SetElementId(barText, kWallBarTextId);
    auto* sort = new QPushButton(&window);
    SetElementId(sort, kWallSortButtonId);
    auto* cleanUp = new QPushButton(&window);
    SetElementId(cleanUp, kWallCleanUpButtonId);
    auto* sink = new QWidget(&window);
    SetElementId(sink, kFocusSinkId);
    sink->setFocusPolicy(Qt::StrongFocus);
    // A one-pixel widget that can hold keyboard focus while taking almost no room in the bar.
    sink->setFixedSize(1, 1);
    bar->addWidget(barText);
    bar->addStretch();
    bar->addWidget(sort);
    bar->addWidget(cleanUp);
    bar->addWidget(sink);
    layout->addLayout(bar);

    ImageList wall;
    wall.Create(&window, kWallElementId);
    // Stretch 1 gives the wall all the height left under the bar.
    layout->addWidget(wall.View(), 1);

    for (int i = 0; i < titles.size(); ++i) {
        std::string thumbnail;
        if (i != 6) {  // one film without a poster shows the placeholder
            const QString file = folder.filePath(QStringLiteral("poster-%1.jpg").arg(i));
            // The posters go into the temporary folder, which is removed when Screenshot returns,
            // after the grab.
            MakePoster(i, titles[i]).save(file, "JPG", 90);
            thumbnail = file.toStdString();
        }
        wall.AddItem({}, {}, {}, kLibraryGroup);
        wall.SetItemData(QStringLiteral("/films/%1.mkv").arg(titles[i]).toStdString(),
                         titles[i].toStdString(), thumbnail, dates[i].toStdString(), {},
                         kLibraryGroup, -2);
    }
    wall.SetBarText(QStringLiteral("共%1个结果,耗时0.016秒。").arg(titles.size()));
    window.show();
    WaitFor([&] { return window.isVisible(); });
    // Waits until no poster decode is pending and at least one has been decoded. Without the
    // second test the wait could end before any load was queued.
    WaitFor([&] {
        QApplication::processEvents();
        return wall.View()->Cache().PendingCount() == 0 && wall.View()->Cache().DecodedCount() > 0;
    });

    // Press one poster (it stays enlarged) and hover another (enlarged, with its play button).
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button) {
        const QPointF local(pos);
        const QPointF global(wall.View()->viewport()->mapToGlobal(pos));
        QMouseEvent event(type, local, global, button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(wall.View()->viewport(), &event);
    };
    const QRect pressed = wall.View()->ItemRect(kLibraryGroup, 1);
    // The move comes first so the pointer is over the item when it is pressed and released.
    send(QEvent::MouseMove, pressed.topLeft() + QPoint(20, 40), Qt::NoButton);
    send(QEvent::MouseButtonPress, pressed.topLeft() + QPoint(20, 40), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pressed.topLeft() + QPoint(20, 40), Qt::LeftButton);
    const QRect hovered = wall.View()->ItemRect(kLibraryGroup, 8);
    send(QEvent::MouseMove, hovered.topLeft() + QPoint(40, 60), Qt::NoButton);
    // Only time is polled here. Events keep being processed for 400 ms so the press and hover
    // effects are drawn before the grab.
    QElapsedTimer settle;
    settle.start();
    WaitFor([&] { return settle.elapsed() > 400; });

    // `save` picks the image format from the file name's extension.
    const QPixmap shot = window.grab();
    if (!shot.save(output)) {
        std::fprintf(stderr, "wall_bench: cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("screenshot: %s (%dx%d)\n", qPrintable(output), shot.width(), shot.height());
    return 0;
}

}  // namespace

// The zero overwrite flag lets a `QT_QPA_PLATFORM` already set by the caller win; it must be set
// before QApplication is made.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform warns at every window shown; the tables stay readable without.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Drops the offscreen size-hint warnings and every debug message; any other message goes
        // to stderr.
        if (text.contains(QStringLiteral("propagateSizeHints"))) return;
        if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    // A missing archive is reported but does not stop the run.
    if (!RegisterResourceArchive(std::filesystem::path(CINESHELF_RESOURCE_ARCHIVE))) {
        std::fprintf(stderr, "wall_bench: resource archive missing, drawn pictures are used\n");
    }
    ApplyDarkTheme(app);
    // The settings of a fresh installation: an empty program folder.
    QTemporaryDir home;
    ::setenv("CINESHELF_HOME", qPrintable(home.path()), 1);
    // Runs after `CINESHELF_HOME` points at the empty temporary folder, so the settings of a fresh
    // installation are loaded.
    LoadSettings();

    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--screenshot")); at >= 0) {
        // A `--screenshot` with no file after it writes `/tmp/wall.png`; the other options are
        // then ignored.
        return Screenshot(at + 1 < args.size() ? args[at + 1] : QStringLiteral("/tmp/wall.png"));
    }

    // A few real thumbnails, shared by every film, so the first paint asks for real files.
    QTemporaryDir folder;
    // Made once and shared by every run of every count.
    std::vector<std::string> thumbnails;
    for (int i = 0; i < 12; ++i) {
        const QString file = folder.filePath(QStringLiteral("thumb-%1.jpg").arg(i));
        MakePoster(i, QStringLiteral("Film %1").arg(i)).save(file, "JPG", 90);
        thumbnails.push_back(file.toStdString());
    }

    // --films N runs one count; --only wall|floor runs one side (for profiling).
    std::vector<int> counts = {10000, 100000};
    QString only;
    int runs = 5;
    // Each option takes the next argument, so an option given last is ignored, and a later repeat
    // overrides an earlier one. A non-number reads as 0: `--runs` is then raised to 1, while
    // `--films` runs a count of 0.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--films")) counts = {args[i + 1].toInt()};
        if (args[i] == QStringLiteral("--only")) only = args[i + 1];
        if (args[i] == QStringLiteral("--runs")) runs = std::max(1, args[i + 1].toInt());
    }

    std::printf(
        "poster wall, offscreen, window %dx%d, best of %d runs (median total in brackets)\n",
        kWindowSize.width(), kWindowSize.height(), runs);
    std::printf(
        "fill: storing the films (AddItem + SetItemData + ScrollToEndAndRedraw per film)\n"
        "paint: from the end of the fill (the floor: setModel) to the end of the first "
        "paint\n");
    std::printf("%-8s %-15s %9s %9s %9s %10s %13s %8s %12s\n", "films", "view", "fill ms",
                "paint ms", "total ms", "(median)", "data() calls", "visible", "paint ratio");
    for (int films : counts) {
        std::vector<Result> floors, walls;
        // The floor and the wall alternate within each run, so a passing disturbance tends to hit
        // both sides alike.
        for (int run = 0; run < runs; ++run) {
            if (only != QStringLiteral("wall")) floors.push_back(RunFloor(films));
            if (only != QStringLiteral("floor")) walls.push_back(RunWall(films, thumbnails));
        }
        floors = Sorted(floors);
        walls = Sorted(walls);
        // A side skipped with `--only` is printed as an all-zero row.
        const Result floor = floors.empty() ? Result{} : floors.front();
        const Result wall = walls.empty() ? Result{} : walls.front();
        // With 5 runs the median is index 2; with 4 runs index 2 is the upper of the two middle
        // runs.
        const double floorMedian = floors.empty() ? 0 : floors[floors.size() / 2].firstPaintMs;
        const double wallMedian = walls.empty() ? 0 : walls[walls.size() / 2].firstPaintMs;
        // Paint time alone: a fill of 120.0 ms and a first paint at 150.5 ms give 30.5 ms.
        const double floorPaint = floor.firstPaintMs - floor.fillMs;
        const double wallPaint = wall.firstPaintMs - wall.fillMs;
        std::printf("%-8d %-15s %9.1f %9.1f %9.1f %10.1f %13llu %8d %12s\n", films,
                    "bare QListView", floor.fillMs, floorPaint, floor.firstPaintMs, floorMedian,
                    static_cast<unsigned long long>(floor.dataCalls), floor.visible, "1.00");
        // The ratio divides by at least 0.001, so a zero floor, as with `--only wall`, cannot
        // divide by zero. 30.5 against 12.2 prints 2.50.
        std::printf("%-8d %-15s %9.1f %9.1f %9.1f %10.1f %13llu %8d %12.2f\n", films, "poster wall",
                    wall.fillMs, wallPaint, wall.firstPaintMs, wallMedian,
                    static_cast<unsigned long long>(wall.dataCalls), wall.visible,
                    wallPaint / std::max(0.001, floorPaint));
        // The targets are judged only when both sides ran.
        if (floors.empty() || walls.empty()) continue;
        // Two targets: the wall's paint time at most twice the floor's, and its data() calls at
        // most twice the visible cells, so 40 visible cells allow 80 calls.
        std::printf(
            "         targets: first paint <= 2x floor: %s (paint %.2fx, total %.2fx); "
            "data() calls <= 2x visible: %s (%llu <= %d)\n",
            wallPaint <= 2 * floorPaint ? "met" : "NOT met", wallPaint / floorPaint,
            wall.firstPaintMs / floor.firstPaintMs,
            wall.dataCalls <= static_cast<quint64>(2 * wall.visible) ? "met" : "NOT met",
            static_cast<unsigned long long>(wall.dataCalls), 2 * wall.visible);
    }
    return 0;
}
