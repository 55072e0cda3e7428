#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

#include "views/actor_labels.h"
#include "views/fan_art_picture.h"
#include "views/nfo_box_layout.h"
#include "views/plot_view.h"

namespace cineshelf {

// The detail panel: the selected film's poster (painted through a fading mask), title, date
// and runtime, technical line, genres, actor labels, plot and fan-art, in a column of fixed
// width on the dark panel background.
class NfoBox : public QWidget {
    Q_OBJECT

  public:
    // Rows of the plot: 14 pixels high with 2 pixels between them.
    static constexpr int kPlotRowHeight = 14;
    static constexpr int kPlotRowSpace = 2;
    // The rectangle of the poster box the poster is drawn into.
    static constexpr int kPosterWidth = 300;
    static constexpr int kPosterHeight = 450;

    explicit NfoBox(QWidget* parent = nullptr);

    // Shows the film `videoPath` (its NFO, poster thumbnail and fan-art are looked up beside it
    // and in the cache) with the technical text `info` the library stores for it; an empty
    // path empties the panel.
    void ShowFilm(const std::string& videoPath, const std::string& info);
    // Empties every field; the fan-art is hidden.
    void Clear();
    // Poster painting on or off (the poster is painted only while the panel is shown too).
    void SetPosterShown(bool show);
    // Shows or hides the whole panel.
    void SetPanelShown(bool show);
    // The view options' switches of the actor labels and the plot. A block switched on is
    // shown when the panel has room for it whole.
    void SetActorsShown(bool show);
    void SetPlotShown(bool show);

    bool IsPanelShown() const { return panelShown_; }
    bool IsPosterShown() const { return posterShown_; }
    // The poster thumbnail being shown, or empty.
    const std::string& PosterPath() const { return posterPath_; }
    const std::string& PosterNote() const { return posterNote_; }
    ActorLabels& ActorList() { return *parts_.actors; }
    FanArtPicture& FanArt() { return *parts_.fanArt; }
    TextShape* TitleLine() const { return parts_.title; }
    PlotView* Plot() const { return parts_.plot; }
    QWidget* PosterBox() const { return parts_.posterBox; }

  signals:
    // An actor label was clicked: the main window lists that actor's films (actor search).
    void actorClicked(const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PaintPoster();
    void SetPlot(const QString& text);
    void SetLine(TextShape* line, const std::string& text);

    DetailPanelParts parts_;  // children of the panel
    std::string posterPath_;
    std::string posterNote_;  // said where the poster goes when there is none to show
    QImage mask_;
    bool panelShown_ = true;
    bool posterShown_ = true;
};

}  // namespace cineshelf
