/*
** Regressors that cost a fit its digits. A column of 1e300 squares to
** infinity in every cross product a fit forms (X'WX, the outer products of
** the scores), one of 1e-300 to 0; and a column whose mean dwarfs its
** spread (a year beside its constant, x + 1e8) leaves the Hessian a
** condition of (mean / spread)^2, so the variance of every coefficient
** loses as many digits and at 1e8 the fit is taken for collinear. A run
** fits such columns on a copy of the data in which each is made
**     x' = (x - m) s,
** m its mean (when it is centred) and s the power of two that brings the
** magnitude of x - m into [1, 2) (when that lies beyond 2^+-64): the
** products of the scaling are exact, and the shift is a
** reparametrisation, x b = x' b' + m b with b = s b', whose m b the
** model's intercept takes up (the constant, the fixed effects, or in a Cox
** model nothing: its partial likelihood does not see a common shift, only
** the baseline hazard does, which the fit maps itself through
** regressor_offsets). The fit is then the fit of the transformed data, and
** its estimates, standard errors and variances are mapped back, b = T b'
** and V = T V' T'. What the caller states about the coefficients
** (constraints, guesses, restrictions) and a GMM weighting matrix over
** scaled instruments are mapped onto the fit's coefficients, and the
** caller's are put back after it.
*/
#include "varrow/vrw_fit_internal.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* Beyond 2^64 or below 2^-64 a column is scaled: within these bounds the
** product of any two columns summed over a billion rows stays far inside
** the range of doubles, and scaling by a power of two changes no digit. */
#define LARGEST_EXPONENT 64
/* A column whose mean exceeds this many standard deviations is centred:
** below it the Hessian's condition grows by less than the square, some 16,
** and centring would only copy the data. */
#define CENTRING_RATIO 4.0

void vrw_free_column_scaling(VRWColumnScaling_s *s)
{
    vrw_release_mem(s->matrix.data);
    if (s->matrix.panel_means != (s->callers_data ? s->callers_data->panel_means : NULL))
        vrw_release_mem(s->matrix.panel_means);
    free(s->columns);
    free(s->column_scales);
    free(s->column_shifts);
    free(s->scales);
    free(s->offsets);
    free(s->shifts);
    free(s->guesses);
    free(s->effect_guesses);
    free(s->weighting);
    free(s->variance);
    for (int64_t t = 0; s->R && t < s->restrictions.test_count; t++)
        free(s->R[t]);
    free(s->R);
    memset(s, 0, sizeof *s);
}

/* The matrix columns a fit multiplies with each other: the regressors and
** the instruments, each once, the dependent column left out. */
static bool list_columns(const VRWRegression_s *r, VRWColumnScaling_s *s)
{
    int64_t k = r->independent_column_count;
    int64_t l = r->model == VRW_MODEL_INSTRUMENTAL_VARIABLES ? r->instrument_column_count : 0;
    s->columns = malloc((size_t)(k + l) * sizeof(int32_t) + 1);
    if (!s->columns)
        return false;
    for (int64_t i = 0; i < k + l; i++) {
        int32_t c = i < k ? r->independent_columns[i] : r->instrument_columns[i - k];
        bool listed = c == r->dependent_column;
        for (int64_t j = 0; j < s->column_count && !listed; j++)
            listed = s->columns[j] == c;
        if (!listed)
            s->columns[s->column_count++] = c;
    }
    return true;
}

/* The position of matrix column c in the list, or -1. */
static int64_t listed_at(const VRWColumnScaling_s *s, int32_t c)
{
    for (int64_t j = 0; j < s->column_count; j++)
        if (s->columns[j] == c)
            return j;
    return -1;
}

/*
** What takes up the shifts of centred columns: the constant (its position
** among the regressors in s->constant), the fixed effects, a Cox model's
** own invariance, or nothing, and then no column is centred. The models
** fitted by least squares keep their columns: their QR on the host works
** on the design itself.
*/
static VRWAbsorber choose_absorber(const VRWRegression_s *r, VRWColumnScaling_s *s)
{
    s->constant = -1;
    switch (r->model) {
    case VRW_MODEL_LOGIT:
    case VRW_MODEL_PROBIT:
    case VRW_MODEL_POISSON:
    case VRW_MODEL_NEGATIVE_BINOMIAL:
    case VRW_MODEL_GEOMETRIC:
    case VRW_MODEL_MULTINOMIAL_LOGIT:
    case VRW_MODEL_ORDERED_LOGIT:
    case VRW_MODEL_ORDERED_PROBIT:
        break;
    case VRW_MODEL_COX_PROPORTIONAL_HAZARDS:
        return VRW_ABSORBER_COX;
    default:
        return VRW_ABSORBER_NONE;
    }
    for (int64_t j = 0; j < s->k && r->constant_column >= 0; j++)
        if (r->independent_columns[j] == r->constant_column)
            s->constant = j;
    if (s->constant >= 0)
        return VRW_ABSORBER_CONSTANT;
    bool effects = vrw_fixed_effects_asked(r) && r->data->panel_count > 0;
    return effects ? VRW_ABSORBER_EFFECTS : VRW_ABSORBER_NONE;
}

/* Whether the constant can take up a shift of matrix column c: in every
** set it is free, or c's coefficients are fixed too (and the constant's
** fixed value then moves by the known shift). */
static bool constant_takes_up(const VRWRegression_s *r, const VRWColumnScaling_s *s,
                              const double *constraints, int32_t c)
{
    for (int64_t set = 0; set < s->sets; set++) {
        const double *row = constraints + set * s->k;
        if (isnan(row[s->constant]))
            continue;
        for (int64_t j = 0; j < s->k; j++)
            if (r->independent_columns[j] == c && isnan(row[j]))
                return false;
    }
    return true;
}

/* Decides every listed column's shift and scale from its moments (smallest,
** largest, mean, standard deviation); true when one is not the identity. */
static bool choose_transform(const VRWRegression_s *r, VRWColumnScaling_s *s,
                             const double *constraints, const double *moments)
{
    bool any = false;
    for (int64_t j = 0; j < s->column_count; j++) {
        const double *m = moments + 4 * j;
        int32_t c = s->columns[j];
        bool centred = s->absorber != VRW_ABSORBER_NONE && c != r->constant_column && m[3] > 0
                       && isfinite(m[2]) && fabs(m[2]) > CENTRING_RATIO * m[3]
                       && (s->absorber != VRW_ABSORBER_CONSTANT
                           || constant_takes_up(r, s, constraints, c));
        s->column_shifts[j] = centred ? m[2] : 0.0;
        double magnitude = centred ? fmax(m[1] - m[2], m[2] - m[0]) : fmax(fabs(m[0]), fabs(m[1]));
        s->column_scales[j] = 1.0;
        if (magnitude > 0 && isfinite(magnitude)) {
            int exponent = ilogb(magnitude);
            if (exponent > LARGEST_EXPONENT || exponent < -LARGEST_EXPONENT)
                s->column_scales[j] = ldexp(1.0, -exponent);
        }
        any = any || centred || s->column_scales[j] != 1.0;
    }
    return any;
}

/* a x (v - shift) over n doubles of a device buffer at an offset (in doubles). */
static VRWStatus transform_range(VRWContext_s *context, cl_mem buffer, size_t offset, size_t n,
                                 double shift, double scale, double *host)
{
    size_t bytes = n * sizeof(double);
    VRWStatus status = vrw_read_bytes(context, buffer, offset * sizeof(double), bytes, host);
    for (size_t i = 0; status == VRW_SUCCESS && i < n; i++)
        host[i] = (host[i] - shift) * scale;
    return status == VRW_SUCCESS
               ? vrw_write_bytes(context, buffer, offset * sizeof(double), bytes, host)
               : status;
}

/* A device copy of n doubles of source. */
static cl_mem copy_of(VRWContext_s *context, cl_mem source, size_t n, int32_t *status)
{
    size_t bytes = n * sizeof(double);
    cl_mem copy = vrw_make_buffer(context, CL_MEM_READ_WRITE, bytes, NULL, status);
    if (*status == VRW_SUCCESS && copy)
        *status = clEnqueueCopyBuffer(context->queue, source, copy, 0, 0, bytes, 0, NULL, NULL);
    return copy;
}

/* The data matrix (and its panel means) with the listed columns transformed. */
static VRWStatus copy_matrix(VRWContext_s *context, VRWColumnScaling_s *s)
{
    const VRWMatrixBuffer_s *data = s->callers_data;
    size_t padded = vrw_padded_rows(data->blocks), columns = vrw_count_of(data->columns);
    size_t panels = vrw_count_of(data->panel_count);
    int32_t status = VRW_SUCCESS;
    s->matrix = *data;
    s->matrix.data = copy_of(context, data->data, padded * columns, &status);
    if (status == VRW_SUCCESS && data->panel_means)
        s->matrix.panel_means = copy_of(context, data->panel_means, panels * columns, &status);
    double *host = malloc((padded > panels ? padded : panels) * sizeof(double) + 1);
    if (status == VRW_SUCCESS && !host)
        status = VRW_OUT_OF_HOST_MEMORY;
    for (int64_t j = 0; status == VRW_SUCCESS && j < s->column_count; j++) {
        double scale = s->column_scales[j], shift = s->column_shifts[j];
        size_t c = (size_t)s->columns[j];
        if (scale == 1.0 && shift == 0.0)
            continue;
        status = transform_range(context, s->matrix.data, c * padded, padded, shift, scale, host);
        if (status == VRW_SUCCESS && data->panel_means)
            status = transform_range(context, s->matrix.panel_means, c * panels, panels, shift,
                                     scale, host);
    }
    free(host);
    return status;
}

/* Each regressor's scale s_j, shift m_j and offset m_j s_j, the part of the
** linear predictor the intercept takes up a unit of the fit's coefficient. */
static bool regressor_transform(const VRWRegression_s *r, VRWColumnScaling_s *s)
{
    size_t k = (size_t)s->k;
    s->scales = malloc(k * sizeof(double) + 1);
    s->shifts = malloc(k * sizeof(double) + 1);
    s->offsets = malloc(k * sizeof(double) + 1);
    if (!s->scales || !s->shifts || !s->offsets)
        return false;
    for (size_t j = 0; j < k; j++) {
        int64_t at = listed_at(s, r->independent_columns[j]);
        s->scales[j] = at >= 0 ? s->column_scales[at] : 1.0;
        s->shifts[j] = at >= 0 ? s->column_shifts[at] : 0.0;
        s->offsets[j] = s->shifts[j] * s->scales[j];
        s->shifted = s->shifted || s->shifts[j] != 0.0;
    }
    return true;
}

/* The sum of weights[j] x set[j] over the shifted regressors, NaN entries
** counting as 0 when skip_nan is set (guesses) and making the sum NaN
** otherwise. */
static double shift_sum(const VRWColumnScaling_s *s, const double *weights, const double *set,
                        bool skip_nan)
{
    double sum = 0.0;
    for (int64_t j = 0; j < s->k; j++) {
        if (s->shifts[j] == 0.0 || (skip_nan && isnan(set[j])))
            continue;
        sum += weights[j] * set[j];
    }
    return sum;
}

/* One set of coefficients in the caller's units onto the fit's, b' = T^-1 b:
** b'_j = b_j / s_j and, for the constant, b'_c = b_c + sum m_j b_j. */
static void to_fit_units(const VRWColumnScaling_s *s, double *set, bool guesses)
{
    if (s->absorber == VRW_ABSORBER_CONSTANT && !isnan(set[s->constant]))
        set[s->constant] += shift_sum(s, s->shifts, set, guesses);
    for (int64_t j = 0; j < s->k; j++)
        set[j] /= s->scales[j];
}

/* The inverse: b = T b', b_c = b'_c - sum m_j s_j b'_j, b_j = s_j b'_j. A
** constant that is not finite (an absent choice's) stays as it is. */
static void to_callers_units(const VRWColumnScaling_s *s, double *set)
{
    if (s->absorber == VRW_ABSORBER_CONSTANT && isfinite(set[s->constant])) {
        double sum = shift_sum(s, s->offsets, set, false);
        if (isfinite(sum))
            set[s->constant] -= sum;
    }
    for (int64_t j = 0; j < s->k; j++)
        set[j] *= s->scales[j];
}

/* The caller's restrictions on the fit's coefficients: R T b' = R b. */
static bool transform_restrictions(const VRWRegression_s *r, VRWColumnScaling_s *s)
{
    const VRWTestRestrictions_s *t = r->restrictions;
    if (!t || t->test_count <= 0)
        return true;
    s->restrictions = *t;
    s->R = calloc((size_t)t->test_count, sizeof(double *));
    if (!s->R)
        return false;
    s->restrictions.R = s->R;
    size_t v = vrw_count_of(t->variable_count), k = (size_t)s->k;
    bool constant = s->absorber == VRW_ABSORBER_CONSTANT;
    for (int64_t i = 0; i < t->test_count; i++) {
        size_t q = vrw_count_of(t->q[i]);
        s->R[i] = malloc(q * v * sizeof(double) + 1);
        if (!s->R[i])
            return false;
        for (size_t col = 0; col < v; col++) {
            size_t j = col % k, c = col - j + (size_t)s->constant;
            for (size_t row = 0; row < q; row++) {
                double value = t->R[i][col * q + row] * s->scales[j];
                if (constant && j != (size_t)s->constant && c < v)
                    value -= t->R[i][c * q + row] * s->offsets[j];
                s->R[i][col * q + row] = value;
            }
        }
    }
    return true;
}

/* A copy of n doubles, or NULL with *ok cleared when it cannot be made. */
static double *copy_doubles(const double *values, size_t n, bool *ok)
{
    double *copy = malloc(n * sizeof(double) + 1);
    if (copy)
        memcpy(copy, values, n * sizeof(double));
    else
        *ok = false;
    return copy;
}

/* Guesses of the fit's coefficients (and, when the fixed effects take up
** the shifts, of its effects: alpha' = alpha + m b), and a weighting matrix
** of the scaled instruments' moments (W' = T^-1 W T^-1). */
static bool transform_guesses_and_weighting(const VRWRegression_s *r, VRWColumnScaling_s *s)
{
    size_t k = (size_t)s->k, sets = vrw_count_of(s->sets);
    bool ok = true;
    if (r->coefficient_guesses) {
        s->guesses = copy_doubles(r->coefficient_guesses, sets * k, &ok);
        for (size_t set = 0; ok && set < sets; set++)
            to_fit_units(s, s->guesses + set * k, true);
    }
    size_t panels = vrw_count_of(r->data->panel_count);
    if (r->fixed_effect_guesses && s->absorber == VRW_ABSORBER_EFFECTS && s->shifted) {
        s->effect_guesses = copy_doubles(r->fixed_effect_guesses, sets * panels, &ok);
        for (size_t set = 0; ok && set < sets; set++) {
            const double *b = r->coefficient_guesses ? r->coefficient_guesses + set * k : NULL;
            double sum = b ? shift_sum(s, s->shifts, b, true) : 0.0;
            for (size_t p = 0; p < panels; p++)
                s->effect_guesses[set * panels + p] += sum;
        }
    }
    size_t l = r->model == VRW_MODEL_INSTRUMENTAL_VARIABLES
                   ? vrw_count_of(r->instrument_column_count)
                   : 0;
    if (!ok || !r->weighting_matrix || l == 0)
        return ok;
    s->weighting = malloc(l * l * sizeof(double));
    if (!s->weighting)
        return false;
    for (size_t b = 0; b < l; b++)
        for (size_t a = 0; a < l; a++) {
            int64_t ia = listed_at(s, r->instrument_columns[a]);
            int64_t ib = listed_at(s, r->instrument_columns[b]);
            double sa = ia >= 0 ? s->column_scales[ia] : 1.0, sb = ib >= 0 ? s->column_scales[ib] : 1.0;
            s->weighting[b * l + a] = r->weighting_matrix[b * l + a] / (sa * sb);
        }
    return true;
}

/* Rows of the ordered models' variance beyond the coefficients: their cut
** points, one a dependent value with rows, and one more. */
static VRWStatus ordered_nuisance_count(VRWRegression_s *r, int64_t *count)
{
    size_t n = r->dependent_value_count;
    double *counts = malloc(n * sizeof(double) + 1);
    if (!counts)
        return VRW_OUT_OF_HOST_MEMORY;
    VRWStatus status = vrw_count_these_values_in_this_column(
        r->context, r->data, r->frequency_weights, r->data->data, r->dependent_values,
        (int32_t)n, r->dependent_column, counts);
    *count = 1;
    for (size_t v = 0; status == VRW_SUCCESS && v < n; v++)
        *count += counts[v] > 0;
    free(counts);
    return status;
}

/* The side of out_variance_matrix: the S x k coefficients, then the model's
** nuisance parameters. */
static VRWStatus variance_dimension(VRWRegression_s *r, VRWColumnScaling_s *s)
{
    s->dimension = s->sets * s->k;
    int64_t extra = 0;
    VRWStatus status = VRW_SUCCESS;
    if (r->model == VRW_MODEL_NEGATIVE_BINOMIAL)
        extra = 1;
    else if (r->model == VRW_MODEL_ORDERED_LOGIT || r->model == VRW_MODEL_ORDERED_PROBIT)
        status = ordered_nuisance_count(r, &extra);
    s->dimension += extra;
    return status;
}

/* Puts the transformed copies in the record; constraints (the run's S x k)
** are mapped in place. A fit that shifts a column and would report standard
** errors without the variance gets a variance of the run's own, from which
** the constant's standard error is mapped. */
static bool install(VRWRegression_s *r, VRWColumnScaling_s *s, double *constraints)
{
    s->callers_variance = r->out_variance_matrix;
    if (s->shifted && !r->out_variance_matrix && r->out_standard_errors) {
        size_t d = vrw_count_of(s->dimension);
        s->variance = calloc(d * d + 1, sizeof(double));
        if (!s->variance)
            return false;
        r->out_variance_matrix = s->variance;
    }
    for (int64_t set = 0; set < s->sets; set++)
        to_fit_units(s, constraints + set * s->k, false);
    s->callers_guesses = r->coefficient_guesses;
    s->callers_effect_guesses = r->fixed_effect_guesses;
    s->callers_restrictions = r->restrictions;
    s->callers_weighting = r->weighting_matrix;
    r->data = &s->matrix;
    if (s->guesses)
        r->coefficient_guesses = s->guesses;
    if (s->effect_guesses)
        r->fixed_effect_guesses = s->effect_guesses;
    if (s->R)
        r->restrictions = &s->restrictions;
    if (s->weighting)
        r->weighting_matrix = s->weighting;
    if (s->absorber == VRW_ABSORBER_COX && s->shifted)
        r->regressor_offsets = s->offsets;
    return true;
}

VRWStatus vrw_scale_columns(VRWRegression_s *r, int64_t sets, double *constraints,
                            VRWColumnScaling_s *s)
{
    memset(s, 0, sizeof *s);
    s->k = r->independent_column_count;
    s->sets = sets;
    s->callers_data = r->data;
    if (!list_columns(r, s))
        return VRW_OUT_OF_HOST_MEMORY;
    s->absorber = choose_absorber(r, s);
    double *moments = malloc((size_t)s->column_count * 4 * sizeof(double) + 1);
    s->column_scales = malloc((size_t)s->column_count * sizeof(double) + 1);
    s->column_shifts = malloc((size_t)s->column_count * sizeof(double) + 1);
    if (!moments || !s->column_scales || !s->column_shifts) {
        free(moments);
        return VRW_OUT_OF_HOST_MEMORY;
    }
    VRWStatus status = vrw_matrix_column_moments(r->context, r->data, r->frequency_weights,
                                                 s->columns, (int32_t)s->column_count, moments);
    bool wanted = status == VRW_SUCCESS && choose_transform(r, s, constraints, moments);
    free(moments);
    if (!wanted)
        return status;
    if (!regressor_transform(r, s))
        return VRW_OUT_OF_HOST_MEMORY;
    status = variance_dimension(r, s);
    if (status == VRW_SUCCESS)
        status = copy_matrix(r->context, s);
    if (status == VRW_SUCCESS
        && !(transform_restrictions(r, s) && transform_guesses_and_weighting(r, s)
             && install(r, s, constraints)))
        status = VRW_OUT_OF_HOST_MEMORY;
    if (status != VRW_SUCCESS)
        return status;
    s->active = true;
    return VRW_SUCCESS;
}

/* V = T V' T' over the d x d variance: each row, then each column, of a
** coefficient becomes its scaled one, the constant's less the shifted
** regressors' offsets. */
static void transform_variance(const VRWColumnScaling_s *s, double *v)
{
    int64_t d = s->dimension, all = s->sets * s->k;
    for (int pass = 0; pass < 2; pass++) {
        /* Pass 0 maps the rows (stride 1 within a column), pass 1 the columns. */
        size_t along = pass == 0 ? 1 : (size_t)d, across = pass == 0 ? (size_t)d : 1;
        for (int64_t other = 0; other < d; other++) {
            double *line = v + (size_t)other * across;
            for (int64_t set = 0; set < s->sets && set * s->k < all; set++) {
                double *entries = line;
                int64_t first = set * s->k;
                if (s->absorber == VRW_ABSORBER_CONSTANT) {
                    double sum = 0.0;
                    for (int64_t j = 0; j < s->k; j++)
                        sum += s->offsets[j] * entries[(size_t)(first + j) * along];
                    entries[(size_t)(first + s->constant) * along] -= sum;
                }
                for (int64_t j = 0; j < s->k; j++)
                    entries[(size_t)(first + j) * along] *= s->scales[j];
            }
        }
    }
}

/* The fixed effects in the caller's units: alpha = alpha' - m b a set. */
static void transform_effects(const VRWRegression_s *r, const VRWColumnScaling_s *s)
{
    size_t panels = vrw_count_of(r->data->panel_count);
    for (int64_t set = 0; set < s->sets; set++) {
        double sum = shift_sum(s, s->shifts, r->out_coefficients + set * s->k, false);
        for (size_t p = 0; isfinite(sum) && p < panels; p++)
            r->out_fixed_effects[(size_t)set * panels + p] -= sum;
    }
}

void vrw_unscale_columns(VRWRegression_s *r, VRWColumnScaling_s *s, double *constraints)
{
    if (!s->active)
        return;
    int64_t all = s->sets * s->k;
    for (int64_t set = 0; set < s->sets; set++) {
        double *row = constraints + set * s->k;
        for (int64_t j = 0; j < s->k; j++)
            row[j] *= s->scales[j];
        if (s->absorber == VRW_ABSORBER_CONSTANT && !isnan(row[s->constant]))
            row[s->constant] -= shift_sum(s, s->shifts, row, false);
        if (r->out_coefficients)
            to_callers_units(s, r->out_coefficients + set * s->k);
    }
    if (r->out_variance_matrix)
        transform_variance(s, r->out_variance_matrix);
    for (int64_t i = 0; r->out_standard_errors && i < all; i++) {
        double *se = &r->out_standard_errors[i];
        int64_t j = i % s->k;
        if (!isfinite(*se))
            continue;
        if (s->absorber == VRW_ABSORBER_CONSTANT && j == s->constant && s->shifted
            && r->out_variance_matrix)
            *se = sqrt(r->out_variance_matrix[(size_t)i * (size_t)s->dimension + (size_t)i]);
        else
            *se *= s->scales[j];
    }
    if (s->absorber == VRW_ABSORBER_EFFECTS && s->shifted && r->out_fixed_effects
        && r->out_coefficients)
        transform_effects(r, s);
    r->data = s->callers_data;
    r->coefficient_guesses = s->callers_guesses;
    r->fixed_effect_guesses = s->callers_effect_guesses;
    r->restrictions = s->callers_restrictions;
    r->weighting_matrix = s->callers_weighting;
    r->out_variance_matrix = s->callers_variance;
    r->regressor_offsets = NULL;
}
