# Times R drawing the histogram of the same 1,000,000 values as
# one_variable_picture_bench: x(i) = -10 log((i + 0.5) / 1e6), i = 0 .. 1e6 - 1
# (exponential quantiles, a skewed sample), png(); hist(x); dev.off() at the
# bench's pixel size (1280 x 960). Prints the min and median of 15 runs in
# milliseconds and the load average.
#
#     Rscript bench/charts/time_r.R
N <- 1e6
x <- -10 * log(((0:(N - 1)) + 0.5) / N)
file <- tempfile(fileext = ".png")
draw <- function() {
  png(file, width = 1280, height = 960)
  hist(x)
  dev.off()
}
times <- sapply(1:15, function(r) system.time(draw())[["elapsed"]] * 1000)
unlink(file)
cat("load average", readLines("/proc/loadavg"), "\n")
cat(sprintf("png(); hist(x); dev.off() min %8.1f ms  median %8.1f ms\n", min(times), median(times)))
