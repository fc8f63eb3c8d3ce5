#pragma once

#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

#include <QAbstractItemDelegate>
#include <QCborValue>
#include <QList>
#include <QObjectList>

class DSColumn;
class DSNumericRecodeColumn;
class QAbstractButton;
class QTableWidget;
class QTableWidgetItem;

// The recode sheet ("RecodeVariableSheet"): one row per distinct value of
// the input, with the input's label of it, the code it maps to and the
// recoded column's label of that code. The user types codes row after row
// (the editor moves to the next row), numbers every value at once (smart
// recode) or clears the mapping. With recode_column null the sheet makes a
// new recoded column of input_column, "New Recode of <input>", treated as
// categories; saving inserts it right after its input, selects it and
// expands its codes in the summary's statistics outline. Every edit made
// while the sheet is up, the new column included, is one undo group:
// cancelling undoes them all.
//
// The column menu sets the properties, then shows the sheet. Main thread
// only.
class DSRecodeVariableSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    // The sheet's own widgets; all null before its file is built. bind()
    // finds them among the objects the file built (a widget missing is
    // fatal) beside the builder, in ds_register_derived_column_sheets.cpp.
    struct Outlets
    {
        QTableWidget *table;
        QAbstractButton *smartRecodeButton;
        QAbstractButton *clearButton;
    };
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    // The recoded column edited (null: make a new one) and the column a new
    // one recodes. Not owned.
    DSNumericRecodeColumn *recode_column() const { return m_recodeColumn; }
    void setRecode_column(DSNumericRecodeColumn *column) { m_recodeColumn = column; }
    DSColumn *input_column() const { return m_inputColumn; }
    void setInput_column(DSColumn *column) { m_inputColumn = column; }
    bool column_is_new() const { return m_columnIsNew; }

    // Opens the document's recode sheet on a new recode of the input, or on
    // the recoded column when input is null; a beep while another sheet is
    // up.
    static void showForColumn(DSDocumentContext *document, DSColumn *input, DSNumericRecodeColumn *edited);

    QTableWidget *table() const;
    // The input value of a row of the table (invalid past the rows).
    QCborValue inputValueAtIndex(int row) const;

    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;
    void didEndSheet(QDialog *sheet, int returnCode) override;
    // Numbers the values 1, 2, 3 ... keeping codes already given.
    void smartRecode(QObject *sender);
    // Forgets every code and every label of a code.
    void clearValues(QObject *sender);

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
    void reloadTable();
    // Writes an edited cell into the columns, then moves the editor on.
    void cellEdited(QTableWidgetItem *item);
    // An edit of the table ended with the hint of the key that ended it.
    void editorClosed(QAbstractItemDelegate::EndEditHint hint);
    QString inputValueText(const QCborValue &value) const;

    DSNumericRecodeColumn *m_recodeColumn = nullptr;
    DSColumn *m_inputColumn = nullptr;
    bool m_columnIsNew = false;
    QList<QCborValue> m_index;
    bool m_reloading = false;
};
