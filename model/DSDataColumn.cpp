#include "model/DSDataColumn.h"

#include "model/DSImportScan.h"
#include "platform/store/DSManagedObject.h"

#include <algorithm>
#include <vector>

bool DSDataColumn::saveAfterImport(const QList<DSDataColumn *> &columns)
{
    // A context records every change it sees and is not to be touched from
    // several threads: columns of a document are finished one by one.
    const bool inContext = std::any_of(columns.begin(), columns.end(), [](DSDataColumn *column) {
        const auto *object = dynamic_cast<const DSManagedObject *>(column);
        return object && object->managedObjectContext();
    });
    if (!inContext) {
        // The columns' passes over their rows are the work: a column of a
        // long table is cut into chunks that balance with the others'.
        std::vector<std::unique_ptr<DSImportScan>> scans;
        scans.reserve(size_t(columns.size()));
        for (DSDataColumn *column : columns)
            scans.push_back(column->importScan());
        DSImportScan::runAll(scans);
    }
    bool saved = true;
    for (DSDataColumn *column : columns)
        saved = column->saveAfterImport() && saved;
    return saved;
}
