#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <string>

#include "library/settings.h"
#include "support/find_element.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "views/image_list.h"
#include "views/image_list_model.h"
#include "views/poster_cache.h"
#include "views/poster_hover.h"

namespace cineshelf::test {

// A solid-colour JPEG thumbnail of the usual 300 x 450.
inline std::string WriteThumbnail(const std::filesystem::path& file, QColor colour,
                                  QSize size = {300, 450}) {
    std::filesystem::create_directories(file.parent_path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "JPG", 95));
    return file.string();
}

// A main window on a black background with the wall (101), a focus sink (9001) and a line
// edit that can hold the focus, in a program folder without a settings file.
class WallFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(900, 700);
        window.setAutoFillBackground(true);
        QPalette black = window.palette();
        black.setColor(QPalette::Window, Qt::black);
        window.setPalette(black);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        edit = new QLineEdit(&window);
        sink = new QWidget(&window);
        sink->setFocusPolicy(Qt::StrongFocus);
        sink->setFixedSize(1, 1);
        wall.SetFocusSink(sink);
        layout->addWidget(edit);
        layout->addWidget(sink);
        layout->addWidget(wall.View(), 1);
    }

    void Show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }

    // Adds a film the way the adders do; its index.
    int Add(int group, const std::string& path, const std::string& title = "Film",
            const std::string& thumbnail = {}, const std::string& runtime = "2020-01-02",
            const std::string& info = "1920x1080") {
        wall.AddItem(group);
        EXPECT_TRUE(wall.SetItemData({path, title, thumbnail, runtime, info}, group, -2));
        return wall.Count(group) - 1;
    }

    ImageListView& View() { return *wall.View(); }
    QWidget* Viewport() { return wall.View()->viewport(); }

    // A point inside item (group, index), in viewport coordinates.
    QPoint PointIn(int group, int index, QPoint offset = {20, 30}) {
        const QRect item = View().ItemRect(group, index);
        EXPECT_FALSE(item.isEmpty());
        return item.topLeft() + offset;
    }

    void Hover(int group, int index, QPoint offset = {20, 30}) {
        // A move to where the mouse already is (the last test's window stood at the same
        // place) is dropped: come from a neighbouring point.
        const QPoint target = PointIn(group, index, offset);
        QTest::mouseMove(Viewport(), target - QPoint(2, 2));
        QTest::mouseMove(Viewport(), target);
    }

    bool Enlarged(int group, int index) {
        return View().PosterFrameSizeOf(group, index) == kPosterHoverSize &&
               View().PlayButtonRectOf(group, index).size() == kPlayHoverSize;
    }
    bool AtRest(int group, int index) {
        return View().PosterFrameSizeOf(group, index) == kPosterRestSize &&
               View().PlayButtonRectOf(group, index).size() == kPlayRestSize;
    }

    TempHome home;
    QWidget window;
    QLineEdit* edit = nullptr;
    QWidget* sink = nullptr;
    // Made with the defaults: there is no settings file in the temporary home.
    ImageList wall{(LoadSettings(), &window)};
};

}  // namespace cineshelf::test
