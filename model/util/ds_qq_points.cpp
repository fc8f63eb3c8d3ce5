/*
 * Turns ascending values into at most 100 plot points: a small total weight is expanded value by
 * value, a larger one is summarised by quantile cuts, and the resulting count sets the matching
 * normal quantiles.
 */
#include "model/util/ds_qq_points.h"

#include "model/util/ds_quantiles.h"
#include "platform/sterna/sterna.h"

#include <algorithm>
#include <vector>

void ds_qq_normal_quantiles(int64_t n, double *x)
{
    for (int64_t i = 0; i < n; ++i) {
        int fault = 0;
        // Dividing by n + 1 keeps the probability strictly inside 0 to 1: n = 3 gives 0.25, 0.5,
        // 0.75.
        x[i] = ppnd(double(i + 1) / double(n + 1), &fault);
    }
}

int64_t ds_qq_points(const double *values, const int32_t *weights, int64_t count, double *x,
                     double *y)
{
    int64_t total = 0;
    bool dropped = false;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t w = weights ? weights[i] : 1;
        total += std::max<int32_t>(w, 0);
        dropped = dropped || w < 0;
    }
    int64_t n = 0;
    if (total > ds_qq_max_points) {
        // The quantile walk counts every weight; negative ones are dropped
        // as zeros first so that they cannot pull positions back.
        std::vector<int32_t> kept;
        if (dropped) {
            kept.assign(weights, weights + count);
            for (int32_t &w : kept)
                w = std::max<int32_t>(w, 0);
        }
        double cut[ds_qq_max_points + 2];
        ds_sorted_quantiles(values, dropped ? kept.data() : weights, count, cut,
                            int(ds_qq_max_points + 1));
        // The 101 groups have 102 cuts; the infinite cut[0] and cut[101] are skipped.
        std::copy(cut + 1, cut + 1 + ds_qq_max_points, y);
        n = ds_qq_max_points;
    } else {
        for (int64_t i = 0; i < count; ++i)
            for (int32_t k = 0; k < (weights ? weights[i] : 1); ++k)
                y[n++] = values[i];
    }
    if (x)
        ds_qq_normal_quantiles(n, x);
    return n;
}
