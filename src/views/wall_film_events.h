#pragma once

#include <functional>
#include <string>

#include "scan/film_events.h"

namespace cineshelf {

class ImageList;

// The poster wall following the film events: the films go to ImageList, the current film's
// end and the notices to the window's callbacks. Used on the UI thread; workers' events reach
// it through UiThreadFilmEvents.
class WallFilmEvents : public FilmEvents {
  public:
    using ShowNotice = std::function<void(const std::string& text, const std::string& caption)>;

    WallFilmEvents(ImageList& wall, std::function<void()> clearCurrentFilm, ShowNotice showNotice);

    void GroupEmptied(int group) override;
    void FilmAdded(int group, const WallItem& film, FilmArrival arrival) override;
    void FilmsAddedComplete() override;
    void FilmChanged(const std::string& path, const std::string& title,
                     const std::string& date) override;
    void FilmMoved(const std::string& from, const std::string& to,
                   const std::string& thumbnail) override;
    void FilmRefreshed(const std::string& path, const std::string& thumbnail) override;
    void FilmProbed(const std::string& path, const std::string& info) override;
    void FilmRemoved(const std::string& path) override;
    void GroupShown(int group, bool shown) override;
    void CurrentFilmChosen(int group, int index) override;
    void CurrentFilmCleared() override;
    void ListingStarted() override;
    void ListingFinished() override;
    void StatusChanged(const std::string& text) override;
    void Notice(const std::string& text, const std::string& caption) override;

  protected:
    // Whether a film the library chooses now leaves the wall's selection as it is: outside a
    // listing (an import's or a scan's last film) while the user has a film selected, so that
    // films arriving neither move the selection nor scroll the wall.
    bool KeepsSelection() const;

  private:
    ImageList& wall_;
    bool listing_ = false;
    std::function<void()> clearCurrentFilm_;
    ShowNotice showNotice_;
};

}  // namespace cineshelf
