#pragma once

#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

#include <QList>
#include <QObjectList>

class DSStackedTable;
class DSTable;
class QAbstractButton;
class QComboBox;
class QTableWidget;
class QTableWidgetItem;

// The stacked-table sheet ("StackedTableSheet"): one row for every table
// of the document that is not itself stacked, with a check box that makes
// it an input and, per stacked column, a pop-up that chooses which of its
// columns feeds that stacked column (only compatible columns are enabled:
// numbers for numbers, texts for texts, indicators for indicators, time
// columns of the same relative unit for time columns).
//
// With stacked_table null the sheet makes a new stacked table from the
// active table (a stacked column per column it has, fed by it); tables
// ticked later are matched to the stacked columns by name, and choosing a
// column for one table fills the same stacked column of every other input
// table that has a compatible column of that name and no input yet.
// Every change is made on the entities at once inside the sheet's undo
// group: Cancel undoes them all, a new table included. Saving a new table
// puts the source name and source index columns first, names it "New
// Stacked Table" and makes it the last, active table.
//
// The Table menu sets the property, then shows the sheet. Main thread only.
class DSStackedTableSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    // The sheet's own widgets; all null before its file is built. bind()
    // finds them among the objects the file built (a widget missing is
    // fatal) beside the builder, in ds_register_time_column_sheets.cpp.
    struct Outlets
    {
        QTableWidget *tablesTable;
        QAbstractButton *selectAllButton;
        QAbstractButton *deselectAllButton;
    };
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    // The stacked table edited, or made by the sheet. Not owned; cleared
    // when the sheet ends.
    DSStackedTable *stacked_table() const { return m_stackedTable; }
    void setStacked_table(DSStackedTable *table) { m_stackedTable = table; }
    bool table_is_new() const { return m_tableIsNew; }

    // Opens the document's sheet on the stacked table, or on a new one from
    // the active table when it is null; a beep while another sheet is up.
    static void showForTable(DSDocumentContext *document, DSStackedTable *table);

    // Whether the column may feed the stacked column.
    static bool inputIsCompatible(DSColumn *column, DSColumn *stackedColumn);

    QTableWidget *tables_table() const;
    // The table of a row (the document's tables less the stacked ones, in
    // their order), or null.
    DSTable *inputTableAtIndex(int row) const;
    // The stacked column of a table-view column ("column<index>"), or null.
    DSColumn *longColumnForTableColumn(int column) const;
    // The pop-up of a row's stacked-column cell, or null.
    QComboBox *popupAt(int row, int column) const;

    // Makes the table an input, feeding each named stacked column from its
    // compatible column of that name.
    void addInputTable(DSTable *table);
    // Feeds the stacked column from the table's column (none: nothing), then
    // every other input table without an input for it from its compatible
    // column of the same name.
    void setInputColumn(DSColumn *column, DSTable *table, DSColumn *longColumn);
    void selectAll(QObject *sender);
    void deselectAll(QObject *sender);
    // Rebuilds the view's columns and rows from the stacked table.
    void rebuildColumnsTable();

    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;
    void didEndSheet(QDialog *sheet, int returnCode) override;

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
    QList<DSTable *> inputTables() const;
    void enabledChanged(QTableWidgetItem *item);
    // The pop-up of the stacked column for the row's table.
    QComboBox *makePopup(DSTable *table, DSColumn *longColumn);
    DSStackedTable *makeStackedTable(DSTable *active);

    DSStackedTable *m_stackedTable = nullptr;
    bool m_tableIsNew = false;
    bool m_rebuilding = false;
};
