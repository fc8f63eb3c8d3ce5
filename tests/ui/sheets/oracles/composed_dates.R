# Composed dates by R's calendar (ISOdate, seq, difftime), the oracle of the
# date composition. Reads lines "KIND YEAR PART [DAY]" from the file named by
# the first argument; KIND is year (PART unused), quarter, month, monthday
# (PART the month, DAY the day), week (ISO week) or daycount (day of the
# year, 1 = January 1). Writes for each "VALUE INTERVAL": seconds from
# 2001-01-01 00:00 GMT to the start of the period, and the period's length
# in seconds; "NA NA" for a date that does not exist.
args <- commandArgs(trailingOnly = TRUE)
rows <- read.table(args[1], header = FALSE, fill = TRUE, col.names = c("kind", "year", "part", "day"),
                   stringsAsFactors = FALSE)
origin <- ISOdate(2001, 1, 1, 0, tz = "GMT")
secs <- function(t) as.numeric(difftime(t, origin, units = "secs"))
one <- function(kind, year, part, day) {
  start <- switch(kind,
    year = ISOdate(year, 1, 1, 0, tz = "GMT"),
    quarter = ISOdate(year, 3 * (part - 1) + 1, 1, 0, tz = "GMT"),
    month = ISOdate(year, part, 1, 0, tz = "GMT"),
    monthday = ISOdate(year, part, day, 0, tz = "GMT"),
    daycount = ISOdate(year, 1, 1, 0, tz = "GMT") + (part - 1) * 86400,
    week = {
      # January 4 is always in ISO week 1; its week starts on a Monday.
      jan4 <- as.Date(sprintf("%04d-01-04", year))
      monday <- jan4 - (as.integer(format(jan4, "%u")) - 1) + 7 * (part - 1)
      as.POSIXct(format(monday), tz = "GMT")
    })
  if (is.na(start)) return(c(NA, NA))
  by <- switch(kind, year = "year", quarter = "3 months", month = "month", week = "week", "day")
  end <- seq(start, by = by, length.out = 2)[2]
  c(secs(start), as.numeric(difftime(end, start, units = "secs")))
}
for (i in seq_len(nrow(rows))) {
  r <- rows[i, ]
  v <- one(r$kind, r$year, r$part, r$day)
  cat(format(v[1], scientific = FALSE), format(v[2], scientific = FALSE), "\n")
}
