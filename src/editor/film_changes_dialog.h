#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

#include "online/film_changes.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace cineshelf {

// The list of changes the metadata editor shows before it saves: for each field its value now
// and after the save, with a checkbox for the fields the save can change (checked as
// PlanFilmChanges says); the film's poster now and the downloaded one side by side, with the
// choice between them. Accepted with 保存, the checked fields are Chosen().
class FilmChangesDialog : public QDialog {
    Q_OBJECT
  public:
    FilmChangesDialog(QWidget* parent, std::vector<FieldChange> changes);

    FieldChoice Chosen() const;
    const std::vector<FieldChange>& Changes() const { return changes_; }

    // The texts a field's row shows, as the user reads them.
    static QString BeforeText(const FieldChange& change);
    static QString AfterText(const FieldChange& change);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void AddPosterChoice(QVBoxLayout* body, const FieldChange& poster);

    std::vector<FieldChange> changes_;
    std::array<QCheckBox*, kFilmFields.size()> checks_{};
};

}  // namespace cineshelf
