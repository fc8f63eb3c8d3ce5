# Times data.table::fread with its default threads (min and median of 3)
# and read.csv (once) on one file.
#   Rscript time_r.R FILE
suppressMessages(library(data.table))
file <- commandArgs(trailingOnly = TRUE)[1]
times <- function(f, n) replicate(n, system.time(f())[["elapsed"]])
fread_s <- times(function() fread(file), 3)
readcsv_s <- times(function() read.csv(file), 1)
cat(sprintf("fread (%d threads) min %.3f s, median %.3f s\nread.csv %.3f s\n", getDTthreads(),
            min(fread_s), median(fread_s), readcsv_s))
