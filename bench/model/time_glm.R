# R's glm on the model-pane benchmark's data (model_pane_bench --write-data
# DIR): the logit of y on x0..x9, fitted ten times; min and median seconds.
#   Rscript bench/model/time_glm.R DIR
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args)) args[1] else "."
n <- 1000000
read <- function(name) readBin(file.path(dir, paste0(name, ".bin")), "double", n)
d <- data.frame(y = read("y"))
for (c in 0:9) d[[paste0("x", c)]] <- read(paste0("x", c))
times <- replicate(10, system.time(glm(y ~ ., family = binomial, data = d))[["elapsed"]])
cat(sprintf("glm logit, 1,000,000 x 10: min %.3f s, median %.3f s\n", min(times), median(times)))
