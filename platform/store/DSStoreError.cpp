/*
 * Fills in the caller's error, when there is one, and answers false.
 */
#include "platform/store/DSStoreError.h"

bool ds_store_fail(DSStoreError *error, DSStoreError::Code code, const QString &message, const QString &reason,
                   bool diskFull)
{
    if (error)
        *error = DSStoreError(code, message, reason, diskFull);
    return false;
}
