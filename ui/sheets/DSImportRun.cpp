/*
 * Lets one thread run an importer while others ask for its progress or end it. The ending is held
 * in two flags, this run's and the importer's, and the parse copies the first to the second when a
 * reset has lost it. numberTables() and the results read the pool the parse left in the importer,
 * so they come after it.
 */
#include "ui/sheets/DSImportRun.h"

#include "model/DSDataImporter.h"
#include "model/DSTable.h"
#include "platform/store/DSObjectPool.h"

DSImportRun::DSImportRun(std::shared_ptr<DSDataImporter> importer) : m_importer(std::move(importer)) {}

DSImportRun::~DSImportRun() = default;

double DSImportRun::asyncProgress() const
{
    return m_importer->asyncProgress();
}

bool DSImportRun::asyncProgressIsIndeterminate() const
{
    return m_importer->asyncProgressIsIndeterminate();
}

bool DSImportRun::asyncAbort() const
{
    return m_ended.load(std::memory_order_relaxed);
}

void DSImportRun::setAsyncAbort(bool abort)
{
    // The run's own flag is set first, so that if the importer's reset wipes out the second store,
    // the observer still finds the first. Relaxed order is enough because the flag publishes no
    // other data.
    m_ended.store(abort, std::memory_order_relaxed);
    m_importer->setAsyncAbort(abort);
}

const std::optional<DSError> &DSImportRun::asyncError() const
{
    return m_importer->asyncError();
}

void DSImportRun::asyncParseWithManagedObjectModel(std::shared_ptr<const DSManagedObjectModel> model)
{
    if (asyncAbort())
        return;
    // The importer clears its abort flag as its run starts, so an ending
    // that lands in between is passed on again at the first progress.
    m_importer->setProgressObserver([this](double) {
        if (asyncAbort() && !m_importer->asyncAbort())
            m_importer->setAsyncAbort(true);
    });
    m_importer->asyncParse(std::move(model));
    // The observer captures this, and the importer is shared and may outlive the run, so it is
    // taken off once the parse returns.
    m_importer->setProgressObserver(nullptr);
}

void DSImportRun::asyncCouldNotStart()
{
    m_importer->asyncCouldNotStart();
}

std::shared_ptr<DSObjectPool> DSImportRun::pool() const
{
    return m_importer->asyncResult();
}

QList<DSTable *> DSImportRun::asyncResult() const
{
    // The list holds plain pointers to objects in the pool, so they are good only while something
    // keeps that pool alive.
    const std::shared_ptr<DSObjectPool> pool = m_importer->asyncResult();
    return pool ? ds_objects_cast<DSTable>(pool->objectsOfEntity(QStringLiteral("DSTable"))) : QList<DSTable *>{};
}

void DSImportRun::numberTables(qint64 insertionIndex)
{
    // With an insertionIndex of 3, two parsed tables get 3 and 4. After a failed parse the list is
    // empty and nothing happens.
    const QList<DSTable *> tables = asyncResult();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        tables[i]->setIndex(insertionIndex + i);
        tables[i]->makeTableDependencies();
    }
}
