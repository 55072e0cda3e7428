#pragma once

#include <string>

#include "views/wall_film_events.h"

class QToolButton;

namespace cineshelf {

class ImageList;
class MainWindow;

// The window following the film events: the wall and the detail panel, the back button, the
// search box and the listing overlay. A current film also comes into view once the wall has
// done the scrolls it queued while filling (a listing's first film, an import's last).
class WindowFilmEvents : public WallFilmEvents {
  public:
    WindowFilmEvents(ImageList& wall, MainWindow& window, QToolButton& backButton);

    void CurrentFilmChosen(int group, int index) override;

    // The detail panel follows a film the watcher moved, removed or refreshed.
    void FilmRemoved(const std::string& path) override;
    void FilmMoved(const std::string& from, const std::string& to,
                   const std::string& thumbnail) override;
    void FilmRefreshed(const std::string& path, const std::string& thumbnail) override;

    void ListingStarted() override;
    void ListingFinished() override;
    void ResultsShown(bool shown) override;
    void SearchLeft() override;

  private:
    ImageList& wall_;
    MainWindow& window_;
    QToolButton& backButton_;
};

}  // namespace cineshelf
