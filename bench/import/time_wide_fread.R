# fread's time on the wide file of run_wide_csv_bench.sh (min and median of 3, its
# default threads); run it under /usr/bin/time for its peak.
#   Rscript bench/import/time_wide_fread.R /tmp/ostrel-wide.csv
suppressMessages(library(data.table))
path <- commandArgs(trailingOnly = TRUE)[1]
times <- numeric(3)
for (i in seq_along(times)) times[i] <- system.time(x <- fread(path))[["elapsed"]]
cat(sprintf("fread %d x %d: min %.3f s, median %.3f s (%d threads)\n", nrow(x), ncol(x), min(times), median(times),
            getDTthreads()))
