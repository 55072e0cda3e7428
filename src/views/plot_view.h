#pragma once

#include <QColor>
#include <QTextEdit>

namespace cineshelf {

// The plot of the detail panel: a text box that draws only the rows it shows whole. When
// more text follows the last whole row, that row ends in an ellipsis; a row cut by the top or
// the bottom of the box (the panel is short, the plot scrolled by the wheel) is left out.
class PlotView : public QTextEdit {
    Q_OBJECT

  public:
    explicit PlotView(QWidget* parent = nullptr);

    void SetTextColor(const QColor& color) { textColor_ = color; }

    // The rows drawn now and whether the last of them ends in an ellipsis.
    struct ShownRows {
        int count = 0;
        bool elided = false;
        int bottom = 0;  // the lowest pixel of the rows' text, in the box's coordinates
    };
    ShownRows Shown() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Calls `row(layoutLine, topLeftOfItsBlock)` for each row of the document, top down,
    // in viewport coordinates.
    template <typename Visit>
    void ForEachRow(Visit&& row) const;

    QColor textColor_{255, 255, 255};
    static inline const QColor kTextOutline{0, 0, 0, 110};
};

}  // namespace cineshelf
