#pragma once
// Co-moments added one pair at a time, as ds_comoments_add adds them, to the
// bit, with the x and y halves of the update in the two lanes of one SSE2
// register: the same IEEE operations in the same order, half the
// instructions. A loop that keeps several of these states (one column
// against many) adds a pair to each in turn, so their chains of dependent
// additions overlap.
//
// A pair whose means or difference is not finite takes ds_comoments_add
// itself. Without SSE2 every pair does.

#include "model/util/ds_moments.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

struct ds_comoments_lanes_s {
    __m128d mean;      // (mean_x, mean_y)
    __m128d mean_low;  // (mean_x_low, mean_y_low)
    __m128d m2;        // (m2_x, m2_y)
    double weight;
    double c_xy;
};

inline ds_comoments_lanes_s ds_comoments_lanes_from(const ds_comoments_s &state)
{
    return {_mm_set_pd(state.mean_y, state.mean_x), _mm_set_pd(state.mean_y_low, state.mean_x_low),
            _mm_set_pd(state.m2_y, state.m2_x), state.weight, state.c_xy};
}

inline ds_comoments_s ds_comoments_lanes_state(const ds_comoments_lanes_s &lanes)
{
    double mean[2], low[2], m2[2];
    _mm_storeu_pd(mean, lanes.mean);
    _mm_storeu_pd(low, lanes.mean_low);
    _mm_storeu_pd(m2, lanes.m2);
    return {lanes.weight, mean[0], low[0], mean[1], low[1], m2[0], m2[1], lanes.c_xy};
}

// Whether both lanes are finite (neither infinite nor NaN).
inline bool ds_comoments_lanes_finite(__m128d v)
{
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    return _mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(__builtin_inf()))) == 3;
}

// ds_comoments_add(x, y, w) on the state, lane by lane: merge_mean's
// difference and two-sum step for both means at once, then
// m2 += 0 + d d f and c_xy += 0 + dx dy f, the zeros being the added pair's
// own M2 and co-moment.
inline void ds_comoments_lanes_add(ds_comoments_lanes_s *lanes, double x, double y, double w)
{
    if (!(w > 0))
        return;
    if (!(lanes->weight > 0)) {
        *lanes = {_mm_set_pd(y, x), _mm_setzero_pd(), _mm_setzero_pd(), w, 0.0};
        return;
    }
    const __m128d pair = _mm_set_pd(y, x);
    const __m128d zero = _mm_setzero_pd();
    const __m128d delta = _mm_add_pd(_mm_sub_pd(_mm_sub_pd(pair, lanes->mean), lanes->mean_low), zero);
    if (!ds_comoments_lanes_finite(lanes->mean) || !ds_comoments_lanes_finite(pair)
        || !ds_comoments_lanes_finite(delta)) {
        ds_comoments_s state = ds_comoments_lanes_state(*lanes);
        ds_comoments_add(&state, x, y, w);
        *lanes = ds_comoments_lanes_from(state);
        return;
    }
    const double weight = lanes->weight + w;
    const __m128d step = _mm_mul_pd(delta, _mm_set1_pd(w / weight));
    const __m128d sum = _mm_add_pd(lanes->mean, step);
    const __m128d back = _mm_sub_pd(sum, lanes->mean);
    const __m128d error =
        _mm_add_pd(_mm_sub_pd(lanes->mean, _mm_sub_pd(sum, back)), _mm_sub_pd(step, back));
    const __m128d low = _mm_add_pd(lanes->mean_low, error);
    lanes->mean = _mm_add_pd(sum, low);
    lanes->mean_low = _mm_sub_pd(low, _mm_sub_pd(lanes->mean, sum));
    const double f = lanes->weight * w / weight;
    lanes->m2 = _mm_add_pd(lanes->m2, _mm_add_pd(zero, _mm_mul_pd(_mm_mul_pd(delta, delta), _mm_set1_pd(f))));
    const double dx = _mm_cvtsd_f64(delta), dy = _mm_cvtsd_f64(_mm_unpackhi_pd(delta, delta));
    lanes->c_xy += 0.0 + dx * dy * f;
    lanes->weight = weight;
}

#else

struct ds_comoments_lanes_s {
    ds_comoments_s state;
};

inline ds_comoments_lanes_s ds_comoments_lanes_from(const ds_comoments_s &state)
{
    return {state};
}

inline ds_comoments_s ds_comoments_lanes_state(const ds_comoments_lanes_s &lanes)
{
    return lanes.state;
}

inline void ds_comoments_lanes_add(ds_comoments_lanes_s *lanes, double x, double y, double w)
{
    ds_comoments_add(&lanes->state, x, y, w);
}

#endif
