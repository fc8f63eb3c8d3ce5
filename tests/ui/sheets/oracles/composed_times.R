# Composed clock times by R's strptime, the oracle of the time composition.
# Reads lines "DATE HOUR MINUTE HALF" from the file named by the first
# argument: DATE a day (YYYY-MM-DD), HOUR and MINUTE whole numbers, HALF
# "AM" or "PM" for a 12-hour clock or "-" for a 24-hour one. Writes for
# each the seconds from 2001-01-01 00:00 GMT to that moment, "NA" when the
# clock time does not exist (hour 0 or 13 on a 12-hour clock, hour 24).
args <- commandArgs(trailingOnly = TRUE)
rows <- read.table(args[1], header = FALSE, col.names = c("date", "hour", "minute", "half"),
                   colClasses = c("character", "integer", "integer", "character"))
origin <- ISOdate(2001, 1, 1, 0, tz = "GMT")
for (i in seq_len(nrow(rows))) {
  r <- rows[i, ]
  t <- if (r$half == "-") {
    strptime(sprintf("%s %d:%02d", r$date, r$hour, r$minute), "%Y-%m-%d %H:%M", tz = "GMT")
  } else {
    strptime(sprintf("%s %d:%02d %s", r$date, r$hour, r$minute, r$half), "%Y-%m-%d %I:%M %p", tz = "GMT")
  }
  cat(if (is.na(t)) "NA" else format(as.numeric(difftime(as.POSIXct(t), origin, units = "secs")),
                                      scientific = FALSE), "\n")
}
