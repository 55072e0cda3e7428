#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTextLayout;
class QTextLine;

namespace cineshelf {

class ActorLabels;
class FanArtPicture;
class PanelFitter;
class PlotView;

// A line of text of the panel (title, date, technical and genre lines): the text wraps at
// word boundaries, inside a word only when that word alone is wider than the line, and the
// element is as high as its rows. It is drawn with a dark outline, readable over the poster. Its
// contentsMargins() are its layout margins: the text keeps that far from the element's edges (the
// view options move the title with its top margin).
class TextShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

  public:
    explicit TextShape(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void clear() { setText(QString()); }
    void setTextColor(const QColor& color);
    QColor textColor() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The text of each row when the element is `width` wide (blanks at a break included).
    QStringList RowTexts(int width) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Lays the text out in rows of `width` pixels; returns the height of the rows.
    qreal LayOut(QTextLayout& layout, qreal width) const;
    // Shortens the row `line`, holding one word wider than `width`, to what fits.
    static void FitWideWord(QTextLayout& layout, QTextLine& line, qreal width);

    QString text_;
    QColor color_{255, 255, 255};
    static inline const QColor kTextOutline{0, 0, 0, 110};
};

// The object names of the detail panel's parts ("element-N"), which tests find them by.
namespace panel_id {
inline constexpr int kContainer = 700;  // the whole panel, shown or hidden as one
inline constexpr int kTitle = 26;       // the film's title
inline constexpr int kPosterBox = 800;  // the element the poster is painted on
inline constexpr int kDateLine = 751;   // premiere date, runtime and file size
inline constexpr int kTechLine = 752;   // container, frame size, frame rate, bit rate
inline constexpr int kGenreLine = 753;  // genres
inline constexpr int kPlot = 802;       // the plot
inline constexpr int kActors = 803;     // the actor labels
inline constexpr int kFanArt = 805;     // the fan-art picture
}  // namespace panel_id

// Width of the detail panel: the poster is painted into (0, 0, 300, 450) of the poster box.
inline constexpr int kDetailPanelWidth = 300;
// Top margin of the title while the poster is painted (below the poster's face) and while it
// is not. The title's layout margin is its contentsMargins(); its left margin is 6.
inline constexpr int kTitleTopWithPoster = 200;
inline constexpr int kTitleTopWithoutPoster = 60;

// The parts of the detail panel, top to bottom inside the poster box.
struct DetailPanelParts {
    QWidget* posterBox = nullptr;  // the poster is painted on it, under the other parts
    TextShape* title = nullptr;
    TextShape* dateLine = nullptr;   // premiere date, runtime and file size
    TextShape* techLine = nullptr;   // container, frame size, frame rate, bit rate
    TextShape* genreLine = nullptr;  // genres
    ActorLabels* actors = nullptr;
    PlotView* plot = nullptr;
    FanArtPicture* fanArt = nullptr;
    PanelFitter* fitter = nullptr;  // shows each block whole or leaves it out
};

// Lays the detail panel's parts out inside `container`: the poster box fills it and holds the
// title, the three lines, the actor labels, the plot and the fan-art. Every block is shown
// whole or not at all when the panel is short; the plot shows its whole rows.
DetailPanelParts BuildDetailPanel(QWidget* container);

}  // namespace cineshelf
