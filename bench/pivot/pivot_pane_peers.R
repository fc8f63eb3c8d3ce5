# Times data.table on the records of pivot_pane_bench (10,000,000 records,
# the same formulas): grouping by a and c with the mean of x (the input
# change) and by a and b with the sum of x (the function change), each
# with the row count, as the pane recomputes both aggregations. Min and
# median of 9 runs in ms, on all threads and on one, and the load.
# Run: Rscript bench/pivot/pivot_pane_peers.R
suppressPackageStartupMessages(library(data.table))
n <- 10000000
i <- 0:(n - 1)
levels <- function(a, k) floor(((i * a) %% 4294967296) * k / 4294967296)
x <- (((i * 7919) %% 2001) - 1000) / 10
x[i %% 37 == 0] <- NA
# Double keys, as the table's columns hold them, and integer keys, data.table's
# best case.
dt <- data.table(a = levels(2654435761, 5), b = levels(2246822519, 12), c = levels(3266489917, 8), x = x)
di <- data.table(a = as.integer(dt$a), b = as.integer(dt$b), c = as.integer(dt$c), x = x)
rm(i, x)
runs <- list(
  "input change (a, c; mean), double keys" = function() dt[, .(n = .N, mean = mean(x, na.rm = TRUE)), keyby = .(a, c)],
  "function change (a, b; sum), double keys" = function() dt[, .(n = .N, sum = sum(x, na.rm = TRUE)), keyby = .(a, b)],
  "input change (a, c; mean), integer keys" = function() di[, .(n = .N, mean = mean(x, na.rm = TRUE)), keyby = .(a, c)],
  "function change (a, b; sum), integer keys" = function() di[, .(n = .N, sum = sum(x, na.rm = TRUE)), keyby = .(a, b)])
report <- function() {
  for (name in names(runs)) {
    timed <- sapply(1:9, function(k) system.time(result <- runs[[name]]())[c("elapsed", "user.self", "sys.self")] * 1000)
    cpu <- timed[2, ] + timed[3, ]
    cat(sprintf("data.table %s (%d threads) %s: wall min %.0f / median %.0f ms, cpu min %.0f / median %.0f ms, load %s\n",
                packageVersion("data.table"), getDTthreads(), name, min(timed[1, ]), median(timed[1, ]),
                min(cpu), median(cpu), strsplit(readLines("/proc/loadavg"), " ")[[1]][1]))
  }
}
report()
setDTthreads(1)
report()
