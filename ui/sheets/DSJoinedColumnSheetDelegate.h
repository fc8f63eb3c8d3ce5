#pragma once

#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

#include <QList>
#include <QObjectList>

class DSColumn;
class DSPredicateEditor;
class DSTable;

// The joined-column sheet ("JoinedColumnSheet"): a predicate editor whose
// rows pair a key column of the local table with one of the foreign table
// ("Store (Stores)" is "Store (Sales)"); indicator columns are never keys.
// Saving new columns makes one joined column in the local table for every
// foreign column of a kind that can be joined, at the top of the local
// table, each with its own copy of the conditions, then shows the local
// table with them selected; saving an edit replaces the joined column's
// conditions. All rows must hold together. Cancelling undoes everything the
// sheet did.
//
// Callers set the four properties (showForNewColumns() does it for the
// sidebar's drop and the Join to Table menu), then show the sheet. Main
// thread only.
class DSJoinedColumnSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    // The sheet's own widgets; all null before its file is built. bind()
    // finds them among the objects the file built (a widget missing is
    // fatal) beside the builder, in ds_register_derived_column_sheets.cpp.
    struct Outlets
    {
        DSPredicateEditor *predicateEditor;
    };
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    // YES: make joined columns of the foreign columns; NO: edit the joined
    // column in columns.
    bool columns_are_new = false;
    // Not owned.
    QList<DSColumn *> columns;
    DSTable *local_table = nullptr;
    DSTable *foreign_table = nullptr;

    // Opens the document's sheet to bring the foreign table's columns into
    // the local table; a beep while another sheet is up, nothing without
    // columns.
    static void showForNewColumns(DSDocumentContext *document, const QList<DSColumn *> &columns,
                                  DSTable *foreign, DSTable *local);
    // Opens it on the conditions of a joined column.
    static void showForJoinedColumn(DSDocumentContext *document, DSColumn *joined);

    DSPredicateEditor *predicate_editor() const;

    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;
    void didEndSheet(QDialog *sheet, int returnCode) override;

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
    static DSJoinedColumnSheetDelegate *sheetOf(DSDocumentContext *document);
};
