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
    bool saved = true;
    if (inContext) {
        for (DSDataColumn *column : columns)
            saved = column->saveAfterImport() && saved;
        return saved;
    }
    // The columns' passes over their rows are the work: a column of a long
    // table is cut into chunks that balance with the others'. A scan holds
    // the state of its chunks (most of a kilobyte), so a wide table's
    // columns are scanned and finished a batch at a time, each batch's
    // scans in the memory the last one's left.
    constexpr qsizetype batchColumns = 256;
    std::vector<std::unique_ptr<DSImportScan>> scans;
    scans.reserve(size_t(std::min(columns.size(), batchColumns)));
    for (qsizetype first = 0; first < columns.size(); first += batchColumns) {
        const qsizetype end = std::min(columns.size(), first + batchColumns);
        scans.clear();
        for (qsizetype i = first; i < end; ++i)
            scans.push_back(columns[i]->importScan());
        DSImportScan::runAll(scans);
        scans.clear();
        for (qsizetype i = first; i < end; ++i)
            saved = columns[i]->saveAfterImport() && saved;
    }
    return saved;
}
