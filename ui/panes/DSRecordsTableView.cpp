#include "ui/panes/DSRecordsTableView.h"

#include "model/util/ds_cell_text.h"
#include "ui/document/DSOnWindowEvent.h"
#include "ui/panes/DSCutTextItemDelegate.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsTableHeaderView.h"
#include "ui/panes/DSRecordsViewDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>
#include <QLineEdit>

namespace {

// The grid's own clipboard type: the cells' editor texts, tab-separated as
// the plain text is, which paste types back as the values themselves.
constexpr char k_cellsType[] = "application/x-ostrel-cells";

} // namespace

DSRecordsTableView::DSRecordsTableView(QWidget *parent)
    : DSFittedColumnsTableView(parent), m_header(new DSRecordsTableHeaderView(this))
{
    setHorizontalHeader(m_header);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Records are dragged onto a model in the sidebar; the grid takes no
    // drops. Its data source decides which cells may be dragged.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // One line a cell: a wrapped text would show its first words alone
    // ("North …" for both "North Carolina" and "North Dakota"). Names that
    // differ at their end stay told apart in a narrow column.
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegate(new DSCutTextItemDelegate(this));
}

void DSRecordsTableView::setRecords_delegate(DSRecordsViewDelegate *pane)
{
    m_pane = pane;
    m_header->setRecords_delegate(pane);
}

int DSRecordsTableView::firstEditableColumn(int row) const
{
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c) && model()->flags(model()->index(row, c)) & Qt::ItemIsEditable)
            return c;
    return -1;
}

int DSRecordsTableView::lastEditableColumn(int row) const
{
    for (int c = model()->columnCount() - 1; c >= 0; --c)
        if (!isColumnHidden(c) && model()->flags(model()->index(row, c)) & Qt::ItemIsEditable)
            return c;
    return -1;
}

void DSRecordsTableView::editCell(int row, int column)
{
    const QModelIndex cell = model()->index(row, column);
    if (!cell.isValid())
        return;
    selectRow(row);
    scrollTo(cell);
    setCurrentIndex(cell);
    edit(cell);
    // Closed editors linger until deleted later: the open one is shown.
    for (auto *field : viewport()->findChildren<QLineEdit *>())
        if (field->isVisible())
            field->selectAll();
}

void DSRecordsTableView::editCellWhenActive(int row, int column)
{
    if (isActiveWindow())
        return editCell(row, column);
    QPointer<DSRecordsTableView> grid(this);
    new DSOnWindowEvent(window(), QEvent::WindowActivate, [grid, row, column] {
        if (grid)
            grid->editCell(row, column);
    });
    window()->activateWindow();
}

void DSRecordsTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
const QModelIndex current = currentIndex();
    const int rows = model()->rowCount(), row = current.row(), column = current.column();
    // The view's own moves skip our rules: it ends the edit and we move.
    DSFittedColumnsTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!current.isValid())
        return;
    switch (hint) {
    case QAbstractItemDelegate::SubmitModelCache: {  // Return
        if (row >= rows - 1)
            return;
        const QString below = model()->index(row + 1, column).data(Qt::EditRole).toString();
        if (below.isEmpty())
            editCell(row + 1, column);
        return;
    }
    case QAbstractItemDelegate::EditPreviousItem: {  // Backtab
        if (row > 0 && column == firstEditableColumn(row)) {
            const int last = lastEditableColumn(row - 1);
            editCell(row - 1, last < 0 ? model()->columnCount() - 1 : last);
        } else if (column > 0) {
            for (int c = column - 1; c >= 0; --c)
                if (!isColumnHidden(c) && model()->flags(model()->index(row, c)) & Qt::ItemIsEditable)
                    return editCell(row, c);
        }
        return;
    }
    case QAbstractItemDelegate::EditNextItem: {  // Tab
        if (column < model()->columnCount() - 1) {
            for (int c = column + 1; c < model()->columnCount(); ++c)
                if (!isColumnHidden(c) && model()->flags(model()->index(row, c)) & Qt::ItemIsEditable)
                    return editCell(row, c);
            return;
        }
        if (row == rows - 1 && m_pane)
            m_pane->addRecordAndEdit(-1);
        else {
            const int first = firstEditableColumn(row + 1);
            editCell(row + 1, first < 0 ? 1 : first);
        }
        return;
    }
    default:
        return;
    }
}

void DSRecordsTableView::keyPressEvent(QKeyEvent *event)
{
    // The clipboard keys reach the grid itself when the Edit menu's
    // shortcuts do not take them first (the view claims Copy for its own):
    // they do what the menu's items do.
    if (state() != EditingState) {
        const std::pair<QKeySequence::StandardKey, bool (DSRecordsTableView::*)()> clipboardKeys[] = {
            {QKeySequence::Copy, &DSRecordsTableView::copyCells},
            {QKeySequence::Cut, &DSRecordsTableView::cutCells},
            {QKeySequence::Paste, &DSRecordsTableView::pasteCells}};
        for (const auto &[key, command] : clipboardKeys)
            if (event->matches(key)) {
                (this->*command)();
                event->accept();
                return;
            }
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && state() != EditingState && m_pane &&
        m_pane->deleteSelectedColumns()) {
        event->accept();
        return;
    }
    DSFittedColumnsTableView::keyPressEvent(event);
}

void DSRecordsTableView::selectedBlock(QList<int> *rows, QList<int> *gridColumns) const
{
    rows->clear();
    gridColumns->clear();
    QModelIndexList cells = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    for (const QModelIndex &cell : cells) {
        if (isColumnHidden(cell.column()))
            continue;
        if (!rows->contains(cell.row()))
            rows->append(cell.row());
        if (!gridColumns->contains(cell.column()))
            gridColumns->append(cell.column());
    }
    std::sort(rows->begin(), rows->end());
    std::sort(gridColumns->begin(), gridColumns->end());
    // The record number is the grid's, not the table's data.
    if (gridColumns->size() > 1 && gridColumns->first() == 0)
        gridColumns->removeFirst();
}

bool DSRecordsTableView::copyCells()
{
    auto *cells = dynamic_cast<DSRecordsTableDelegate *>(model());
    QList<int> rows, gridColumns;
    selectedBlock(&rows, &gridColumns);
    if (!cells || rows.isEmpty() || gridColumns.isEmpty())
        return false;
    const QList<QStringList> texts = cells->textsOfCells(rows, gridColumns);
    auto *data = new QMimeData;
    data->setText(ds_cells_to_tsv(texts));
    // A program that reads the CSV gets the stored values and the columns'
    // names; the plain text is what the grid shows, for pasting as shown
    // elsewhere; a paste into a grid types back the values themselves.
    data->setData(QStringLiteral("text/csv"), ds_cells_to_csv(cells->valuesOfCells(rows, gridColumns)).toUtf8());
    data->setData(QLatin1String(k_cellsType), ds_cells_to_tsv(cells->editTextsOfCells(rows, gridColumns)).toUtf8());
    QApplication::clipboard()->setMimeData(data);
    return true;
}

bool DSRecordsTableView::cutCells()
{
    auto *cells = dynamic_cast<DSRecordsTableDelegate *>(model());
    if (!cells || !copyCells())
        return false;
    QList<int> rows, gridColumns;
    selectedBlock(&rows, &gridColumns);
    const QList<QStringList> empty(rows.size(), QStringList(gridColumns.size()));
    cells->storeTexts(empty, rows, gridColumns);
    return true;
}

bool DSRecordsTableView::canPasteCells() const
{
    auto *cells = dynamic_cast<DSRecordsTableDelegate *>(model());
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QList<int> rows, gridColumns;
    selectedBlock(&rows, &gridColumns);
    if (!cells || !data || !data->hasText() || rows.isEmpty())
        return false;
    const int column = std::max(1, gridColumns.first());
    return column < cells->columnCount() && cells->flags(cells->index(rows.first(), column)) & Qt::ItemIsEditable;
}

bool DSRecordsTableView::pasteCells()
{
    auto *cells = dynamic_cast<DSRecordsTableDelegate *>(model());
    if (!cells || !canPasteCells())
        return false;
    QList<int> rows, gridColumns;
    selectedBlock(&rows, &gridColumns);
    // A grid's own copy types back its values; another program's, its text.
    const QMimeData *data = QApplication::clipboard()->mimeData();
    const QString cellsType = QLatin1String(k_cellsType);
    const QList<QStringList> texts =
        ds_cells_from_tsv(data->hasFormat(cellsType) ? QString::fromUtf8(data->data(cellsType)) : data->text());
    // From the block's first data cell, over as many rows and grid columns
    // as the clipboard has.
    QList<int> targetRows, targetColumns;
    for (qsizetype i = 0; i < texts.size(); ++i)
        targetRows << rows.first() + int(i);
    qsizetype width = 0;
    for (const QStringList &line : texts)
        width = std::max(width, line.size());
    for (qsizetype j = 0; j < width; ++j)
        targetColumns << std::max(1, gridColumns.first()) + int(j);
    return cells->storeTexts(texts, targetRows, targetColumns) > 0;
}
