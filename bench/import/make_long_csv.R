# Writes the long delimited-text file of the import benchmark with
# data.table::fwrite: ROWS rows of five columns (an id, normal numbers,
# currency-like numbers, integers and dates, with missing values), drawn as
# ../../tests/import/fread_oracle.R draws its columns of those names.
#
#   Rscript make_long_csv.R ROWS OUT.csv
suppressMessages(library(data.table))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[1])
set.seed(2026)
missing <- function(x, p) { x[runif(n) < p] <- NA; x }
fwrite(data.table(
  id = seq_len(n),
  x = missing(rnorm(n, 100, 15), 0.05),
  price = missing(round(runif(n, -1e6, 1e6), 2), 0.01),
  count = missing(sample.int(1000L, n, TRUE), 0.1),
  day = missing(as.IDate("2001-01-01") + sample.int(20000L, n, TRUE) - 5000L, 0.03)), args[2])
