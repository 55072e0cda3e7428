#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

#include "views/actor_labels.h"
#include "views/fan_art_picture.h"
#include "views/nfo_box_layout.h"

class QTextEdit;
class QWidget;

namespace cineshelf {

// The detail panel: the selected film's poster (painted through a fading mask), title, date
// and runtime, technical line, genres, actor labels, plot and fan-art. The elements come from
// the main window (BuildDetailPanel makes them); the panel takes them by their ids.
class NfoBox : public QObject {
    Q_OBJECT

  public:
    // Rows of the plot: 14 pixels high with 2 pixels between them.
    static constexpr int kPlotRowHeight = 14;
    static constexpr int kPlotRowSpace = 2;
    // The rectangle of the poster box the poster is drawn into.
    static constexpr int kPosterWidth = 300;
    static constexpr int kPosterHeight = 450;

    explicit NfoBox(QObject* parent = nullptr);

    // Takes the panel's elements from the window `window` (poster box `pID`, normally 800),
    // sets up the plot box, the actor labels and the fan-art picture, and loads the mask.
    void Create(QWidget* window, int pID);

    // Shows the film `FileName` (its NFO, poster thumbnail and fan-art are looked up beside it
    // and in the cache) with the technical text `Info` the library stores for it; an empty
    // `FileName` empties the panel.
    void ShowFilm(const std::string& FileName, const std::string& Info);
    // Empties every field; the fan-art is hidden.
    void Clear();
    // Poster painting on or off (the poster is painted only while the panel is shown too).
    void SetPosterShown(bool show);
    // Shows or hides the whole panel (element 700).
    void SetPanelShown(bool show);

    bool IsPanelShown() const { return panelShown_; }
    bool IsPosterShown() const { return posterShown_; }
    // The poster thumbnail being shown, or empty.
    const std::string& PosterPath() const { return posterPath_; }
    ActorLabels& ActorList() { return actorLabels_; }
    FanArtPicture& FanArt() { return fanArt_; }

  signals:
    // An actor label was clicked: the main window lists that actor's films (actor search).
    void actorClicked(const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PaintPoster();
    void SetPlot(const QString& text);
    void SetLine(TextShape* line, const std::string& text);

    QPointer<TextShape> title_;
    QPointer<QWidget> posterBox_;
    QPointer<QTextEdit> plot_;
    ActorLabels actorLabels_;
    FanArtPicture fanArt_;

    QPointer<QWidget> window_;
    QPointer<QWidget> container_;
    QPointer<TextShape> dateLine_;
    QPointer<TextShape> techLine_;
    QPointer<TextShape> genreLine_;
    std::string posterPath_;
    QImage mask_;
    bool panelShown_ = true;
    bool posterShown_ = true;
};

}  // namespace cineshelf
