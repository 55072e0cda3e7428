#pragma once

#include <QObject>
#include <QWidget>
#include <set>
#include <vector>

namespace cineshelf {

// Keeps every block of the detail panel whole or leaves it out. When the panel is short (a
// small window, a large scale factor, a long title, many actors) the blocks are placed top
// down and the first one that does not fit whole is left out with every block below it. The
// plot takes what is left and draws its whole rows only (PlotView); the fan-art, a fixed-size
// picture at the bottom, is shown only when the plot keeps two rows above it. Without this
// the box layout squeezes the blocks and cuts them.
//
// The fitter alone shows and hides the blocks it is given; a block the view options switch
// off stays hidden. The fan-art hides itself (a film without one, the view options), so the
// fitter hides its holder instead.
class PanelFitter : public QObject {
  public:
    // `blocks` top down, the plot among them, in `box`'s vertical layout; the fan-art's
    // holder below them.
    PanelFitter(QWidget* box, std::vector<QWidget*> blocks, QWidget* plot, QWidget* fanArtHolder,
                QWidget* fanArt);

    // The view options' switch of a block (the actor labels, the plot).
    void SetSwitchedOff(QWidget* block, bool off);
    bool IsSwitchedOff(QWidget* block) const { return off_.count(block) > 0; }

    // The plot keeps two rows above the fan-art; the fan-art is left out before that.
    static constexpr int kPlotRowsAboveFanArt = 2;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fit();
    int HeightOf(QWidget* block, int width) const;

    QWidget* box_;
    std::vector<QWidget*> blocks_;
    QWidget* plot_;
    QWidget* holder_;
    QWidget* fanArt_;
    std::set<QWidget*> off_;
    bool fitting_ = false;
};

}  // namespace cineshelf
