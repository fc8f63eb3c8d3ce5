/*
 * Ties each column entity name to the C++ class the object factory makes for it. The kinds go
 * through one helper, which takes the stored class as an optional second pair of arguments, while
 * DSColumn is registered directly.
 */
#include "model/ds_register_column_classes.h"

#include "model/DSIndicatorColumn.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSObjectFactory.h"

#include <type_traits>

namespace {

// A kind's class under its entity, and its stored class under that one's.
template <class Kind, class Stored = void>
void registerKind(const char *kindEntity, const char *storedEntity = nullptr)
{
    DSObjectFactory::registerClass<Kind>(QString::fromLatin1(kindEntity));
    // With Stored left void this branch is not compiled, so the null storedEntity is never read.
    if constexpr (!std::is_void_v<Stored>)
        DSObjectFactory::registerClass<Stored>(QString::fromLatin1(storedEntity));
}

} // namespace

void ds_register_column_classes()
{
    DSObjectFactory::registerClass<DSColumn>(QStringLiteral("DSColumn"));
    registerKind<DSNumericColumn, DSNumericDataColumn>("DSNumericColumn", "DSNumericDataColumn");
    registerKind<DSTextColumn, DSTextDataColumn>("DSTextColumn", "DSTextDataColumn");
    registerKind<DSTimeColumn, DSTimeDataColumn>("DSTimeColumn", "DSTimeDataColumn");
    registerKind<DSIndicatorColumn>("DSIndicatorColumn");
}
