#pragma once

#include "ui/panes/DSFittedColumnsTableView.h"

#include <QList>

class DSRecordsTableHeaderView;
class DSRecordsViewDelegate;

// The records grid: Return, Tab and Backtab move editing on between cells
// as a spreadsheet does, Delete removes the selected columns, and the
// clipboard's keys copy, cut and paste blocks of cells. Its columns open
// fitted to their texts; a text wider than its column shows its start and
// end around an ellipsis ("North…olina", "North…akota"), and whole as a
// tooltip.
class DSRecordsTableView : public DSFittedColumnsTableView
{
    // A meta-object of its own: the pane's interface file binds the grid by
    // its type.
    Q_OBJECT

public:
    explicit DSRecordsTableView(QWidget *parent = nullptr);

    // The pane the grid and its header report to; null at the pane's
    // teardown.
    void setRecords_delegate(DSRecordsViewDelegate *pane);
    // The grid's own header, made with it: the column the user clicked.
    DSRecordsTableHeaderView *recordsHeader() const { return m_header; }
    // Starts editing a cell with its text selected, its row selected alone.
    void editCell(int row, int column);
    // The same once the grid's window is active: at once when it is, else
    // when it next becomes active (a sheet closing hands activation back
    // later, and the focus it takes back would end an edit started before).
    void editCellWhenActive(int row, int column);

    // The block of cells the selection covers: the rows and the shown data
    // columns it touches (the record number only when it alone is
    // selected), each ascending; the current cell without a selection.
    // Empty when the grid has no cell.
    void selectedBlock(QList<int> *rows, QList<int> *gridColumns) const;
    // The block's texts on the clipboard, as tab-separated text as shown and
    // "text/csv" (ds_cell_text.h), and the cells' editor texts under the
    // grid's own type; false when there is no block.
    bool copyCells();
    // Copies the block, then empties the cells of it that can be typed
    // into, as one undo step.
    bool cutCells();
    // Whether a paste would type something: the table is being edited, the
    // clipboard holds text and the grid has a cell to start from.
    bool canPasteCells() const;
    // Types the clipboard's block into the cells from the block's first
    // data cell rightwards and downwards, as one undo step; false when
    // nothing was stored. A grid's own copy is typed as its editor texts,
    // so the cells take the copied values to the bit.
    bool pasteCells();

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The first (last) grid column shown that may be edited in the row, or
    // -1.
    int firstEditableColumn(int row) const;
    int lastEditableColumn(int row) const;

    DSRecordsViewDelegate *m_pane = nullptr;  // cleared by the pane's teardown
    DSRecordsTableHeaderView *m_header;  // a child of the grid
};
