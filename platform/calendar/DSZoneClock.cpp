#include "platform/calendar/DSZoneClock.h"

#include "platform/calendar/ds_gmt_calendar.h"

#include <QDateTime>

#include <cmath>

namespace {

// The most days remembered at once (about 180 years).
constexpr size_t k_rememberedDays = size_t(1) << 16;

constexpr double k_day = 86400;

} // namespace

DSZoneClock::DSZoneClock(const QByteArray &ianaName) : m_zone(ianaName) {}

double DSZoneClock::offset(double t)
{
    if (!m_zone.isValid() || !std::isfinite(t) || !ds_gmt_time_in_range(t))
        return 0;
    const Day &d = day(int64_t(std::floor(t / k_day)));
    return d.first == d.last ? d.first : offsetAt(t);
}

bool DSZoneClock::showsTwice(double t)
{
    if (!m_zone.isValid() || !std::isfinite(t) || !ds_gmt_time_in_range(t))
        return false;
    // Another instant u shows the same time where u + offset(u) = t +
    // offset(t) with another offset: one of those the zone takes a day
    // before or after t (no zone changes its offset twice within two days).
    const double here = offset(t);
    for (const double other : {offset(t - k_day), offset(t + k_day)})
        if (other != here && offset(t + here - other) == other)
            return true;
    return false;
}

int DSZoneClock::offsetAt(double t) const
{
    const QDateTime at =
        QDateTime::fromSecsSinceEpoch(qint64(std::floor(t + kDSUnixToAbsoluteTime)), QTimeZone::utc());
    return m_zone.offsetFromUtc(at);
}

const DSZoneClock::Day &DSZoneClock::day(int64_t number)
{
    if (number == m_lastNumber)
        return m_last;
    auto found = m_days.find(number);
    if (found == m_days.end()) {
        if (m_days.size() >= k_rememberedDays)
            m_days.clear();
        const double start = double(number) * k_day;
        found = m_days.emplace(number, Day{offsetAt(start), offsetAt(start + k_day - 1)}).first;
    }
    m_lastNumber = number;
    m_last = found->second;
    return m_last;
}
