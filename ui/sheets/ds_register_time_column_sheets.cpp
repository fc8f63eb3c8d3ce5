/*
 * Builds and registers the sheets for composing dates and times, computing time differences and
 * stacking tables. Choices between sources are laid out by Matrix, which pairs each radio button
 * with the controls it governs and gives it a numeric id. The pop-ups are created empty, since
 * their columns depend on the document. Each bind() then collects the named controls from the
 * finished dialog, so names and ids are the whole contract between a layout here and its
 * controller.
 */
#include "ui/sheets/ds_register_time_column_sheets.h"

#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/sheets/DSComposeDateColumnSheetDelegate.h"
#include "ui/sheets/DSComposeTimeColumnSheetDelegate.h"
#include "ui/sheets/DSComputeTimeDifferenceColumnSheetDelegate.h"
#include "ui/sheets/DSStackedTableSheetDelegate.h"
#include "ui/sheets/ds_sheet_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QComboBox *popup(const QString &name)
{
    auto *button = new QComboBox;
    button->setObjectName(name);
    button->setMinimumContentsLength(18);
    // Sizes the box by the 18 characters set above and not by its items, so a long column name
    // can't widen the sheet.
    button->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return button;
}

// A box of radio cells (a button group of that name, each cell's id its
// tag), one row per cell: the cell, then its controls.
struct Matrix
{
    // These are plain pointers and Matrix deletes nothing: the grid belongs to the box, the box to
    // the sheet once it is added to the layout, and the group to its owner. A Matrix can therefore
    // be a local variable of a builder.
    QGroupBox *box;
    QGridLayout *grid;
    QButtonGroup *group;

    // The box must stay declared ahead of the grid, because members are initialised in declaration
    // order and the grid is built on the box. The group isn't a widget and gets no parent from a
    // layout, so it takes the sheet as owner; that is also what lets it be found by name.
    Matrix(const QString &title, const QString &name, QWidget *owner)
        : box(new QGroupBox(title)), grid(new QGridLayout(box)), group(new QButtonGroup(owner))
    {
        group->setObjectName(name);
    }
    // Adds a row: the cell and its controls, left to right.
    void addCell(const QString &title, int tag, const QList<QWidget *> &controls = {})
    {
        // A new QGridLayout already counts one row, so the first cell goes to row 1, the next to
        // row 2, and row 0 stays empty.
        const int row = grid->rowCount();
        auto *cell = new QRadioButton(title);
        // The tag becomes the id that checkedId() returns. It must not be negative: -1 means that
        // no button is checked, and addButton() would replace it with an id of its own.
        group->addButton(cell, tag);
        grid->addWidget(cell, row, 0);
        int column = 1;
        // Controls start at column 1, next to the cell; a row with three of them fills columns 1
        // to 3.
        for (QWidget *control : controls)
            grid->addWidget(control, row, column++);
    }
};

QLabel *label(const QString &text)
{
    return new QLabel(text);
}

QObjectList composeDateSheet()
{
    QVBoxLayout *layout = nullptr;
    QDialog *sheet = ds_new_sheet(QStringLiteral("New Date Column"), &layout);
    sheet->setMinimumWidth(560);
    Matrix year(QStringLiteral("Year"), QStringLiteral("year_matrix"), sheet);
    auto *constant = new QLineEdit;
    constant->setObjectName(QStringLiteral("constant_year_field"));
    // The tags 1, 4 and 2 identify the choices and not their position, so rows can be moved
    // without touching the ids. No cell is checked here; that is left to the controller.
    year.addCell(QStringLiteral("Constant year:"), 1, {constant});
    year.addCell(QStringLiteral("Four-digit year column:"), 4, {popup(QStringLiteral("four_digit_year_button"))});
    year.addCell(QStringLiteral("Two-digit year column:"), 2, {popup(QStringLiteral("two_digit_year_button"))});
    // The 100-year window of two-digit years, under its column.
    auto *window = new QHBoxLayout;
    window->addWidget(label(QStringLiteral("Years from")));
    auto *start = new QSpinBox;
    start->setObjectName(QStringLiteral("two_digit_year_start_field"));
    // A window starting at 9900 ends at 9999, so the limit keeps its last year within four digits.
    start->setRange(0, 9900);
    // Without this, typing 1950 would report 1, 19 and 195 as values on the way; now the change is
    // reported once the entry is finished.
    start->setKeyboardTracking(false);
    window->addWidget(start);
    window->addWidget(label(QStringLiteral("to")));
    auto *end = new QLineEdit;
    end->setObjectName(QStringLiteral("two_digit_year_end_field"));
    end->setMaximumWidth(80);
    window->addWidget(end);
    window->addStretch(1);
    // The three cells take rows 1 to 3, so rowCount() is 4 and the window lands in row 4, column
    // 1. It sits under the two-digit pop-up only because that cell was added last.
    year.grid->addLayout(window, year.grid->rowCount(), 1);
    layout->addWidget(year.box);

    Matrix subyear(QStringLiteral("Within the year"), QStringLiteral("subyear_matrix"), sheet);
    subyear.addCell(QStringLiteral("January 1"), 0);
    subyear.addCell(QStringLiteral("Quarter:"), 4, {popup(QStringLiteral("quarter_button"))});
    // A check box inside the month row and not a cell of its own: the day refines the month
    // choice, and checking it leaves the radio selection alone.
    auto *withDay = new QCheckBox(QStringLiteral("and day of month:"));
    withDay->setObjectName(QStringLiteral("day_of_month_checkbox"));
    subyear.addCell(QStringLiteral("Month:"), 12,
                    {popup(QStringLiteral("month_button")), withDay, popup(QStringLiteral("day_of_month_button"))});
    subyear.addCell(QStringLiteral("ISO week:"), 52, {popup(QStringLiteral("week_button"))});
    subyear.addCell(QStringLiteral("Day of year:"), 365, {popup(QStringLiteral("day_of_year_button"))});
    layout->addWidget(subyear.box);
    ds_add_save_and_cancel(layout);
    return {sheet};
}

QObjectList composeTimeSheet()
{
    QVBoxLayout *layout = nullptr;
    QDialog *sheet = ds_new_sheet(QStringLiteral("New Time Column"), &layout);
    sheet->setMinimumWidth(520);
    Matrix hour(QStringLiteral("Hour"), QStringLiteral("hour_matrix"), sheet);
    hour.addCell(QStringLiteral("24-hour clock:"), 24, {popup(QStringLiteral("hour24_button"))});
    // The label takes a column like the other controls, so the AM/PM pop-up stands in column 3.
    hour.addCell(QStringLiteral("12-hour clock:"), 12,
                 {popup(QStringLiteral("hour12_button")), label(QStringLiteral("AM/PM:")),
                  popup(QStringLiteral("am_pm_button"))});
    layout->addWidget(hour.box);
    // Stands outside the hour box because the minute goes with either clock.
    auto *minute = new QFormLayout;
    minute->addRow(QStringLiteral("Minute:"), popup(QStringLiteral("minute_button")));
    layout->addLayout(minute);
    Matrix date(QStringLiteral("Day"), QStringLiteral("date_matrix"), sheet);
    // Id 0 needs no column; id 1 takes the day from the pop-up beside it.
    date.addCell(QStringLiteral("Time of day only"), 0);
    date.addCell(QStringLiteral("On the day of:"), 1, {popup(QStringLiteral("date_button"))});
    layout->addWidget(date.box);
    ds_add_save_and_cancel(layout);
    return {sheet};
}

// Has no radio choices, just three pop-ups. The units pop-up is left empty like the others, so its
// items have to be added by the controller too.
QObjectList timeDifferenceSheet()
{
    QVBoxLayout *layout = nullptr;
    QDialog *sheet = ds_new_sheet(QStringLiteral("Date Calculation"), &layout);
    sheet->setMinimumWidth(380);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Time from:"), popup(QStringLiteral("start_time_button")));
    form->addRow(QStringLiteral("to:"), popup(QStringLiteral("end_time_button")));
    form->addRow(QStringLiteral("Counted in:"), popup(QStringLiteral("time_units_button")));
    layout->addLayout(form);
    ds_add_save_and_cancel(layout);
    return {sheet};
}

QObjectList stackedTableSheet()
{
    QVBoxLayout *layout = nullptr;
    QDialog *sheet = ds_new_sheet(QStringLiteral("Stacked Table"), &layout);
    sheet->resize(640, 320);
    QLabel *prompt = label(QStringLiteral("Stack the rows of the ticked tables. Choose the column of each table "
                                          "that feeds each column of the stacked table:"));
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    // Created without rows or columns, as both depend on the tables of the document.
    auto *tables = new QTableWidget;
    tables->setObjectName(QStringLiteral("tables_table"));
    tables->verticalHeader()->hide();
    // Rows can't be selected and cell text can't be edited, so a click on a cell has no side
    // effect of that kind.
    tables->setSelectionMode(QAbstractItemView::NoSelection);
    tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tables, 1);
    auto *bottom = new QHBoxLayout;
    ds_add_left_button(bottom, QStringLiteral("Select All"), QStringLiteral("select_all_button"));
    ds_add_left_button(bottom, QStringLiteral("Deselect All"), QStringLiteral("deselect_all_button"));
    bottom->addStretch(1);
    ds_add_save_and_cancel(bottom);
    layout->addLayout(bottom);
    return {sheet};
}

} // namespace

// The two matrices are bound as button groups, which works because Matrix made them children of
// the sheet. The initialisers have to keep the order of the fields in Outlets, which differs from
// the order on screen.
DSComposeDateColumnSheetDelegate::Outlets DSComposeDateColumnSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .yearMatrix = ds_bind_outlet<QButtonGroup>(objects, "year_matrix"),
        .subyearMatrix = ds_bind_outlet<QButtonGroup>(objects, "subyear_matrix"),
        .constantYearField = ds_bind_outlet<QLineEdit>(objects, "constant_year_field"),
        .twoDigitYearButton = ds_bind_outlet<QComboBox>(objects, "two_digit_year_button"),
        .fourDigitYearButton = ds_bind_outlet<QComboBox>(objects, "four_digit_year_button"),
        .twoDigitYearStartField = ds_bind_outlet<QSpinBox>(objects, "two_digit_year_start_field"),
        .twoDigitYearEndField = ds_bind_outlet<QLineEdit>(objects, "two_digit_year_end_field"),
        .quarterButton = ds_bind_outlet<QComboBox>(objects, "quarter_button"),
        .weekButton = ds_bind_outlet<QComboBox>(objects, "week_button"),
        .dayOfYearButton = ds_bind_outlet<QComboBox>(objects, "day_of_year_button"),
        .monthButton = ds_bind_outlet<QComboBox>(objects, "month_button"),
        .dayOfMonthButton = ds_bind_outlet<QComboBox>(objects, "day_of_month_button"),
        .dayOfMonthCheckbox = ds_bind_outlet<QCheckBox>(objects, "day_of_month_checkbox"),
    };
}

// Repeats the object names of composeTimeSheet(); a control renamed there has to be renamed here.
DSComposeTimeColumnSheetDelegate::Outlets DSComposeTimeColumnSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .hourMatrix = ds_bind_outlet<QButtonGroup>(objects, "hour_matrix"),
        .dateMatrix = ds_bind_outlet<QButtonGroup>(objects, "date_matrix"),
        .hour12Button = ds_bind_outlet<QComboBox>(objects, "hour12_button"),
        .amPmButton = ds_bind_outlet<QComboBox>(objects, "am_pm_button"),
        .hour24Button = ds_bind_outlet<QComboBox>(objects, "hour24_button"),
        .minuteButton = ds_bind_outlet<QComboBox>(objects, "minute_button"),
        .dateButton = ds_bind_outlet<QComboBox>(objects, "date_button"),
    };
}

DSComputeTimeDifferenceColumnSheetDelegate::Outlets DSComputeTimeDifferenceColumnSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .startTimeButton = ds_bind_outlet<QComboBox>(objects, "start_time_button"),
        .endTimeButton = ds_bind_outlet<QComboBox>(objects, "end_time_button"),
        .timeUnitsButton = ds_bind_outlet<QComboBox>(objects, "time_units_button"),
    };
}

// The buttons are bound by their base class QAbstractButton, which is enough to react to clicks.
DSStackedTableSheetDelegate::Outlets DSStackedTableSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .tablesTable = ds_bind_outlet<QTableWidget>(objects, "tables_table"),
        .selectAllButton = ds_bind_outlet<QAbstractButton>(objects, "select_all_button"),
        .deselectAllButton = ds_bind_outlet<QAbstractButton>(objects, "deselect_all_button"),
    };
}

// Registers each controller together with its layout. Both are needed: the class name leads to the
// maker, and the name that nibName() derives from it leads to the builder.
void ds_register_time_column_sheets()
{
    DSStatDocumentSheetDelegate::registerSheetClass<DSComputeTimeDifferenceColumnSheetDelegate>(
        QStringLiteral("DSComputeTimeDifferenceColumnSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSComposeDateColumnSheetDelegate>(
        QStringLiteral("DSComposeDateColumnSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSComposeTimeColumnSheetDelegate>(
        QStringLiteral("DSComposeTimeColumnSheetDelegate"));
    // "DSComputeTimeDifferenceColumnSheetDelegate" less its first 2 and last 8 characters gives
    // this key.
    DSNib::registerNib(QStringLiteral("ComputeTimeDifferenceColumnSheet"), [](QObject *) { return timeDifferenceSheet(); });
    DSNib::registerNib(QStringLiteral("ComposeDateColumnSheet"), [](QObject *) { return composeDateSheet(); });
    DSNib::registerNib(QStringLiteral("ComposeTimeColumnSheet"), [](QObject *) { return composeTimeSheet(); });
    DSStatDocumentSheetDelegate::registerSheetClass<DSStackedTableSheetDelegate>(
        QStringLiteral("DSStackedTableSheetDelegate"));
    DSNib::registerNib(QStringLiteral("StackedTableSheet"), [](QObject *) { return stackedTableSheet(); });
}
