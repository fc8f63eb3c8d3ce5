/*
 * Collects the selected calendar components and precomputes which days pass them. All calls to
 * add() come first, then prepare(), then passes() for the rows: a component added later would not
 * be reflected in the table. The hour is kept out of the table because it changes within a day.
 */
#include "filter/DSDateComponentTests.h"

#include "model/ds_filter_exclude_flags.h"
#include "model/ds_time_stats.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <algorithm>

namespace {

constexpr double kDay = 86400.0;
// The most days a table holds (some 180 years): filled in well under a
// millisecond, and small enough to stay in the caches.
constexpr int64_t kMostTableDays = int64_t(1) << 16;

} // namespace

void DSDateComponentTests::add(uint32_t flag, int lo, int hi, std::vector<uint8_t> selected)
{
    Component component{flag, lo, hi, std::move(selected)};
    // There is one place for hours, so a second hour component replaces the first, while the day
    // components add up and must all hold.
    if (flag == ds_filter_exclude_hour_of_day)
        m_hours = std::move(component);
    else
        m_dayTests.push_back(std::move(component));
}

bool DSDateComponentTests::fieldsPass(const ds_gmt_date_s &date, int weekday) const
{
    for (const Component &test : m_dayTests) {
        // Any flag other than year, month and day of month is tested as a weekday.
        const int64_t value = test.flag == ds_filter_exclude_year            ? date.year
                              : test.flag == ds_filter_exclude_month         ? date.month
                              : test.flag == ds_filter_exclude_day_of_month ? date.day
                                                                             : weekday;
        if (!test.holds(value))
            return false;
    }
    return true;
}

void DSDateComponentTests::prepare(double near)
{
    const ds_gmt_date_s none = ds_gmt_date_none();
    // Worked out before the early return below, because passes() reads it for values that are not
    // finite even when no day component exists.
    m_notFinitePasses = fieldsPass(none, 0);
    m_notFiniteHour = none.hour;
    m_table.clear();
    m_outsideFails = false;
    if (m_dayTests.empty())
        return;
    int64_t first = 0, end = 0;
    const auto years = std::find_if(m_dayTests.begin(), m_dayTests.end(),
                                    [](const Component &test) { return test.flag == ds_filter_exclude_year; });
    if (years != m_dayTests.end()) {
        const auto selected = [&](int64_t year) { return years->holds(year); };
        int64_t lowest = years->lo, highest = years->hi;
        // Trims unselected years from both ends. With 2014 and 2016 selected the span runs from 1
        // January 2014 up to, but not including, 1 January 2017: 1096 days, those of 2015 failing
        // in the table. With no year selected the span is empty and every day fails as outside it.
        while (lowest <= highest && !selected(lowest))
            ++lowest;
        while (highest >= lowest && !selected(highest))
            --highest;
        first = ds_gmt_days_from_epoch(lowest, 1, 1);
        end = lowest <= highest ? ds_gmt_days_from_epoch(highest + 1, 1, 1) : first;
        m_outsideFails = end - first <= kMostTableDays;
    }
    if (!m_outsideFails) {
        // A near of 450,000,000 falls on day 5208, so the table covers days -27560 to 37975. An
        // unknown or huge value centres it on day 0.
        const int64_t middle = std::isfinite(near) && std::abs(near) < 1e15 ? int64_t(std::floor(near / kDay)) : 0;
        first = middle - kMostTableDays / 2;
        end = middle + kMostTableDays / 2;
    }
    m_firstDay = first;
    m_table.resize(size_t(end - first));
    // Chunks can be filled at the same time because each day has a byte of its own; packed bits
    // would make neighbours share one.
    ds_parallel_for(ds_row_chunks, uint64_t(m_table.size()), [&](uint64_t, int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i) {
            // Midnight of the day: its calendar fields are those of every
            // time of the day.
            const double midnight = double(first + i) * kDay;
            m_table[size_t(i)] = fieldsPass(ds_gmt_date(midnight), ds_gmt_day_of_week(midnight));
        }
    });
}
