# Times R drawing the scatterplot of the same values as
# covariate_scatterplot_bench: n = 1e6 and 1e7 rows, x(i) = qnorm of the
# (i * 7919 mod n)-th of n evenly spread probabilities, y = x / 2 + qnorm of
# the (i * 104729 mod n)-th; png(1500, 1100); smoothScatter(x, y);
# dev.off(). Prints the min and median of the runs in milliseconds and the
# load average.
#
#     Rscript bench/charts/time_r_scatterplot.R
file <- tempfile(fileext = ".png")
for (n in c(1e6, 1e7)) {
  i <- 0:(n - 1)
  p <- function(step) (((i * step) %% n) + 0.5) / n
  x <- qnorm(p(7919))
  y <- x / 2 + qnorm(p(104729))
  runs <- if (n > 1e6) 5 else 15
  times <- sapply(seq_len(runs), function(r) system.time({
    png(file, width = 1500, height = 1100)
    smoothScatter(x, y)
    dev.off()
  })[["elapsed"]] * 1000)
  cat(sprintf("n = %g: png(); smoothScatter(x, y); dev.off() min %8.1f ms  median %8.1f ms (%d runs)\n",
              n, min(times), median(times), runs))
}
unlink(file)
cat("load average", readLines("/proc/loadavg"), "\n")
