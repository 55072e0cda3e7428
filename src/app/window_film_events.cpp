/*
 * Adapts the wall's film events to the main window. Each override first lets the WallFilmEvents
 * base update the wall, then keeps the detail panel, back button, search box and listing overlay
 * in step. The base gets two callbacks built here: one clears the shown film, the other passes
 * notices to the window. Scrolling to a chosen film is queued on the view's event loop, so it runs
 * after the scrolls already queued while the wall fills.
 */
#include "app/window_film_events.h"

#include <QMetaObject>
#include <QToolButton>

#include "app/listing_overlay.h"
#include "app/main_window.h"
#include "views/image_list.h"
#include "views/image_list_view.h"

namespace cineshelf {

WindowFilmEvents::WindowFilmEvents(ImageList& wall, MainWindow& window, QToolButton& backButton)
    : WallFilmEvents(
          wall, [&window] { window.ShowFilm(std::string()); },
          [&window](const std::string& text, const std::string& caption) {
              window.ShowNotice(text, caption);
          }),
      wall_(wall),
      window_(window),
      backButton_(backButton) {}

void WindowFilmEvents::CurrentFilmChosen(int group, int index) {
    // While the selection is kept, the chosen film is ignored entirely, including the base
    // handling.
    if (KeepsSelection()) return;
    WallFilmEvents::CurrentFilmChosen(group, index);
    // Queued on the view, the scroll runs after the earlier queued ones. The model and row are
    // checked again at that point, since the wall may have changed in the meantime.
    QMetaObject::invokeMethod(
        wall_.View(),
        [view = wall_.View(), index] {
            if (view->model() != nullptr && index < view->model()->rowCount()) {
                view->scrollTo(view->model()->index(index, 0));
            }
        },
        Qt::QueuedConnection);
}

void WindowFilmEvents::FilmRemoved(const std::string& path) {
    WallFilmEvents::FilmRemoved(path);
    // The panel is cleared only when it shows the removed film; any other shown film stays.
    if (window_.ShownFilm() == path) window_.ShowFilm(std::string());
}

void WindowFilmEvents::FilmMoved(const std::string& from, const std::string& to,
                                 const std::string& thumbnail) {
    WallFilmEvents::FilmMoved(from, to, thumbnail);
    if (window_.ShownFilm() == from) window_.ShowFilm(to);
}

void WindowFilmEvents::FilmRefreshed(const std::string& path, const std::string& thumbnail) {
    WallFilmEvents::FilmRefreshed(path, thumbnail);
    // The same path is shown again so that the panel follows the refresh.
    if (window_.ShownFilm() == path) window_.ShowFilm(path);
}

void WindowFilmEvents::ListingStarted() {
    WallFilmEvents::ListingStarted();
    // The overlay may be absent, so both listing hooks check for it.
    if (window_.Overlay() != nullptr) window_.Overlay()->ShowOpaque();
}

void WindowFilmEvents::ListingFinished() {
    WallFilmEvents::ListingFinished();
    if (window_.Overlay() != nullptr) window_.Overlay()->FadeOut();
}

void WindowFilmEvents::ResultsShown(bool shown) { backButton_.setEnabled(shown); }

void WindowFilmEvents::SearchLeft() { window_.SearchBox().SetText(QString()); }

}  // namespace cineshelf
