#include "model/DSPartition.h"

#include "model/DSColumn.h"
#include "model/DSColumnStandIns.h"

DSColumn *DSPartition::column() const
{
    if (isStandIn())
        return DSColumnStandIns::columnOf(this);
    return ds_object_cast<DSColumn>(objectForKey(QStringLiteral("column")));
}

void DSPartition::setColumn(DSColumn *column)
{
    setObject(column, QStringLiteral("column"));
}

void DSPartition::standInWillChange()
{
    DSColumnStandIns::makeReal(this);
}
