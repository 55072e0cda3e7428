#include "views/panel_fitter.h"

#include <QEvent>
#include <QLayout>
#include <utility>

#include "views/nfo_box.h"

namespace cineshelf {

PanelFitter::PanelFitter(QWidget* box, std::vector<QWidget*> blocks, QWidget* plot,
                         QWidget* fanArtHolder, QWidget* fanArt)
    : QObject(box),
      box_(box),
      blocks_(std::move(blocks)),
      plot_(plot),
      holder_(fanArtHolder),
      fanArt_(fanArt) {
    box->installEventFilter(this);
    fanArt->installEventFilter(this);
}

void PanelFitter::SetSwitchedOff(QWidget* block, bool off) {
    if (off) {
        off_.insert(block);
    } else {
        off_.erase(block);
    }
    Fit();
}

bool PanelFitter::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            Fit();
            break;
        default:
            break;
    }
    return false;
}

int PanelFitter::HeightOf(QWidget* block, int width) const {
    if (block == plot_) return NfoBox::kPlotRowHeight;  // one whole row at least
    return block->hasHeightForWidth() ? block->heightForWidth(width) : block->sizeHint().height();
}

void PanelFitter::Fit() {
    QLayout* layout = box_->layout();
    if (layout == nullptr || fitting_) return;
    fitting_ = true;
    const int width = box_->width();
    const QMargins margins = layout->contentsMargins();
    const int room = box_->height() - margins.top() - margins.bottom();
    const int gap = layout->spacing();
    int used = 0;
    bool full = false;
    bool plotShown = false;
    for (QWidget* block : blocks_) {
        bool show = false;
        if (!off_.count(block)) {
            const int needed = (used > 0 ? gap : 0) + HeightOf(block, width);
            full = full || used + needed > room;
            show = !full;
            if (show) used += needed;
            plotShown = plotShown || (show && block == plot_);
        }
        if (block->isHidden() == show) block->setVisible(show);
    }
    if (!fanArt_->isHidden()) {
        int needed = (used > 0 ? gap : 0) + fanArt_->minimumHeight();
        if (plotShown) needed += (kPlotRowsAboveFanArt - 1) * NfoBox::kPlotRowHeight;
        const bool show = !full && used + needed <= room;
        if (holder_->isHidden() == show) holder_->setVisible(show);
    }
    fitting_ = false;
}

}  // namespace cineshelf
