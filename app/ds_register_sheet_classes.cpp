/*
 * Supplies document sheets in two halves: controller classes registered by class name, and
 * interface files registered as functions that build the widgets in code. The builders return just
 * the top-level dialog, so its parts are reached through their object names, which makes those
 * names a contract with the controllers. The builders connect no button; what a click does is
 * decided outside them. Registration builds nothing, since the lambdas run only when a sheet is
 * asked for.
 */
#include "app/ds_register_sheet_classes.h"

#include "ui/DSNib.h"
#include "ui/sheets/DSDataImporterSheetDelegate.h"
#include "ui/DSPredicateEditor.h"
#include "ui/sheets/DSExporterSheetDelegate.h"
#include "ui/sheets/DSImportCommandsSheetDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetNib.h"
#include "ui/sheets/DSImportSASBinarySheetDelegate.h"
#include "ui/sheets/DSImportStataDictionarySheetDelegate.h"
#include "ui/sheets/DSMissingValuesSheetDelegate.h"
#include "ui/sheets/ds_register_derived_column_sheets.h"
#include "ui/sheets/ds_sheet_controls.h"
#include "ui/ds_sheet_frame.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A progress sheet: the title over the bar and a Cancel button.
QObjectList progressSheet(const QString &title)
{
    // The dialog has no parent and is not deleted here, so it belongs to whoever receives the
    // list. The widgets below are made without a parent too and get one when their layout takes
    // them in.
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setMinimumWidth(360);
    // It has nothing to minimise, maximise or close but its Cancel (which a
    // window manager's close key sends too).
    auto *layout = new QVBoxLayout(ds_make_sheet_frame(sheet));
    layout->addWidget(new QLabel(title));
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("progress_bar"));
    // Hides the percentage that the bar would otherwise write beside or over itself.
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    // The button ends the sheet through the controller, not the dialog.
    cancel->setAutoDefault(false);
    layout->addWidget(buttons);
    return {sheet};
}

// The missing-values sheet: the switch over the editor, Cancel and OK.
QObjectList missingValuesSheet()
{
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("sheet"));
    // Only a starting size, which the user may change, where the other sheets set a minimum width.
    sheet->resize(560, 300);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(QStringLiteral("Treat a value as missing when any of these conditions holds:")));
    auto *apply = new QCheckBox(QStringLiteral("Apply these conditions"));
    apply->setObjectName(QStringLiteral("apply_predicate_checkbox"));
    layout->addWidget(apply);
    // Both helpers receive the same layout, so the order of these calls puts the editor under the
    // checkbox and the buttons last.
    ds_add_predicate_editor(layout);
    ds_add_save_and_cancel(layout);
    return {sheet};
}

// One step of an import sheet: its title over its instructions, then the
// field that shows the chosen file and the button that chooses it.
void addImportStep(QGridLayout *grid, int row, const QString &title, const QString &instructions,
                   const QString &field, const QString &button, const QString &labelName = {},
                   const QString &instructionsName = {})
{
    // A step fills three grid rows counted from row: heading, instructions, then field and button
    // side by side. Called with 0 it uses rows 0 to 2, with 4 rows 4 to 6.
    auto *heading = new QLabel(title);
    // Only the second step passes names for its heading and instructions, so that those two labels
    // can be found and given other texts after the sheet is built.
    heading->setObjectName(labelName);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // One row high and two columns wide, so the text runs over the field and the button instead of
    // widening the field's column alone.
    grid->addWidget(heading, row, 0, 1, 2);
    auto *explanation = new QLabel(instructions);
    explanation->setObjectName(instructionsName);
    grid->addWidget(explanation, row + 1, 0, 1, 2);
    auto *text = new QLineEdit;
    text->setObjectName(field);
    // The path comes from the Choose button, not from typing; read-only text can still be selected
    // and copied.
    text->setReadOnly(true);
    grid->addWidget(text, row + 2, 0);
    auto *choose = new QPushButton(QStringLiteral("Choose…"));
    choose->setObjectName(button);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would take the Enter key from Begin Import.
    choose->setAutoDefault(false);
    grid->addWidget(choose, row + 2, 1);
}

// An import sheet of two steps (the data files, then the file that
// describes them), Cancel and Begin Import.
QObjectList importFilesSheet(const QString &title, const QString &dataInstructions, const QString &step2,
                             const QString &step2Instructions, const QString &descriptionField)
{
    auto *sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setWindowTitle(title);
    sheet->setMinimumWidth(560);
    auto *layout = new QVBoxLayout(sheet);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(6);
    addImportStep(grid, 0, QStringLiteral("Step 1: Data"), dataInstructions, QStringLiteral("data_file_text_field"),
                  QStringLiteral("choose_data_button"));
    // Row 3 belongs to neither step; its 12 pixels set them apart more clearly than the spacing of
    // 6 between the rows. If a step grows by a row, this number and the start row 4 below must
    // move with it.
    grid->setRowMinimumHeight(3, 12);
    // The button is named "choose_dictionary_button" whatever the second file is, a SAS catalog
    // included; of this step's object names only the field's varies from sheet to sheet.
    addImportStep(grid, 4, step2, step2Instructions, descriptionField, QStringLiteral("choose_dictionary_button"),
                  QStringLiteral("step2_label"), QStringLiteral("step2_instructions"));
    layout->addLayout(grid);
    // Takes up spare height when the sheet is enlarged, so the steps stay at the top and the
    // buttons at the bottom.
    layout->addStretch(1);
    // The box arranges its buttons by role, after the platform's custom, so the order in which
    // they are added does not fix their places.
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    cancel->setAutoDefault(false);
    QPushButton *begin = buttons->addButton(QStringLiteral("Begin Import"), QDialogButtonBox::AcceptRole);
    begin->setObjectName(QStringLiteral("begin_import_button"));
    // Enter starts the import; the other buttons of this sheet have auto-default turned off so
    // that this one stays the default.
    begin->setDefault(true);
    layout->addWidget(buttons);
    return {sheet};
}

} // namespace

void ds_register_sheet_classes()
{
    ds_register_derived_column_sheets();
    // The string is the name the controller is looked up by, and it is separate from the interface
    // file's name: DSDataImporterSheetDelegate here, DataImporterSheet below. A new sheet of this
    // kind needs both entries.
    DSStatDocumentSheetDelegate::registerSheetClass<DSDataImporterSheetDelegate>(QStringLiteral("DSDataImporterSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSExporterSheetDelegate>(QStringLiteral("DSExporterSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSMissingValuesSheetDelegate>(QStringLiteral("DSMissingValuesSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSImportDatabaseSheetDelegate>(QStringLiteral("DSImportDatabaseSheetDelegate"));
    // This sheet's interface file is registered by a class of its own, so it has no builder among
    // the lambdas below.
    DSImportDatabaseSheetNib::registerNib();
    DSStatDocumentSheetDelegate::registerSheetClass<DSImportStataDictionarySheetDelegate>(QStringLiteral("DSImportStataDictionarySheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSImportCommandsSheetDelegate>(QStringLiteral("DSImportCommandsSheetDelegate"));
    DSStatDocumentSheetDelegate::registerSheetClass<DSImportSASBinarySheetDelegate>(QStringLiteral("DSImportSASBinarySheetDelegate"));
    // The builder is handed an object that it leaves unnamed and unused, as do the other lambdas
    // here: the widgets do not depend on who asks for them. Each call builds a new dialog.
    DSNib::registerNib(QStringLiteral("ImportStataDictionarySheet"), [](QObject *) {
        return importFilesSheet(QStringLiteral("Import Text Using Stata Dictionary"),
                                QStringLiteral("Choose one or more text files of data:"),
                                QStringLiteral("Step 2: Stata dictionary"),
                                QStringLiteral("Choose a .dct file to describe the data:"),
                                QStringLiteral("dct_file_text_field"));
    });
    // Step 2's texts are set as the sheet refreshes.
    DSNib::registerNib(QStringLiteral("ImportCommandsSheet"), [](QObject *) {
        return importFilesSheet(QStringLiteral("Import Text Using SAS or SPSS Commands"),
                                QStringLiteral("Choose one or more text files of data:"), QString(), QString(),
                                QStringLiteral("dct_file_text_field"));
    });
    // The same two-step layout serves here, but the second field has a different name, so code
    // that looks for "dct_file_text_field" finds nothing in this sheet.
    DSNib::registerNib(QStringLiteral("ImportSASBinarySheet"), [](QObject *) {
        return importFilesSheet(QStringLiteral("Import SAS Binary File"),
                                QStringLiteral("Choose one or more SAS data files (.sas7bdat):"),
                                QStringLiteral("Step 2 (optional): SAS catalog"),
                                QStringLiteral("Choose a .sas7bcat file whose formats label the values:"),
                                QStringLiteral("catalog_file_text_field"));
    });
    DSNib::registerNib(QStringLiteral("MissingValuesSheet"), [](QObject *) { return missingValuesSheet(); });
    // Import and export share one progress layout with the same object names; only the title
    // differs, so a change in progressSheet() reaches both.
    DSNib::registerNib(QStringLiteral("DataImporterSheet"),
                       [](QObject *) { return progressSheet(QStringLiteral("Importing data…")); });
    DSNib::registerNib(QStringLiteral("ExporterSheet"),
                       [](QObject *) { return progressSheet(QStringLiteral("Exporting data…")); });
}
