/* The argument lists of the maximum-likelihood kernels: the contract between
** the fits and the kernel programs. Each setter clears the run's list and
** appends the kernel's arguments in declaration order. */
#include "varrow/vrw_fit_internal.h"

/* Has to run before the first mem or integer of a list. Those two append after whatever the run
   already holds, so the arguments of an earlier kernel would stay in front and push the new ones
   to the wrong positions. */
static void args(VRWKernelRun_s *run)
{
    vrw_reset_kernel_args(run);
}

/* OpenCL gives all buffers the one type cl_mem, so two mem calls in the wrong order still compile.
   The order of the kernel's own parameters is what the order of calls in a setter has to follow. */
static void mem(VRWKernelRun_s *run, cl_mem buffer)
{
    vrw_set_kernel_arg_mem(run, buffer);
}

/* Takes 64 bits so that a caller can form 4 * blocks without overflow, then narrows to the 32-bit
   argument. The value itself must still fit: 536870911 blocks give 2147483644, just under the
   limit of 2147483647, and one block more would not fit. */
static void integer(VRWKernelRun_s *run, int64_t value)
{
    vrw_set_kernel_arg_int(run, (int32_t)value);
}

/* Lets an optional vector be passed without a test in the setter: a NULL vector becomes a NULL
   buffer handle. The two censoring setters use it for the causes, so the argument keeps its place
   in the list when there are none. */
static cl_mem vector_buffer(const VRWVectorBuffer_s *vector)
{
    return vector ? vector->data : NULL;
}

/* data, frequency weights: the start of the kernels that read the rows. */
static void data_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                      const VRWVectorBuffer_s *weights)
{
    /* The list is cleared here, so a setter that starts with data_args, or with a helper built on
       it, must call that helper first. Arguments appended earlier would be lost. */
    args(run);
    mem(run, matrix->data);
    /* Reads through the pointer without the NULL test of vector_buffer, so the callers of this
       helper must pass a weight vector. */
    mem(run, weights->data);
}

/* data, frequency weights, columns, blocks, free_columns: the start of every
** kernel that sums regressor values over the rows. */
static void row_sum_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                         const VRWVectorBuffer_s *weights, const VRWMleBuffers_s *b)
{
    data_args(run, matrix, weights);
    mem(run, b->columns);
    /* Counted in blocks. Kernels that take 4 * blocks at this same position go through
       panel_sum_args or spell the list out, so the two helpers can't be exchanged although their
       lists otherwise agree. */
    integer(run, matrix->blocks);
    mem(run, b->free_columns);
}

/* Also serves as the head of the negative binomial and ordered-choice prefix lists, which append
   behind its five arguments. An argument added or moved here therefore changes three kernels'
   lists at once. */
void vrw_set_mle_prefix_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                    const VRWMleBuffers_s *buffers, int32_t dependent)
{
    args(run);
    mem(run, matrix->data);
    integer(run, dependent);
    mem(run, buffers->fitted);
    mem(run, buffers->scores);
    /* This is the fit's own weights buffer, not the frequency weights, which the prefix kernels
       don't receive. The Hessian setter passes the same field on, next to the frequency weights. */
    mem(run, buffers->weights);
}

/* The scores come from the field that the prefix setter passes, so both setters must be given the
   same buffers for the Jacobian to match the prefix step. The free count is not part of this list,
   unlike that of the Hessian. */
void vrw_set_mle_jacobian_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                      const VRWVectorBuffer_s *weights,
                                      const VRWMleBuffers_s *buffers)
{
    row_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->scores);
    mem(run, buffers->jacobian);
}

void vrw_set_mle_hessian_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                     const VRWVectorBuffer_s *weights,
                                     const VRWMleBuffers_s *buffers)
{
    row_sum_args(run, matrix, weights, buffers);
    /* Takes the position that the scores have in the Jacobian list. The two lists agree up to here
       and then part: the Hessian also ends with the free count. */
    mem(run, buffers->weights);
    mem(run, buffers->hessian);
    integer(run, buffers->free_count);
}

void vrw_set_mle_robust_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                    const VRWVectorBuffer_s *weights,
                                    const VRWMleBuffers_s *buffers)
{
    row_sum_args(run, matrix, weights, buffers);
    /* The free count stands before the buffers here but after them in the Hessian list. Copying
       the tail of one setter to the other would put an integer where the kernel declares a buffer. */
    integer(run, buffers->free_count);
    mem(run, buffers->scores);
    mem(run, buffers->opg);
}

/* The first of two steps: cluster_scores is the last argument here and the first one of pass 2, so
   both setters need the same buffers. The list can't start with row_sum_args, because that would
   pass blocks where this kernel takes 4 * blocks. */
void vrw_set_mle_cluster_pass1_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                           const VRWVectorBuffer_s *weights,
                                           const VRWMleBuffers_s *buffers)
{
    data_args(run, matrix, weights);
    mem(run, buffers->columns);
    /* With 250 blocks the kernel gets 1000 here. The cast widens blocks before the multiplication,
       so the product is formed in 64 bits. */
    integer(run, 4 * (int64_t)matrix->blocks);
    mem(run, buffers->free_columns);
    mem(run, buffers->clusters);
    /* The panel layout is a pair: counts first, then starts. Both are buffers, so a swap would go
       unnoticed by the compiler. */
    mem(run, matrix->panel_quad_counts);
    mem(run, matrix->panel_quad_starts);
    mem(run, buffers->scores);
    mem(run, buffers->cluster_scores);
}

/* Needs neither the matrix nor the frequency weights, as it works from cluster_scores alone. The
   Cox pass 1 ends with that same field, so this list fits behind either first pass. The result
   buffer is opg, the one the robust setter passes. */
void vrw_set_mle_cluster_pass2_kernel_args(VRWKernelRun_s *run, const VRWMleBuffers_s *buffers)
{
    args(run);
    mem(run, buffers->cluster_scores);
    integer(run, buffers->cluster_count);
    mem(run, buffers->opg);
}

/* The first four arguments are those of the prefix list: data, dependent, fitted, scores. Only the
   fifth differs, row_values instead of the weights. The C parameters are ordered differently,
   though: dependent comes before the buffers here and after them in the prefix setter. */
void vrw_set_mle_log_likelihood_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                            int32_t dependent, const VRWMleBuffers_s *buffers)
{
    args(run);
    mem(run, matrix->data);
    integer(run, dependent);
    mem(run, buffers->fitted);
    mem(run, buffers->scores);
    mem(run, buffers->row_values);
}

void vrw_set_mle_negative_binomial_prefix_kernel_args(VRWKernelRun_s *run,
                                                      const VRWMatrixBuffer_s *matrix,
                                                      int32_t dependent,
                                                      const VRWMleBuffers_s *buffers,
                                                      const VRWNegbin2Buffers_s *negbin2)
{
    /* Must be the first call, since it clears the list. It leaves five arguments, so
       nuisance_scores becomes the sixth and the observation count the eleventh and last. */
    vrw_set_mle_prefix_kernel_args(run, matrix, buffers, dependent);
    mem(run, negbin2->nuisance_scores);
    mem(run, negbin2->cross_weights);
    mem(run, negbin2->nuisance_weights);
    /* The whole estimates buffer is passed together with variable_count, as the prefix step here
       needs more than the fitted values that the shared head supplies. */
    mem(run, buffers->estimates);
    integer(run, buffers->variable_count);
    integer(run, matrix->observations);
}

/* Starts from data_args and not row_sum_args, because this kernel takes no column list: it gets
   the blocks and the position of the nuisance parameter instead. The result stands before the
   scores here, the reverse of the plain Jacobian list. */
void vrw_set_mle_negative_binomial_jacobian_nuisance_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWNegbin2Buffers_s *negbin2, int32_t nuisance)
{
    data_args(run, matrix, weights);
    integer(run, matrix->blocks);
    integer(run, nuisance);
    mem(run, buffers->jacobian);
    mem(run, negbin2->nuisance_scores);
}

/* Covers the part of the Hessian between the regressors and the nuisance parameter, hence both the
   column lists and the nuisance position. It shares the hessian buffer with the plain Hessian
   setter, and free_count goes along with it in both. */
void vrw_set_mle_negative_binomial_hessian_cross_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWNegbin2Buffers_s *negbin2, int32_t nuisance)
{
    row_sum_args(run, matrix, weights, buffers);
    integer(run, buffers->free_count);
    /* Two integers follow each other here, the free count and then the nuisance position. A swap
       would compile and would also match the kernel's types, so only the order of these two lines
       keeps them apart. */
    integer(run, nuisance);
    mem(run, buffers->hessian);
    mem(run, negbin2->cross_weights);
}

/* Takes no column lists, as only the nuisance parameter's own entry is concerned, but passes both
   nuisance_weights and nuisance_scores, and the estimates besides. The last argument, shaped, is
   handed on unchanged and is the caller's choice. */
void vrw_set_mle_negative_binomial_hessian_nuisance_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWNegbin2Buffers_s *negbin2, int32_t nuisance,
    int32_t shaped)
{
    data_args(run, matrix, weights);
    integer(run, matrix->blocks);
    integer(run, buffers->free_count);
    integer(run, nuisance);
    mem(run, buffers->hessian);
    mem(run, negbin2->nuisance_weights);
    mem(run, negbin2->nuisance_scores);
    mem(run, buffers->estimates);
    integer(run, buffers->variable_count);
    integer(run, shaped);
}

/* Regressor scores and nuisance scores stand side by side, and opg follows them. The two integers
   close the list here, while the plain robust list has its free count ahead of the scores, so the
   two kernels can't share a tail. */
void vrw_set_mle_negative_binomial_robust_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWNegbin2Buffers_s *negbin2, int32_t nuisance)
{
    row_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->scores);
    mem(run, negbin2->nuisance_scores);
    mem(run, buffers->opg);
    integer(run, buffers->free_count);
    integer(run, nuisance);
}

void vrw_set_mle_ordered_choice_prefix_kernel_args(VRWKernelRun_s *run,
                                                   const VRWMatrixBuffer_s *matrix,
                                                   int32_t dependent,
                                                   const VRWOrderedChoiceBuffers_s *ordered,
                                                   const VRWMleBuffers_s *buffers)
{
    /* Clears the list and lays down the first five arguments. The twelve appended below make
       seventeen, with estimates as the sixth and row_values as the last. */
    vrw_set_mle_prefix_kernel_args(run, matrix, buffers, dependent);
    mem(run, buffers->estimates);
    integer(run, buffers->variable_count);
    mem(run, ordered->category_map);
    integer(run, ordered->category_count);
    /* The upper buffer comes before the lower one in each pair, here and in the later
       ordered-choice setters. Keeping that order matters because both are plain buffers and
       nothing would flag a swap. */
    mem(run, ordered->nuisance_scores_upper);
    mem(run, ordered->nuisance_scores_lower);
    mem(run, ordered->cross_weights_upper);
    mem(run, ordered->cross_weights_lower);
    mem(run, ordered->nuisance_weights_upper);
    mem(run, ordered->nuisance_weights_lower);
    mem(run, ordered->nuisance_weights_cross);
    /* The same field that the log-likelihood setter passes as its result, so here the prefix
       kernel is given the per-row values as well as the scores and weights. */
    mem(run, buffers->row_values);
}

/* data, frequency weights, dependent column, category map: the start of the
** ordered-choice kernels over the rows. */
static void ordered_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                         const VRWVectorBuffer_s *weights, int32_t dependent,
                         const VRWOrderedChoiceBuffers_s *ordered)
{
    /* Clears the list, so the ordered-choice setters that call this helper do so first. It leaves
       four arguments: dependent and category_map come directly after the frequency weights, ahead
       of the columns and row counts of the single kernels. */
    data_args(run, matrix, weights);
    integer(run, dependent);
    mem(run, ordered->category_map);
}

/* The dependent column and category map are needed along with the scores, as the upper and lower
   buffers hold nuisance scores per row and not per category. The regressor columns are left out. */
void vrw_set_mle_ordered_choice_jacobian_nuisance_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, int32_t dependent, const VRWOrderedChoiceBuffers_s *ordered,
    int32_t free_regressors)
{
    ordered_args(run, matrix, weights, dependent, ordered);
    integer(run, matrix->blocks);
    /* Passes the number of free regressors and not free_count. The other ordered-choice nuisance
       lists carry both, with free_count first. */
    integer(run, free_regressors);
    mem(run, buffers->jacobian);
    mem(run, ordered->nuisance_scores_upper);
    mem(run, ordered->nuisance_scores_lower);
}

/* One list for two kernels, the diagonal and the off-diagonal nuisance parts of the Hessian. It
   comes to eleven arguments, so a parameter added to one kernel has to be added to the other too,
   or the setters have to be split. */
static void ordered_nuisance_hessian_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                          const VRWVectorBuffer_s *weights,
                                          const VRWMleBuffers_s *buffers,
                                          const VRWOrderedChoiceBuffers_s *ordered,
                                          int32_t dependent, int32_t free_regressors)
{
    ordered_args(run, matrix, weights, dependent, ordered);
    integer(run, matrix->blocks);
    /* free_count goes with the hessian buffer, as in the other Hessian lists, while
       free_regressors is the separate count of the regressor part. Both are integers in adjacent
       positions, so their order has to be kept by hand. */
    integer(run, buffers->free_count);
    integer(run, free_regressors);
    mem(run, buffers->hessian);
    mem(run, ordered->nuisance_weights_upper);
    mem(run, ordered->nuisance_weights_lower);
    /* The cross weights are passed to the diagonal kernel as well, because the two kernels share
       this list. */
    mem(run, ordered->nuisance_weights_cross);
}

/* Differs from the off-diagonal setter in name only: both forward their parameters unchanged. The
   caller selects the kernel through the run it passes. */
void vrw_set_mle_ordered_choice_hessian_diagonal_nuisance_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWOrderedChoiceBuffers_s *ordered, int32_t dependent,
    int32_t free_regressors)
{
    ordered_nuisance_hessian_args(run, matrix, weights, buffers, ordered, dependent,
                                  free_regressors);
}

/* Both nuisance setters fill in a run of their own with the same eleven arguments, including the
   same hessian buffer, so the two kernels contribute to one matrix. */
void vrw_set_mle_ordered_choice_hessian_offdiagonal_nuisance_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWOrderedChoiceBuffers_s *ordered, int32_t dependent,
    int32_t free_regressors)
{
    ordered_nuisance_hessian_args(run, matrix, weights, buffers, ordered, dependent,
                                  free_regressors);
}

/* Can't start with row_sum_args, because the dependent column and category map stand between the
   frequency weights and the columns. The columns, blocks and free columns are therefore spelled
   out after ordered_args in the order that row_sum_args uses. */
void vrw_set_mle_ordered_choice_hessian_cross_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWOrderedChoiceBuffers_s *ordered, int32_t dependent,
    int32_t free_regressors)
{
    ordered_args(run, matrix, weights, dependent, ordered);
    mem(run, buffers->columns);
    integer(run, matrix->blocks);
    mem(run, buffers->free_columns);
    integer(run, buffers->free_count);
    integer(run, free_regressors);
    mem(run, buffers->hessian);
    mem(run, ordered->cross_weights_upper);
    mem(run, ordered->cross_weights_lower);
}

/* Follows the cross list up to the free columns, then turns to scores: the regressors' first, then
   the upper and lower nuisance scores. The counts come last, after opg, as in the negative
   binomial robust list. */
void vrw_set_mle_ordered_choice_robust_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWOrderedChoiceBuffers_s *ordered, int32_t dependent,
    int32_t free_regressors)
{
    ordered_args(run, matrix, weights, dependent, ordered);
    mem(run, buffers->columns);
    integer(run, matrix->blocks);
    mem(run, buffers->free_columns);
    mem(run, buffers->scores);
    mem(run, ordered->nuisance_scores_upper);
    mem(run, ordered->nuisance_scores_lower);
    mem(run, buffers->opg);
    integer(run, buffers->free_count);
    integer(run, free_regressors);
}

/* Has no fitted buffer. Columns, variable_count and estimates take its place, so the list can't be
   built on the plain prefix setter even though it starts with the same two arguments. */
void vrw_set_mle_multinomial_logit_prefix_kernel_args(VRWKernelRun_s *run,
                                                      const VRWMatrixBuffer_s *matrix,
                                                      const VRWMleBuffers_s *buffers,
                                                      int32_t dependent, int32_t choice_count)
{
    args(run);
    mem(run, matrix->data);
    integer(run, dependent);
    mem(run, buffers->columns);
    integer(run, buffers->variable_count);
    mem(run, buffers->estimates);
    mem(run, buffers->scores);
    mem(run, buffers->weights);
    mem(run, buffers->choice_values);
    /* The choice count comes from the caller here and in the two parts setters. The fixed-effects
       multinomial setters read it from the buffers instead, so the two sources have to agree
       within one fit. */
    integer(run, choice_count);
}

/* The cause value, a double, comes first, ahead of the buffers. The fixed-effects twin has the
   same five arguments in the same order and differs only in the ranking and the events buffer it
   names. */
void vrw_set_mle_cox_censoring_kernel_args(VRWKernelRun_s *run, const VRWVectorBuffer_s *causes,
                                           cl_mem censoring, const VRWCoxBuffers_s *cox,
                                           double cause_value)
{
    args(run);
    vrw_set_kernel_arg_double(run, cause_value);
    /* Causes may be NULL. The handle is then NULL, but the argument is still appended, so
       censoring stays third with or without causes. */
    mem(run, vector_buffer(causes));
    mem(run, censoring);
    mem(run, cox->rank_rows);
    mem(run, cox->events);
}

/* Works from the ranked buffers alone: neither the matrix nor the frequency weights are passed. It
   uses rank_prefix and accumulated_prefix, which the two prefix setters below also name, so those
   steps have to run before this one. */
void vrw_set_mle_cox_log_likelihood_kernel_args(VRWKernelRun_s *run,
                                                const VRWMleBuffers_s *buffers,
                                                const VRWCoxBuffers_s *cox)
{
    args(run);
    mem(run, cox->rank_prefix);
    mem(run, cox->accumulated_prefix);
    mem(run, cox->events);
    mem(run, cox->rank_rows);
    mem(run, buffers->row_values);
}

/* First step of the chain that later kernels build on: it takes the fitted values in row order,
   together with rank_rows, and ends with rank_prefix. The accumulation, work, Jacobian and Hessian
   lists all name that buffer again. */
void vrw_set_mle_cox_prefix_kernel_args(VRWKernelRun_s *run, const VRWMleBuffers_s *buffers,
                                        const VRWCoxBuffers_s *cox)
{
    args(run);
    mem(run, buffers->fitted);
    mem(run, cox->rank_rows);
    mem(run, cox->rank_prefix);
}

/* Second step of the chain: rank_prefix goes in and accumulated_prefix comes last. The group
   starts and sizes tell the kernel where the ranking divides. */
void vrw_set_mle_cox_accumulate_prefix_kernel_args(VRWKernelRun_s *run,
                                                   const VRWCoxBuffers_s *cox)
{
    args(run);
    mem(run, cox->rank_weights);
    mem(run, cox->rank_times);
    mem(run, cox->rank_prefix);
    /* The fixed-effects version of this list passes NULL at this fourth position. The two lists
       agree in length and order, eight arguments each, so a change to one has to be carried over
       to the other. */
    mem(run, cox->events);
    mem(run, cox->rank_rows);
    mem(run, cox->group_starts);
    mem(run, cox->group_sizes);
    mem(run, cox->accumulated_prefix);
}

/* data, rank weights, rank times, columns, blocks, free columns, rank
** prefix: the start of the Cox kernels that walk the free regressors'
** columns over a ranking (the groups' or the cells'). */
static void cox_column_walk_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                 const VRWMleBuffers_s *buffers, cl_mem rank_weights,
                                 cl_mem rank_times, cl_mem rank_prefix)
{
    /* Clears the list and leaves seven arguments. The ranking buffers come in as parameters
       because the same walk is made once over the groups and once over the cells, while the
       columns come from the same fit buffers in both cases. */
    args(run);
    mem(run, matrix->data);
    mem(run, rank_weights);
    mem(run, rank_times);
    mem(run, buffers->columns);
    /* Stays in blocks, the matrix's own row measure, even though the walk follows the ranking. The
       number of ranked entries is a separate argument that the work setters append later. */
    integer(run, matrix->blocks);
    mem(run, buffers->free_columns);
    mem(run, rank_prefix);
}

/* Brings the regressors into ranked order of work: work_1 and work_2 are the last two arguments
   here and are named again by the Jacobian and Hessian setters, which no longer take the matrix.
   This step therefore has to come before those two. */
void vrw_set_mle_cox_work_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                      const VRWMleBuffers_s *buffers, const VRWCoxBuffers_s *cox)
{
    cox_column_walk_args(run, matrix, buffers, cox->rank_weights, cox->rank_times,
                         cox->rank_prefix);
    mem(run, cox->rank_rows);
    mem(run, cox->group_starts);
    mem(run, cox->group_sizes);
    /* Goes along with the work buffers in the Jacobian and Hessian lists too, so the kernels that
       share the buffers must be given the same ranked count. */
    integer(run, cox->ranked_count);
    mem(run, cox->work_1);
    mem(run, cox->work_2);
}

/* Takes no matrix and no column list, because the regressor values reach it through the work
   buffers. Those must belong to the current estimates, which means the prefix, accumulation and
   work steps come first. */
void vrw_set_mle_cox_jacobian_kernel_args(VRWKernelRun_s *run, const VRWMleBuffers_s *buffers,
                                          const VRWCoxBuffers_s *cox)
{
    args(run);
    mem(run, cox->rank_weights);
    mem(run, cox->rank_prefix);
    mem(run, cox->accumulated_prefix);
    mem(run, cox->events);
    integer(run, cox->ranked_count);
    mem(run, cox->work_1);
    mem(run, cox->work_2);
    mem(run, buffers->jacobian);
}

/* Needs the rank times and the group layout on top of what the Jacobian takes, but not the events.
   free_count closes the list after the hessian buffer, as in the plain Hessian list. */
void vrw_set_mle_cox_hessian_kernel_args(VRWKernelRun_s *run, const VRWMleBuffers_s *buffers,
                                         const VRWCoxBuffers_s *cox)
{
    args(run);
    mem(run, cox->rank_weights);
    mem(run, cox->rank_times);
    mem(run, cox->rank_prefix);
    mem(run, cox->accumulated_prefix);
    mem(run, cox->group_starts);
    mem(run, cox->group_sizes);
    /* The number of groups, followed by the number of ranked entries. With 3 groups over 1000
       ranked entries the kernel gets 3 and then 1000; reversing the lines would still match the
       types. */
    integer(run, cox->group_count);
    integer(run, cox->ranked_count);
    mem(run, cox->work_1);
    mem(run, cox->work_2);
    mem(run, buffers->hessian);
    integer(run, buffers->free_count);
}

/* Ends with two buffers, hazards and the fit's scores. The scores field is thus filled in for the
   Cox fit by this step and not by its prefix kernel, whose list doesn't contain it. */
void vrw_set_mle_cox_accumulate_hazards_kernel_args(VRWKernelRun_s *run,
                                                    const VRWMleBuffers_s *buffers,
                                                    const VRWCoxBuffers_s *cox)
{
    args(run);
    mem(run, cox->rank_weights);
    mem(run, cox->rank_times);
    mem(run, cox->rank_prefix);
    mem(run, cox->accumulated_prefix);
    mem(run, cox->rank_rows);
    mem(run, cox->group_starts);
    mem(run, cox->group_sizes);
    mem(run, cox->hazards);
    mem(run, buffers->scores);
}

/* The Cox fit's robust and cluster variances read each row's score
** residuals, which its own kernel writes into a buffer of padded rows x r. */
void vrw_set_mle_cox_score_residuals_kernel_args(VRWKernelRun_s *run,
                                                 const VRWMatrixBuffer_s *matrix,
                                                 const VRWMleBuffers_s *buffers,
                                                 const VRWCoxBuffers_s *cox, cl_mem shifts,
                                                 cl_mem residuals)
{
    /* Leaves seven arguments in the list, and the eight below bring it to fifteen. The walk uses
       the groups' ranking, as in the work setter, but the residuals are kept by row, so rank_rows
       and the row-to-panel information follow. */
    cox_column_walk_args(run, matrix, buffers, cox->rank_weights, cox->rank_times,
                         cox->rank_prefix);
    mem(run, cox->accumulated_prefix);
    mem(run, cox->rank_rows);
    mem(run, cox->group_starts);
    mem(run, cox->group_sizes);
    mem(run, matrix->quad_panels);
    /* The shifts and residuals handles come from the caller and not from the fit's buffers. The
       caller therefore owns them, and has to pass the same residuals handle to the Cox robust or
       cluster setter afterwards. */
    mem(run, shifts);
    integer(run, matrix->panel_count);
    mem(run, residuals);
}

/* The residuals replace the matrix data, columns and scores of the plain robust list, so the score
   residual kernel has to run first. The matrix is used only for its block count. */
void vrw_set_mle_cox_robust_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                        const VRWVectorBuffer_s *weights,
                                        const VRWMleBuffers_s *buffers, cl_mem residuals)
{
    args(run);
    mem(run, weights->data);
    integer(run, matrix->blocks);
    mem(run, residuals);
    mem(run, buffers->opg);
}

/* Follows the plain cluster pass 1 in purpose, with the residuals instead of data and scores. It
   ends with the same cluster_scores field, so the shared pass 2 setter can follow without a Cox
   version. */
void vrw_set_mle_cox_cluster_pass1_kernel_args(VRWKernelRun_s *run,
                                               const VRWMatrixBuffer_s *matrix,
                                               const VRWVectorBuffer_s *weights,
                                               const VRWMleBuffers_s *buffers, cl_mem residuals)
{
    args(run);
    mem(run, weights->data);
    mem(run, buffers->clusters);
    mem(run, matrix->panel_quad_counts);
    mem(run, matrix->panel_quad_starts);
    mem(run, residuals);
    /* The row count is 4 * blocks, while the Cox robust list passes plain blocks for the same
       residuals. It also stands after the residuals here and not near the start. */
    integer(run, 4 * (int64_t)matrix->blocks);
    mem(run, buffers->cluster_scores);
}

/* The fixed-effects kernels. Their per-panel walks take the matrix's quads
** (4 x blocks) as row count, the clusters and the panel layout. */
static void panel_walk_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                            const VRWMleBuffers_s *buffers)
{
    /* Appends without clearing, unlike data_args and the helpers built on it, so the calling
       setter has to start the list first. The row count isn't appended here either: its position
       differs between kernels, and the setters that need it pass it themselves. */
    mem(run, buffers->clusters);
    mem(run, matrix->panel_quad_counts);
    mem(run, matrix->panel_quad_starts);
}

/* data, frequency weights, columns, quads, free_columns: the start of the
** fixed-effects kernels that sum regressor values over the panels. */
static void panel_sum_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                           const VRWVectorBuffer_s *weights, const VRWMleBuffers_s *b)
{
    data_args(run, matrix, weights);
    mem(run, b->columns);
    /* The one difference from row_sum_args. A block count of 10 becomes 40 here, and the kernels
       that use this list walk panels by quads, so the count has to be in the same unit as the
       panel layout. */
    integer(run, 4 * (int64_t)matrix->blocks);
    mem(run, b->free_columns);
}

/* Sums a buffer that the caller chooses over the panels: input stands where the matrix data
   usually does and output comes last. The same list can therefore serve for scores and for
   weights, with a different pair of buffers per run. */
void vrw_set_mle_fe_sum_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                    const VRWVectorBuffer_s *weights,
                                    const VRWMleBuffers_s *buffers, cl_mem input, cl_mem output)
{
    args(run);
    mem(run, input);
    mem(run, weights->data);
    panel_walk_args(run, matrix, buffers);
    mem(run, output);
}

void vrw_set_mle_fe_mean_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                     const VRWVectorBuffer_s *weights,
                                     const VRWMleBuffers_s *buffers)
{
    panel_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->weights);
    /* The walk arguments can be used here because no cluster count stands between the clusters and
       the panel layout. The Jacobian, Hessian and robust lists do have one there and spell the
       arguments out. */
    panel_walk_args(run, matrix, buffers);
    mem(run, buffers->fe_hessian);
    mem(run, buffers->fe_cross_solved);
    /* The later fixed-effects Jacobian, Hessian, robust and delta setters name fe_cross_hessian
       again, so this step has to be run before them with the same buffers. */
    mem(run, buffers->fe_cross_hessian);
}

/* Extends the plain Jacobian list with the panel side: clusters, their count, the layout and
   fe_cross_hessian. These allow the panel part to be taken out of the regressors, which is why the
   mean step has to come first. */
void vrw_set_mle_fe_jacobian_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                         const VRWVectorBuffer_s *weights,
                                         const VRWMleBuffers_s *buffers)
{
    panel_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->scores);
    mem(run, buffers->jacobian);
    mem(run, buffers->clusters);
    /* Stands between the clusters and the panel layout, so panel_walk_args can't be used. The five
       arguments from clusters on have the same order as in panel_means_args. */
    integer(run, buffers->cluster_count);
    mem(run, matrix->panel_quad_counts);
    mem(run, matrix->panel_quad_starts);
    mem(run, buffers->fe_cross_hessian);
}

/* Up to free_count this is the plain Hessian list with the row count in rows instead of blocks.
   The panel arguments follow after it, in the same order as for the Jacobian. */
void vrw_set_mle_fe_hessian_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                        const VRWVectorBuffer_s *weights,
                                        const VRWMleBuffers_s *buffers)
{
    panel_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->weights);
    mem(run, buffers->hessian);
    integer(run, buffers->free_count);
    mem(run, buffers->clusters);
    integer(run, buffers->cluster_count);
    mem(run, matrix->panel_quad_counts);
    mem(run, matrix->panel_quad_starts);
    mem(run, buffers->fe_cross_hessian);
}

void vrw_set_mle_fe_robust_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                       const VRWVectorBuffer_s *weights,
                                       const VRWMleBuffers_s *buffers)
{
    panel_sum_args(run, matrix, weights, buffers);
    /* As in the plain robust list, the free count comes ahead of the scores, not at the end as in
       the fixed-effects Hessian list. */
    integer(run, buffers->free_count);
    mem(run, buffers->scores);
    mem(run, buffers->opg);
    mem(run, buffers->clusters);
    integer(run, buffers->cluster_count);
    mem(run, matrix->panel_quad_counts);
    mem(run, matrix->panel_quad_starts);
    mem(run, buffers->fe_cross_hessian);
}

/* Turns the step of the coefficients into the step of the panel effects. It needs the panel
   effects' own derivatives and the coefficient step, so the step has to be solved before this
   kernel runs; neither the matrix nor the row weights are passed. */
void vrw_set_mle_fe_delta_kernel_args(VRWKernelRun_s *run, const VRWMleBuffers_s *buffers)
{
    args(run);
    mem(run, buffers->fe_jacobian);
    mem(run, buffers->fe_hessian);
    mem(run, buffers->fe_cross_hessian);
    mem(run, buffers->step);
    integer(run, buffers->free_count);
    mem(run, buffers->fe_delta);
}

/* Starts with the cluster count and not with a buffer. It names the jacobian buffer that the
   Jacobian setters also pass, and pairs fe_cross_hessian with fe_jacobian, where the multinomial
   version uses fe_cross_solved. */
void vrw_set_mle_fe_delta_jacobian_kernel_args(VRWKernelRun_s *run,
                                               const VRWMleBuffers_s *buffers)
{
    args(run);
    integer(run, buffers->cluster_count);
    mem(run, buffers->fe_cross_hessian);
    mem(run, buffers->fe_jacobian);
    mem(run, buffers->jacobian);
}

void vrw_set_mle_fe_delta_hessian_kernel_args(VRWKernelRun_s *run, const VRWMleBuffers_s *buffers)
{
    args(run);
    integer(run, buffers->cluster_count);
    /* The solved buffer comes before fe_cross_hessian here. The multinomial version has the two
       the other way round and has no free count, so the setters aren't interchangeable. */
    mem(run, buffers->fe_cross_solved);
    mem(run, buffers->fe_cross_hessian);
    mem(run, buffers->hessian);
    integer(run, buffers->free_count);
}

/* Has columns, variable_count and estimates where the plain log-likelihood list has the fitted
   values. The panel effects come separately, and quad_panels, the last argument, links the rows'
   quads to them. */
void vrw_set_mle_fe_log_likelihood_kernel_args(VRWKernelRun_s *run,
                                               const VRWMatrixBuffer_s *matrix, int32_t dependent,
                                               const VRWMleBuffers_s *buffers)
{
    args(run);
    mem(run, matrix->data);
    integer(run, dependent);
    mem(run, buffers->columns);
    integer(run, buffers->variable_count);
    mem(run, buffers->estimates);
    mem(run, buffers->scores);
    mem(run, buffers->row_values);
    mem(run, buffers->fixed_effects);
    mem(run, matrix->quad_panels);
}

/* The first of two steps: partial results go to the caller's parts buffer, and the sum setter
   below then takes that buffer as its first argument. free_equations runs alongside the free
   columns, since a free coefficient here belongs to an equation as well as to a regressor. */
void vrw_set_mle_mlogit_jacobian_parts_kernel_args(VRWKernelRun_s *run,
                                                   const VRWMatrixBuffer_s *matrix,
                                                   const VRWVectorBuffer_s *weights,
                                                   const VRWMleBuffers_s *buffers, cl_mem parts,
                                                   int32_t choice_count)
{
    row_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->scores);
    mem(run, parts);
    mem(run, buffers->free_equations);
    integer(run, choice_count);
    integer(run, buffers->free_count);
}

void vrw_set_mle_mlogit_hessian_parts_kernel_args(VRWKernelRun_s *run,
                                                  const VRWMatrixBuffer_s *matrix,
                                                  const VRWVectorBuffer_s *weights,
                                                  const VRWMleBuffers_s *buffers, cl_mem parts,
                                                  int32_t part_stride, int32_t choice_count)
{
    row_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->weights);
    mem(run, parts);
    /* The stride is given explicitly for the Hessian parts, while the Jacobian parts list has
       none. The sum step also takes a stride from its caller, who has to keep the two in agreement
       because no setter here derives one from the other. */
    integer(run, part_stride);
    integer(run, buffers->free_count);
    mem(run, buffers->free_equations);
    integer(run, choice_count);
    mem(run, buffers->equation_choices);
    integer(run, buffers->variable_count);
}

/* Serves both kinds of parts, since it depends on nothing but the buffer, the number of chunks and
   the stride. The caller picks the target through out, which may be the Jacobian or the Hessian
   buffer. */
void vrw_set_mle_mlogit_sum_parts_kernel_args(VRWKernelRun_s *run, cl_mem parts, int32_t chunks,
                                              int32_t stride, cl_mem out)
{
    args(run);
    mem(run, parts);
    integer(run, chunks);
    integer(run, stride);
    mem(run, out);
}

void vrw_set_mle_fe_mlogit_hessian_diagonal_kernel_args(VRWKernelRun_s *run,
                                                        const VRWMatrixBuffer_s *matrix,
                                                        const VRWVectorBuffer_s *weights,
                                                        const VRWMleBuffers_s *buffers)
{
    args(run);
    /* The fit's weights come first and the frequency weights second, without the matrix data in
       front. Both are buffers, so this reversed order is easy to break without a compile error. */
    mem(run, buffers->weights);
    mem(run, weights->data);
    panel_walk_args(run, matrix, buffers);
    mem(run, buffers->fe_hessian);
    integer(run, buffers->choice_count);
    mem(run, buffers->equation_choices);
    /* The row count closes this list, while the cross list below has it near the start. */
    integer(run, 4 * (int64_t)matrix->blocks);
}

/* variable_count stands between the columns and the row count, so panel_sum_args doesn't fit and
   its arguments are spelled out. The result is fe_cross_hessian, which the multiply step takes
   next. */
void vrw_set_mle_fe_mlogit_hessian_cross_kernel_args(VRWKernelRun_s *run,
                                                     const VRWMatrixBuffer_s *matrix,
                                                     const VRWVectorBuffer_s *weights,
                                                     const VRWMleBuffers_s *buffers)
{
    data_args(run, matrix, weights);
    mem(run, buffers->columns);
    integer(run, buffers->variable_count);
    integer(run, 4 * (int64_t)matrix->blocks);
    mem(run, buffers->free_columns);
    panel_walk_args(run, matrix, buffers);
    mem(run, buffers->weights);
    mem(run, buffers->fe_cross_hessian);
    mem(run, buffers->free_equations);
    integer(run, buffers->choice_count);
    mem(run, buffers->equation_choices);
}

/* Combines the two previous results: fe_cross_hessian and fe_hessian go in and fe_cross_solved
   comes last. The multinomial delta and robust setters name that solved buffer, so this step has
   to precede them. */
void vrw_set_mle_fe_mlogit_hessian_multiply_cross_by_diagonal_kernel_args(
    VRWKernelRun_s *run, const VRWMleBuffers_s *buffers)
{
    args(run);
    integer(run, buffers->equation_count);
    mem(run, buffers->fe_cross_hessian);
    mem(run, buffers->fe_hessian);
    mem(run, buffers->fe_cross_solved);
}

void vrw_set_mle_fe_mlogit_delta_hessian_kernel_args(VRWKernelRun_s *run,
                                                     const VRWMleBuffers_s *buffers)
{
    args(run);
    /* There is one panel effect per equation and cluster, so the length is the product: 2
       equations and 100 clusters give 200. The product must fit in 32 bits, as integer narrows it. */
    integer(run, buffers->equation_count * buffers->cluster_count);
    mem(run, buffers->fe_cross_hessian);
    mem(run, buffers->fe_cross_solved);
    mem(run, buffers->hessian);
}

void vrw_set_mle_fe_mlogit_delta_jacobian_kernel_args(VRWKernelRun_s *run,
                                                      const VRWMleBuffers_s *buffers)
{
    args(run);
    integer(run, buffers->equation_count * buffers->cluster_count);
    /* Uses the solved cross terms, where the plain delta Jacobian list has fe_cross_hessian at
       this position. The first integer differs as well: here it counts equations times clusters. */
    mem(run, buffers->fe_cross_solved);
    mem(run, buffers->fe_jacobian);
    mem(run, buffers->jacobian);
}

/* Three integers lead the list: the equations, the free coefficients and the total number of panel
   effects. With 2 equations, 5 free coefficients and 100 clusters the kernel gets 2, 5 and 200. */
void vrw_set_mle_fe_mlogit_delta_kernel_args(VRWKernelRun_s *run, const VRWMleBuffers_s *buffers)
{
    args(run);
    integer(run, buffers->equation_count);
    integer(run, buffers->free_count);
    integer(run, buffers->equation_count * buffers->cluster_count);
    mem(run, buffers->fe_jacobian);
    mem(run, buffers->fe_hessian);
    mem(run, buffers->fe_cross_solved);
    mem(run, buffers->step);
    mem(run, buffers->fe_delta);
}

/* Ends with fe_cross_solved and equation_choices, not with fe_cross_hessian, so panel_means_args
   can't supply its tail. The free count isn't part of the list either, unlike in the other
   fixed-effects robust lists. */
void vrw_set_mle_fe_mlogit_robust_kernel_args(VRWKernelRun_s *run,
                                              const VRWMatrixBuffer_s *matrix,
                                              const VRWVectorBuffer_s *weights,
                                              const VRWMleBuffers_s *buffers)
{
    panel_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->scores);
    mem(run, buffers->opg);
    mem(run, buffers->free_equations);
    integer(run, buffers->choice_count);
    mem(run, buffers->clusters);
    integer(run, buffers->cluster_count);
    mem(run, matrix->panel_quad_counts);
    mem(run, matrix->panel_quad_starts);
    mem(run, buffers->fe_cross_solved);
    mem(run, buffers->equation_choices);
}

/* Takes no column lists, because the cross term is between the panel effects and the nuisance
   parameter alone. nuisance says where its entries belong in the two cross buffers that follow,
   the solved one first. */
void vrw_set_mle_fe_negative_binomial_hessian_cross_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWNegbin2Buffers_s *negbin2, int32_t nuisance)
{
    data_args(run, matrix, weights);
    integer(run, 4 * (int64_t)matrix->blocks);
    panel_walk_args(run, matrix, buffers);
    mem(run, buffers->fe_hessian);
    mem(run, negbin2->cross_weights);
    integer(run, nuisance);
    mem(run, buffers->fe_cross_solved);
    mem(run, buffers->fe_cross_hessian);
}

/* The ordered-choice counterpart of the negative binomial cross list: the dependent column and
   category map are added at the front, and an upper and a lower cross weight replace the single
   one. free_regressors stands where nuisance does there. */
void vrw_set_mle_fe_ordered_choice_hessian_cross_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWOrderedChoiceBuffers_s *ordered, int32_t dependent,
    int32_t free_regressors)
{
    ordered_args(run, matrix, weights, dependent, ordered);
    integer(run, 4 * (int64_t)matrix->blocks);
    panel_walk_args(run, matrix, buffers);
    mem(run, buffers->fe_hessian);
    mem(run, ordered->cross_weights_upper);
    mem(run, ordered->cross_weights_lower);
    integer(run, free_regressors);
    mem(run, buffers->fe_cross_solved);
    mem(run, buffers->fe_cross_hessian);
}

/* Repeats the censoring list for the cells' ranking, with the result in fe_events. The groups and
   cells rank the rows separately, so the events have to be laid out once for each ranking. */
void vrw_set_mle_fe_cox_censoring_kernel_args(VRWKernelRun_s *run,
                                              const VRWVectorBuffer_s *causes, cl_mem censoring,
                                              const VRWCoxBuffers_s *cox, double cause_value)
{
    args(run);
    vrw_set_kernel_arg_double(run, cause_value);
    mem(run, vector_buffer(causes));
    mem(run, censoring);
    mem(run, cox->cell_rank_rows);
    mem(run, cox->fe_events);
}

/* The same fitted values as in the group version, but read through the cells' ranking into
   fe_rank_prefix. Both versions are needed, as later kernels combine the two rankings. */
void vrw_set_mle_fe_cox_prefix_kernel_args(VRWKernelRun_s *run, const VRWMleBuffers_s *buffers,
                                           const VRWCoxBuffers_s *cox)
{
    args(run);
    mem(run, buffers->fitted);
    mem(run, cox->cell_rank_rows);
    mem(run, cox->fe_rank_prefix);
}

void vrw_set_mle_fe_cox_accumulate_prefix_kernel_args(VRWKernelRun_s *run,
                                                      const VRWCoxBuffers_s *cox)
{
    args(run);
    mem(run, cox->cell_rank_weights);
    mem(run, cox->cell_rank_times);
    mem(run, cox->fe_rank_prefix);
    /* Holds the place of the events argument, which the group version fills in. Dropping the line
       would move the four buffers after it up by one position. */
    mem(run, NULL);
    mem(run, cox->cell_rank_rows);
    mem(run, cox->cell_starts);
    mem(run, cox->cell_sizes);
    mem(run, cox->fe_accumulated_prefix);
}

/* Same thirteen arguments in the same order as the group version, with the cells' ranking and the
   fe_work buffers. A change to the work kernel's parameters has to be made in both setters. */
void vrw_set_mle_fe_cox_work_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                         const VRWMleBuffers_s *buffers,
                                         const VRWCoxBuffers_s *cox)
{
    cox_column_walk_args(run, matrix, buffers, cox->cell_rank_weights, cox->cell_rank_times,
                         cox->fe_rank_prefix);
    mem(run, cox->cell_rank_rows);
    mem(run, cox->cell_starts);
    mem(run, cox->cell_sizes);
    /* The cells use the same ranked count as the groups. */
    integer(run, cox->ranked_count);
    mem(run, cox->fe_work_1);
    mem(run, cox->fe_work_2);
}

/* rank_weights, rank_times, accumulated_prefix, group_starts, group_sizes,
** group_count: the start of the Cox kernels that combine the stratum
** groups with the fixed-effect cells. */
static void cox_group_args(VRWKernelRun_s *run, const VRWCoxBuffers_s *cox)
{
    /* Clears the list and leaves six arguments, the groups' side. The cells' side is appended
       after it, so the callers of this helper, direct or through cox_cell_args, must call it
       first. */
    args(run);
    mem(run, cox->rank_weights);
    mem(run, cox->rank_times);
    mem(run, cox->accumulated_prefix);
    mem(run, cox->group_starts);
    mem(run, cox->group_sizes);
    integer(run, cox->group_count);
}

void vrw_set_mle_fe_cox_jacobian_nuisance_kernel_args(VRWKernelRun_s *run,
                                                      const VRWMleBuffers_s *buffers,
                                                      const VRWCoxBuffers_s *cox)
{
    cox_group_args(run, cox);
    /* This list includes the cells' rank weights, which cox_cell_args leaves out, so the cell
       arguments are written out here and not taken from that helper. */
    mem(run, cox->cell_rank_weights);
    mem(run, cox->cell_rank_times);
    mem(run, cox->fe_accumulated_prefix);
    mem(run, cox->cell_starts);
    mem(run, cox->cell_sizes);
    mem(run, cox->fe_events);
    /* free_count precedes the jacobian buffer, which holds the regressors' entries as well as the
       nuisance ones; the plain Cox Jacobian setter passes the same buffer without it. */
    integer(run, buffers->free_count);
    mem(run, buffers->jacobian);
}

/* The groups, then the cells' times, accumulated prefix, starts and sizes. */
static void cox_cell_args(VRWKernelRun_s *run, const VRWCoxBuffers_s *cox)
{
    cox_group_args(run, cox);
    mem(run, cox->cell_rank_times);
    mem(run, cox->fe_accumulated_prefix);
    mem(run, cox->cell_starts);
    mem(run, cox->cell_sizes);
}

/* Joins the groups' work_2 with the cells' fe_work_2, so both work steps have to be finished. The
   first work buffers aren't passed, and neither is free_count. */
void vrw_set_mle_fe_cox_hessian_cross_kernel_args(VRWKernelRun_s *run,
                                                  const VRWMleBuffers_s *buffers,
                                                  const VRWCoxBuffers_s *cox)
{
    cox_cell_args(run, cox);
    integer(run, cox->ranked_count);
    mem(run, cox->work_2);
    mem(run, cox->fe_work_2);
    mem(run, buffers->hessian);
}

/* Shares its first ten arguments with the cross list and then needs no work buffers, since no
   regressor is involved. */
void vrw_set_mle_fe_cox_hessian_nuisance_kernel_args(VRWKernelRun_s *run,
                                                     const VRWMleBuffers_s *buffers,
                                                     const VRWCoxBuffers_s *cox)
{
    cox_cell_args(run, cox);
    integer(run, buffers->free_count);
    mem(run, buffers->hessian);
}

/* The instrumental-variables (GMM) kernels: the instruments stand where the
** free coefficients' columns stand in the maximum-likelihood kernels. */
void vrw_set_gmm_prefix_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                    const VRWGmmBuffers_s *buffers, int32_t dependent)
{
    /* The same five arguments in the same order as the maximum-likelihood prefix list. It is a
       separate setter because its buffers come in a different struct type. */
    args(run);
    mem(run, matrix->data);
    integer(run, dependent);
    mem(run, buffers->fitted);
    mem(run, buffers->scores);
    mem(run, buffers->weights);
}

/* data, frequency weights, instrument columns, blocks, instrument indices. */
static void instrument_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                            const VRWVectorBuffer_s *weights, const VRWGmmBuffers_s *buffers,
                            int64_t rows)
{
    data_args(run, matrix, weights);
    mem(run, buffers->instrument_columns);
    /* The row count is a parameter because its unit varies: the moment, covariance and robust
       setters pass blocks, while cluster pass 1 passes the result of vrw_padded_rows. */
    integer(run, rows);
    mem(run, buffers->instrument_indices);
}

void vrw_set_gmm_moment_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                    const VRWVectorBuffer_s *weights,
                                    const VRWGmmBuffers_s *buffers)
{
    instrument_args(run, matrix, weights, buffers, matrix->blocks);
    mem(run, buffers->scores);
    mem(run, buffers->moments);
}

/* Takes two index lists over one column list, the coefficients' and the instruments', since the
   result has one side for each. It therefore passes columns and not instrument_columns, and can't
   start with instrument_args. */
void vrw_set_gmm_hessian_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                     const VRWVectorBuffer_s *weights,
                                     const VRWGmmBuffers_s *buffers)
{
    data_args(run, matrix, weights);
    mem(run, buffers->columns);
    integer(run, matrix->blocks);
    mem(run, buffers->coefficient_indices);
    mem(run, buffers->instrument_indices);
    mem(run, buffers->weights);
    mem(run, buffers->cross_products);
}

/* Involves neither scores nor weights of the fit, only the instruments and the frequency weights,
   so it doesn't depend on the prefix step. The caller chooses where the result goes. */
void vrw_set_gmm_covariance_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                        const VRWVectorBuffer_s *weights,
                                        const VRWGmmBuffers_s *buffers, cl_mem output)
{
    instrument_args(run, matrix, weights, buffers, matrix->blocks);
    mem(run, output);
}

void vrw_set_gmm_robust_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                    const VRWVectorBuffer_s *weights,
                                    const VRWGmmBuffers_s *buffers)
{
    instrument_args(run, matrix, weights, buffers, matrix->blocks);
    /* The instrument count stands where the free count stands in the plain robust list, ahead of
       the scores and opg. */
    integer(run, buffers->instrument_count);
    mem(run, buffers->scores);
    mem(run, buffers->opg);
}

void vrw_set_gmm_cluster_pass1_kernel_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                                           const VRWVectorBuffer_s *weights,
                                           const VRWGmmBuffers_s *buffers, cl_mem output)
{
    instrument_args(run, matrix, weights, buffers, vrw_padded_rows(matrix->blocks));
    /* Uses panel_sizes, where the maximum-likelihood cluster lists pass panel_quad_counts at the
       matching position, and passes no clusters buffer. The panel count is given as an integer
       after the layout. */
    mem(run, matrix->panel_sizes);
    mem(run, matrix->panel_quad_starts);
    integer(run, matrix->panel_count);
    mem(run, buffers->scores);
    mem(run, output);
}

/* The input is the buffer that pass 1 received as its output; the caller carries it from one
   setter to the other, along with the cluster count. In the maximum-likelihood version both come
   from the fit's buffers. */
void vrw_set_gmm_cluster_pass2_kernel_args(VRWKernelRun_s *run, const VRWGmmBuffers_s *buffers,
                                           cl_mem input, int32_t cluster_count)
{
    args(run);
    mem(run, input);
    integer(run, cluster_count);
    mem(run, buffers->opg);
}

/* clusters, G, the panel layout and fe_cross_hessian: the end of the robust
** kernels that take the panel effects' part out of each row's scores. */
static void panel_means_args(VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix,
                             const VRWMleBuffers_s *buffers)
{
    /* Appends five arguments without clearing, like panel_walk_args, so it belongs at the end of a
       list that another helper has started. */
    mem(run, buffers->clusters);
    integer(run, buffers->cluster_count);
    mem(run, matrix->panel_quad_counts);
    mem(run, matrix->panel_quad_starts);
    mem(run, buffers->fe_cross_hessian);
}

/* The negative binomial robust list with rows instead of blocks, followed by the five panel
   arguments, fifteen in all. fe_cross_hessian must already hold the terms of the nuisance
   parameter, which the cross setter for this model supplies. */
void vrw_set_mle_fe_negative_binomial_robust_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWNegbin2Buffers_s *negbin2, int32_t nuisance)
{
    panel_sum_args(run, matrix, weights, buffers);
    mem(run, buffers->scores);
    mem(run, negbin2->nuisance_scores);
    mem(run, buffers->opg);
    integer(run, buffers->free_count);
    integer(run, nuisance);
    panel_means_args(run, matrix, buffers);
}

void vrw_set_mle_fe_ordered_choice_robust_kernel_args(
    VRWKernelRun_s *run, const VRWMatrixBuffer_s *matrix, const VRWVectorBuffer_s *weights,
    const VRWMleBuffers_s *buffers, const VRWOrderedChoiceBuffers_s *ordered, int32_t dependent,
    int32_t free_regressors)
{
    ordered_args(run, matrix, weights, dependent, ordered);
    mem(run, buffers->columns);
    /* Passes 4 * blocks where the version without panel effects passes blocks. Up to
       free_regressors the two lists otherwise agree, so they have to be changed together. */
    integer(run, 4 * (int64_t)matrix->blocks);
    mem(run, buffers->free_columns);
    mem(run, buffers->scores);
    mem(run, ordered->nuisance_scores_upper);
    mem(run, ordered->nuisance_scores_lower);
    mem(run, buffers->opg);
    integer(run, buffers->free_count);
    integer(run, free_regressors);
    /* Comes last, because the panel arguments follow the two counts. It brings the list from
       thirteen to eighteen arguments. */
    panel_means_args(run, matrix, buffers);
}
