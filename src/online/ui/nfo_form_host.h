#pragma once

#include <QString>
#include <string>

#include "library/video_db.h"
#include "platform/notifier.h"

class QWidget;

namespace cineshelf {

class ImageList;

// What the metadata editor needs from the main window.
class NfoFormHost {
  public:
    virtual ~NfoFormHost() = default;

    // The editor's parent.
    virtual QWidget* HostWindow() = 0;
    // The poster wall (element 101), whose items of the film the save updates.
    virtual ImageList& HostWall() = 0;
    // Message 1212: change one column of one store row.
    virtual void UpdateColumn(const ColumnUpdate& request) = 0;
    // Message 1513: show the film in the detail panel.
    virtual void ShowFilm(const std::string& path) = 0;
};

}  // namespace cineshelf
