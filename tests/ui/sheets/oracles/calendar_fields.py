#!/usr/bin/env python3
"""Calendar fields by Python's datetime, the oracle of the extracted
date and clock components.

  calendar_fields.py days FIRST_YEAR LAST_YEAR
      one line per day from January 1 of FIRST_YEAR to December 31 of
      LAST_YEAR: year month day day-of-year iso-year iso-week iso-weekday
  calendar_fields.py clock
      reads seconds since 2001-01-01 00:00:00 GMT, one a line, and writes
      for each: hour minute second hour-of-week seconds-since-midnight
"""
import datetime
import sys

EPOCH = datetime.datetime(2001, 1, 1)


def days(first, last):
    day = datetime.date(first, 1, 1)
    end = datetime.date(last, 12, 31)
    one = datetime.timedelta(days=1)
    out = []
    while day <= end:
        iso = day.isocalendar()
        out.append("%d %d %d %d %d %d %d" % (day.year, day.month, day.day, day.timetuple().tm_yday,
                                             iso[0], iso[1], iso[2]))
        day += one
    print("\n".join(out))


def clock():
    for line in sys.stdin:
        if not line.strip():
            continue
        t = EPOCH + datetime.timedelta(seconds=float(line))
        midnight = t.replace(hour=0, minute=0, second=0, microsecond=0)
        print("%d %d %.6f %d %.6f" % (t.hour, t.minute, t.second + t.microsecond / 1e6,
                                      t.weekday() * 24 + t.hour, (t - midnight).total_seconds()))


if __name__ == "__main__":
    if sys.argv[1] == "days":
        days(int(sys.argv[2]), int(sys.argv[3]))
    else:
        clock()
