/*
 * Registers the import, export, database import and missing-values controllers, and builds the
 * plain dialogs that three of them load. The importer and the exporter share one progress layout
 * and differ only in its title. The dialogs are assembled by hand here, so the object names set on
 * them are what links them to their controllers.
 */
#include "ui/sheets/ds_register_sheet_classes.h"

#include "ui/DSNib.h"
#include "ui/sheets/DSDataImporterSheetDelegate.h"
#include "ui/DSPredicateEditor.h"
#include "ui/sheets/DSExporterSheetDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetNib.h"
#include "ui/sheets/DSMissingValuesSheetDelegate.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// T needs a default constructor and must derive from DSStatDocumentSheetDelegate, or the
// unique_ptr made here would not convert to the one a Maker returns.
template <class T>
void registerSheetClass(const QString &className)
{
    DSStatDocumentSheetDelegate::registerClass(className, [] { return std::make_unique<T>(); });
}

// A progress sheet: the title over the bar and a Cancel button.
QObjectList progressSheet(const QString &title)
{
    // Created without a parent; showSheet() later moves it over the document window.
    auto *sheet = new QDialog;
    // didLoadNib() looks for exactly this name. Under another one m_sheet would stay null and
    // showSheet() would return without showing anything.
    sheet->setObjectName(QStringLiteral("sheet"));
    sheet->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(title));
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("progress_bar"));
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
    sheet->resize(560, 300);
    auto *layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(QStringLiteral("Treat a value as missing when any of these conditions holds:")));
    auto *apply = new QCheckBox(QStringLiteral("Apply these conditions"));
    apply->setObjectName(QStringLiteral("apply_predicate_checkbox"));
    layout->addWidget(apply);
    auto *scroll = new QScrollArea;
    // Lets the editor fill the width of the scroll area and grow with its rows, instead of staying
    // at its own size.
    scroll->setWidgetResizable(true);
    auto *editor = new DSPredicateEditor;
    editor->setObjectName(QStringLiteral("predicate_editor"));
    scroll->setWidget(editor);
    layout->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    // Return should go to OK; an auto-default Cancel would take it over whenever it had the focus.
    cancel->setAutoDefault(false);
    QPushButton *save = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save_button"));
    save->setDefault(true);
    layout->addWidget(buttons);
    return {sheet};
}

} // namespace

void ds_register_sheet_classes()
{
    registerSheetClass<DSDataImporterSheetDelegate>(QStringLiteral("DSDataImporterSheetDelegate"));
    registerSheetClass<DSExporterSheetDelegate>(QStringLiteral("DSExporterSheetDelegate"));
    registerSheetClass<DSMissingValuesSheetDelegate>(QStringLiteral("DSMissingValuesSheetDelegate"));
    registerSheetClass<DSImportDatabaseSheetDelegate>(QStringLiteral("DSImportDatabaseSheetDelegate"));
    // The database import sheet is the one whose interface is built elsewhere, so its own class
    // registers it.
    DSImportDatabaseSheetNib::registerNib();
    DSNib::registerNib(QStringLiteral("MissingValuesSheet"), [](QObject *) { return missingValuesSheet(); });
    // The text is fixed when the dialog is built, so a sheet that should report something else
    // needs its own registration or a named label.
    DSNib::registerNib(QStringLiteral("DataImporterSheet"),
                       [](QObject *) { return progressSheet(QStringLiteral("Importing data…")); });
    DSNib::registerNib(QStringLiteral("ExporterSheet"),
                       [](QObject *) { return progressSheet(QStringLiteral("Exporting data…")); });
}
