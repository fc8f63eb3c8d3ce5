#pragma once

#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

#include <QList>

#include <functional>

class DSTimeCompositionColumn;
class QButtonGroup;
class QComboBox;

// The base of the compose-date and compose-time sheets, which define a
// composed time column from part columns of the active table. Their
// pop-ups list the columns the caller offers first (the summary pane's
// selection), a separator, then every column of the table that the pop-up
// takes. Saving makes a new column after the last offered column (last
// without one) or redefines the edited one, purges it and selects it.
//
// Main thread only.
class DSTimeCompositionSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    // The column edited (null: a new one) and the offered columns. Not
    // owned; forgotten when the sheet ends.
    DSTimeCompositionColumn *time_composition_column() const { return m_column; }
    void setTime_composition_column(DSTimeCompositionColumn *column) { m_column = column; }
    QList<DSColumn *> input_columns() const { return m_inputColumns; }
    void setInput_columns(const QList<DSColumn *> &columns) { m_inputColumns = columns; }

    void didEndSheet(QDialog *sheet, int returnCode) override;

protected:
    // Opens the document's sheet of that property on the column (null: a
    // new one) with the offered columns; a beep while another sheet is up.
    static void showSheetOf(DSDocumentContext *document, const QString &property,
                            DSTimeCompositionColumn *column, const QList<DSColumn *> &inputs);

    // Fills the pop-up with a blank item, the offered columns it takes, a
    // separator when there were some, then the table's columns it takes;
    // selects the item of the column (blank for none).
    void fillPopup(QComboBox *popup, const std::function<bool(DSColumn *)> &accept, DSColumn *selected);
    // The active table's column the pop-up names, or null.
    DSColumn *columnOfPopup(const QComboBox *popup) const;
    // The checked button's id, or -1.
    static int checkedId(const QButtonGroup *group);
    static void checkId(QButtonGroup *group, int id);
    // The column to save into: the edited one, or a new one in the store.
    DSTimeCompositionColumn *columnToSave();
    // Inserts a new column at the insertion point, or purges the edited
    // one; ends the sheet as saved and selects the column.
    void finishSave(DSTimeCompositionColumn *column, QObject *sender);
    // Whether the sheet is up on a document with an active table.
    bool canSave() const;

private:
    DSTimeCompositionColumn *m_column = nullptr;
    QList<DSColumn *> m_inputColumns;
};
