/*
 * Builds the widgets of the records pane and of the Add Column sheet in code, and finds them again
 * by object name. Registration hands over one builder function for each interface name; a builder
 * returns a single top-level widget with the rest below it, and the matching bind function turns
 * those objects into a struct of typed pointers. The object names are the only link between the
 * two halves, so a name changed in a builder must change in its bind function too. The builders
 * set up looks and starting states but connect no signals.
 */
#include "ui/panes/DSRecordsNib.h"

#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/panes/DSRecordsTableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QObjectList buildRecordsPane(QObject *)
{
    auto *pane = named(new QWidget, QStringLiteral("records_view"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);

    // The bar has no parent yet; its widgets become children of the pane when the bar is added to
    // the pane's layout below.
    auto *bar = new QHBoxLayout;
    auto *search = named(new QLineEdit, QStringLiteral("record_column_filter_field"));
    search->setPlaceholderText(QStringLiteral("Search columns"));
    search->setAccessibleName(search->placeholderText());
    search->setClearButtonEnabled(true);
    // Controls that come and go together sit in one named group, which is an outlet of its own, so
    // a single call can show or hide them. The padlock is added to the bar without a group.
    bar->addWidget(group(QStringLiteral("search_columns_view"), {search}));
    bar->addWidget(group(QStringLiteral("add_drop_rows_view"),
                         {named(new QPushButton(QStringLiteral("Add Row")), QStringLiteral("add_rows_button")),
                          named(new QPushButton(QStringLiteral("Drop Rows")), QStringLiteral("drop_rows_button"))}));
    // The stretch takes the bar's spare width, which keeps search and row editing at one end and
    // the labels, column and padlock controls at the other.
    bar->addStretch(1);
    bar->addWidget(group(QStringLiteral("show_category_labels_view"),
                         {named(new QCheckBox(QStringLiteral("Show category labels")),
                                QStringLiteral("show_category_labels_button"))}));
    bar->addWidget(group(QStringLiteral("add_column_view"),
                         {named(new QPushButton(QStringLiteral("Add Column…")), QStringLiteral("add_column_button"))}));
    auto *padlock = named(new QPushButton(QStringLiteral("Edit")), QStringLiteral("edit_table_button"));
    // A checkable button stays down after a click, so the button itself holds an on or off state.
    padlock->setCheckable(true);
    bar->addWidget(padlock);
    layout->addLayout(bar);

    for (const auto &[name, text] : {std::pair{"add_rows_instruction_text", "Click Add Row to add a record."},
                                     std::pair{"add_columns_instruction_text", "Click Add Column to add a column."}}) {
        auto *hint = named(new QLabel(QString::fromUtf8(text)), QString::fromLatin1(name));
        hint->setStyleSheet(QStringLiteral("color: gray"));
        // An explicitly hidden child stays hidden when the pane is shown, so each hint waits until
        // its outlet is shown.
        hint->hide();
        layout->addWidget(hint);
    }

    auto *grid = named(new DSRecordsTableView, QStringLiteral("records_table"));
    grid->setAccessibleName(QStringLiteral("Records"));
    QFont font = grid->font();
    font.setPointSize(11);
    grid->setFont(font);
    grid->verticalHeader()->hide();
    // The hidden vertical header still sets the row height, here 20 pixels for each row.
    grid->verticalHeader()->setDefaultSectionSize(20);
    // With the only stretch factor in this layout, the grid takes the spare height, while the bar,
    // hints and count label keep their own.
    layout->addWidget(grid, 1);
    layout->addWidget(named(new QLabel, QStringLiteral("number_of_records_label")));
    return {pane};
}

// Options in a row of their own, shown and hidden as one view.
QWidget *options(const QString &name, const QString &label, QWidget *control)
{
    auto *view = named(new QWidget, name);
    auto *layout = new QFormLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    // The label lives inside the same view as its control, so hiding the view leaves no stray
    // label in the sheet.
    layout->addRow(label, control);
    return view;
}

QObjectList buildCreateColumnSheet(QObject *)
{
    // The dialog has no field in the sheet's outlets; it is reached as the one top-level object
    // this builder returns.
    auto *sheet = named(new QDialog, QStringLiteral("sheet"));
    sheet->setWindowTitle(QStringLiteral("Add Column"));
    auto *layout = new QVBoxLayout(sheet);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), named(new QLineEdit, QStringLiteral("name_field")));
    // Each title is paired with a number, which runs from 0 here and in the duration styles but
    // from 1 in the numeric formats. There, Currency stands at position 1 and carries 2, so a
    // position must not be taken for the number.
    form->addRow(QStringLiteral("Kind:"), popUpButton(QStringLiteral("type_button"), {{"Text", 0},
                                                                              {"Number", 1},
                                                                              {"Date and Time", 2},
                                                                              {"Time of Day", 3},
                                                                              {"Duration", 4}}));
    layout->addLayout(form);
    // Both option rows are built side by side whatever the kind; each is an outlet, so the one
    // that doesn't apply can be hidden.
    layout->addWidget(options(QStringLiteral("numeric_options"), QStringLiteral("Format:"),
                              popUpButton(QStringLiteral("numeric_format_button"),
                                    {{"Decimal", 1}, {"Currency", 2}, {"Percent", 3}, {"Scientific", 4}})));
    layout->addWidget(options(QStringLiteral("duration_options"), QStringLiteral("Units:"),
                              popUpButton(QStringLiteral("duration_style_button"),
                                    {{"1:02:03", 0}, {"1h 2m 3s", 1}, {"1 hr, 2 min, 3 sec", 2}})));
    // The box places its buttons by role in the platform's order, so the order of these calls
    // doesn't decide which comes first.
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would take the Enter key. With this off, Enter goes to Add even while Cancel has the focus.
    cancel->setAutoDefault(false);
    QPushButton *save = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save_button"));
    save->setDefault(true);
    layout->addWidget(buttons);
    return {sheet};
}

} // namespace

// Passes the builder functions without calling them, so no widget is made here. It has to run
// before either interface is asked for by name.
void DSRecordsNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentRecords"), buildRecordsPane);
    DSNib::registerNib(QStringLiteral("CreateDataColumnSheet"), buildCreateColumnSheet);
}

// Names are matched as strings, so a misspelt one compiles and only shows when the pane is bound.
// The initializers must keep the order in which the struct declares its fields, and a field left
// out here would be null without any complaint. A new widget therefore needs a name in the
// builder, a field in the struct and a line here.
DSRecordsNib::Outlets DSRecordsNib::bind(const QObjectList &objects)
{
    return {
        .recordsView = ds_bind_outlet<QWidget>(objects, "records_view"),
        .searchColumnsView = ds_bind_outlet<QWidget>(objects, "search_columns_view"),
        .recordColumnFilterField = ds_bind_outlet<QLineEdit>(objects, "record_column_filter_field"),
        .addDropRowsView = ds_bind_outlet<QWidget>(objects, "add_drop_rows_view"),
        .addRowsButton = ds_bind_outlet<QPushButton>(objects, "add_rows_button"),
        .dropRowsButton = ds_bind_outlet<QPushButton>(objects, "drop_rows_button"),
        .showCategoryLabelsView = ds_bind_outlet<QWidget>(objects, "show_category_labels_view"),
        .showCategoryLabelsButton = ds_bind_outlet<QCheckBox>(objects, "show_category_labels_button"),
        .addColumnView = ds_bind_outlet<QWidget>(objects, "add_column_view"),
        .addColumnButton = ds_bind_outlet<QPushButton>(objects, "add_column_button"),
        .editTableButton = ds_bind_outlet<QPushButton>(objects, "edit_table_button"),
        .addRowsInstructionText = ds_bind_outlet<QLabel>(objects, "add_rows_instruction_text"),
        .addColumnsInstructionText = ds_bind_outlet<QLabel>(objects, "add_columns_instruction_text"),
        .recordsTable = ds_bind_outlet<DSRecordsTableView>(objects, "records_table"),
        .numberOfRecordsLabel = ds_bind_outlet<QLabel>(objects, "number_of_records_label"),
    };
}

// Expects the objects made by the sheet's builder; the pane's objects have none of these names.
// The order and naming rules of the pane's bind function hold here as well.
DSRecordsNib::CreateColumnSheetOutlets DSRecordsNib::bindCreateColumnSheet(const QObjectList &objects)
{
    return {
        .nameField = ds_bind_outlet<QLineEdit>(objects, "name_field"),
        .typeButton = ds_bind_outlet<QComboBox>(objects, "type_button"),
        .numericOptions = ds_bind_outlet<QWidget>(objects, "numeric_options"),
        .numericFormatButton = ds_bind_outlet<QComboBox>(objects, "numeric_format_button"),
        .durationOptions = ds_bind_outlet<QWidget>(objects, "duration_options"),
        .durationStyleButton = ds_bind_outlet<QComboBox>(objects, "duration_style_button"),
        .saveButton = ds_bind_outlet<QPushButton>(objects, "save_button"),
        .cancelButton = ds_bind_outlet<QPushButton>(objects, "cancel_button"),
    };
}
