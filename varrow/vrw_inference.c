/* What a fit needs after its iteration: the log likelihood, the variance of
** the free coefficients (plain, robust or clustered) and the sums of squares
** of the least-squares models. */
#include "varrow/vrw_fit_internal.h"
#include "varrow/vrw_kernel_names.h"

#include <cblas.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

/* Turns the state a finished fit leaves in its buffers into log likelihoods, variances and sums of
   squares, with the heavy sums done by OpenCL kernels. Setup functions pick the kernels for a
   model and bind their arguments once; the compute functions then run them, read the small results
   back and finish the algebra on the host. The fit's buffers are shared throughout, so scores,
   inverse Hessian and counts must be in place before the step that uses them. Status values pass
   from step to step, and a failed step stops the device work that would follow it. */
static bool has_value_of_interest(const char *model)
{
    return vrw_model_is(model, "logit") || vrw_model_is(model, "probit");
}

/* Binds the runs without executing them. The per-row run fills row_values and the sum run reduces
   that buffer to one number, so both must name the same buffers record that is later passed to
   vrw_compute_log_likelihood. */
VRWLogLikelihoodCtx_s *vrw_log_likelihood_ctx_init(VRWContext_s *context, const char *model,
                                                   const VRWMatrixBuffer_s *matrix,
                                                   const VRWVectorBuffer_s *weights,
                                                   VRWMleBuffers_s *buffers, int32_t dependent,
                                                   int32_t *status, double value)
{
    if (vrw_is_least_squares(model))
        return NULL;
    /* Zeroed memory matters here: a run whose kernel stays NULL is how the compute function knows
       to skip it, and this setup leaves per_choice_run in that state. */
    VRWLogLikelihoodCtx_s *ll = calloc(1, sizeof *ll);
    if (!ll) {
        vrw_set_status(status, VRW_OUT_OF_HOST_MEMORY);
        return NULL;
    }
    cl_kernel kernel = vrw_find_log_likelihood_kernel(context, model);
    if (kernel) {
        VRWKernelRun_s *run = &ll->model_run;
        run->kernel = kernel;
        vrw_set_mle_log_likelihood_kernel_args(run, matrix, dependent, buffers);
        size_t rows = vrw_padded_rows(matrix->blocks);
        /* These calls carry no argument index, so the extra arguments must follow the common ones
           set above and keep the order in which the kernel declares them. Models outside these
           three branches need nothing more. */
        if (has_value_of_interest(model)) {
            vrw_set_kernel_arg_double(run, value);
        } else if (vrw_model_is(model, "multinomial_logit")) {
            vrw_set_kernel_arg_mem(run, buffers->row_choice_values);
            vrw_set_kernel_arg_mem(run, buffers->choice_values);
            vrw_set_kernel_arg_int(run, (int32_t)buffers->choice_count);
            /* The multinomial kernel gets one work item for each block, not one for each padded
               row as in the other models. */
            rows = (size_t)matrix->blocks;
        } else if (vrw_model_is(model, "negbin2")) {
            vrw_set_kernel_arg_mem(run, buffers->estimates);
            vrw_set_kernel_arg_int(run, (int32_t)buffers->variable_count);
        }
        vrw_set_kernel_dim1(run, rows);
    }
    /* The sum is required, unlike the per-row kernel: without it no result can be read, so the
       record is dropped. */
    cl_kernel sum = vrw_kernel(context, VRWK_COMPUTE_SUM);
    if (!sum) {
        free(ll);
        return NULL;
    }
    VRWKernelRun_s *run = &ll->sum_run;
    run->kernel = sum;
    /* A single work item walks over all blocks and leaves one double in buffers->sum, the only
       value the host reads for the total. */
    vrw_set_kernel_dim1(run, 1);
    vrw_set_kernel_arg_mem(run, buffers->row_values);
    vrw_set_kernel_arg_mem(run, weights->data);
    vrw_set_kernel_arg_int(run, 0);
    vrw_set_kernel_arg_int(run, matrix->blocks);
    vrw_set_kernel_arg_mem(run, buffers->sum);
    vrw_set_status(status, VRW_SUCCESS);
    return ll;
}

double vrw_compute_log_likelihood(VRWContext_s *context, VRWLogLikelihoodCtx_s *ll,
                                  VRWMleBuffers_s *buffers, double *per_choice, int32_t count,
                                  int32_t *status)
{
    /* The status is left alone here, so a caller that starts from success sees NaN with success
       and can tell a model without a context from a failed run. */
    if (!ll)
        return NAN;
    double value = 0.0;
    /* Each step depends on the buffer written by the one before, so the first error skips the
       rest. On an error the returned value has no meaning and only the status should be used. */
    VRWStatus err = VRW_SUCCESS;
    if (ll->model_run.kernel)
        err = vrw_run_kernels(context, &ll->model_run, 1);
    if (err == VRW_SUCCESS)
        err = vrw_run_kernels(context, &ll->sum_run, 1);
    if (err == VRW_SUCCESS)
        err = vrw_read_fp_buffer(context, buffers->sum, 1, &value);
    /* Both a destination and a prepared run are needed. The per-choice pass comes last because it
       reuses the row values computed for the total. */
    if (err == VRW_SUCCESS && per_choice && ll->per_choice_run.kernel) {
        err = vrw_run_kernels(context, &ll->per_choice_run, 1);
        if (err == VRW_SUCCESS)
            err = vrw_read_fp_buffer(context, buffers->choice_sums,
                                     (size_t)(count > 0 ? count : 0), per_choice);
    }
    vrw_set_status(status, err);
    return value;
}

/* Fills only the outputs the regression record asks for. The counts come first because they need
   no device work, which also means they are already written when the likelihood fails. */
VRWStatus vrw_write_choice_figures(VRWRegression_s *r, VRWLogLikelihoodCtx_s *ll,
                                   VRWMleBuffers_s *buffers, int64_t observations,
                                   int64_t choices, const double *counts, const int32_t *present,
                                   int64_t present_count)
{
    if (r->out_free_parameter_count)
        *r->out_free_parameter_count = vrw_free_parameter_count(buffers);
    if (r->out_observation_count)
        *r->out_observation_count = observations;
    /* The pointer test sits in the loop condition, so an unwanted output means zero passes. Counts
       arrive as doubles and are cut to whole numbers. */
    for (int64_t c = 0; r->out_per_choice_observation_count && c < choices; c++)
        r->out_per_choice_observation_count[c] = (int64_t)counts[c];
    /* Returning here saves the kernel runs when neither likelihood is wanted. */
    if (!r->out_log_likelihood && !r->out_per_choice_log_likelihood)
        return VRW_SUCCESS;
    int32_t status = VRW_SUCCESS;
    double *per_choice = r->out_per_choice_log_likelihood;
    double value = vrw_compute_log_likelihood(r->context, ll, buffers, per_choice,
                                              (int32_t)present_count, &status);
    if (status != VRW_SUCCESS)
        return status;
    /* The device delivers present_count values packed at the front of the array. They are spread
       in place over all choices, with NaN as the fill for a choice that does not occur, so the
       array needs room for choices values and not just present_count. */
    if (per_choice)
        expand_double_buffer(per_choice, 1, choices, present, NAN);
    if (r->out_log_likelihood)
        *r->out_log_likelihood = value;
    return VRW_SUCCESS;
}

/* Also works on a half-built record, because the record starts zeroed and free accepts NULL. The
   matrix, weights and buffers stay with the caller and must outlive the record. */
void vrw_inference_ctx_free(VRWInferenceCtx_s *inference)
{
    if (!inference)
        return;
    free(inference->robust_runs);
    free(inference->cluster_runs);
    free(inference);
}

/* Allocates the record and its two run arrays but binds no kernel. The analytic weights remain
   NULL until the caller sets them. */
VRWInferenceCtx_s *vrw_inference_ctx_make(unsigned long robust_count, unsigned long cluster_count,
                                          const VRWMatrixBuffer_s *matrix,
                                          const VRWVectorBuffer_s *weights,
                                          VRWMleBuffers_s *buffers)
{
    VRWInferenceCtx_s *inference = calloc(1, sizeof *inference);
    if (inference) {
        inference->robust_runs = vrw_new_runs(robust_count, &inference->robust_run_count);
        inference->cluster_runs = vrw_new_runs(cluster_count, &inference->cluster_run_count);
    }
    /* One exit covers all three allocations, so a failure at any of them releases whatever was
       obtained before it. */
    if (!inference || !inference->robust_runs || !inference->cluster_runs) {
        vrw_inference_ctx_free(inference);
        return NULL;
    }
    inference->buffers = buffers;
    inference->matrix = matrix;
    inference->frequency_weights = weights;
    return inference;
}

/* The options that choose a variance are not known yet, so all three kernels are demanded even if
   the fit later asks only for the plain form. */
VRWInferenceCtx_s *vrw_inference_ctx_init(VRWContext_s *context, const char *model,
                                          const VRWMatrixBuffer_s *matrix,
                                          const VRWVectorBuffer_s *weights,
                                          const VRWVectorBuffer_s *analytic_weights,
                                          VRWMleBuffers_s *buffers, int32_t *status)
{
    cl_kernel robust = vrw_find_robust_kernel(context, model);
    cl_kernel pass1 = vrw_find_cluster_pass1_kernel(context, model);
    cl_kernel pass2 = vrw_find_cluster_pass2_kernel(context, model);
    if (!robust || !pass1 || !pass2) {
        vrw_set_status(status, VRW_KERNEL_NOT_LOADED);
        return NULL;
    }
    VRWInferenceCtx_s *inference = vrw_inference_ctx_make(1, 2, matrix, weights, buffers);
    if (!inference) {
        vrw_set_status(status, VRW_OUT_OF_HOST_MEMORY);
        return NULL;
    }
    /* Both sizes are fixed into the runs at this point, so the free coefficients and clusters must
       be final before this call. With k = 3 and g = 10 the robust run has 9 work items, the first
       cluster pass 30 and the second 9. */
    size_t k = (size_t)buffers->free_count, g = (size_t)buffers->cluster_count;
    VRWKernelRun_s *run = &inference->robust_runs[0];
    run->kernel = robust;
    vrw_set_kernel_dim2(run, k, k);
    vrw_set_mle_robust_kernel_args(run, matrix, weights, buffers);
    run = &inference->cluster_runs[0];
    run->kernel = pass1;
    vrw_set_kernel_dim2(run, k, g);
    vrw_set_mle_cluster_pass1_kernel_args(run, matrix, weights, buffers);
    /* The second pass takes only the buffers, no matrix or weights, because it works from the sums
       the first pass left there. The two must therefore stay in this order in the array. */
    run = &inference->cluster_runs[1];
    run->kernel = pass2;
    vrw_set_kernel_dim2(run, k, k);
    vrw_set_mle_cluster_pass2_kernel_args(run, buffers);
    inference->analytic_weights = analytic_weights;
    vrw_set_status(status, VRW_SUCCESS);
    return inference;
}

/* V = H^-1 M H^-1 with M the k x k outer products on the device (scaled by
** factor), H^-1 the iteration's inverse Hessian. */
static VRWStatus sandwich(VRWContext_s *context, double *variance, VRWMleBuffers_s *buffers,
                          double factor)
{
    int k = (int)buffers->free_count;
    size_t entries = (size_t)k * (size_t)k;
    /* The extra byte keeps the request above zero when there are no free coefficients, so a NULL
       result can only mean that memory ran out. */
    double *meat = malloc(entries * sizeof(double) + 1);
    double *half = malloc(entries * sizeof(double) + 1);
    VRWStatus status = meat && half ? VRW_SUCCESS : VRW_OUT_OF_HOST_MEMORY;
    if (status == VRW_SUCCESS)
        status = vrw_read_fp_buffer(context, buffers->opg, entries, meat);
    if (status == VRW_SUCCESS) {
        /* The result is linear in the middle matrix, so scaling it here scales the whole variance
           by the same factor. */
        if (factor != 1.0)
            for (size_t i = 0; i < entries; i++)
                meat[i] *= factor;
        /* First half = H^-1 M, then variance = half H^-1. The separate array is needed because
           dsymm cannot write over its own input. Only the upper triangle of host_hessian is read,
           and a beta of 0 means the targets need no initial values. The inverse enters twice, so
           its negative sign cancels and no negation is needed as in the plain form. */
        cblas_dsymm(CblasColMajor, CblasLeft, CblasUpper, k, k, 1.0, buffers->host_hessian, k,
                    meat, k, 0.0, half, k);
        cblas_dsymm(CblasColMajor, CblasRight, CblasUpper, k, k, 1.0, buffers->host_hessian, k,
                    half, k, 0.0, variance, k);
    }
    free(meat);
    free(half);
    return status;
}

/* The variance of a fit whose options ask for no robust form: the negated
** inverse Hessian, scaled by the residual variance RSS / N for the
** least-squares models. */
static void plain_variance(double *variance, const VRWMleBuffers_s *buffers, const char *model,
                           double rss, double n)
{
    size_t entries = (size_t)buffers->free_count * (size_t)buffers->free_count;
    /* With rss = 50 and n = 100 the scale is 0.5, so an inverse Hessian entry of -0.04 becomes a
       variance of 0.02. Likelihood models keep a scale of 1 and ignore rss. */
    double scale = vrw_is_least_squares(model) ? rss / n : 1.0;
    for (size_t i = 0; i < entries; i++)
        variance[i] = -buffers->host_hessian[i] * scale;
}

/* Without a constant in the model the total is taken about zero instead of the mean. The weighted
   form needs both a weighted model and actual analytic weights; otherwise the frequency weights
   alone are used. */
static double total_sum_of_squares(VRWContext_s *context, const char *model,
                                   const VRWInferenceCtx_s *inference, int32_t dependent,
                                   uint32_t options, int32_t *status)
{
    int32_t uncentered = (options & VRW_OPTION_NO_CONSTANT) != 0;
    if (vrw_is_weighted_least_squares(model) && inference->analytic_weights)
        return vrw_total_weighted_sum_of_squares(context, model, inference->matrix,
                                                 inference->frequency_weights,
                                                 inference->analytic_weights, dependent,
                                                 uncentered, status);
    return vrw_total_sum_of_squares(context, model, inference->matrix,
                                    inference->frequency_weights, dependent, uncentered, status);
}

/* Works in a fixed order: observation count, sums of squares, the variance in one of three forms,
   then the small-sample factor. The iteration must have finished, since the scores and the inverse
   Hessian are read as they stand. */
double *vrw_estimate_asymptotic_variance_mle(VRWContext_s *context, const char *model,
                                            VRWInferenceCtx_s *inference, int32_t dependent,
                                            uint32_t options, double *residual_sum_of_squares,
                                            double *total_sum_of_squares_out,
                                            int64_t *observation_count, int32_t *status)
{
    if (!inference) {
        vrw_set_status(status, VRW_NO_PANELS);
        return NULL;
    }
    VRWMleBuffers_s *buffers = inference->buffers;
    /* Clustering wins over the robust option when both are set. If no cluster exists, the request
       falls through to the robust form or, without that option, to the plain one. */
    bool cluster = (options & VRW_OPTION_CLUSTER) && buffers->cluster_count >= 1;
    bool robust = (options & VRW_OPTION_ROBUST) != 0;
    /* The plain least-squares variance needs the residual sum even if the caller does not want it,
       while the sandwich forms never use it. */
    bool need_rss = residual_sum_of_squares
                    || (!robust && !cluster && vrw_is_least_squares(model));
    size_t entries = (size_t)buffers->free_count * (size_t)buffers->free_count;
    double *variance = malloc(entries * sizeof(double) + 1);
    if (!variance) {
        vrw_set_status(status, VRW_OUT_OF_HOST_MEMORY);
        return NULL;
    }
    int32_t err = VRW_SUCCESS;
    /* This is the sum of the frequency weights, not the number of stored rows: two rows with
       weights 3 and 2 count as 5. It is always computed because the plain scale and the
       small-sample factor divide or multiply by it. */
    double n = vrw_compute_fweight_sum(context, inference->frequency_weights, &err);
    double rss = 0.0;
    if (err == VRW_SUCCESS && need_rss) {
        rss = vrw_residual_sum_of_squares(context, inference->matrix,
                                          inference->frequency_weights,
                                          inference->analytic_weights, buffers, &err);
        if (residual_sum_of_squares)
            *residual_sum_of_squares = rss;
    }
    if (err == VRW_SUCCESS && total_sum_of_squares_out)
        *total_sum_of_squares_out = total_sum_of_squares(context, model, inference, dependent,
                                                         options, &err);
    if (err == VRW_SUCCESS && observation_count)
        *observation_count = (int64_t)n;
    /* The device fills the outer products first and sandwich reads them back afterwards. Both the
       cluster and the robust path deliver them through the same buffer, buffers->opg, so only one
       of them may run before each read. */
    if (err == VRW_SUCCESS && cluster) {
        double g = (double)buffers->cluster_count;
        double factor = options & VRW_OPTION_CLUSTER_SMALL_SAMPLE ? g / (g - 1.0) : 1.0;
        err = vrw_run_kernels(context, inference->cluster_runs,
                              (int64_t)inference->cluster_run_count);
        if (err == VRW_SUCCESS)
            err = sandwich(context, variance, buffers, factor);
    } else if (err == VRW_SUCCESS && robust) {
        err = vrw_run_kernels(context, inference->robust_runs,
                              (int64_t)inference->robust_run_count);
        if (err == VRW_SUCCESS)
            err = sandwich(context, variance, buffers, 1.0);
    } else if (err == VRW_SUCCESS) {
        plain_variance(variance, buffers, model, rss, n);
    }
    /* Applied on top of whichever form was built. For plain least squares it changes the divisor
       from n to n - p: with rss = 190, n = 100 and p = 5, 1.9 times 100 / 95 gives 2, which is 190
       / 95. */
    if (err == VRW_SUCCESS && (options & VRW_OPTION_SMALL_SAMPLE)) {
        double factor = vrw_small_sample_factor(n, (double)vrw_free_parameter_count(buffers), cluster);
        for (size_t i = 0; i < entries; i++)
            variance[i] *= factor;
    }
    /* The array is not cleared at allocation, so after a failure its entries may be undefined. The
       caller must check the status before reading it, and still has to free it. */
    vrw_set_status(status, err);
    return variance;
}

/* These two models are fitted to the logarithm of the dependent column, so their totals must be on
   that scale too or they would not be comparable with the residual sum. */
static bool log_scale(const char *model)
{
    return vrw_model_is(model, "log_linear") || vrw_model_is(model, "weighted_log_linear");
}

/* Picks one of four column sums from two questions: logarithm or raw values, and about zero or
   about the mean. For the values 1, 2 and 3 with unit weights the uncentered sum is 14 and the
   centered one 2. */
double vrw_total_sum_of_squares(VRWContext_s *context, const char *model,
                                const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
                                int32_t dependent, int32_t uncentered, int32_t *status)
{
    if (log_scale(model))
        return uncentered ? vrw_compute_column_log_uncentered_sum_of_squares(
                                context, matrix, weights, dependent, status)
                          : vrw_compute_column_log_centered_sum_of_squares(context, matrix,
                                                                           weights, dependent,
                                                                           status);
    return uncentered ? vrw_compute_column_uncentered_sum_of_squares(context, matrix, weights,
                                                                     dependent, status)
                      : vrw_compute_column_centered_sum_of_squares(context, matrix, weights,
                                                                   dependent, status);
}

/* Makes the same four-way choice as the unweighted version but hands both weight vectors to the
   column sums. Callers must pass real analytic weights here; total_sum_of_squares checks for them
   first. */
double vrw_total_weighted_sum_of_squares(VRWContext_s *context, const char *model,
                                         const VRWMatrixBuffer_s *matrix,
                                         const VRWVectorBuffer_s *weights,
                                         const VRWVectorBuffer_s *analytic_weights,
                                         int32_t dependent, int32_t uncentered, int32_t *status)
{
    const VRWVectorBuffer_s *a = analytic_weights;
    if (log_scale(model))
        return uncentered ? vrw_compute_column_weighted_log_uncentered_sum_of_squares(
                                context, matrix, weights, dependent, a, status)
                          : vrw_compute_column_weighted_log_centered_sum_of_squares(
                                context, matrix, weights, dependent, a, status);
    return uncentered ? vrw_compute_column_weighted_uncentered_sum_of_squares(
                            context, matrix, weights, dependent, a, status)
                      : vrw_compute_column_weighted_centered_sum_of_squares(
                            context, matrix, weights, dependent, a, status);
}

double vrw_residual_sum_of_squares(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                   const VRWVectorBuffer_s *weights,
                                   const VRWVectorBuffer_s *analytic_weights,
                                   VRWMleBuffers_s *buffers, int32_t *status)
{
    /* NaN marks the sum as not known, since 0 is a valid result for a perfect fit. A known value
       is returned without touching the device or the scores. */
    if (!isnan(buffers->known_rss)) {
        vrw_set_status(status, VRW_SUCCESS);
        return buffers->known_rss;
    }
    /* The weights are needed again because the scores already contain them. With a = 4 and r = 0.5
       the score is 2 and its square 4, while the term wanted is a r^2 = 1. */
    if (analytic_weights)
        return vrw_compute_buffer_weighted_score_sum_of_squares(
            context, buffers->scores, matrix, weights, analytic_weights, status);
    /* Without analytic weights the scores of a least-squares fit are the plain residuals, so their
       frequency-weighted squares are the sum itself. */
    return vrw_compute_buffer_sum_of_squares(context, buffers->scores, weights, status);
}
