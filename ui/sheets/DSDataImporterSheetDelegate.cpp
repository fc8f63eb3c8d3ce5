/*
 * Keeps the import run in the base sheet's task slot; the getter's unchecked downcast relies on
 * that task being a DSImportRun or null.
 */
#include "ui/sheets/DSDataImporterSheetDelegate.h"

#include "ui/sheets/DSImportRun.h"

std::shared_ptr<DSImportRun> DSDataImporterSheetDelegate::importer() const
{
    return std::static_pointer_cast<DSImportRun>(task());
}

void DSDataImporterSheetDelegate::setImporter(std::shared_ptr<DSImportRun> importer)
{
    setTask(std::move(importer));
}
