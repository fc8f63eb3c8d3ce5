#!/usr/bin/env python3
"""Time differences by dateutil.relativedelta, the oracle of the
time-difference column. Reads lines "START END" (ISO 8601 date-times, GMT)
and writes for each: years quarters months weeks days hours minutes seconds,
every count whole and truncated toward zero (the number of units that fit
from START without passing END, negative when END comes first)."""
import datetime
import sys

from dateutil.relativedelta import relativedelta


def whole(numerator, denominator):
    q = abs(numerator) // denominator
    return q if numerator >= 0 else -q


for line in sys.stdin:
    if not line.strip():
        continue
    start, end = (datetime.datetime.fromisoformat(s) for s in line.split())
    delta = relativedelta(end, start)
    months = delta.years * 12 + delta.months
    seconds = int((end - start).total_seconds())
    print(delta.years, whole(months, 3), months, whole(seconds, 604800), whole(seconds, 86400),
          whole(seconds, 3600), whole(seconds, 60), seconds)
