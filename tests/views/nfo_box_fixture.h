/*
 * Shared setup for the detail-panel tests: a fixed-width window laid out around one NfoBox, a
 * temporary home whose films folder holds fake videos, and helpers that write each video's NFO,
 * thumbnail and pictures. Tests first write files with MakeVideo, WritePicture or NfoXml, then
 * call Show, then read results back through Text, Plot, Element and LabelTexts. These accessors
 * find widgets by panel id inside the window. NfoText carries the fields that NfoXml turns into a
 * movie document.
 */
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QHBoxLayout>
#include <QImage>
#include <QTextEdit>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "metadata/cache_paths.h"
#include "support/find_element.h"
#include "support/temp_home.h"
#include "views/nfo_box.h"
#include "views/nfo_box_layout.h"

namespace cineshelf::test {

// What an NFO beside a test video says.
struct NfoText {
    std::string title;
    std::string premiered;
    std::string runtime;
    std::vector<std::string> genres;
    std::vector<std::string> actors;
    std::string plot;
};

// The title tag is written only when the title is non-empty, so an NFO without a title can be
// tested. Premiered, runtime and plot are always written, even when empty. Each genre and each
// actor becomes its own element in list order, empty actor names included.
inline std::string NfoXml(const NfoText& nfo) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movie>\n";
    if (!nfo.title.empty()) xml += "  <title>" + nfo.title + "</title>\n";
    xml += "  <premiered>" + nfo.premiered + "</premiered>\n";
    xml += "  <runtime>" + nfo.runtime + "</runtime>\n";
    xml += "  <plot>" + nfo.plot + "</plot>\n";
    for (const auto& genre : nfo.genres) xml += "  <genre>" + genre + "</genre>\n";
    for (const auto& actor : nfo.actors) {
        xml += "  <actor>\n    <name>" + actor + "</name>\n  </actor>\n";
    }
    return xml + "</movie>\n";
}

// A picture of one colour (the top-left pixel marked so a turned picture shows).
inline void WritePicture(const std::filesystem::path& file, QSize size, QColor color,
                         const char* format = "JPG") {
    std::filesystem::create_directories(file.parent_path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // An ASSERT inside a void helper returns only from this function: the calling test is marked
    // failed but keeps running.
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format, 95)) << file;
}

// A main window holding the detail panel, and a temporary program folder for the caches.
class PanelTest : public ::testing::Test {
  protected:
    // Zero layout margins make the box fill the window, so positions mapped into the window are
    // also positions within the box.
    PanelTest() {
        window.resize(kDetailPanelWidth, 1000);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&box);
    }

    // A video file in the temporary folder, with what is asked for beside it.
    std::filesystem::path MakeVideo(const std::string& name, const std::optional<NfoText>& nfo,
                                    bool thumbnail = false) {
        // The video holds placeholder bytes. replace_extension works on a copy, so the NFO gets
        // the same stem beside the video. The optional thumbnail is written at the cache path, 300
        // × 450 in posterColor.
        const std::filesystem::path video = films / name;
        WriteFile(video, "not really a video");
        if (nfo) {
            WriteFile(std::filesystem::path(video).replace_extension(".nfo"), NfoXml(*nfo));
        }
        if (thumbnail) WritePicture(ThumbnailCachePath(video), {300, 450}, posterColor);
        return video;
    }

    void Show(const std::filesystem::path& video, const std::string& info = {}) {
        box.ShowFilm(video.string(), info);
    }

    QString Text(int id) const {
        // The const_cast lets this const accessor pass the window on. A missing label returns '<no
        // label N>', so expectations fail showing a readable value.
        if (auto* label = FindElementAs<TextShape>(const_cast<QWidget*>(&window), id)) {
            return label->text();
        }
        return QStringLiteral("<no label %1>").arg(id);
    }
    QString Plot() const {
        return FindElementAs<QTextEdit>(const_cast<QWidget*>(&window), panel_id::kPlot)
            ->toPlainText();
    }
    QWidget* Element(int id) { return FindElement(&window, id); }

    QStringList LabelTexts() {
        QStringList texts;
        for (QAbstractButton* label : box.ActorList().Labels()) texts << label->text();
        return texts;
    }

    // Declaration order matters: films is built from home, and box is created with window as its
    // parent.
    TempHome home;
    std::filesystem::path films = home.path() / "films";
    QColor posterColor{220, 40, 40};
    QWidget window;
    NfoBox& box = *new NfoBox(&window);
};

}  // namespace cineshelf::test
