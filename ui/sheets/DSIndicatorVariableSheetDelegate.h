#pragma once

#include "ui/DSPredicateEditorRowTemplate.h"
#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

#include <QList>
#include <QObjectList>

class DSColumn;
class DSIndicatorLocalColumn;
class DSPredicateEditor;
class DSTable;
class QComboBox;

// The sheet of an indicator column from conditions
// ("IndicatorVariableSheet"): a predicate editor of comparisons on the
// other columns of the active table, combined as all (AND) or any (OR) by
// the pop-up above it. A new indicator is made in the active table when the
// sheet opens (inside its undo group), starting from a comparison of the
// column it was made from; saving inserts it right after that column and
// selects it; saving an existing one replaces its conditions. Cancelling
// undoes everything the sheet did.
//
// Main thread only.
class DSIndicatorVariableSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    // The sheet's own widgets; all null before its file is built. bind()
    // finds them among the objects the file built (a widget missing is
    // fatal) beside the builder, in ds_register_derived_column_sheets.cpp.
    struct Outlets
    {
        DSPredicateEditor *predicateEditor;
        QComboBox *compoundPopup;
    };
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    // The row templates of comparisons on the columns, grouped by kind in
    // the columns' order: numbers, durations, texts, instants, times of
    // day, indicators (other kinds are left out). The left side is each
    // column's long name when longName is set, else its name.
    static QList<DSPredicateEditorRowTemplate> rowTemplateArrayForColumns(const QList<DSColumn *> &columns,
                                                                          bool longName);

    // Opens the document's sheet on a new indicator of the active table
    // made from the column (may be null), or on the existing indicator
    // when edited is set; a beep while another sheet is up.
    static void showForColumn(DSDocumentContext *document, DSColumn *defaultColumn,
                              DSIndicatorLocalColumn *edited);

    DSIndicatorLocalColumn *column() const { return m_column; }
    bool column_is_new() const { return m_columnIsNew; }
    DSPredicateEditor *predicate_editor() const;
    // The pop-up of the combination: index 0 all (AND), 1 any (OR).
    QComboBox *compound_popup() const;

    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;
    void didEndSheet(QDialog *sheet, int returnCode) override;

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
    DSIndicatorLocalColumn *m_column = nullptr;
    DSColumn *m_defaultColumn = nullptr;
    bool m_columnIsNew = false;
};
