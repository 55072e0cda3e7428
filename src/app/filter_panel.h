#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "scan/film_filter.h"

class QVBoxLayout;

namespace cineshelf {

class MainWindow;

inline constexpr int kFilterPanelWidth = 380;
inline constexpr int kFilterPanelMaxHeight = 560;

// How a facet value reads on its button: "剧情 (12)", a decade as "1990年代 (7)".
QString FacetValueText(Facet facet, const FacetCount& value);

// The filter panel (分类查找): a popup beside its button with every facet's values and their
// counts. Each choice lists the matching films at once (LibraryListing::FilterLibrary); 清除
// goes back to the library. It closes on a press outside it or on Esc.
class FilterPanel : public QWidget {
    Q_OBJECT
  public:
    FilterPanel(MainWindow& window, QWidget* button);

    // The filter the panel's choices make.
    const FilmFilter& Filter() const { return filter_; }
    // Chooses or drops one value (what a click on its button does).
    void Choose(Facet facet, const std::string& value, bool chosen);
    void SetYearRange(int from, int to);
    void Clear();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The panel's parts, top to bottom: the scrolled body, the title with 清除, each facet's
    // name and values (the decade with the year range below them).
    void Build(const std::array<std::vector<FacetCount>, kFacetCount>& facets);
    QWidget* AddScrolledBody();
    void AddHeader(QWidget* body, QVBoxLayout* column);
    void AddFacetChoices(QWidget* body, QVBoxLayout* column, Facet facet,
                         const std::vector<FacetCount>& values);
    void AddYearRange(QWidget* body, QVBoxLayout* column);
    void Apply();

    MainWindow& window_;
    FilmFilter filter_;
};

// Opens the panel beside `button`; it deletes itself when it closes.
FilterPanel* OpenFilterPanel(MainWindow& window, QWidget* button);

}  // namespace cineshelf
