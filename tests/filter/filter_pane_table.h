#pragma once
// The million-record table of the filter pane's end-to-end test and its
// benchmark (fixtures/make_filter_pane.R computes the same records): a
// visit date, a region code 1 to 7 treated as categories and a measure x.
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/store/DSManagedObjectContext.h"

#include <cstdint>

inline constexpr int64_t ds_filter_pane_records = 1'000'000;

// (i x a) mod m, as the R script computes it.
inline int64_t ds_filter_pane_hashed(int64_t i, int64_t a, int64_t m)
{
    return int64_t((uint64_t(i) * uint64_t(a)) % uint64_t(m));
}

// Fills the table (of the context) with the three columns and their records.
inline void ds_fill_filter_pane_table(DSManagedObjectContext *context, DSDataTable *table)
{
    auto *visit = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    visit->setName(QStringLiteral("visit"));
    auto *region = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
    region->setName(QStringLiteral("region"));
    auto *x = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
    x->setName(QStringLiteral("x"));
    table->insertNewColumns({visit, region, x}, 0);
    for (int64_t i = 0; i < ds_filter_pane_records; ++i) {
        ds_gmt_date_s date;
        date.year = int(2000 + ds_filter_pane_hashed(i, 7919, 20));
        date.month = int(1 + ds_filter_pane_hashed(i, 104729, 12));
        date.day = int(1 + ds_filter_pane_hashed(i, 1299709, 28));
        visit->appendTimeValue(ds_gmt_absolute_time(date), 86400);
        region->appendValue(double(1 + ds_filter_pane_hashed(i, 15485863, 7)));
        x->appendValue(double(ds_filter_pane_hashed(i, 2654435761, 100003)) / 100);
    }
    visit->saveAfterImport();
    region->saveAfterImport();
    x->saveAfterImport();
    region->setTreat_as_categories(true);
    table->setNum_records(ds_filter_pane_records);
    context->processPendingChanges();
}
