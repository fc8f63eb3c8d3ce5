# Writes the 100,000-column file of run_wide_csv_bench.sh: one header of names V1
# ... V100000 and one row of digits, as data.table::fwrite writes them.
#   Rscript bench/import/make_wide_csv.R /tmp/ostrel-wide.csv
suppressMessages(library(data.table))
path <- commandArgs(trailingOnly = TRUE)[1]
set.seed(1)
wide <- as.data.table(as.list(sample(0:9, 100000, TRUE)))
setnames(wide, paste0("V", seq_len(100000)))
fwrite(wide, path)
