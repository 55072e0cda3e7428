#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QStyledItemDelegate>

#include "views/poster_look.h"

namespace cineshelf {

class PosterCache;
class PosterHover;

// Paints one wall item in one pass: the poster with rounded corners (or the placeholder),
// the title and the subtitle under it, and the play button over the poster. The item sits at
// the top-left corner of its cell; the rest of the cell is the gap to the next column and row.
// Also makes the rename box that edits a title in place.
class PosterDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    PosterDelegate(PosterCache& cache, PosterHover& hover, QObject* parent = nullptr);
    ~PosterDelegate() override;

    void SetLook(const PosterLook& look) { look_ = look; }
    const PosterLook& Look() const { return look_; }
    void SetItemSize(QSize size) { itemSize_ = size; }
    QSize ItemSize() const { return itemSize_; }
    void SetSpacing(int column, int row);
    QSize CellSize() const;
    // Where an item lies in its cell: the column gap is split on both sides of it, so that
    // the wall's columns can be centred with the same gap at either edge.
    QPoint ItemOrigin(const QRect& cell) const {
        return cell.topLeft() + QPoint(columnSpace_ / 2, 0);
    }
    int ColumnSpace() const { return columnSpace_; }
    int RowSpace() const { return rowSpace_; }

    // The item whose title line the rename box covers (0: none).
    void SetRenaming(quint64 id) { renaming_ = id; }
    quint64 Renaming() const { return renaming_; }

    // The no-poster picture: "SysBtn\NO.png" of the resource archive, else a drawn one.
    const QPixmap& Placeholder() const;
    void Release();

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    const QImage& PlayPicture(qreal dpr) const;

    PosterCache& cache_;
    PosterHover& hover_;
    PosterLook look_;
    QSize itemSize_{kPosterItemWidth, kPosterItemHeight};
    int columnSpace_ = kDefaultPosterSpacing;
    int rowSpace_ = kDefaultPosterSpacing;
    quint64 renaming_ = 0;
    QFont titleFont_;
    mutable QPixmap placeholder_;
    mutable QImage play_;
    mutable qreal playDpr_ = 0;
};

}  // namespace cineshelf
