/*
 * Builds the dialogs of the derived-column sheets in code and registers them with their
 * controllers. Each builder returns a list holding just the dialog, and the bind() functions later
 * find the controls inside it by object name. A name therefore has to be spelled alike in the
 * builder and in bind(). The nib names follow from the class names through nibName(), so those two
 * strings change together as well.
 */
#include "ui/sheets/ds_register_derived_column_sheets.h"

#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/sheets/DSConstantColumnSheetDelegate.h"
#include "ui/sheets/DSIndicatorVariableSheetDelegate.h"
#include "ui/sheets/DSJoinedColumnSheetDelegate.h"
#include "ui/sheets/DSPowerColumnSheetDelegate.h"
#include "ui/sheets/DSRecodeVariableSheetDelegate.h"
#include "ui/sheets/DSScaleDownColumnSheetDelegate.h"
#include "ui/sheets/DSScaleUpColumnSheetDelegate.h"
#include "ui/sheets/ds_register_time_column_sheets.h"
#include "ui/sheets/ds_sheet_controls.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A sheet of one line of text under its prompt.
QObjectList textFieldSheet(const QString &title, const QString &prompt)
{
    // ds_new_sheet() hands back the dialog and, through the pointer, the layout that the rows
    // below are added to.
    QVBoxLayout *layout = nullptr;
    QDialog *sheet = ds_new_sheet(title, &layout);
    sheet->setMinimumWidth(380);
    auto *label = new QLabel(prompt);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *field = new QLineEdit;
    // The four sheets built here differ only in title and prompt, so their controllers all meet
    // the field under this one name.
    field->setObjectName(QStringLiteral("text_field"));
    layout->addWidget(field);
    ds_add_save_and_cancel(layout);
    return {sheet};
}

// Builds the table with its four columns but no rows; the rows have to be added once the values to
// recode are known.
QObjectList recodeSheet()
{
    QVBoxLayout *layout = nullptr;
    QDialog *sheet = ds_new_sheet(QStringLiteral("Recode"), &layout);
    sheet->resize(560, 360);
    layout->addWidget(new QLabel(QStringLiteral("Give each value a new whole-number code; values without one "
                                                "become missing:")));
    auto *table = new QTableWidget(0, 4);
    table->setObjectName(QStringLiteral("table"));
    // Has to come before the loop below: setting the labels creates the header items, and
    // horizontalHeaderItem() returns null for a column that has none.
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Value"), QStringLiteral("Label"), QStringLiteral("New Value"), QStringLiteral("New Label")});
    // Runs parallel to the header labels: column 2 shows "New Value" and carries "output_value" in
    // its user role. Code can then tell the columns apart without relying on the visible text, but
    // moving a label means moving its identifier too.
    const char *identifiers[] = {"input_value", "input_label", "output_value", "output_label"};
    for (int i = 0; i < 4; ++i)
        table->horizontalHeaderItem(i)->setData(Qt::UserRole, QString::fromLatin1(identifiers[i]));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    // Cells are selected singly rather than by row, and typing on the current cell starts an edit
    // at once, so codes can be entered one after another from the keyboard.
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // The stretch factor gives the table the spare height when the sheet is enlarged, while the
    // prompt and the buttons keep theirs.
    layout->addWidget(table, 1);
    auto *bottom = new QHBoxLayout;
    ds_add_left_button(bottom, QStringLiteral("Smart Recode"), QStringLiteral("smart_recode_button"));
    ds_add_left_button(bottom, QStringLiteral("Clear"), QStringLiteral("clear_button"));
    // The stretch parts the row: the two table commands stay at the left, and the buttons that end
    // the sheet move to the right.
    bottom->addStretch(1);
    ds_add_save_and_cancel(bottom);
    layout->addLayout(bottom);
    return {sheet};
}

QObjectList indicatorSheet()
{
    QVBoxLayout *layout = nullptr;
    QDialog *sheet = ds_new_sheet(QStringLiteral("Indicator Column"), &layout);
    sheet->resize(600, 300);
    auto *prompt = new QHBoxLayout;
    prompt->addWidget(new QLabel(QStringLiteral("TRUE when")));
    auto *compound = new QComboBox;
    compound->setObjectName(QStringLiteral("compound_popup"));
    // A combo box selects its first item when it is filled, so the sheet starts with "all" until
    // the controller chooses otherwise.
    compound->addItems({QStringLiteral("all"), QStringLiteral("any")});
    prompt->addWidget(compound);
    prompt->addWidget(new QLabel(QStringLiteral("of these conditions hold:")));
    prompt->addStretch(1);
    layout->addLayout(prompt);
    // Adds the editor under the name that ds_bind_predicate_editor() looks for; the helpers have
    // to be used as a pair.
    ds_add_predicate_editor(layout);
    ds_add_save_and_cancel(layout);
    return {sheet};
}

// Unlike the indicator sheet this one offers no choice between "all" and "any", so its bind()
// fills the predicate editor alone.
QObjectList joinedColumnSheet()
{
    QVBoxLayout *layout = nullptr;
    QDialog *sheet = ds_new_sheet(QStringLiteral("Joined Columns"), &layout);
    sheet->resize(600, 260);
    layout->addWidget(new QLabel(QStringLiteral("Take the values from the row whose keys match:")));
    ds_add_predicate_editor(layout);
    ds_add_save_and_cancel(layout);
    return {sheet};
}

} // namespace

// Kept next to recodeSheet(), whose object names it repeats. The designated initialisers must
// follow the order in which Outlets declares its fields, so a new outlet goes in the same place in
// both.
DSRecodeVariableSheetDelegate::Outlets DSRecodeVariableSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .table = ds_bind_outlet<QTableWidget>(objects, "table"),
        .smartRecodeButton = ds_bind_outlet<QAbstractButton>(objects, "smart_recode_button"),
        .clearButton = ds_bind_outlet<QAbstractButton>(objects, "clear_button"),
    };
}

// The editor comes from its own helper, while the pop-up is looked up by the name that
// indicatorSheet() gave it.
DSIndicatorVariableSheetDelegate::Outlets DSIndicatorVariableSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .predicateEditor = ds_bind_predicate_editor(objects),
        .compoundPopup = ds_bind_outlet<QComboBox>(objects, "compound_popup"),
    };
}

DSJoinedColumnSheetDelegate::Outlets DSJoinedColumnSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .predicateEditor = ds_bind_predicate_editor(objects),
    };
}

// Has to run before a sheet of these classes is asked for: until then registeredClass() answers an
// empty maker for them.
void ds_register_derived_column_sheets()
{
    // Brings in the time-column and stacked-table sheets too, so a caller of this function doesn't
    // register them separately.
    ds_register_time_column_sheets();
    // The string is the key of the registry, and registering the same key again replaces the
    // earlier maker.
    DSStatDocumentSheetDelegate::registerSheetClass<DSPowerColumnSheetDelegate>(QStringLiteral("DSPowerColumnSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSScaleUpColumnSheetDelegate>(QStringLiteral("DSScaleUpColumnSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSScaleDownColumnSheetDelegate>(QStringLiteral("DSScaleDownColumnSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSConstantColumnSheetDelegate>(QStringLiteral("DSConstantColumnSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSRecodeVariableSheetDelegate>(QStringLiteral("DSRecodeVariableSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSIndicatorVariableSheetDelegate>(QStringLiteral("DSIndicatorVariableSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSJoinedColumnSheetDelegate>(QStringLiteral("DSJoinedColumnSheetDelegate"));
    // The dialog is created inside the lambda, so each call of it yields a fresh set of widgets
    // and controllers don't share one. The QObject argument is ignored.
    DSNib::registerNib(QStringLiteral("PowerColumnSheet"), [](QObject *) {
        return textFieldSheet(QStringLiteral("Raise to Power"),
                              QStringLiteral("Raise the selected columns to the power:"));
    });
    // Matches what nibName() makes of "DSScaleUpColumnSheetDelegate" once "DS" and "Delegate" are
    // cut off.
    DSNib::registerNib(QStringLiteral("ScaleUpColumnSheet"), [](QObject *) {
        return textFieldSheet(QStringLiteral("Multiply By"), QStringLiteral("Multiply the selected columns by:"));
    });
    DSNib::registerNib(QStringLiteral("ScaleDownColumnSheet"), [](QObject *) {
        return textFieldSheet(QStringLiteral("Divide By"), QStringLiteral("Divide the selected columns by:"));
    });
    DSNib::registerNib(QStringLiteral("ConstantColumnSheet"), [](QObject *) {
        return textFieldSheet(QStringLiteral("New Constant Column"),
                              QStringLiteral("Value in every row: a number, a duration (2h 30m), a time of day "
                                             "(7:45 PM), a date (3/14/2015) or a text:"));
    });
    DSNib::registerNib(QStringLiteral("RecodeVariableSheet"), [](QObject *) { return recodeSheet(); });
    DSNib::registerNib(QStringLiteral("IndicatorVariableSheet"), [](QObject *) { return indicatorSheet(); });
    DSNib::registerNib(QStringLiteral("JoinedColumnSheet"), [](QObject *) { return joinedColumnSheet(); });
}
