#include "ui/window/DSImportExportRunner.h"
#include "ui/window/DSRecentDocuments.h"

#include "model/DSDataImporter.h"
#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "platform/dispatch/DSBackgroundRuns.h"
#include "platform/dispatch/ds_invoke_queued.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSObjectPool.h"
#include "platform/dispatch/DSCommandWait.h"
#include "ui/document/DSOnWindowEvent.h"
#include "ui/sheets/DSExporter.h"
#include "ui/sheets/DSFileMenuDelegate.h"
#include "ui/sheets/DSImportRun.h"
#include "ui/sheets/DSProgressSheetDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

const QString k_importSheet = QStringLiteral("data_importer_sheet_delegate");
const QString k_exportSheet = QStringLiteral("exporter_sheet_delegate");

// The error of an import that brought no table, naming the files it read
// when the error's own message does not.
DSError importFailure(const DSImportRun &run, DSError error)
{
    QStringList names;
    for (const QUrl &url : run.importer()->urls())
        names << QStringLiteral("“%1”").arg(url.fileName());
    const bool named = std::any_of(names.begin(), names.end(), [&error](const QString &name) {
        return error.localizedDescription.contains(name.mid(1, name.size() - 2));
    });
    if (!named && !names.isEmpty())
        error.localizedDescription = QStringLiteral("%1 could not be imported. %2")
                                         .arg(names.join(QStringLiteral(", ")), error.localizedDescription);
    return error;
}

// The run's tables, now the document's, in the run's order; none, with
// the error, when one of them cannot join it: an import lands whole or
// not at all.
QList<DSTable *> adoptTables(const DSImportRun &run, DSDataRoot *root, DSError *error)
{
    const std::shared_ptr<DSObjectPool> pool = run.pool();
    QList<DSTable *> adopted;
    for (DSTable *table : run.asyncResult()) {
        if (!pool || !root->adoptManagedObject(*pool, table, error)) {
            for (DSTable *taken : std::as_const(adopted))
                root->managedObjectContext()->deleteObject(taken);
            return {};
        }
        adopted.append(table);
    }
    return adopted;
}

} // namespace

void DSImportExportRunner::showProgressSheet(const QString &property, std::shared_ptr<DSAsyncTask> task)
{
    if (auto *sheet = dynamic_cast<DSProgressSheetDelegate *>(m_document->sheetDelegate(property))) {
        sheet->setTask(std::move(task));
        sheet->showSheet(m_document->windowForSheet());
    }
}

void DSImportExportRunner::closeProgressSheet(const QString &property, const std::shared_ptr<DSAsyncTask> &task)
{
    if (auto *sheet = dynamic_cast<DSProgressSheetDelegate *>(m_document->sheetDelegate(property));
        sheet && sheet->task() == task)
        sheet->closeSheet(nullptr);
}

DSImportExportRunner::DSImportExportRunner(DSStatDocumentWindow *document) : m_document(document) {}

DSImportExportRunner::~DSImportExportRunner()
{
    waitForBackgroundRuns();
}

void DSImportExportRunner::waitForBackgroundRuns()
{
    m_backgroundRuns.waitForDone();
}

void DSImportExportRunner::abortImports()
{
    for (const std::weak_ptr<DSImportRun> &running : std::exchange(m_runningImports, {}))
        if (const std::shared_ptr<DSImportRun> run = running.lock())
            run->setAsyncAbort(true);
}

bool DSImportExportRunner::beginImport(std::shared_ptr<DSDataImporter> importer, qint64 index)
{
    startImport(std::move(importer), index);
    return true;
}

void DSImportExportRunner::importWhenShown(QWidget *window)
{
    if (!m_document->initial_importer())
        return;
    // Not at the window's first activation: a display without a window
    // manager, or a desktop that keeps a new window from taking the focus,
    // never activates it, and the window would stay empty. The import
    // starts once the show has run its course, so that its sheet comes
    // over a window that is there.
    QPointer<DSStatDocumentWindow> document(m_document);
    new DSOnWindowEvent(window, QEvent::Show, [document] {
        if (document)
            DSCommandWait::invokeAfter(document, [document] { document->windowDidShow(); });
    });
}

void DSImportExportRunner::beginInitialImport()
{
    std::unique_ptr<DSDataImporter> importer = m_document->takeInitial_importer();
    if (importer && !m_document->is_closed())
        m_initialRun = startImport(std::move(importer), 0).get();
}

bool DSImportExportRunner::isImporting() const
{
    return std::any_of(m_runningImports.begin(), m_runningImports.end(),
                       [](const std::weak_ptr<DSImportRun> &running) { return !running.expired(); });
}

std::shared_ptr<DSImportRun> DSImportExportRunner::startImport(std::shared_ptr<DSDataImporter> importer, qint64 index)
{
    m_document->closePopovers(nullptr);
    auto run = std::make_shared<DSImportRun>(std::move(importer));
    m_runningImports.removeIf([](const std::weak_ptr<DSImportRun> &running) { return running.expired(); });
    m_runningImports.append(run);
    const bool started = m_backgroundRuns.start([this, run, model = m_document->managedObjectModel(), index] {
        run->asyncParseWithManagedObjectModel(model);
        if (!run->asyncAbort())
            run->numberTables(index);
        ds_invoke_queued(m_document, [this, run] { finishImport(run); });
    });
    if (!started) {
        run->asyncCouldNotStart();
        ds_invoke_queued(m_document, [this, run] { finishImport(run); });
    }
    showProgressSheet(k_importSheet, run);
    return run;
}

void DSImportExportRunner::importData()
{
    const QList<QUrl> urls = DSFileMenuDelegate::chooseAnyForDocument(m_document, true);
    if (urls.isEmpty())
        return;
    if (!beginImport(DSDataImporter::importerForClassName(QStringLiteral("DSDataImporterMultiple"), urls), 0))
        m_document->beep();
}

void DSImportExportRunner::refreshImportAccessory()
{
    const DSStatDocumentNib::Outlets &ui = m_document->outlets();
    if (QLabel *instructions = ui.generalImportInstructions)
        instructions->setText(QStringLiteral("Spreadsheets and plain-text files should have variable names on the first "
                                             "line.\nTo import data using custom delimiters%1, use the File menu.")
                                  .arg(QStringLiteral(" or a command file")));
    const QStringList formats{QStringLiteral("SPSS binary"), QStringLiteral("SPSS portable"),
                              QStringLiteral("Stata binary"), QStringLiteral("SAS binary")};
    qsizetype line = 0;
    for (QLabel *feature : ui.generalImportFeatures) {
        if (feature)
            feature->setText(line < formats.size() ? QStringLiteral("• %1").arg(formats[line]) : QString());
        ++line;
    }
}

void DSImportExportRunner::finishImport(const std::shared_ptr<DSImportRun> &run)
{
    m_runningImports.removeIf([&run](const std::weak_ptr<DSImportRun> &running) {
        return running.expired() || running.lock() == run;
    });
    const bool initial = run.get() == m_initialRun;
    if (initial)
        m_initialRun = nullptr;
    // Ending the sheet sets the flag itself, so it is read before the sheet
    // is closed below.
    if (m_document->is_closed() || run->asyncAbort())
        return;
    closeProgressSheet(k_importSheet, run);
    if (run->asyncResult().isEmpty()) {
        m_document->presentError(
            importFailure(*run, run->asyncError().value_or(ds_make_error(1, QStringLiteral("It holds no table.")))));
        return;
    }
    DSDataRoot *root = m_document->data_root();
    DSManagedObjectContext *context = m_document->managedObjectContext();
    DSUndoManager *undo = context->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    // The run has no more use for its pool: its tables join the document as
    // they are, at a cost that does not grow with their values.
    DSError error;
    const QList<DSTable *> tables = adoptTables(*run, root, &error);
    for (DSTable *table : tables) {
        root->insertTable(table, table->index());
        table->setData_root(root);
    }
    DSTable *first = tables.value(0);
    // The empty table of a new document gives way to the imported ones.
    if (DSTable *active = m_document->active_table();
        first && active && active->num_records() == 0 && active->columns().isEmpty())
        context->deleteObject(active);
    context->processPendingChanges();
    if (undo)
        undo->endUndoGrouping();
    if (!first) {
        m_document->presentError(importFailure(*run, error));
        return;
    }
    for (const QUrl &url : run->importer()->urls())
        DSRecentDocuments::shared().noteURL(url);
    if (initial)
        m_document->startFromImportedTables(run->importer()->urls().value(0));
    root->setActive_table(first);
    first->setShowTable(true);
    first->setShowRecords(true);
    m_document->refreshView(nullptr);
    if (const QStringList &notes = run->importer()->asyncNotes(); !notes.isEmpty())
        m_document->presentNotice(notes.join('\n'));
}

bool DSImportExportRunner::exportToURL(std::shared_ptr<DSExporter> exporter, const QUrl &url)
{
    const DSRowMaskRef mask = m_document->getMask();
    exporter->setAsyncIncludeMask(ds_mask_data(mask), ds_mask_length(mask));
    const bool started = m_backgroundRuns.start([this, exporter, url] {
        exporter->asyncExportToURL(url);
        ds_invoke_queued(m_document, [this, exporter] { finishExport(exporter); });
    });
    if (!started) {
        exporter->asyncCouldNotStart(url);
        ds_invoke_queued(m_document, [this, exporter] { finishExport(exporter); });
    }
    showProgressSheet(k_exportSheet, exporter);
    return true;
}

void DSImportExportRunner::finishExport(const std::shared_ptr<DSExporter> &exporter)
{
    closeProgressSheet(k_exportSheet, exporter);
    if (exporter->asyncError())
        m_document->presentError(*exporter->asyncError());
}
