#pragma once

#include "ui/sheets/DSTimeCompositionSheetDelegate.h"

// The compose-time sheet ("ComposeTimeColumnSheet"): an hour from a
// numeric column (a 24-hour clock, or a 12-hour clock with an AM/PM column:
// a text column, or one treated as categories whose labels name AM and PM),
// an optional minute column, and optionally the date column whose day the
// time falls on. Saving makes or redefines a time composition: a time of
// day unless a date column is chosen.
//
// Main thread only.
class DSComposeTimeColumnSheetDelegate : public DSTimeCompositionSheetDelegate
{
public:
    static void showForColumn(DSDocumentContext *document, DSTimeCompositionColumn *column,
                              const QList<DSColumn *> &inputs);

    QButtonGroup *hour_matrix() const;
    QButtonGroup *date_matrix() const;
    QComboBox *hour12_button() const;
    QComboBox *am_pm_button() const;
    QComboBox *hour24_button() const;
    QComboBox *minute_button() const;
    QComboBox *date_button() const;

    // Whether the pop-up lists the column: numbers for the hours and the
    // minute, time columns for the date, AM/PM columns for AM/PM.
    bool canAddColumn(DSColumn *column, const QComboBox *popup) const;
    // Fills the pop-up with the columns it takes, selecting the column.
    void populateColumnsForButton(QComboBox *popup, DSColumn *selected);

    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;
    // Enables the pop-ups of the chosen clock and of the date.
    void refreshView(QObject *sender);

protected:
    void didLoadNib() override;
};
