#pragma once

#include "ui/document/DSDocumentContext.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/sheets/ds_sheet_controls.h"

#include <functional>
#include <optional>

class DSColumn;
class QLineEdit;

// The base of the sheets that define derived columns: it routes the
// interface file's "save_button" to saveSheet() and "cancel_button" to
// closeSheet(), and reads the number typed into "text_field" (sheets that
// have one).
//
// Main thread only.
class DSColumnDefinitionSheetDelegate : public DSStatDocumentSheetDelegate
{
public:
    QLineEdit *text_field() const { return m_textField; }
    const DSSaveAndCancelOutlets &saveAndCancelOutlets() const { return m_saveAndCancel; }
    // The field's text read as a number in the user's locale; NaN when it
    // is not one (or there is no field).
    double textFieldNumber() const;
    // Puts the number into the field in the user's locale.
    void setTextFieldNumber(double value);

    // The document's controller of that property when it is of class T and
    // may be shown now; null without one, and after a beep while another
    // sheet is up.
    template <class T>
    static T *sheetToShow(DSDocumentContext *document, const QString &property)
    {
        auto *sheet = document ? dynamic_cast<T *>(document->sheetDelegate(property)) : nullptr;
        if (sheet && document->attached_sheet()) {
            document->beep();
            return nullptr;
        }
        return sheet;
    }

protected:
    void didLoadNib() override;
    // Ends the sheet as saved (the base's saveSheet()), then has the
    // document select the column: a new one as made (the search texts
    // cleared, the view refreshed), an edited one after a refresh.
    void saveSheetSelecting(DSColumn *column, bool isNew, QObject *sender);

    // Shows the sheet with the number of the one clicked or selected column
    // that numberOf() answers for, else the fallback, in the field.
    void showSheetWithNumber(QWidget *window, const std::function<std::optional<double>(DSColumn *)> &numberOf,
                             double fallback);
    // Saving a number: the field's number (a beep, and the sheet stays up,
    // when there is none) goes to every clicked or selected column that
    // edit() takes it for, and into a new column made by make() for every
    // other numeric one, inserted right after it; then the sheet ends and
    // they are all selected.
    void saveNumberIntoColumns(QObject *sender, const std::function<bool(DSColumn *, double)> &edit,
                               const std::function<DSColumn *(DSColumn *, double)> &make);

private:
    DSSaveAndCancelOutlets m_saveAndCancel{};
    // Null in a sheet that asks for no number.
    QLineEdit *m_textField = nullptr;
};
