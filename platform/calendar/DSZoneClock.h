#pragma once

#include <QByteArray>
#include <QTimeZone>

#include <climits>
#include <cstdint>
#include <unordered_map>

// The clock of a named time zone (an IANA name, as R keeps one with its
// date-times): how far its clocks stood from GMT at an absolute time, so
// that an importer can move the time onto the GMT wall clock of stored
// values and show it as the zone's clocks showed it. Remembers the offsets
// at the start and end of each day it was asked about (no zone changes
// its offset twice within two days), so that a column of times, in any
// order, asks the zone's rules twice a day it covers and once a time only
// on a day of a transition. One thread at a time.
class DSZoneClock
{
public:
    explicit DSZoneClock(const QByteArray &ianaName);

    // Whether the system knows the zone; an unknown one answers offset 0.
    bool isKnown() const { return m_zone.isValid(); }

    // The zone's offset from GMT at the absolute time t (seconds since
    // 2001-01-01 00:00:00 GMT), in seconds, east positive; 0 for NaN, an
    // infinity, a time outside the GMT calendar's range and an unknown
    // zone.
    double offset(double t);
    // Whether the zone's clocks showed the time they showed at t at another
    // instant too: where they were turned back (summer time's end), the
    // times of the span before the change show again after it, so t's time
    // on the zone's clock does not say which of the two instants it was.
    // False where offset() answers 0 for want of an answer.
    bool showsTwice(double t);

private:
    // The offsets at the first and last second of a day (GMT).
    struct Day
    {
        int first = 0;
        int last = 0;
    };

    // The zone's rules asked at the second of t.
    int offsetAt(double t) const;
    const Day &day(int64_t number);

    QTimeZone m_zone;
    // Days asked about, by their number since 2001-01-01; forgotten all at
    // once past a bound, so that times spread over many millennia cost no
    // more memory than that.
    std::unordered_map<int64_t, Day> m_days;
    // The day asked about last, kept apart for times in order.
    int64_t m_lastNumber = INT64_MIN;
    Day m_last;
};
