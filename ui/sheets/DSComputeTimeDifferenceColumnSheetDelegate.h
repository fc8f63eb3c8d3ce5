#pragma once

#include "ui/sheets/DSColumnDefinitionSheetDelegate.h"

#include <QObjectList>

class DSComputeTimeDifferenceColumn;
class QComboBox;

// The time-difference sheet ("ComputeTimeDifferenceColumnSheet"): a start
// and an end, each "Today" or a date column of the active table, and the
// unit the difference counts (a duration, seconds, minutes, hours, days,
// weeks, months, quarters or years). With time_difference_column null
// saving makes a new column right after the end column (last without one)
// and selects it; otherwise the column is redefined and purged. Cancel
// undoes everything the sheet did.
//
// The table menu, the column menu's Edit Definition and the Subtract
// submenu set the properties, then show the sheet. Main thread only.
class DSComputeTimeDifferenceColumnSheetDelegate : public DSColumnDefinitionSheetDelegate
{
public:
    // The sheet's own widgets; all null before its file is built. bind()
    // finds them among the objects the file built (a widget missing is
    // fatal) beside the builder, in ds_register_time_column_sheets.cpp.
    struct Outlets
    {
        QComboBox *startTimeButton;
        QComboBox *endTimeButton;
        QComboBox *timeUnitsButton;
    };
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    // The unit pop-up's tags: a row of ds_time_units, or -1 for a duration.
    static constexpr qint64 k_durationTag = -1;

    // The column edited (null: a new one) and the suggested sides of a new
    // one (null: Today). Not owned; cleared when the sheet ends.
    DSComputeTimeDifferenceColumn *time_difference_column() const { return m_column; }
    void setTime_difference_column(DSComputeTimeDifferenceColumn *column) { m_column = column; }
    DSColumn *start_time_column() const { return m_startColumn; }
    void setStart_time_column(DSColumn *column) { m_startColumn = column; }
    DSColumn *end_time_column() const { return m_endColumn; }
    void setEnd_time_column(DSColumn *column) { m_endColumn = column; }

    // Opens the document's sheet on the column, or on a new one from start
    // to end when column is null; a beep while another sheet is up.
    static void showForColumn(DSDocumentContext *document, DSComputeTimeDifferenceColumn *column,
                              DSColumn *start = nullptr, DSColumn *end = nullptr);

    QComboBox *start_time_button() const;
    QComboBox *end_time_button() const;
    QComboBox *time_units_button() const;

    // Fills a side's pop-up: "Today", a separator, then every date column of
    // the active table.
    void updateMenu(QComboBox *popup);

    void showSheet(QWidget *window) override;
    void saveSheet(QObject *sender) override;
    void didEndSheet(QDialog *sheet, int returnCode) override;

    // The unit item's tag that shows the column's unit (-1 for a duration).
    static qint64 unitTagOfColumn(DSComputeTimeDifferenceColumn *column);

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
    DSComputeTimeDifferenceColumn *m_column = nullptr;
    DSColumn *m_startColumn = nullptr;
    DSColumn *m_endColumn = nullptr;
};
