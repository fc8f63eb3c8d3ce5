/*
 * Drives the records grid from the active table. Buttons, filter text and header drags change the
 * table, and refreshView() then reloads the model, hides the columns the filter leaves out and
 * sets the controls; rebuildRecordsTable() is the heavier step for when the set or order of
 * columns changes. Both raise signals of their own, so rebuild and refresh flags keep the handlers
 * from re-entering. Grid column 0 is the record number, which puts table column n at grid column n
 * + 1, and grid rows become record numbers through the model's record index.
 */
#include "ui/panes/DSRecordsViewDelegate.h"

#include "derived/DSStackedTable.h"
#include "model/DSDataTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/ds_pane_ids.h"
#include "ui/panes/DSCreateDataColumnSheetDelegate.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsTableHeaderView.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/sheets/DSStackedTableSheetDelegate.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSPaneInfo.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <functional>
#include <set>

// The model exists from construction on, the grid only after didLoadNib(); hence the methods below
// test m_table but not m_model.
DSRecordsViewDelegate::DSRecordsViewDelegate() : m_model(std::make_unique<DSRecordsTableDelegate>(this)) {}

// The body runs before the members are destroyed, so the grid lets go of the model and the pane
// while both still exist.
DSRecordsViewDelegate::~DSRecordsViewDelegate()
{
    // The grid may outlive the pane by a turn of the event loop.
    detachViews();
}

const QString DSRecordsViewDelegate::paneId = DSPaneIds::records;

DSPaneInfo DSRecordsViewDelegate::paneInfo()
{
    return {
        .id = paneId,
        .title = QStringLiteral("Raw Data"),
        .toolbarLabel = QStringLiteral("Data"),
        .view = QStringLiteral("records_view"),
        .side = DSPaneInfo::Side::Data,
        .flag = 0x1,
        .make = [] { return std::make_unique<DSRecordsViewDelegate>(); },
        .registerNibs = DSRecordsNib::registerNib,
        // Back to the raw data past the tutorial's step 7: the tour restarts there.
        .tutorialWillShow =
            [](DSTutorialDelegate *tutorial) {
                // Step 7 leaves the tour where it is; step 8 sends it to step 3.
                if (tutorial->current_step() > 7)
                    tutorial->skipAheadToStep(3);
            },
    };
}

QString DSRecordsViewDelegate::nibName() const
{
    return QStringLiteral("DSStatDocumentRecords");
}

// Null without a document as well as without a table. A non-null result therefore implies a
// document, which lets the methods that have tested the table use document() directly.
DSTable *DSRecordsViewDelegate::active_table() const
{
    return document() ? document()->active_table() : nullptr;
}

void DSRecordsViewDelegate::didLoadNib()
{
    m_ui = DSRecordsNib::bind(top_level_objects());
    m_table = m_ui.recordsTable;
    m_model->setNumber_of_records_label(m_ui.numberOfRecordsLabel);
    m_table->setRecords_delegate(this);
    // Setting the model gives the grid a new selection model, so the selectionChanged connection
    // below has to come after this line.
    m_table->setModel(m_model.get());
    // Turning sorting on sorts at once by the header's indicator: the
    // table's own order is set by the next rebuild instead.
    m_model->setIs_rebuilding(true);
    m_table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_model->setIs_rebuilding(false);
    // The signal's first argument, the logical index, is not needed: columnMoved() undoes each
    // visual move, so visual and model positions agree before every drag.
    QObject::connect(m_table->horizontalHeader(), &QHeaderView::sectionMoved, this,
                     [this](int, int from, int to) { columnMoved(from, to); });
    // The drop button depends on the selected rows, so a selection change has to refresh the
    // controls. Changes raised while the model is being rebuilt or the pane refreshed are passed
    // over, as a refresh then would work on a half-built grid.
    QObject::connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_model->is_rebuilding() && !is_refreshing())
            refreshView(nullptr);
    });
    QObject::connect(m_ui.recordColumnFilterField, &QLineEdit::textEdited, this,
                     [this](const QString &text) { updateFilter(text); });
    // clicked() comes from a click and not from setChecked(), so refreshControls() can set the
    // check states without running these actions.
    const auto connectButton = [this](QAbstractButton *button, std::function<void(bool)> action) {
        QObject::connect(button, &QAbstractButton::clicked, this, std::move(action));
    };
    connectButton(m_ui.showCategoryLabelsButton, [this](bool on) { toggleShowCategoryLabels(on); });
    connectButton(m_ui.editTableButton, [this](bool on) { toggleEditingTable(on); });
    connectButton(m_ui.addRowsButton, [this](bool) { addRow(); });
    connectButton(m_ui.dropRowsButton, [this](bool) { dropSelectedRows(); });
    connectButton(m_ui.addColumnButton, [this](bool) { addColumn(); });
    m_createColumnSheet = std::make_unique<DSCreateDataColumnSheetDelegate>();
    m_createColumnSheet->setDocument(document());
    m_createColumnSheet->setRecords_delegate(this);
    m_createColumnSheet->awakeFromNib();
    DSStatDocumentViewDelegate::didLoadNib();
}

// The grid pointer is null before the interface file is loaded and again once the grid is
// destroyed; either way there is nothing to detach.
void DSRecordsViewDelegate::detachViews()
{
    if (!m_table)
        return;
    m_table->setRecords_delegate(nullptr);
    m_table->setModel(nullptr);
}

// The grid and the sheet drop their pointers to the pane before the base class tears down. The
// sheet is made in didLoadNib(), so a pane that was never loaded has none.
void DSRecordsViewDelegate::teardown()
{
    detachViews();
    if (m_createColumnSheet) {
        m_createColumnSheet->setRecords_delegate(nullptr);
        m_createColumnSheet->teardown();
    }
    DSStatDocumentViewDelegate::teardown();
}

void DSRecordsViewDelegate::rebuildRecordsTable()
{
    DSTable *table = active_table();
    if (!table || !m_table)
        return;
    // Makes columnMoved() ignore section moves during the rebuild, and is restored on every way
    // out. The model's own flag is raised and lowered by hand, so an early return added between
    // the two calls would leave it raised.
    QScopedValueRollback rebuilding(m_rebuilding, true);
    m_model->setIs_rebuilding(true);
    // setText() does not raise textEdited, so showing the table's stored filter does not come back
    // through updateFilter().
    m_ui.recordColumnFilterField->setText(table->column_filter_records);
    m_model->reload();
    QHeaderView *header = m_table->horizontalHeader();
    // Past the limit the user cannot resize the data columns; a table with exactly the limit's
    // number of columns still can be resized.
    const bool fixed = table->columns().size() > DSRecordsTableView::measuredColumnLimit;
    // One call for every section (the index column's is set back), not one
    // a column: each relays the header out.
    const QHeaderView::ResizeMode indexMode = header->sectionResizeMode(0);
    header->setSectionResizeMode(fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    header->setSectionResizeMode(0, indexMode);
    // Only a data table shows its sort column here; any other table, or one without a sort column,
    // gets the indicator on the record number.
    DSColumn *sortColumn = ds_object_cast<DSDataTable>(table) ? table->sort_by_column() : nullptr;
    const int sortSection = sortColumn ? m_model->gridColumnOfColumn(sortColumn) : 0;
    // With sorting enabled, a changed indicator makes the view sort the model. The model's flag
    // must still be up here, so it is lowered only afterwards.
    header->setSortIndicator(sortSection, table->sort_ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_model->setIs_rebuilding(false);
}

// Positions are visual and count hidden columns too. Dragging grid column 3 to 1 first moves the
// section back from 1 to 3, then moves table column 2 to 0, and the rebuild shows the new order. A
// drag from or to position 0 is only undone, since the record number is no table column.
void DSRecordsViewDelegate::columnMoved(int from, int to)
{
    DSTable *table = active_table();
    if (!table || m_rebuilding)
        return;
    QHeaderView *header = m_table->horizontalHeader();
    // Visual order goes back to the model's: the move is made in the table.
    {
        // Without the block, moving the section back would raise sectionMoved and call this method
        // again.
        QSignalBlocker block(header);
        header->moveSection(to, from);
    }
    if (from > 0 && to > 0)
        table->moveColumnAtIndex(from - 1, to - 1);
    rebuildRecordsTable();
    refreshView(nullptr);
}

void DSRecordsViewDelegate::refreshView(QObject *)
{
    if (m_isRefreshing)
        return;
    QScopedValueRollback guard(m_isRefreshing, true);
    DSTable *table = active_table();
    if (!table || !m_table)
        return;
    // A table of 4 columns needs 5 grid columns. Only the count is compared, so a change that
    // keeps it, such as a move, needs its own call to rebuildRecordsTable().
    if (m_model->columnCount() - 1 != table->columns().size())
        rebuildRecordsTable();
    m_model->reload();
    // A set, so that the loop's test for each column stays cheap in a wide table. The loop starts
    // at 1, which keeps the record number shown whatever the filter.
    const QSet<DSColumn *> shown = [&] {
        const QList<DSColumn *> matching = table->columnsMatching(table->column_filter_records);
        return QSet<DSColumn *>(matching.begin(), matching.end());
    }();
    // Only where it changes: each change relays the header out.
    for (int c = 1; c < m_model->columnCount(); ++c)
        if (const bool hide = !shown.contains(m_model->columnAtGridColumn(c)); hide != m_table->isColumnHidden(c))
            m_table->setColumnHidden(c, hide);
    refreshControls(table);
    if (DSDocumentWindowHost *host = document() ? document()->host() : nullptr)
        host->refreshFormattingOptionsForDocument(document());
}

// The padlock swaps two sets of controls: the add and drop buttons when open, the label switch and
// column search when closed. The instructions follow in turn: an unlocked table without columns
// asks for columns, one with 3 columns and no records asks for rows.
void DSRecordsViewDelegate::refreshControls(DSTable *table)
{
    const bool unlocked = table->edit_data_unlocked();
    const bool hasColumns = !table->columns().isEmpty();
    m_ui.addDropRowsView->setVisible(unlocked);
    m_ui.addColumnView->setVisible(unlocked);
    m_ui.showCategoryLabelsView->setVisible(!unlocked);
    m_ui.searchColumnsView->setVisible(!unlocked);
    m_ui.addColumnsInstructionText->setVisible(unlocked && !hasColumns);
    m_ui.addRowsInstructionText->setVisible(unlocked && hasColumns && table->num_records() <= 0);
    m_ui.showCategoryLabelsButton->setChecked(table->show_category_labels());
    m_ui.dropRowsButton->setEnabled(unlocked && numberOfSelectedRecords() > 0);
    m_ui.addRowsButton->setEnabled(unlocked && hasColumns);
    m_ui.editTableButton->setChecked(unlocked);
    // The tutorial's sample stays as it is.
    DSDocumentContext *document = this->document();
    m_ui.editTableButton->setEnabled(!(document && document->isTutorialRunning()));
}

int64_t DSRecordsViewDelegate::convertRowToIndex(int64_t row) const
{
    return m_model->recordIndex().recordAtRow(row);
}

// The column's number is read from the header's identifier text, not worked out from the grid
// position. A section whose identifier gives a negative number yields null, and callers skip it.
DSColumn *DSRecordsViewDelegate::columnForTableColumnIndex(int gridColumn) const
{
    DSTable *table = active_table();
    if (!table || !m_table)
        return nullptr;
    const int64_t number =
        DSRecordsTableDelegate::numberOfIdentifier(m_model->headerData(gridColumn, Qt::Horizontal, Qt::UserRole).toString());
    return number < 0 ? nullptr : table->columnAtIndex(number);
}

// Qt reports a column as selected only when all its rows are, so a few selected cells do not
// count.
QList<DSColumn *> DSRecordsViewDelegate::selectedColumns() const
{
    QList<DSColumn *> columns;
    if (m_table)
        for (const QModelIndex &index : m_table->selectionModel()->selectedColumns())
            if (DSColumn *column = columnForTableColumnIndex(index.column()))
                columns.append(column);
    // The selection lists columns in no promised order; callers get them by table index.
    std::sort(columns.begin(), columns.end(), [](DSColumn *a, DSColumn *b) { return a->index() < b->index(); });
    if (columns.isEmpty())
        if (DSTable *table = active_table(); table && table->sort_by_column())
            columns.append(table->sort_by_column());
    return columns;
}

// With B and C selected, a right-click on B gives B and C, while one on E gives E alone.
QList<DSColumn *> DSRecordsViewDelegate::clickedOrSelectedColumns() const
{
    QList<DSColumn *> selected = selectedColumns();
    DSRecordsTableHeaderView *header = m_table ? m_table->recordsHeader() : nullptr;
    DSColumn *clicked = header && header->clickedColumn() >= 0 ? columnForTableColumnIndex(header->clickedColumn()) : nullptr;
    if (clicked && !selected.contains(clicked))
        return {clicked};
    return selected;
}

// Only marks the header. The clicked column stays in force for clickedOrSelectedColumns() until
// resetClickedColumnIfNeeded() runs.
void DSRecordsViewDelegate::setClickedColumnNeedsReset(bool reset)
{
    if (DSRecordsTableHeaderView *header = m_table ? m_table->recordsHeader() : nullptr)
        header->setClickedColumnNeedsReset(reset);
}

void DSRecordsViewDelegate::resetClickedColumnIfNeeded()
{
    DSRecordsTableHeaderView *header = m_table ? m_table->recordsHeader() : nullptr;
    if (header && header->clickedColumnNeedsReset())
        header->resetClickedColumn();
}

qint64 DSRecordsViewDelegate::numberOfSelectedRecords() const
{
    return m_table ? m_table->selectionModel()->selectedRows().size() : 0;
}

// Holds record numbers, not grid rows: in a sorted grid, row 0 may be record 17.
DSIndexSet DSRecordsViewDelegate::selectedRecords() const
{
    DSIndexSet records;
    if (m_table)
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            if (const int64_t record = convertRowToIndex(index.row()); record >= 0)
                records.insert(record);
    return records;
}

// The ranges are gathered first and applied in one call, so the selection does not change, and
// refresh the pane, once for each record. If none of the records is shown, the old selection is
// simply cleared.
void DSRecordsViewDelegate::selectRecords(const DSIndexSet &records)
{
    if (!m_table || m_model->rowCount() == 0 || !m_table->selectionModel()->selectedColumns().isEmpty())
        return;
    QItemSelection selection;
    for (const qint64 record : records)
        if (const int64_t row = m_model->recordIndex().rowOfRecord(record); row >= 0 && row < m_model->rowCount())
            selection.select(m_model->index(int(row), 0), m_model->index(int(row), m_model->columnCount() - 1));
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// The click has already flipped the button. For a stacked table nothing is unlocked here, and the
// closing refresh sets the button back to the table's own state.
void DSRecordsViewDelegate::toggleEditingTable(bool on)
{
    DSTable *table = active_table();
    if (table && ds_object_cast<DSDataTable>(table)) {
        table->setEdit_data_unlocked(on);
        // Formats are not edited while values are typed in.
        if (on && document() && document()->host())
            document()->host()->hideFormattingOptions(nullptr);
    }
    // A stacked table has no cells of its own: the button edits its inputs.
    else if (auto *stacked = dynamic_cast<DSStackedTable *>(table))
        DSStackedTableSheetDelegate::showForTable(document(), stacked);
    refreshView(nullptr);
}

void DSRecordsViewDelegate::dropSelectedRows()
{
    DSTable *table = active_table();
    if (!table || !m_table)
        return;
    m_model->reload();
    // Must come before the drop, while the selected grid rows still map to the records they show.
    const DSIndexSet records = selectedRecords();
    table->dropRows(records);
    // The selection would otherwise stay on rows that now show other records.
    m_table->clearSelection();
    document()->refreshFiltersNoButtons(nullptr);
    document()->updateFilterSelections();
    refreshView(nullptr);
}

void DSRecordsViewDelegate::addRow()
{
    DSTable *table = active_table();
    if (!table || !m_table)
        return;
    document()->hideFiltersPane();
    // A new record goes last: the grid goes back to record order.
    table->setSort_by_column(nullptr);
    table->setSort_ascending(true);
    table->addRows(1);
    document()->refreshView(nullptr);
    refreshView(nullptr);
    // Takes grid row and record number to be the same, which holds only while the grid shows all
    // records in record order: 21 records after the add give row 20.
    const int row = int(table->num_records()) - 1;
    m_table->selectRow(row);
    m_table->scrollTo(m_model->index(row, 0));
}

// Called by the grid when Tab leaves the last cell; the argument is not used. Unlike addRow(), it
// leaves the table's sort order alone.
void DSRecordsViewDelegate::addRecordAndEdit(int)
{
    DSTable *table = active_table();
    if (!table || !m_table)
        return;
    // Read before the add, the row count is the index of the row to come: 20 rows are 0 to 19, and
    // the new one is 20.
    const int row = m_model->rowCount();
    table->addRows(1);
    // The mask grows with the table, so the new record is a row at once.
    document()->refreshFiltersNoButtons(nullptr);
    // The grid must have the new row before its cells are asked for their flags. If no shown cell
    // is editable, the record stays but no editor opens.
    refreshView(nullptr);
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_table->isColumnHidden(c) && m_model->flags(m_model->index(row, c)) & Qt::ItemIsEditable)
            return m_table->editCell(row, c);
}

// Gathers the columns itself because selectedColumns() falls back to the sort column, which Delete
// would then remove with nothing selected. On false the grid handles the key in its usual way.
bool DSRecordsViewDelegate::deleteSelectedColumns()
{
    DSTable *table = active_table();
    if (!table || !m_table)
        return false;
    QList<DSColumn *> columns;
    for (const QModelIndex &index : m_table->selectionModel()->selectedColumns())
        if (DSColumn *column = columnForTableColumnIndex(index.column()))
            columns.append(column);
    if (columns.isEmpty())
        return false;
    // Clearing raises selectionChanged and with it a refresh, which here still finds the columns
    // in the table.
    m_table->clearSelection();
    table->deleteColumns(columns);
    rebuildRecordsTable();
    document()->refreshFiltersWithButtons(nullptr);
    refreshView(nullptr);
    return true;
}

void DSRecordsViewDelegate::toggleShowCategoryLabels(bool on)
{
    if (DSTable *table = active_table())
        table->setShow_category_labels(on);
    refreshView(nullptr);
}

void DSRecordsViewDelegate::addColumn()
{
    if (m_createColumnSheet && document())
        m_createColumnSheet->showSheet(document()->document_window());
}

// The text is kept in the table, not in the pane, so each table gets its own filter back at the
// next rebuild.
void DSRecordsViewDelegate::updateFilter(const QString &text)
{
    if (DSTable *table = active_table())
        table->column_filter_records = text;
    refreshView(nullptr);
}

// Columns that are not in the grid are skipped. Without rows there are no cells to select, so the
// old selection is cleared and nothing scrolls.
void DSRecordsViewDelegate::revealColumns(const QList<DSColumn *> &columns)
{
    DSRecordsTableDelegate *grid = records_table_delegate();
    if (!records_table() || !grid || columns.isEmpty())
        return;
    QItemSelection selection;
    for (DSColumn *column : columns)
        if (const int section = grid->gridColumnOfColumn(column); section >= 0 && grid->rowCount() > 0)
            selection.select(grid->index(0, section), grid->index(grid->rowCount() - 1, section));
    records_table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Columns);
    if (const int first = grid->gridColumnOfColumn(columns.first()); first >= 0 && grid->rowCount() > 0)
        records_table()->scrollTo(grid->index(0, first));
}

