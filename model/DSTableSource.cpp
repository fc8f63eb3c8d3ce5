#include "model/DSTableSource.h"

#include "model/DSColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"

#include <algorithm>

DSSourceColumn::Kind DSSourceColumn::kindOf(const DSColumn *column)
{
    if (auto *times = ds_kind_cast<const DSTimeColumn>(column))
        return times->isTimeOfDay() ? Kind::TimeOfDay : Kind::Time;
    if (column && column->isText())
        return Kind::Text;
    if (auto *numbers = ds_kind_cast<const DSNumericColumn>(column); numbers && numbers->isDuration())
        return Kind::Duration;
    return Kind::Number;
}

const DSSourceColumn *DSTableSource::columnOf(const DSColumn *column) const
{
    if (!column)
        return nullptr;
    for (const DSSourceColumn &c : columns)
        if (c.column == column->serial())
            return &c;
    return nullptr;
}

void DSTableSource::complete(const DSTable &table)
{
    rows = table.num_records();
    qint64 next = 0;
    for (const DSSourceColumn &c : columns)
        next = std::max(next, c.position + 1);
    for (DSColumn *column : table.sortedColumns()) {
        if (columnOf(column))
            continue;
        DSSourceColumn c;
        c.column = column->serial();
        c.position = next++;
        c.name = column->name();
        c.kind = DSSourceColumn::kindOf(column);
        columns.push_back(std::move(c));
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const DSSourceColumn &a, const DSSourceColumn &b) { return a.position < b.position; });
}
