/*
 * Tells the object factory which C++ type stands behind each class name, so that objects can be
 * made from a name alone. Classes are entered either directly, as a type with its name, or through
 * the registration function of a group that keeps its own list: formatters, columns, regression,
 * derived classes and importers. The function creates no entity and returns nothing; its whole
 * effect is on the registries, which is why it has to run before the first object is made by name.
 */
#include "app/ds_register_model_classes.h"

#include "derived/ds_register_derived_classes.h"
#include "filter/DSTableFilter.h"
#include "filter/DSTableFilterSet.h"
#include "import/ds_register_importer_classes.h"
#include "model/DSColumnConditionBit.h"
#include "model/DSColumnConditionInterval.h"
#include "model/DSColumnConditionString.h"
#include "model/DSColumnConditionValue.h"
#include "model/DSCompressDataTransformer.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSJoinColumnCondition.h"
#include "model/DSNumericPartition.h"
#include "model/DSTextPartition.h"
#include "model/DSTimePartition.h"
#include "model/ds_register_column_classes.h"
#include "model/ds_register_formatter_classes.h"
#include "pivot/DSAggregationInput.h"
#include "pivot/DSColumnAggregation.h"
#include "pivot/DSComputeDifferenceAggregation.h"
#include "pivot/DSComputeDivisionAggregation.h"
#include "pivot/DSComputeProductAggregation.h"
#include "pivot/DSComputeSumAggregation.h"
#include "pivot/DSPivot.h"
#include "pivot/DSPivotInput.h"
#include "platform/store/DSObjectFactory.h"
#include "regression/ds_register_regression_classes.h"

void ds_register_model_classes()
{
    ds_register_formatter_classes();
    // Unlike the registerClass() calls, this one passes no name: the transformer's own class
    // settles what it is registered as.
    DSCompressDataTransformer::registerTransformer();
    // Type and string are written separately, and the compiler does not compare them. A copied
    // line with only one of the two changed still builds, but enters a class under another's name.
    // Renaming a C++ class likewise leaves its string as it was, so the name used for lookup
    // changes only when the string is edited too.
    DSObjectFactory::registerClass<DSDataRoot>(QStringLiteral("DSDataRoot"));
    // The general type and the more specific DSDataTable are entered under separate names. DSTable
    // has no include of its own above; its declaration comes in through the other model headers,
    // as do those of DSColumnCondition, DSPartition, DSAggregation and DSComputedAggregation.
    // Dropping an include that looks unused can therefore break these lines.
    DSObjectFactory::registerClass<DSTable>(QStringLiteral("DSTable"));
    DSObjectFactory::registerClass<DSDataTable>(QStringLiteral("DSDataTable"));
    // Columns keep their own list, so a new column class is entered there and not among the lines
    // here.
    ds_register_column_classes();
    DSObjectFactory::registerClass<DSJoinColumnCondition>(QStringLiteral("DSJoinColumnCondition"));
    DSObjectFactory::registerClass<DSColumnCondition>(QStringLiteral("DSColumnCondition"));
    DSObjectFactory::registerClass<DSColumnConditionValue>(QStringLiteral("DSColumnConditionValue"));
    DSObjectFactory::registerClass<DSColumnConditionInterval>(QStringLiteral("DSColumnConditionInterval"));
    DSObjectFactory::registerClass<DSColumnConditionBit>(QStringLiteral("DSColumnConditionBit"));
    DSObjectFactory::registerClass<DSColumnConditionString>(QStringLiteral("DSColumnConditionString"));
    DSObjectFactory::registerClass<DSPartition>(QStringLiteral("DSPartition"));
    DSObjectFactory::registerClass<DSNumericPartition>(QStringLiteral("DSNumericPartition"));
    DSObjectFactory::registerClass<DSTextPartition>(QStringLiteral("DSTextPartition"));
    DSObjectFactory::registerClass<DSTimePartition>(QStringLiteral("DSTimePartition"));
    ds_register_regression_classes();
    ds_register_derived_classes();
    DSObjectFactory::registerClass<DSTableFilterSet>(QStringLiteral("DSTableFilterSet"));
    DSObjectFactory::registerClass<DSTableFilter>(QStringLiteral("DSTableFilter"));
    DSObjectFactory::registerClass<DSPivot>(QStringLiteral("DSPivot"));
    DSObjectFactory::registerClass<DSPivotInput>(QStringLiteral("DSPivotInput"));
    // The aggregations are entered one by one, the general DSAggregation and DSComputedAggregation
    // beside the four arithmetic ones; a further operation needs its own include and its own line.
    DSObjectFactory::registerClass<DSAggregation>(QStringLiteral("DSAggregation"));
    DSObjectFactory::registerClass<DSColumnAggregation>(QStringLiteral("DSColumnAggregation"));
    DSObjectFactory::registerClass<DSComputedAggregation>(QStringLiteral("DSComputedAggregation"));
    DSObjectFactory::registerClass<DSComputeSumAggregation>(QStringLiteral("DSComputeSumAggregation"));
    DSObjectFactory::registerClass<DSComputeDifferenceAggregation>(QStringLiteral("DSComputeDifferenceAggregation"));
    DSObjectFactory::registerClass<DSComputeProductAggregation>(QStringLiteral("DSComputeProductAggregation"));
    DSObjectFactory::registerClass<DSComputeDivisionAggregation>(QStringLiteral("DSComputeDivisionAggregation"));
    DSObjectFactory::registerClass<DSAggregationInput>(QStringLiteral("DSAggregationInput"));
    ds_register_importer_classes();
}
