#include "model/DSUserDefaultsChanges.h"

DSUserDefaultsChanges &DSUserDefaultsChanges::instance()
{
    // Never deleted: a window may still disconnect from it while the
    // process ends.
    static auto *changes = new DSUserDefaultsChanges;
    return *changes;
}
