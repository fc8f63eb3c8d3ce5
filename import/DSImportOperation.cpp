#include "import/DSImportOperation.h"

#include "model/DSDataImporter.h"

DSImportOperation::~DSImportOperation()
{
    m_runs.waitForDone();
}

void DSImportOperation::start(std::shared_ptr<DSDataImporter> importer,
                              std::shared_ptr<const DSManagedObjectModel> model, std::function<void()> finished)
{
    const bool started = m_runs.start([importer, model = std::move(model), finished] {
        importer->asyncParse(model);
        if (finished)
            finished();
    });
    if (!started) {
        importer->asyncCouldNotStart();
        if (finished)
            finished();
    }
}

bool DSImportOperation::waitForDone(int msecs)
{
    return m_runs.waitForDone(msecs);
}
