/*
** Least squares on the host for designs whose normal equations lose too many
** digits. The normal equations square the design's condition number: a
** design of condition 1e5 leaves some 6 digits in (X'X)^-1. Householder QR
** (LAPACK dgeqrf) works on the design itself, and Bjorck's refinement of the
** augmented system
**     [ I  A ] [ r ]   [ y ]
**     [ A' 0 ] [ b ] = [ 0 ]
** with its residuals summed in twice the working precision (double-double
** sums of error-free products and sums) then takes the coefficients and the
** residuals to nearly the last digit wherever cond(A) eps < 1, large
** residuals included (Bjorck, BIT 7, 1967). Sums in long double leave a
** polynomial of Wampler's with 11 digits; double-double sums leave 15.
*/
#include "varrow/vrw_fit_internal.h"

#include <cblas.h>
#include <float.h>
#include <lapack.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

/* Each refinement gains some -log10(cond eps) digits; a handful of rounds
** reach the limit of the design's precision, and a round that no longer
** shrinks the correction ends the loop. */
#define REFINEMENTS 8

typedef struct {
    int64_t m;
    int k;
    const double *a;               /* the scaled design, m x k */
    double *qr;                    /* its factors, m x k */
    double *tau;
    double *work;
    lapack_int work_length;
    double *h;                     /* m */
} Factors;

static void free_factors(Factors *f)
{
    free(f->qr);
    free(f->tau);
    free(f->work);
    free(f->h);
}

/* h <- Q' h (transposed 'T') or Q h ('N'). */
static void apply_q(Factors *f, char transposed)
{
    char side = 'L';
    lapack_int m = (lapack_int)f->m, one = 1, k = f->k, info = 0;
    LAPACK_dormqr(&side, &transposed, &m, &one, &k, f->qr, &m, f->tau, f->h, &m, f->work,
                  &f->work_length, &info);
}

/* x <- R^-1 x ('N') or R^-T x ('T'), R the upper triangle of the factors. */
static void solve_r(const Factors *f, CBLAS_TRANSPOSE transposed, double *x)
{
    cblas_dtrsv(CblasColMajor, CblasUpper, transposed, CblasNonUnit, f->k, f->qr,
                (int)f->m, x, 1);
}

/* Factors the m x k design; 0, -6 for memory, or the LAPACK info. */
static int factor(Factors *f)
{
    size_t entries = (size_t)f->m * (size_t)f->k;
    f->qr = malloc(entries * sizeof(double) + 1);
    f->tau = malloc((size_t)f->k * sizeof(double) + 1);
    f->h = malloc((size_t)f->m * sizeof(double) + 1);
    if (!f->qr || !f->tau || !f->h)
        return VRW_OUT_OF_HOST_MEMORY;
    memcpy(f->qr, f->a, entries * sizeof(double));
    lapack_int m = (lapack_int)f->m, k = f->k, info = 0, query = -1, one = 1;
    double size = 0, apply = 0;
    char side = 'L', transposed = 'T';
    LAPACK_dgeqrf(&m, &k, f->qr, &m, f->tau, &size, &query, &info);
    if (info == 0)
        LAPACK_dormqr(&side, &transposed, &m, &one, &k, f->qr, &m, f->tau, f->h, &m, &apply,
                      &query, &info);
    if (info != 0)
        return (int)info;
    f->work_length = (lapack_int)fmax(fmax(size, apply), (double)k);
    f->work = malloc((size_t)f->work_length * sizeof(double));
    if (!f->work)
        return VRW_OUT_OF_HOST_MEMORY;
    LAPACK_dgeqrf(&m, &k, f->qr, &m, f->tau, f->work, &f->work_length, &info);
    for (int j = 0; info == 0 && j < f->k; j++)
        if (!(fabs(f->qr[(size_t)j * (size_t)f->m + (size_t)j]) > 0))
            info = j + 1;
    return (int)info;
}

/* A double-double number hi + lo, |lo| <= ulp(hi) / 2, and its error-free
** steps (Ogita, Rump and Oishi, SIAM J. Sci. Comput. 26, 2005). */
typedef struct {
    double hi, lo;
} Pair;

/* s + e = a + b exactly. */
static inline double two_sum(double a, double b, double *e)
{
    double s = a + b, z = s - a;
    *e = (a - (s - z)) + (b - z);
    return s;
}

/* sum += a x b, the product's and the sum's rounding errors gathered in lo. */
static inline void add_product(Pair *sum, double a, double b)
{
    double p = a * b, product_error = fma(a, b, -p), sum_error = 0;
    sum->hi = two_sum(sum->hi, p, &sum_error);
    sum->lo += sum_error + product_error;
}

static inline void add(Pair *sum, double a)
{
    double e = 0;
    sum->hi = two_sum(sum->hi, a, &e);
    sum->lo += e;
}

/* The pair renormalised, so its lo stays below half an ulp of hi. */
static inline Pair normalised(Pair x)
{
    double e = 0, hi = two_sum(x.hi, x.lo, &e);
    return (Pair){hi, e};
}

/*
** One round of the refinement: the residuals of the augmented system in
** double-double, f = y - r - A b and g = -A' r, and the correction that
** solves the system for them through the factors. Returns the largest
** relative change of a coefficient.
*/
static double refine(Factors *f, const Pair *y, Pair *r, double *b, double *g)
{
    size_t m = (size_t)f->m, k = (size_t)f->k;
    for (size_t i = 0; i < m; i++) {
        Pair fi = y[i];
        add(&fi, -r[i].hi);
        add(&fi, -r[i].lo);
        for (size_t j = 0; j < k; j++)
            add_product(&fi, f->a[j * m + i], -b[j]);
        f->h[i] = fi.hi + fi.lo;
    }
    for (size_t j = 0; j < k; j++) {
        Pair gj = {0, 0};
        const double *column = f->a + j * m;
        for (size_t i = 0; i < m; i++) {
            add_product(&gj, column[i], -r[i].hi);
            gj.lo -= column[i] * r[i].lo;
        }
        g[j] = gj.hi + gj.lo;
    }
    apply_q(f, 'T');
    solve_r(f, CblasTrans, g);                     /* the top of Q' dr */
    for (size_t j = 0; j < k; j++) {
        double top = f->h[j];
        f->h[j] = g[j];
        g[j] = top - g[j];
    }
    solve_r(f, CblasNoTrans, g);                   /* the change of b */
    double change = 0;
    for (size_t j = 0; j < k; j++) {
        b[j] += g[j];
        change = fmax(change, fabs(g[j]) / fmax(fabs(b[j]), DBL_MIN));
    }
    apply_q(f, 'N');
    for (size_t i = 0; i < m; i++) {
        add(&r[i], f->h[i]);
        r[i] = normalised(r[i]);
    }
    return change;
}

/* Scales each column of a by a power of two that brings its norm into
** [1/2, 1), exactly; a zero column keeps scale 1. */
static void scale_columns(double *a, int64_t m, int k, double *scales)
{
    for (int j = 0; j < k; j++) {
        double *column = a + (size_t)j * (size_t)m;
        double norm = cblas_dnrm2((int)m, column, 1);
        int exponent = 0;
        scales[j] = 1.0;
        if (norm > 0 && isfinite(norm)) {
            (void)frexp(norm, &exponent);
            scales[j] = ldexp(1.0, -exponent);
        }
        cblas_dscal((int)m, scales[j], column, 1);
    }
}

/* (R'R)^-1 from the factors' R, both triangles; 0 or the LAPACK info. */
static int inverse_of_r(const Factors *f, double *inverse)
{
    size_t k = (size_t)f->k, m = (size_t)f->m;
    memset(inverse, 0, k * k * sizeof(double));
    for (size_t j = 0; j < k; j++)
        for (size_t i = 0; i <= j; i++)
            inverse[j * k + i] = f->qr[j * m + i];
    char upper = 'U';
    lapack_int order = f->k, info = 0;
    LAPACK_dpotri(&upper, &order, inverse, &order, &info);
    for (size_t j = 0; j < k; j++)
        for (size_t i = j + 1; i < k; i++)
            inverse[j * k + i] = inverse[i * k + j];
    return (int)info;
}

/* The inverse of the scaled design's R'R, both triangles, on the design's
** own scale: (A'A)^-1 = S (R'R)^-1 S. */
static int unscaled_inverse(const Factors *f, const double *scales, double *inverse)
{
    int info = inverse_of_r(f, inverse);
    for (int j = 0; info == 0 && j < f->k; j++)
        for (int l = 0; l < f->k; l++)
            inverse[(size_t)j * (size_t)f->k + (size_t)l] *= scales[j] * scales[l];
    return info;
}

VRWStatus vrw_least_squares(double *a, int64_t m, int k, const long double *y_given, double *b,
                            double *inverse, long double *rss)
{
    if (m < k || k <= 0)
        return VRW_HESSIAN_NOT_INVERTIBLE;
    double *scales = malloc((size_t)k * sizeof(double));
    double *g = malloc((size_t)k * sizeof(double));
    Pair *r = calloc((size_t)m, sizeof(Pair));
    Pair *y = malloc((size_t)m * sizeof(Pair) + 1);
    Factors f = {.m = m, .k = k, .a = a};
    int info = scales && g && r && y ? 0 : VRW_OUT_OF_HOST_MEMORY;
    for (int64_t i = 0; info == 0 && i < m; i++) {
        y[i].hi = (double)y_given[i];
        y[i].lo = (double)(y_given[i] - y[i].hi);
    }
    if (info == 0) {
        scale_columns(a, m, k, scales);
        info = factor(&f);
    }
    if (info == 0) {
        memset(b, 0, (size_t)k * sizeof(double));
        double previous = INFINITY;
        for (int round = 0; round < REFINEMENTS; round++) {
            double change = refine(&f, y, r, b, g);
            if (change <= 2 * DBL_EPSILON || (round > 1 && change >= previous))
                break;
            previous = change;
        }
        info = unscaled_inverse(&f, scales, inverse);
    }
    if (info == 0) {
        long double sum = 0;
        for (int64_t i = 0; i < m; i++) {
            long double ri = (long double)r[i].hi + r[i].lo;
            sum += ri * ri;
        }
        *rss = sum;
        for (int j = 0; j < k; j++)
            b[j] *= scales[j];
    }
    free_factors(&f);
    free(scales);
    free(g);
    free(r);
    free(y);
    if (info == VRW_OUT_OF_HOST_MEMORY)
        return info;
    return info == 0 ? VRW_SUCCESS : VRW_HESSIAN_NOT_INVERTIBLE + info;
}

/* What the device holds of one least-squares fit, gathered on the host:
** the rows of positive weight c (frequency times analytic weight) of the
** free regressors and the response less the constrained regressors' part,
** both times sqrt(c). */
typedef struct {
    size_t padded;                 /* rows of the device layout */
    double *weights;               /* padded: c, 0 leaves a row out */
    double *column;                /* padded: one column as read */
    double *a;                     /* rows x free */
    long double *y;                /* rows */
    int64_t rows;
} Gathered;

static void free_gathered(Gathered *g)
{
    free(g->weights);
    free(g->column);
    free(g->a);
    free(g->y);
}

static VRWStatus read_column(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                             int32_t column, double *host)
{
    size_t padded = vrw_padded_rows(matrix->blocks);
    return vrw_read_bytes(context, matrix->data, (size_t)column * padded * sizeof(double),
                          padded * sizeof(double), host);
}

/* The weight c of every padded row. */
static VRWStatus read_weights(VRWContext_s *context, const VRWRegression_s *r, const char *model,
                              Gathered *g)
{
    size_t bytes = g->padded * sizeof(double);
    VRWStatus status = vrw_read_bytes(context, r->frequency_weights->data, 0, bytes, g->weights);
    const VRWVectorBuffer_s *analytic = vrw_is_weighted_least_squares(model)
                                            ? r->analytic_weights
                                            : NULL;
    if (status != VRW_SUCCESS || !analytic)
        return status;
    status = vrw_read_bytes(context, analytic->data, 0, bytes, g->column);
    for (size_t i = 0; status == VRW_SUCCESS && i < g->padded; i++)
        g->weights[i] *= g->column[i];
    return status;
}

/* The response of the kept rows, y or log y, less the constrained
** regressors' part. */
static VRWStatus gather_response(VRWContext_s *context, const VRWRegression_s *r,
                                 const char *model, const VRWMleBuffers_s *buffers,
                                 const double *estimates, Gathered *g)
{
    bool log_scale = vrw_model_is(model, "log_linear") || vrw_model_is(model, "weighted_log_linear");
    VRWStatus status = read_column(context, r->data, r->dependent_column, g->column);
    for (size_t i = 0, row = 0; status == VRW_SUCCESS && i < g->padded; i++)
        if (g->weights[i] > 0)
            g->y[row++] = log_scale ? logl(g->column[i]) : g->column[i];
    for (int64_t j = 0; status == VRW_SUCCESS && j < buffers->coefficient_count; j++) {
        double value = buffers->constraints ? buffers->constraints[j] : NAN;
        if (isnan(value) || value == 0.0)
            continue;
        status = read_column(context, r->data, r->independent_columns[j], g->column);
        for (size_t i = 0, row = 0; status == VRW_SUCCESS && i < g->padded; i++)
            if (g->weights[i] > 0)
                g->y[row++] -= (long double)g->column[i] * estimates[j];
    }
    for (size_t i = 0, row = 0; status == VRW_SUCCESS && i < g->padded; i++)
        if (g->weights[i] > 0)
            g->y[row++] *= sqrtl(g->weights[i]);
    return status;
}

/* The free regressors of the kept rows, times sqrt(c). */
static VRWStatus gather_design(VRWContext_s *context, const VRWRegression_s *r,
                               const VRWMleBuffers_s *buffers, Gathered *g)
{
    VRWStatus status = VRW_SUCCESS;
    double *out = g->a;
    for (int64_t j = 0; status == VRW_SUCCESS && j < buffers->coefficient_count; j++) {
        if (buffers->constraints && !isnan(buffers->constraints[j]))
            continue;
        status = read_column(context, r->data, r->independent_columns[j], g->column);
        for (size_t i = 0; status == VRW_SUCCESS && i < g->padded; i++)
            if (g->weights[i] > 0)
                *out++ = g->column[i] * sqrt(g->weights[i]);
    }
    return status;
}

static VRWStatus gather(VRWContext_s *context, const VRWRegression_s *r, const char *model,
                        const VRWMleBuffers_s *buffers, const double *estimates, Gathered *g)
{
    g->padded = vrw_padded_rows(r->data->blocks);
    if (r->frequency_weights->blocks < r->data->blocks)
        return CL_INVALID_BUFFER_SIZE;
    g->weights = malloc(g->padded * sizeof(double) + 1);
    g->column = malloc(g->padded * sizeof(double) + 1);
    if (!g->weights || !g->column)
        return VRW_OUT_OF_HOST_MEMORY;
    VRWStatus status = read_weights(context, r, model, g);
    if (status != VRW_SUCCESS)
        return status;
    for (size_t i = 0; i < g->padded; i++)
        g->rows += g->weights[i] > 0;
    size_t k = (size_t)buffers->free_count;
    g->a = malloc((size_t)g->rows * k * sizeof(double) + 1);
    g->y = malloc((size_t)g->rows * sizeof(long double) + 1);
    if (!g->a || !g->y)
        return VRW_OUT_OF_HOST_MEMORY;
    status = gather_response(context, r, model, buffers, estimates, g);
    if (status == VRW_SUCCESS)
        status = gather_design(context, r, buffers, g);
    return status;
}

VRWStatus vrw_fit_least_squares_on_host(VRWContext_s *context, const VRWRegression_s *r,
                                        const char *model, VRWMleBuffers_s *buffers,
                                        double *estimates)
{
    Gathered g = {0};
    int k = (int)buffers->free_count;
    double *b = malloc((size_t)k * sizeof(double) + 1);
    double *inverse = malloc((size_t)k * (size_t)k * sizeof(double) + 1);
    long double rss = 0;
    VRWStatus status = b && inverse ? gather(context, r, model, buffers, estimates, &g)
                                    : VRW_OUT_OF_HOST_MEMORY;
    if (status == VRW_SUCCESS)
        status = vrw_least_squares(g.a, g.rows, k, g.y, b, inverse, &rss);
    if (status == VRW_SUCCESS) {
        for (int64_t j = 0, f = 0; j < buffers->coefficient_count; j++)
            if (!buffers->constraints || isnan(buffers->constraints[j]))
                estimates[j] = b[f++];
        for (size_t i = 0; i < (size_t)k * (size_t)k; i++)
            buffers->host_hessian[i] = -inverse[i];
        buffers->known_rss = (double)rss;
    }
    free_gathered(&g);
    free(b);
    free(inverse);
    return status;
}

/*
** The variance of a likelihood fit without fixed effects, -H^-1 with
** H = -X'CX (C the rows' frequency weight times their weight in the
** Hessian, which the prefix runs left in the buffers' weights), as the
** inverse of R'R of the QR of C^(1/2) X: its rounding grows with the
** condition of that design, the square root of the Hessian's. host_hessian
** receives H^-1.
*/
VRWStatus vrw_likelihood_variance_on_host(VRWContext_s *context, const VRWRegression_s *r,
                                          VRWMleBuffers_s *buffers)
{
    Gathered g = {0};
    int k = (int)buffers->free_count;
    g.padded = vrw_padded_rows(r->data->blocks);
    g.weights = malloc(g.padded * sizeof(double) + 1);
    g.column = malloc(g.padded * sizeof(double) + 1);
    double *scales = malloc((size_t)k * sizeof(double) + 1);
    double *inverse = malloc((size_t)k * (size_t)k * sizeof(double) + 1);
    size_t bytes = g.padded * sizeof(double);
    VRWStatus status = g.weights && g.column && scales && inverse ? VRW_SUCCESS
                                                                  : VRW_OUT_OF_HOST_MEMORY;
    if (status == VRW_SUCCESS && r->frequency_weights->blocks < r->data->blocks)
        status = CL_INVALID_BUFFER_SIZE;
    if (status == VRW_SUCCESS)
        status = vrw_read_bytes(context, r->frequency_weights->data, 0, bytes, g.weights);
    if (status == VRW_SUCCESS)
        status = vrw_read_bytes(context, buffers->weights, 0, bytes, g.column);
    for (size_t i = 0; status == VRW_SUCCESS && i < g.padded; i++) {
        double c = g.weights[i] > 0 ? -g.weights[i] * g.column[i] : 0.0;
        g.weights[i] = c > 0 ? c : 0.0;
        g.rows += g.weights[i] > 0;
    }
    if (status == VRW_SUCCESS) {
        g.a = malloc((size_t)g.rows * (size_t)k * sizeof(double) + 1);
        status = g.a ? gather_design(context, r, buffers, &g) : VRW_OUT_OF_HOST_MEMORY;
    }
    Factors f = {.m = g.rows, .k = k, .a = g.a};
    int info = status;
    if (status == VRW_SUCCESS) {
        if (g.rows < k)
            info = VRW_HESSIAN_NOT_INVERTIBLE;
        else {
            scale_columns(g.a, g.rows, k, scales);
            info = factor(&f);
            if (info == 0)
                info = unscaled_inverse(&f, scales, inverse);
            if (info > 0)
                info += VRW_HESSIAN_NOT_INVERTIBLE;
        }
    }
    for (size_t i = 0; info == 0 && i < (size_t)k * (size_t)k; i++)
        buffers->host_hessian[i] = -inverse[i];
    free_factors(&f);
    free_gathered(&g);
    free(scales);
    free(inverse);
    return info;
}
