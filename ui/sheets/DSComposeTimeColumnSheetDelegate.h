#pragma once

#include "ui/sheets/DSTimeCompositionSheetDelegate.h"

#include <QObjectList>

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
    // The sheet's own widgets; all null before its file is built. bind()
    // finds them among the objects the file built (a widget missing is
    // fatal) beside the builder, in ds_register_time_column_sheets.cpp.
    struct Outlets
    {
        QButtonGroup *hourMatrix;
        QButtonGroup *dateMatrix;
        QComboBox *hour12Button;
        QComboBox *amPmButton;
        QComboBox *hour24Button;
        QComboBox *minuteButton;
        QComboBox *dateButton;
    };
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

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

private:
    Outlets m_ui{};
};
