/*
** Regressors far from unit size: a column of 1e300 squares to infinity in
** every cross product a fit forms (X'WX, the outer products of the scores),
** one of 1e-300 to 0, and the fit then reports nonsense or zero standard
** errors. A run fits such columns on a copy of the data in which each is
** multiplied by the power of two that brings its largest magnitude into
** [1, 2): the products are exact, so the fit is the fit of the rescaled data,
** and its estimates, standard errors and variances are mapped back. What the
** caller states about the coefficients (constraints, guesses, restrictions)
** and a GMM weighting matrix over scaled instruments are mapped onto the
** scaled coefficients for the fit, and the caller's are put back after it.
*/
#include "varrow/vrw_fit_internal.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* Beyond 2^64 or below 2^-64 a column is scaled: within these bounds the
** product of any two columns summed over a billion rows stays far inside
** the range of doubles, and scaling by a power of two changes no digit. */
#define LARGEST_EXPONENT 64

void vrw_free_column_scaling(VRWColumnScaling_s *s)
{
    vrw_release_mem(s->matrix.data);
    if (s->matrix.panel_means != (s->callers_data ? s->callers_data->panel_means : NULL))
        vrw_release_mem(s->matrix.panel_means);
    free(s->columns);
    free(s->column_scales);
    free(s->scales);
    free(s->guesses);
    free(s->weighting);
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

/* The scale of matrix column c: 1 when it is not listed or not extreme. */
static double scale_of(const VRWColumnScaling_s *s, int32_t c)
{
    for (int64_t j = 0; j < s->column_count; j++)
        if (s->columns[j] == c)
            return s->column_scales[j];
    return 1.0;
}

/* Decides every listed column's scale; true when one is not 1. */
static bool choose_scales(VRWColumnScaling_s *s, const double *magnitudes)
{
    bool any = false;
    for (int64_t j = 0; j < s->column_count; j++) {
        s->column_scales[j] = 1.0;
        double m = magnitudes[j];
        if (!(m > 0) || !isfinite(m))
            continue;
        int exponent = ilogb(m);
        if (exponent > LARGEST_EXPONENT || exponent < -LARGEST_EXPONENT) {
            s->column_scales[j] = ldexp(1.0, -exponent);
            any = true;
        }
    }
    return any;
}

/* Multiplies n doubles of a device buffer at an offset (in doubles) by scale. */
static VRWStatus scale_range(VRWContext_s *context, cl_mem buffer, size_t offset, size_t n,
                             double scale, double *host)
{
    size_t bytes = n * sizeof(double);
    VRWStatus status = vrw_read_bytes(context, buffer, offset * sizeof(double), bytes, host);
    for (size_t i = 0; status == VRW_SUCCESS && i < n; i++)
        host[i] *= scale;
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

/* The data matrix (and its panel means) with the scaled columns scaled. */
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
        double scale = s->column_scales[j];
        size_t c = (size_t)s->columns[j];
        if (scale == 1.0)
            continue;
        status = scale_range(context, s->matrix.data, c * padded, padded, scale, host);
        if (status == VRW_SUCCESS && data->panel_means)
            status = scale_range(context, s->matrix.panel_means, c * panels, panels, scale, host);
    }
    free(host);
    return status;
}

/* The caller's restrictions on the scaled coefficients: R S b' = R b. */
static bool scale_restrictions(const VRWRegression_s *r, VRWColumnScaling_s *s)
{
    const VRWTestRestrictions_s *t = r->restrictions;
    if (!t || t->test_count <= 0)
        return true;
    s->restrictions = *t;
    s->R = calloc((size_t)t->test_count, sizeof(double *));
    if (!s->R)
        return false;
    s->restrictions.R = s->R;
    size_t v = vrw_count_of(t->variable_count);
    for (int64_t i = 0; i < t->test_count; i++) {
        size_t q = vrw_count_of(t->q[i]);
        s->R[i] = malloc(q * v * sizeof(double) + 1);
        if (!s->R[i])
            return false;
        for (size_t col = 0; col < v; col++)
            for (size_t row = 0; row < q; row++)
                s->R[i][col * q + row] = t->R[i][col * q + row] * s->scales[col % (size_t)s->k];
    }
    return true;
}

/* Guesses of the scaled coefficients, and a weighting matrix of the scaled
** instruments' moments (W' = T^-1 W T^-1). */
static bool scale_guesses_and_weighting(const VRWRegression_s *r, VRWColumnScaling_s *s)
{
    size_t k = (size_t)s->k;
    if (r->coefficient_guesses) {
        s->guesses = malloc(k * sizeof(double));
        if (!s->guesses)
            return false;
        for (size_t j = 0; j < k; j++)
            s->guesses[j] = r->coefficient_guesses[j] / s->scales[j];
    }
    size_t l = r->model == VRW_MODEL_INSTRUMENTAL_VARIABLES
                   ? vrw_count_of(r->instrument_column_count)
                   : 0;
    if (!r->weighting_matrix || l == 0)
        return true;
    s->weighting = malloc(l * l * sizeof(double));
    if (!s->weighting)
        return false;
    for (size_t b = 0; b < l; b++)
        for (size_t a = 0; a < l; a++)
            s->weighting[b * l + a] = r->weighting_matrix[b * l + a]
                                      / (scale_of(s, r->instrument_columns[a])
                                         * scale_of(s, r->instrument_columns[b]));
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

/* Puts the scaled copies in the record; constraints (the run's S x k) are
** divided in place. */
static void install(VRWRegression_s *r, VRWColumnScaling_s *s, double *constraints)
{
    for (int64_t i = 0; i < s->sets * s->k; i++)
        constraints[i] /= s->scales[i % s->k];
    s->callers_guesses = r->coefficient_guesses;
    s->callers_restrictions = r->restrictions;
    s->callers_weighting = r->weighting_matrix;
    r->data = &s->matrix;
    if (s->guesses)
        r->coefficient_guesses = s->guesses;
    if (s->R)
        r->restrictions = &s->restrictions;
    if (s->weighting)
        r->weighting_matrix = s->weighting;
}

VRWStatus vrw_scale_extreme_columns(VRWRegression_s *r, int64_t sets, double *constraints,
                                    VRWColumnScaling_s *s)
{
    memset(s, 0, sizeof *s);
    s->k = r->independent_column_count;
    s->sets = sets;
    s->callers_data = r->data;
    if (!list_columns(r, s))
        return VRW_OUT_OF_HOST_MEMORY;
    double *magnitudes = malloc((size_t)s->column_count * sizeof(double) + 1);
    s->column_scales = malloc((size_t)s->column_count * sizeof(double) + 1);
    if (!magnitudes || !s->column_scales) {
        free(magnitudes);
        return VRW_OUT_OF_HOST_MEMORY;
    }
    VRWStatus status = vrw_matrix_column_magnitudes(r->context, r->data, r->frequency_weights,
                                                    s->columns, (int32_t)s->column_count,
                                                    magnitudes);
    bool wanted = status == VRW_SUCCESS && choose_scales(s, magnitudes);
    free(magnitudes);
    if (!wanted)
        return status;
    s->scales = malloc((size_t)s->k * sizeof(double) + 1);
    if (!s->scales)
        return VRW_OUT_OF_HOST_MEMORY;
    for (int64_t j = 0; j < s->k; j++)
        s->scales[j] = scale_of(s, r->independent_columns[j]);
    status = variance_dimension(r, s);
    if (status == VRW_SUCCESS)
        status = copy_matrix(r->context, s);
    if (status == VRW_SUCCESS && !(scale_restrictions(r, s) && scale_guesses_and_weighting(r, s)))
        status = VRW_OUT_OF_HOST_MEMORY;
    if (status != VRW_SUCCESS)
        return status;
    install(r, s, constraints);
    s->active = true;
    return VRW_SUCCESS;
}

/* b = S b', V = S V' S over the coefficients' rows and columns. */
void vrw_unscale_extreme_columns(VRWRegression_s *r, VRWColumnScaling_s *s, double *constraints)
{
    if (!s->active)
        return;
    int64_t all = s->sets * s->k, d = s->dimension;
    for (int64_t i = 0; i < all; i++) {
        double scale = s->scales[i % s->k];
        constraints[i] *= scale;
        if (r->out_coefficients)
            r->out_coefficients[i] *= scale;
        if (r->out_standard_errors)
            r->out_standard_errors[i] *= scale;
    }
    for (int64_t b = 0; r->out_variance_matrix && b < d; b++)
        for (int64_t a = 0; a < d; a++) {
            double sa = a < all ? s->scales[a % s->k] : 1.0;
            double sb = b < all ? s->scales[b % s->k] : 1.0;
            r->out_variance_matrix[b * d + a] *= sa * sb;
        }
    r->data = s->callers_data;
    r->coefficient_guesses = s->callers_guesses;
    r->restrictions = s->callers_restrictions;
    r->weighting_matrix = s->callers_weighting;
}
