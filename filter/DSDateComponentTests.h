#pragma once

#include "platform/calendar/ds_gmt_calendar.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// The calendar components a date-time filter selects, tested on a row's time
// value as the column's calendar fields would answer them (ds_gmt_date,
// ds_gmt_day_of_week; the all-zero date and weekday 0 for a value that is
// not finite). Year, month, day of month and weekday depend on the day
// alone: they are read from a table of whether each day of a span passes
// them all, filled once from the calendar, so a row costs a division and a
// look-up rather than its own calendar fields or an array of them. A day
// outside the span is computed.
class DSDateComponentTests
{
public:
    // A component (a ds_filter_exclude_* flag) whose values run from lo to
    // hi, selected[v] set for each selected value v (selected has hi + 1
    // entries).
    void add(uint32_t flag, int lo, int hi, std::vector<uint8_t> selected);
    bool empty() const { return m_dayTests.empty() && !m_hours; }

    // Fills the table of days. Its span is the selected years when a year is
    // tested (a day outside them fails), else the days around near, a value
    // of the column (NaN when none is known).
    void prepare(double near);

    // Whether a row that is not missing passes every component: its time
    // value and its interval (NaN when none; a value standing for a whole
    // day or longer has no hour).
    bool passes(double value, double interval) const
    {
        if (!std::isfinite(value))
            return m_notFinitePasses && hourPasses(m_notFiniteHour, interval);
        if (!m_dayTests.empty() && !dayPasses(value))
            return false;
        return !m_hours || hourPasses(ds_gmt_hour(value), interval);
    }

private:
    struct Component
    {
        uint32_t flag;
        int lo, hi;
        std::vector<uint8_t> selected;
        bool holds(int64_t value) const { return value >= lo && value <= hi && selected[size_t(value)]; }
    };

    bool hourPasses(int hour, double interval) const
    {
        return !m_hours || (m_hours->holds(hour) && !(interval >= 86400));
    }
    bool dayPasses(double value) const
    {
        // Beyond these the calendar's clamping could move the day: computed.
        if (std::abs(value) < 1e15) {
            // The calendar's floor(value / 86400), without a call a row.
            const double days = value / 86400.0;
            const int64_t whole = int64_t(days);
            const int64_t day = whole - (double(whole) > days) - m_firstDay;
            if (day >= 0 && day < int64_t(m_table.size()))
                return m_table[size_t(day)];
            if (m_outsideFails)
                return false;
        }
        return fieldsPass(ds_gmt_date(value), ds_gmt_day_of_week(value));
    }
    bool fieldsPass(const ds_gmt_date_s &date, int weekday) const;

    std::vector<Component> m_dayTests;
    std::optional<Component> m_hours;
    // Whether day m_firstDay + i (days from the epoch) passes the day tests.
    int64_t m_firstDay = 0;
    std::vector<uint8_t> m_table;
    // The table spans the selected years.
    bool m_outsideFails = false;
    bool m_notFinitePasses = false;
    int m_notFiniteHour = 0;
};
