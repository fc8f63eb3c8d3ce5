#pragma once
// Points of a normal quantile-quantile plot from values already in
// ascending order, shared by every Q-Q picture so that they all plot the
// same points for the same values.

#include <cstdint>

// At most this many points are plotted; beyond it the values are summarised
// by weighted quantiles.
inline constexpr int64_t ds_qq_max_points = 100;

// The points of ascending values with their 32-bit frequency weights
// (weights NULL: every weight 1; a weight of 0 or less drops its value).
// W is the total of the positive weights:
// - W > 100: 100 points, point i (1 to 100) the weighted quantile cut i of
//   101 groups (the value at the weighted position floor(i W / 101));
// - otherwise W points: every value repeated as many times as its weight.
// y (room for ds_qq_max_points doubles) receives the values, x (room for as
// many; may be NULL) the normal quantiles of ds_qq_normal_quantiles. Returns
// the number of points, 0 when W is 0; nothing is written past it.
int64_t ds_qq_points(const double *values, const int32_t *weights, int64_t count, double *x,
                     double *y);

// The normal quantiles of n plotted points: x[i] = the standard normal
// quantile of (i + 1) / (n + 1), i from 0 to n - 1.
void ds_qq_normal_quantiles(int64_t n, double *x);
