/*
 * Builds a main window over a temporary home whose settings name one library folder, with a
 * notifier that keeps each notice as text instead of showing it. Tests make files with Film, put
 * rows in the store with Store, and only then call InitMainWindow, so the window starts on that
 * data.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "library/settings.h"
#include "platform/notifier.h"
#include "support/find_element.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

// The main window on a temporary home with a library folder, and a notifier that records.
namespace cineshelf::test {

class RecordingNotifier : public Notifier {
  public:
    void Show(QWidget*, const QString& text, const QString& caption) override {
        // Each notice is kept as caption, colon, text, so a test compares one string per notice.
        notices.push_back((caption + ":" + text).toStdString());
    }
    std::vector<std::string> notices;
};

class MainWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        // SetUp runs after the members are built but before any test calls InitMainWindow, so the
        // setting is loaded before the window starts.
        WriteSetting(ini::kFilterSection, ini::kLibraryFolders, library.string());
        LoadSettings();
    }

    std::string Film(const std::string& name, const std::string& nfoTitle = {}) {
        const auto video = library / (name + ".mkv");
        test::WriteFile(video, "");
        if (!nfoTitle.empty()) {
            test::WriteFile(
                library / (name + ".nfo"),
                "<movie><title>" + nfoTitle + "</title><actor><name>Ann</name></actor></movie>");
        }
        return video.string();
    }

    // Stores the films as a scan would have, before the window starts.
    void Store(const std::vector<std::pair<std::string, std::string>>& films) {
        VideoDatabase store;
        store.Create();
        // Every row gets the actor Ann, which the actor searches rely on.
        for (const auto& [title, path] : films) store.AddItem(title, path, "Ann", "");
    }

    QString StatusText() { return FindElementAs<QLabel>(&window, main_id::kStatusText)->text(); }
    QAbstractButton* Button(int id) { return FindElementAs<QAbstractButton>(&window, id); }

    // Declared first because members are built in declaration order and the path below needs the
    // home.
    test::TempHome home;
    std::filesystem::path library = home.path() / "films";
    RecordingNotifier notifier;
    FilmLibrary filmLibrary;
    MainWindow window{filmLibrary, &notifier};
};

}  // namespace cineshelf::test
