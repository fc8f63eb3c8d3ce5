/* Sums, means and counts over the rows of the device data, each one kernel
** run read back with a blocking read. */
#include "varrow/vrw_internal.h"
#include "varrow/vrw_kernel_names.h"

#include <math.h>
#include <stdlib.h>

/* One aggregate call: its run and the result buffer made for it. */
typedef struct {
    /* Collects the kernel, its work size and its arguments. The argument setters are given no
       position, so the order of the calls must follow the order of the kernel's parameters. */
    VRWKernelRun_s run;
    /* Belongs to the call from a successful begin until finish releases it. Code that gives up
       between the two has to release it itself. */
    cl_mem result;
} Aggregate;

/* Looks the kernel up and makes a result buffer of count reals. -46 when the
** kernel is not loaded, before anything is made. */
static VRWStatus begin(VRWContext_s *context, Aggregate *a, cl_kernel kernel, size_t work_items,
                       size_t result_bytes)
{
    *a = (Aggregate){0};
    /* Tested before the allocation, so this return leaves nothing to release. analytic_aggregate
       also passes NULL here when just one of its two kernels is loaded. */
    if (!kernel)
        return VRW_KERNEL_NOT_LOADED;
    int32_t status;
    /* When this fails the callers return the status without calling finish, so no run is started
       with a missing result buffer. */
    a->result = vrw_make_buffer(context, CL_MEM_READ_WRITE, result_bytes, NULL, &status);
    if (status != VRW_SUCCESS)
        return status;
    a->run.kernel = kernel;
    /* The range is one work item for the scalar aggregates, and otherwise one for each panel,
       listed column or listed value. */
    vrw_set_kernel_dim1(&a->run, work_items);
    return VRW_SUCCESS;
}

/* Runs the call and reads its count reals (or bytes of ints) into results,
** then releases what the call made. */
static VRWStatus finish(VRWContext_s *context, Aggregate *a, size_t count, double *reals,
                        int32_t *ints)
{
    /* The single exit below serves success and failure alike: callers hand the result buffer over
       here and must not release it afterwards. */
    VRWStatus status = vrw_run_kernels(context, &a->run, 1);
    /* A non-null reals selects the read of device reals into doubles; otherwise ints must be
       given. The first read takes a count of elements, the second a length in bytes, so 3 flags
       are read as 12 bytes. After a failed run nothing is read and the caller's array is not
       written here. */
    if (status == VRW_SUCCESS)
        status = reals ? vrw_read_fp_buffer(context, a->result, count, reals)
                       : vrw_read_bytes(context, a->result, 0, count * sizeof(int32_t), ints);
    vrw_release_mem(a->result);
    return status;
}

/* Reports a failure twice: through status_out, and as NAN in the return value, so that a caller
   who passes NULL for the status still does not take a failed run for a number. */
static double scalar_result(VRWStatus status, double value, int32_t *status_out)
{
    vrw_set_status(status_out, status);
    return status == VRW_SUCCESS ? value : NAN;
}

/* The aggregates without analytic weights: data (absent for the weight sum),
** weights, column, the weight vector's blocks, result. */
static double plain_aggregate(VRWContext_s *context, VRWKernelName name, const cl_mem *data,
                              const VRWVectorBuffer_s *weights, int32_t column, int32_t *status_out)
{
    /* Shared by the wrappers below that take no analytic weights; they differ in the kernel name,
       the data buffer and the column. */
    Aggregate a;
    double value = NAN;
    /* The result buffer holds one real in the device's precision, fp_size bytes, while value on
       the host is a double; vrw_read_fp_buffer stands between the two. */
    VRWStatus status = begin(context, &a, vrw_kernel(context, name), 1,
                             (size_t)context->fp_size);
    if (status == VRW_SUCCESS) {
        /* The weight sum has no data argument. Leaving it out makes the weights the first argument
           instead of the second, so a kernel used with NULL data must declare the shorter list. */
        if (data)
            vrw_set_kernel_arg_mem(&a.run, *data);
        vrw_set_kernel_arg_mem(&a.run, weights->data);
        /* Wrappers for a single vector or buffer pass column 0 here; those for a matrix pass the
           caller's column, which is not checked against the matrix's width. */
        vrw_set_kernel_arg_int(&a.run, column);
        /* The block count comes from the weights and not from the data, so both must be laid out
           in the same number of blocks. */
        vrw_set_kernel_arg_int(&a.run, weights->blocks);
        vrw_set_kernel_arg_mem(&a.run, a.result);
        status = finish(context, &a, 1, &value, NULL);
    }
    return scalar_result(status, value, status_out);
}

/* The aggregates under analytic weights; both kernels must be loaded, the
** one for panel matrices being used when the matrix has panels. */
static double analytic_aggregate(VRWContext_s *context, VRWKernelName plain, VRWKernelName panel,
                                 cl_mem data, const VRWMatrixBuffer_s *matrix,
                                 const VRWVectorBuffer_s *weights, int32_t column,
                                 const VRWVectorBuffer_s *analytic, int32_t *status_out)
{
    /* Both kernels are looked up whatever the matrix looks like, since the choice below asks for
       the pair. */
    cl_kernel plain_kernel = vrw_kernel(context, plain);
    cl_kernel panel_kernel = vrw_kernel(context, panel);
    bool panels = matrix->panel_count > 0;
    /* Asking for both makes the outcome independent of the matrix: with one of the pair missing,
       begin returns VRW_KERNEL_NOT_LOADED for matrices with and without panels alike, instead of
       failing for just one kind. */
    cl_kernel kernel = plain_kernel && panel_kernel ? (panels ? panel_kernel : plain_kernel) : NULL;
    Aggregate a;
    double value = NAN;
    VRWStatus status = begin(context, &a, kernel, 1, (size_t)context->fp_size);
    if (status == VRW_SUCCESS) {
        /* data need not be the matrix's own buffer. When a wrapper passes another one, the matrix
           supplies the layout alone: its block count and its panels. */
        vrw_set_kernel_arg_mem(&a.run, data);
        vrw_set_kernel_arg_mem(&a.run, weights->data);
        vrw_set_kernel_arg_int(&a.run, column);
        /* Here the block count is the matrix's, where plain_aggregate takes that of the weights. */
        vrw_set_kernel_arg_int(&a.run, matrix->blocks);
        vrw_set_kernel_arg_mem(&a.run, a.result);
        /* The analytic weights follow the result buffer, so the result is the fifth argument here
           and not the last one as in the other aggregates. */
        vrw_set_kernel_arg_mem(&a.run, analytic->data);
        /* The panel kernels take the same first six arguments and four more. These must be left
           out for the plain kernel, whose list ends with the analytic weights. */
        if (panels) {
            vrw_set_kernel_arg_mem(&a.run, matrix->panel_quad_counts);
            vrw_set_kernel_arg_mem(&a.run, matrix->panel_quad_starts);
            vrw_set_kernel_arg_int(&a.run, matrix->panel_count);
            vrw_set_kernel_arg_mem(&a.run, matrix->quad_panels);
        }
        status = finish(context, &a, 1, &value, NULL);
    }
    return scalar_result(status, value, status_out);
}

/* The total weight of the rows, which vrw_values_cover_the_rows uses as its reference. The kernel
   gets column 0 and no data buffer. */
double vrw_compute_fweight_sum(VRWContext_s *context, const VRWVectorBuffer_s *weights,
                               int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_FWEIGHT_SUM, NULL, weights, 0, status);
}

/* Passes the address of the buffer handle, as the vector and column wrappers below do, because
   plain_aggregate takes a null pointer to mean that the kernel has no data argument. */
double vrw_compute_vector_integer_sum(VRWContext_s *context, const VRWVectorBuffer_s *vector,
                                      const VRWVectorBuffer_s *weights, int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_INTEGER_SUM, &vector->data, weights, 0, status);
}

double vrw_compute_vector_mean(VRWContext_s *context, const VRWVectorBuffer_s *vector,
                               const VRWVectorBuffer_s *weights, int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_MEAN, &vector->data, weights, 0, status);
}

/* For a bare device buffer that has no record describing its size: its layout has to agree with
   weights->blocks, the one extent the kernel is given. */
double vrw_compute_buffer_sum_of_squares(VRWContext_s *context, cl_mem buffer,
                                         const VRWVectorBuffer_s *weights, int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_SUM_OF_SQUARES, &buffer, weights, 0, status);
}

/* Runs the same kernel as vrw_compute_vector_mean; the column argument picks the part of the
   matrix to average. */
double vrw_compute_column_mean(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                               const VRWVectorBuffer_s *weights, int32_t column, int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_MEAN, &matrix->data, weights, column, status);
}

/* The log variants take the same arguments as their plain counterparts and differ in the kernel
   name alone, so the logarithm is left to the device and needs no transformed copy of the matrix
   from the caller. */
double vrw_compute_column_log_mean(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                   const VRWVectorBuffer_s *weights, int32_t column,
                                   int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_LOG_MEAN, &matrix->data, weights, column, status);
}

/* Shares its kernel with vrw_compute_buffer_sum_of_squares, so a change to that kernel's arguments
   touches both. */
double vrw_compute_column_uncentered_sum_of_squares(VRWContext_s *context,
                                                    const VRWMatrixBuffer_s *matrix,
                                                    const VRWVectorBuffer_s *weights,
                                                    int32_t column, int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_SUM_OF_SQUARES, &matrix->data, weights, column,
                           status);
}

/* No mean is passed in: the arguments equal those of the uncentered sum, so the centring is the
   kernel's own work and the caller need not compute the column mean first. */
double vrw_compute_column_centered_sum_of_squares(VRWContext_s *context,
                                                  const VRWMatrixBuffer_s *matrix,
                                                  const VRWVectorBuffer_s *weights,
                                                  int32_t column, int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_CENTERED_SUM_OF_SQUARES, &matrix->data, weights,
                           column, status);
}

double vrw_compute_column_log_uncentered_sum_of_squares(VRWContext_s *context,
                                                        const VRWMatrixBuffer_s *matrix,
                                                        const VRWVectorBuffer_s *weights,
                                                        int32_t column, int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_LOG_SUM_OF_SQUARES, &matrix->data, weights,
                           column, status);
}

/* As with the centred sum of the raw values, the caller supplies no mean, here of the logs. */
double vrw_compute_column_log_centered_sum_of_squares(VRWContext_s *context,
                                                      const VRWMatrixBuffer_s *matrix,
                                                      const VRWVectorBuffer_s *weights,
                                                      int32_t column, int32_t *status)
{
    return plain_aggregate(context, VRWK_COMPUTE_LOG_CENTERED_SUM_OF_SQUARES, &matrix->data,
                           weights, column, status);
}

/* Two sets of weights go to the kernel: weights as its second argument and analytic_weights as its
   sixth. Swapping them in a call would still compile, as both have the same type. */
double vrw_compute_weighted_mean(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                 const VRWVectorBuffer_s *weights, int32_t column,
                                 const VRWVectorBuffer_s *analytic_weights, int32_t *status)
{
    return analytic_aggregate(context, VRWK_COMPUTE_WEIGHTED_MEAN,
                              VRWK_COMPUTE_PANEL_WEIGHTED_MEAN, matrix->data, matrix, weights,
                              column, analytic_weights, status);
}

double vrw_compute_weighted_log_mean(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                     const VRWVectorBuffer_s *weights, int32_t column,
                                     const VRWVectorBuffer_s *analytic_weights, int32_t *status)
{
    return analytic_aggregate(context, VRWK_COMPUTE_WEIGHTED_LOG_MEAN,
                              VRWK_COMPUTE_PANEL_WEIGHTED_LOG_MEAN, matrix->data, matrix, weights,
                              column, analytic_weights, status);
}

/* The buffer takes the place of the matrix's data and is read as column 0. It uses the same pair
   of kernels as vrw_compute_column_weighted_uncentered_sum_of_squares, so either both functions
   are available or neither is. */
double vrw_compute_buffer_weighted_sum_of_squares(VRWContext_s *context, cl_mem buffer,
                                                  const VRWMatrixBuffer_s *matrix,
                                                  const VRWVectorBuffer_s *weights,
                                                  const VRWVectorBuffer_s *analytic_weights,
                                                  int32_t *status)
{
    return analytic_aggregate(context, VRWK_COMPUTE_WEIGHTED_SUM_OF_SQUARES,
                              VRWK_COMPUTE_PANEL_WEIGHTED_SUM_OF_SQUARES, buffer, matrix, weights,
                              0, analytic_weights, status);
}

double vrw_compute_column_weighted_centered_sum_of_squares(
    VRWContext_s *context, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    int32_t column, const VRWVectorBuffer_s *analytic_weights, int32_t *status)
{
    return analytic_aggregate(context, VRWK_COMPUTE_WEIGHTED_CENTERED_SUM_OF_SQUARES,
                              VRWK_COMPUTE_PANEL_WEIGHTED_CENTERED_SUM_OF_SQUARES, matrix->data,
                              matrix, weights, column, analytic_weights, status);
}

double vrw_compute_column_weighted_uncentered_sum_of_squares(
    VRWContext_s *context, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    int32_t column, const VRWVectorBuffer_s *analytic_weights, int32_t *status)
{
    return analytic_aggregate(context, VRWK_COMPUTE_WEIGHTED_SUM_OF_SQUARES,
                              VRWK_COMPUTE_PANEL_WEIGHTED_SUM_OF_SQUARES, matrix->data, matrix,
                              weights, column, analytic_weights, status);
}

double vrw_compute_column_weighted_log_centered_sum_of_squares(
    VRWContext_s *context, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    int32_t column, const VRWVectorBuffer_s *analytic_weights, int32_t *status)
{
    return analytic_aggregate(context, VRWK_COMPUTE_WEIGHTED_LOG_CENTERED_SUM_OF_SQUARES,
                              VRWK_COMPUTE_PANEL_WEIGHTED_LOG_CENTERED_SUM_OF_SQUARES,
                              matrix->data, matrix, weights, column, analytic_weights, status);
}

double vrw_compute_column_weighted_log_uncentered_sum_of_squares(
    VRWContext_s *context, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    int32_t column, const VRWVectorBuffer_s *analytic_weights, int32_t *status)
{
    return analytic_aggregate(context, VRWK_COMPUTE_WEIGHTED_LOG_SUM_OF_SQUARES,
                              VRWK_COMPUTE_PANEL_WEIGHTED_LOG_SUM_OF_SQUARES, matrix->data,
                              matrix, weights, column, analytic_weights, status);
}

/* Called like the weighted sum of squares of a buffer but with a kernel pair of its own, so one
   can be loaded without the other. */
double vrw_compute_buffer_weighted_score_sum_of_squares(VRWContext_s *context, cl_mem buffer,
                                                        const VRWMatrixBuffer_s *matrix,
                                                        const VRWVectorBuffer_s *weights,
                                                        const VRWVectorBuffer_s *analytic_weights,
                                                        int32_t *status)
{
    return analytic_aggregate(context, VRWK_COMPUTE_WEIGHTED_SCORE_SUM_OF_SQUARES,
                              VRWK_COMPUTE_PANEL_WEIGHTED_SCORE_SUM_OF_SQUARES, buffer, matrix,
                              weights, 0, analytic_weights, status);
}

/* One result a panel: data, weights, column, quads of the padded rows, the
** panel quad counts and starts, results. */
static VRWStatus panel_aggregate(VRWContext_s *context, VRWKernelName name, cl_mem data,
                                 const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
                                 int32_t column, double *results)
{
    /* A negative count becomes 0 before the conversion; cast directly, -1 would turn into a huge
       size_t. */
    size_t panels = matrix->panel_count > 0 ? (size_t)matrix->panel_count : 0;
    Aggregate a;
    /* One work item and one real a panel: 5 panels with an fp_size of 4 make 5 work items and a
       buffer of 20 bytes. */
    VRWStatus status = begin(context, &a, vrw_kernel(context, name), panels,
                             panels * (size_t)context->fp_size);
    if (status != VRW_SUCCESS)
        return status;
    vrw_set_kernel_arg_mem(&a.run, data);
    vrw_set_kernel_arg_mem(&a.run, weights->data);
    vrw_set_kernel_arg_int(&a.run, column);
    /* The panel kernels count in quads, four to a block, to match the units of the panel counts
       and starts: 3 blocks are passed as 12. The scalar kernels above get the block count itself. */
    vrw_set_kernel_arg_int(&a.run, 4 * matrix->blocks);
    vrw_set_kernel_arg_mem(&a.run, matrix->panel_quad_counts);
    vrw_set_kernel_arg_mem(&a.run, matrix->panel_quad_starts);
    vrw_set_kernel_arg_mem(&a.run, a.result);
    /* results belongs to the caller and needs room for panel_count doubles. */
    return finish(context, &a, panels, results, NULL);
}

/* The vector supplies the values and the matrix the panels and the row extent, so the vector must
   follow the same row layout as the matrix. */
VRWStatus vrw_compute_panel_vector_means(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                         const VRWVectorBuffer_s *weights,
                                         const VRWVectorBuffer_s *vector, double *results)
{
    return panel_aggregate(context, VRWK_COMPUTE_PANEL_MEANS, vector->data, matrix, weights, 0,
                           results);
}

VRWStatus vrw_compute_panel_column_means(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                         const VRWVectorBuffer_s *weights, int32_t column,
                                         double *results)
{
    return panel_aggregate(context, VRWK_COMPUTE_PANEL_MEANS, matrix->data, matrix, weights,
                           column, results);
}

/* Uses the argument list that panel_aggregate shares with the means, which is why the matrix data
   and column 0 are passed although the caller names no column. */
VRWStatus vrw_compute_panel_real_sizes(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                       const VRWVectorBuffer_s *weights, double *results)
{
    return panel_aggregate(context, VRWK_COMPUTE_PANEL_REAL_SIZES, matrix->data, matrix, weights,
                           0, results);
}

/* Does not go through panel_aggregate because its arguments differ: neither matrix data nor
   weights, but the panel means and the estimates. Both are read from device buffers, so they have
   to be filled before this call. */
VRWStatus vrw_compute_fixed_effects(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                    int32_t column, const VRWGmmBuffers_s *buffers,
                                    double *results)
{
    size_t panels = matrix->panel_count > 0 ? (size_t)matrix->panel_count : 0;
    Aggregate a;
    VRWStatus status = begin(context, &a, vrw_kernel(context, VRWK_COMPUTE_FIXED_EFFECTS),
                             panels, panels * (size_t)context->fp_size);
    if (status != VRW_SUCCESS)
        return status;
    vrw_set_kernel_arg_mem(&a.run, matrix->panel_means);
    vrw_set_kernel_arg_int(&a.run, column);
    vrw_set_kernel_arg_mem(&a.run, buffers->columns);
    /* Narrowed because integer kernel arguments are set as 32-bit values here. */
    vrw_set_kernel_arg_int(&a.run, (int32_t)buffers->column_count);
    vrw_set_kernel_arg_mem(&a.run, buffers->estimates);
    vrw_set_kernel_arg_mem(&a.run, a.result);
    return finish(context, &a, panels, results, NULL);
}

/* A kernel of one work item a listed column (data, weights, blocks, the
** column list, per results a column), read back as ints or reals. */
static VRWStatus column_list_aggregate(VRWContext_s *context, VRWKernelName name,
                                       const VRWMatrixBuffer_s *matrix,
                                       const VRWVectorBuffer_s *weights, const int32_t *columns,
                                       int32_t count, size_t per, double *reals, int32_t *ints)
{
    size_t n = count > 0 ? (size_t)count : 0;
    Aggregate a;
    /* The element size follows the choice that finish makes from the same reals pointer. Moments
       of 3 columns with 8-byte reals take 3 * 4 * 8 = 96 bytes, flags for 3 columns 3 * 1 * 4 =
       12. */
    VRWStatus status = begin(context, &a, vrw_kernel(context, name), n,
                             n * per * (reals ? (size_t)context->fp_size : sizeof(int32_t)));
    if (status != VRW_SUCCESS)
        return status;
    cl_mem column_list = vrw_make_int_buffer(context, n, columns, &status);
    /* At this point the result buffer exists but finish will not run, so it is released by hand
       before leaving. */
    if (status != VRW_SUCCESS) {
        vrw_release_mem(a.result);
        return status;
    }
    vrw_set_kernel_arg_mem(&a.run, matrix->data);
    vrw_set_kernel_arg_mem(&a.run, weights->data);
    vrw_set_kernel_arg_int(&a.run, matrix->blocks);
    vrw_set_kernel_arg_mem(&a.run, column_list);
    vrw_set_kernel_arg_mem(&a.run, a.result);
    /* Reads per values for each listed column; the product must equal the element count that begin
       was given. */
    status = finish(context, &a, n * per, reals, ints);
    /* Released after finish, since the kernel reads the list while it runs. It goes on failure
       too, because the status is returned afterwards. */
    vrw_release_mem(column_list);
    return status;
}

/* flags needs room for count 32-bit ints, one a listed column. */
VRWStatus vrw_which_matrix_columns_have_data(VRWContext_s *context,
                                            const VRWMatrixBuffer_s *matrix,
                                            const VRWVectorBuffer_s *weights,
                                            const int32_t *columns, int32_t count, int32_t *flags)
{
    return column_list_aggregate(context, VRWK_COLUMN_HAS_DATA, matrix, weights, columns, count,
                                 1, NULL, flags);
}

/* moments needs room for four doubles a listed column, so 3 columns fill 12. */
VRWStatus vrw_matrix_column_moments(VRWContext_s *context, const VRWMatrixBuffer_s *matrix,
                                    const VRWVectorBuffer_s *weights, const int32_t *columns,
                                    int32_t count, double *moments)
{
    return column_list_aggregate(context, VRWK_COLUMN_MOMENTS, matrix, weights, columns, count, 4,
                                 moments, NULL);
}

/* source is the buffer that is searched and need not be the matrix's data; the matrix contributes
   its block count alone. results needs room for count doubles, one for each entry of values. */
VRWStatus vrw_count_these_values_in_this_column(VRWContext_s *context,
                                               const VRWMatrixBuffer_s *matrix,
                                               const VRWVectorBuffer_s *weights, cl_mem source,
                                               const double *values, int32_t count, int32_t column,
                                               double *results)
{
    size_t n = count > 0 ? (size_t)count : 0;
    Aggregate a;
    VRWStatus status = begin(context, &a, vrw_kernel(context, VRWK_COLUMN_VALUE_COUNT), n,
                             n * (size_t)context->fp_size);
    if (status != VRW_SUCCESS)
        return status;
    /* The second allocation of the call, with the same duty as in column_list_aggregate: if it
       fails, the result buffer from begin is released here, as finish is not reached. */
    cl_mem value_list = vrw_make_real_buffer(context, n, values, &status);
    if (status != VRW_SUCCESS) {
        vrw_release_mem(a.result);
        return status;
    }
    vrw_set_kernel_arg_mem(&a.run, source);
    vrw_set_kernel_arg_mem(&a.run, weights->data);
    vrw_set_kernel_arg_int(&a.run, column);
    vrw_set_kernel_arg_int(&a.run, matrix->blocks);
    vrw_set_kernel_arg_mem(&a.run, value_list);
    vrw_set_kernel_arg_mem(&a.run, a.result);
    status = finish(context, &a, n, results, NULL);
    /* The value list was made here and is not known to finish, which releases the result buffer
       alone. */
    vrw_release_mem(value_list);
    return status;
}

/* Tests whether a list of values accounts for each weighted row, by comparing the weights counted
   under the values with the total weight. Counts of 60 and 40 against a total of 100 pass; 60 and
   30 leave a gap of 10, far over the tolerance of 1e-7, and give VRW_TOO_FEW_CATEGORIES. The
   difference is taken without its sign, so a value listed twice, whose rows are counted twice,
   fails as well. */
VRWStatus vrw_values_cover_the_rows(VRWContext_s *context, const VRWVectorBuffer_s *weights,
                                    const double *counts, int64_t count)
{
    double counted = 0.0;
    /* A count of 0 or less leaves the sum at 0, which then passes just when the total weight is 0
       too. */
    for (int64_t v = 0; v < count; v++)
        counted += counts[v];
    int32_t status = VRW_SUCCESS;
    double total = vrw_compute_fweight_sum(context, weights, &status);
    /* Must come before the comparison: after a failure total is NAN, the comparison would be
       false, and a device error would be reported as too few categories. */
    if (status != VRW_SUCCESS)
        return status;
    /* The two sums add the same weights in different orders. */
    return fabs(total - counted) <= 1e-9 * total ? VRW_SUCCESS : VRW_TOO_FEW_CATEGORIES;
}
