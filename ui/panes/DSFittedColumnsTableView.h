#pragma once

#include "ui/panes/DSTableView.h"

#include <QList>

// A table view whose columns are made as wide as their texts need when
// they first come into view, and that places itself by those widths: a
// cell scrolled to, and the end the scroll bar is moved to, show whole at
// once, however wide the table and the window.
class DSFittedColumnsTableView : public DSTableView
{
public:
    // Above this many columns the view measures none (each would cost more
    // than the view is worth): their widths stay fixed.
    static constexpr int measuredColumnLimit = 1000;
    // How many rows from the top a column's width is measured on.
    static constexpr int measuredRowCount = 60;

    explicit DSFittedColumnsTableView(QWidget *parent = nullptr);

    // Columns that come into the view (all of them for another table, or
    // when the first rows come into an empty view) are made as wide as the
    // widest of their header and first rows' texts, up to 40 average
    // characters, when they first come into view: a column out of sight is
    // never read for it (reading a cell of a stored column reads its whole
    // array in), and a window shows before any column is read.
    void setModel(QAbstractItemModel *model) override;
    // The width the column takes when it first comes into view.
    int fittedColumnWidth(int column) const;
    // Scrolls as the table view does; the columns that brings into view
    // for the first time are measured and the view placed again by their
    // widths, until the cell shows whole.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    // Gives the columns in view that came in since the last paint their
    // fitted widths, then paints.
    void paintEvent(QPaintEvent *event) override;
    // A move key that leaves the current cell where it is (End in the last
    // column) still brings the cell into view.
    void keyPressEvent(QKeyEvent *event) override;
    // Sets the scroll range for the widths and the viewport as they are; a
    // view at the end of its range stays there, its last column whole.
    void updateGeometries() override;
    // The scroll bar moved to the end of its range brings the last column
    // whole into view.
    void horizontalScrollbarValueChanged(int value) override;

private:
    // Every column waits to be measured (another table, or its first rows),
    // measured when it next shows.
    void measureAgain();
    // The first column in the viewport, not hidden, that waits to be
    // measured; -1 for none.
    int unmeasuredColumnInView() const;
    // Gives the column its fitted width if it waits to be measured (none
    // beyond the limit is); whether its width changed.
    bool measureColumn(int column);
    // Measures the columns in the viewport that wait to be; whether any
    // width changed.
    bool measureColumnsInView();
    // Measures the columns that show at the end of the range, and sets the
    // range again by their widths.
    void measureEndColumns();
    // The scroll range for the widths as they are, the view left where it
    // is.
    void updateScrollRange();
    // Moves the view to the end of its range, set again by the widths of
    // the columns that show there.
    void showEnd();

    // By column: whether it waits to be measured (the first column, a
    // record number, keeps its own width and never is).
    QList<bool> m_unmeasured;
    // The view shows the end of its range (its last column at the right
    // edge) and keeps it as widths and the viewport change.
    bool m_showsEnd = false;
    // Set while the view places itself: the scroll bar's moves are its own.
    bool m_placing = false;
    // Set while the table view sets the scroll range.
    bool m_layingOut = false;
};
