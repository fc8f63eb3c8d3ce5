/*
 * Feeds the outline of a regression model's explanatory variables: variable rows, their estimates
 * as children, then a constant row or threshold rows. reloadData takes a snapshot of variables and
 * trailing rows, and the view keeps seeing that snapshot until the next reload, while lookups
 * check each row against the live model, so a stale row gives null and not a dead object. Cell
 * values flow from valueForItem through the variable or estimate helpers to the statistics
 * functions. Edits, selection changes, deletions and drops go the other way, into the model, and
 * then ask the document or panes to refresh.
 */
#include "ui/panes/DSExplanatoryOutlineDelegate.h"

#include "charts/DSCoefficientEstimatePainter.h"
#include "charts/DSCoefficientMultipleEstimatePainter.h"
#include "charts/DSLineStyle.h"
#include "charts/DSStyle.h"
#include "charts/ds_picture_axes.h"
#include "model/DSRange.h"
#include "model/DSTable.h"
#include "model/DSUserDefaults.h"
#include "platform/graphics/DSBitmapContext.h"
#include "platform/sterna/sterna.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSExplanatoryVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDataSourceMimeData.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSLevelIndicatorCell.h"
#include "ui/panes/DSModelOutlineHost.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/ImageAndTextCell.h"
#include "ui/panes/ds_outline_reorder.h"
#include "ui/panes/ds_summary_table_columns.h"
#include "ui/pictures/DSResidualPictureView.h"

#include <QItemSelectionModel>
#include <QMimeData>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace {

// The cell columns in their order, with their bits of the model's
// "explanatory_table_column_mask" (0: always shown).
constexpr ds_table_column_info_s k_explanatoryColumns[] = {
    {"enabled", "", 0},
    {"variable", "Variable", 1},
    {"coefficient", "Coefficient", 2},
    {"std-error", "Std. Error", 4},
    {"z-score", "Z-score", 16},
    {"significance", "Significance", 64},
    {"p-value", "P-value", 32},
    {"confidence-interval-90", "90% Confidence Interval", 0x100},
    {"confidence-interval-95", "95% Confidence Interval", 0x200},
    {"confidence-interval-99", "99% Confidence Interval", 0x400},
    {"preview", "Visualization", 8},
};

// The sum of the bits 1, 2, 4, 8 and 64 from the table above: variable, coefficient, standard
// error, visualization and significance show by default.
constexpr qint64 k_defaultMask = 79;
// The residual picture's plot against the selected explanatory variable.
constexpr qint64 k_residualsAgainstVariable = 1;
// Passed to estimateAtIndex by previewAxisEnds, so that omitted categories do not count towards
// the shared axis.
constexpr int k_allOmissions = DSEstimateExcludeOmittedCategory | DSEstimateExcludeOmittedInteraction
                               | DSEstimateExcludeLackOfData;

// Reads the level out of the column identifier, so "confidence-interval-95" gives 95. Returns
// false for other identifiers and for an ending that is not a number; use percent only after true.
bool confidencePercentOfIdentifier(const QString &identifier, double *percent)
{
    if (!identifier.startsWith(QLatin1String("confidence-interval-")))
        return false;
    bool ok = false;
    *percent = identifier.mid(int(qstrlen("confidence-interval-"))).toDouble(&ok);
    return ok;
}

bool isIncludedVariable(const DSExplanatoryVariable *variable)
{
    return variable && variable->is_included();
}

} // namespace

// One bitmap serves for drawing all previews in turn; imageForEstimate clears it before each use.
DSExplanatoryOutlineDelegate::DSExplanatoryOutlineDelegate(DSStatDocumentViewDelegate *owner)
    : DSModelOutlineDelegate(owner, k_explanatoryColumns, QStringLiteral("explanatory_table_column_mask"),
                             k_defaultMask),
      m_preview(std::make_unique<DSBitmapContext>(preview_image_width, preview_image_height))
{
}

// Defined here, where DSBitmapContext is a complete type, since destroying the owned bitmap needs
// its full definition.
DSExplanatoryOutlineDelegate::~DSExplanatoryOutlineDelegate() = default;

DSOutcomeVariable *DSExplanatoryOutlineDelegate::active_outcome() const
{
    DSRegressionModel *model = active_model();
    return model ? model->active_outcome() : nullptr;
}

// The value -1 stands for all coefficient sets taken together, which the p-value methods answer
// with a joint test. It is also the result when there is no outcome.
qint64 DSExplanatoryOutlineDelegate::coefficientSet() const
{
    const DSOutcomeVariable *outcome = active_outcome();
    return outcome ? outcome->active_coefficient_set() : -1;
}

void DSExplanatoryOutlineDelegate::attachOutline(QTreeView *outline)
{
    DSModelOutlineDelegate::attachOutline(outline);
    // Setting a delegate for a column does not hand over ownership in Qt; the outline as parent is
    // what frees both cells.
    outline->setItemDelegateForColumn(sectionOfIdentifier(QStringLiteral("preview")), new ImageAndTextCell(outline));
    auto *bars = new DSLevelIndicatorCell(outline);
    // Must agree with numberOfBarsForPValue, which returns 0 to 3.
    bars->setMaxValue(3);
    bars->setCellSize(QSize(30, 12));
    outline->setItemDelegateForColumn(sectionOfIdentifier(QStringLiteral("significance")), bars);
}

// Takes a new snapshot of the model, announces the rows, then restores the expanded rows and the
// selection from the state kept in the model. Code that changes the variables must come through
// here before it looks up rows by variable.
void DSExplanatoryOutlineDelegate::reloadData()
{
    // The rollback restores the flag on the early return as well as at the end.
    QScopedValueRollback<bool> guard(m_isReloading, true);
    // Pictures of the last fit go first: a row announced below may draw its
    // picture anew.
    m_images.clear();
    // The trailing rows' keys are the same for every model: another model's
    // rows are new whatever they share.
    const bool afresh = active_model() != m_listedModel;
    m_listedModel = active_model();
    // The snapshot must be complete before reloadRows, because topLevelItemsNow builds the row
    // list from these members and not from the model.
    m_listedVariables = variables();
    m_listedTrailing = active_model() ? trailingRows() : TrailingRows::None;
    m_listedTrailingCount = active_model() ? trailingRowCount() : 0;
    // Each threshold row is identified by the address of its entry here. The list only grows:
    // going from 4 thresholds to 2 leaves two keys unused, and the first two rows keep theirs.
    while (qsizetype(m_thresholdKeys.size()) < m_listedTrailingCount)
        m_thresholdKeys.emplace_back();
    reloadRows(afresh);
    showColumnsOfMask();
    QTreeView *outline = table();
    DSRegressionModel *model = active_model();
    if (!outline || !model)
        return;
    // Expansion is stored on the variable, so it outlives the rows. A variable that can no longer
    // be expanded is skipped even if its flag is still set.
    for (DSExplanatoryVariable *variable : variables())
        if (variable->is_expanded() && isVariableExpandable(variable))
            outline->expand(itemOfVariable(variable));
    QModelIndex selected;
    if (DSExplanatoryVariable *active = model->active_explanatory_variable()) {
        // Starts with the variable's own row and moves to a child row only if the active estimate
        // is found among the children; otherwise the variable row stays selected.
        selected = itemOfVariable(active);
        if (const auto &estimate = active->active_estimate(); selected.isValid() && estimate)
            for (int row = 0; row < rowCount(selected); ++row)
                if (estimateOfItem(index(row, 0, selected)) == estimate.get())
                    selected = index(row, 0, selected);
    }
    selectRowsQuietly({selected});
}

// Lists the live variables in the model's sorted order, leaving out those with a negative index.
// Without a model the list is empty.
QList<DSExplanatoryVariable *> DSExplanatoryOutlineDelegate::variables() const
{
    QList<DSExplanatoryVariable *> listed;
    if (DSRegressionModel *model = active_model())
        for (DSExplanatoryVariable *variable : model->sortedExplanatoryVariables())
            if (variable->index() >= 0)
                listed.append(variable);
    return listed;
}

// Decides what follows the variables. An outcome whose abilities exclude a constant gets nothing;
// a fit with threshold estimates gets one row for each; the rest, including no outcome or no fit
// yet, get the constant row.
DSExplanatoryOutlineDelegate::TrailingRows DSExplanatoryOutlineDelegate::trailingRows() const
{
    const DSOutcomeVariable *outcome = active_outcome();
    if (outcome && !outcome->abilities().constant)
        return TrailingRows::None;
    const DSRegression *fit = outcome ? outcome->temp_regression() : nullptr;
    return fit && !fit->threshold_estimates().empty() ? TrailingRows::Thresholds : TrailingRows::Constant;
}

int DSExplanatoryOutlineDelegate::trailingRowCount() const
{
    switch (trailingRows()) {
    case TrailingRows::Constant:
        return 1;
    case TrailingRows::Thresholds:
        // No null checks are needed: trailingRows answers Thresholds only when both the outcome
        // and its fit exist.
        return int(active_outcome()->temp_regression()->threshold_estimates().size());
    case TrailingRows::None:
        return 0;
    }
    return 0;
}

// Gives the row keys in display order, from the snapshot. Variables are their own keys, while
// trailing rows use the addresses of members, as they have no object that lasts from one fit to
// the next.
QList<const void *> DSExplanatoryOutlineDelegate::topLevelItemsNow() const
{
    QList<const void *> items(m_listedVariables.cbegin(), m_listedVariables.cend());
    if (m_listedTrailing == TrailingRows::Constant)
        items.append(&m_constantKey);
    else if (m_listedTrailing == TrailingRows::Thresholds)
        for (int i = 0; i < m_listedTrailingCount; ++i)
            items.append(&m_thresholdKeys[size_t(i)]);
    return items;
}

// Translates a child row into an estimate index. With categories, row 0 is estimate 0; with higher
// powers, row 0 is estimate 1. childrenNow and estimateOfItem must use the same offset.
int DSExplanatoryOutlineDelegate::childOffset(DSExplanatoryVariable *variable)
{
    // A variable of higher powers shows its first power on its own row.
    return variable->hasCategories() ? 0 : 1;
}

QList<const void *> DSExplanatoryOutlineDelegate::childrenNow(const void *item) const
{
    // The item is matched against both the live variable at its row and the snapshot, so the
    // pointer given as a key is not used on trust.
    DSExplanatoryVariable *variable =
        liveItem(item, variables().value(rowOfTopLevelItem(item), nullptr), m_listedVariables);
    QList<const void *> keys;
    if (!isVariableExpandable(variable))
        return keys;
    const qint64 count = variable->hasCategories() ? variable->number_of_estimates()
                                                   : variable->numberOfHigherOrderTerms();
    // For two higher powers, i runs over 0 and 1 and reads estimates 1 and 2. A null estimate is
    // left out, so there can be fewer rows than count and a row number may lag behind its estimate
    // index.
    for (qint64 i = 0; i < count; ++i)
        if (const DSRegressionEstimate *estimate = variable->estimateAtIndex(i + childOffset(variable)))
            keys.append(estimate);
    return keys;
}

// An internal id of 0 marks a top-level row. The live check at the end matters because the row may
// still be listed after a new fit has replaced the constant with thresholds.
bool DSExplanatoryOutlineDelegate::isConstantItem(const QModelIndex &item) const
{
    return item.isValid() && item.internalId() == 0 && itemOfTopLevelRow(item.row()) == &m_constantKey
           && trailingRows() == TrailingRows::Constant;
}

// Finds the threshold number by comparing key addresses. The search stops at the live count: if 3
// rows are listed but the fit now has 2 thresholds, the third row gives -1, which keeps
// estimateOfItem within the list.
int DSExplanatoryOutlineDelegate::thresholdOfItem(const QModelIndex &item) const
{
    if (!item.isValid() || item.internalId() != 0 || trailingRows() != TrailingRows::Thresholds)
        return -1;
    const void *key = itemOfTopLevelRow(item.row());
    const int live = trailingRowCount();
    for (int i = 0; i < live && size_t(i) < m_thresholdKeys.size(); ++i)
        if (key == &m_thresholdKeys[size_t(i)])
            return i;
    return -1;
}

bool DSExplanatoryOutlineDelegate::isThresholdItem(const QModelIndex &item) const
{
    return thresholdOfItem(item) >= 0;
}

// True only for a top-level row whose variable is still live, so callers may use variableOfItem
// without a null check after it.
bool DSExplanatoryOutlineDelegate::isVariableItem(const QModelIndex &item) const
{
    return item.isValid() && item.internalId() == 0 && variableOfItem(item);
}

// Also accepts a child row, for which it gives the variable the estimate belongs to. Trailing rows
// and rows whose variable has gone give null.
DSExplanatoryVariable *DSExplanatoryOutlineDelegate::variableOfItem(const QModelIndex &item) const
{
    if (!item.isValid())
        return nullptr;
    const int row = topLevelRowOfItem(item);
    return liveItem(itemOfTopLevelRow(row), variables().value(row, nullptr), m_listedVariables);
}

// Resolves constant, threshold and child rows to their estimate. A variable row gives null here;
// cellEstimateOfItem is the method that maps it to an estimate.
DSRegressionEstimate *DSExplanatoryOutlineDelegate::estimateOfItem(const QModelIndex &item) const
{
    if (isConstantItem(item)) {
        const DSOutcomeVariable *outcome = active_outcome();
        DSRegression *fit = outcome ? outcome->temp_regression() : nullptr;
        // The fit hands out const references while callers expect a plain pointer. The estimate
        // stays part of the fit, so the pointer must not outlive it.
        return fit ? const_cast<DSRegressionEstimate *>(&fit->constant_estimate()) : nullptr;
    }
    if (const int threshold = thresholdOfItem(item); threshold >= 0) {
        const auto &thresholds = active_outcome()->temp_regression()->threshold_estimates();
        return const_cast<DSRegressionEstimate *>(&thresholds[size_t(threshold)]);
    }
    if (!item.isValid() || item.internalId() == 0)
        return nullptr;
    DSExplanatoryVariable *variable = variableOfItem(item);
    if (!variable)
        return nullptr;
    // The estimate the row was announced with, looked up by its key: its
    // place among the variable's estimates is the row's own unless the
    // estimates changed since. A row whose estimate went shows none.
    const int offset = childOffset(variable);
    const void *key = keyOfChild(item);
    DSRegressionEstimate *atRow = variable->estimateAtIndex(item.row() + offset);
    // The usual case, found without a search. With no key to compare, the place alone decides.
    if (!key || atRow == key)
        return atRow;
    // Searches by address from the first child estimate on and ends at the first null, which marks
    // the end of the variable's estimates.
    for (qint64 i = offset; DSRegressionEstimate *estimate = variable->estimateAtIndex(i); ++i)
        if (estimate == key)
            return estimate;
    return nullptr;
}

QModelIndex DSExplanatoryOutlineDelegate::itemOfVariable(const DSExplanatoryVariable *variable) const
{
    // A row shows its variable only where the model lists it now.
    const int row = rowOfTopLevelItem(variable);
    return row >= 0 && variableOfItem(index(row, 0)) == variable ? index(row, 0) : QModelIndex();
}

// A row opens only if its children would tell more than the row itself: several category estimates
// or higher powers. Variables used as fixed effects do not open, and a single meaningful category
// estimate is shown on the variable's own row.
bool DSExplanatoryOutlineDelegate::isVariableExpandable(DSExplanatoryVariable *variable)
{
    if (!variable || variable->isIncludedAsFixedEffects())
        return false;
    if (variable->hasCategories() && variable->hasOnlyOneMeaningfulEstimate())
        return false;
    return variable->hasCategories() || variable->hasHigherOrderTerms();
}

// Picks the one estimate a variable row can show. Without categories it is the first power; with
// one meaningful category it is the first left after those excluded by design. Several categories
// give null, which leaves the coefficient cells blank and makes the p-value a joint test.
DSRegressionEstimate *DSExplanatoryOutlineDelegate::estimateForExplanatoryVariable(DSExplanatoryVariable *variable)
{
    if (!variable)
        return nullptr;
    if (!variable->hasCategories())
        return variable->estimateAtIndex(0);
    if (variable->hasOnlyOneMeaningfulEstimate())
        return variable->estimateAtIndex(0, DSEstimateExcludeByDesign);
    return nullptr;
}

// Variable rows borrow the estimate of estimateForExplanatoryVariable, other rows use their own.
// Null means the row has no single estimate.
DSRegressionEstimate *DSExplanatoryOutlineDelegate::cellEstimateOfItem(const QModelIndex &item) const
{
    if (isVariableItem(item))
        return estimateForExplanatoryVariable(variableOfItem(item));
    return estimateOfItem(item);
}

// Selected estimate and trailing rows are skipped, so the list can be shorter than the selection,
// or empty.
QList<DSExplanatoryVariable *> DSExplanatoryOutlineDelegate::selectedExplanatoryVariables() const
{
    QList<DSExplanatoryVariable *> selected;
    QTreeView *outline = table();
    if (!outline || !outline->selectionModel())
        return selected;
    for (const QModelIndex &item : itemsOfCells(outline->selectionModel()->selectedRows()))
        if (isVariableItem(item))
            selected.append(variableOfItem(item));
    return selected;
}

QList<DSExplanatoryVariable *> DSExplanatoryOutlineDelegate::selectedExplanatoryVariables(DSDocumentContext *document)
{
    // Each step on the way from document to outline may be absent, for example when the pane is
    // not a model host; the answer is then an empty list.
    auto *host = document ? dynamic_cast<DSModelOutlineHost *>(document->pane(DSModelViewDelegate::paneId)) : nullptr;
    DSExplanatoryOutlineView *outline = host ? host->explanatory_table() : nullptr;
    DSExplanatoryOutlineDelegate *delegate = outline ? outline->outlineDelegate() : nullptr;
    return delegate ? delegate->selectedExplanatoryVariables() : QList<DSExplanatoryVariable *>{};
}

bool DSExplanatoryOutlineDelegate::selectedRowIsVariable() const
{
    QTreeView *outline = table();
    if (!outline || !outline->selectionModel())
        return false;
    const QModelIndexList rows = outline->selectionModel()->selectedRows();
    // Two selected variable rows give false as much as none does, which is why
    // deleteSelectedVariable beeps for both.
    return rows.size() == 1 && isVariableItem(rows.first());
}

// Counts how many of a scheme's three limits p lies below. The comparisons are strict: under
// scheme 0, p = 0.05 misses the 0.05 limit but is below 0.1 and gets 1 bar, while 0.005 gets 3.
// Each row must run from the largest limit to the smallest for the tests below to hold.
int DSExplanatoryOutlineDelegate::numberOfBarsForPValue(double p, qint64 scheme)
{
    static constexpr double thresholds[4][3] = {
        {0.1, 0.05, 0.01}, {0.05, 0.02, 0.01}, {0.05, 0.01, 0.001}, {0.01, 0.001, 0.0001}};
    // A NaN compares false with all limits, but a scheme outside 0 to 3 would read past the table.
    if (std::isnan(p) || scheme < 0 || scheme > 3)
        return 0;
    const double *t = thresholds[scheme];
    if (p < t[2])
        return 3;
    if (p < t[1])
        return 2;
    return p < t[0] ? 1 : 0;
}

qint64 DSExplanatoryOutlineDelegate::significanceScheme()
{
    return DSUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("significance_scheme"));
}

// Shows the coefficient on the scale the outcome asks for: as an odds ratio a coefficient of 0
// becomes 1. NaN stands for no value and leads to an empty cell.
double DSExplanatoryOutlineDelegate::coefficientValueForEstimate(const DSRegressionEstimate *estimate, qint64 set) const
{
    const DSOutcomeVariable *outcome = active_outcome();
    if (!estimate || !outcome)
        return NAN;
    const double b = estimate->coefficientForCoefficientSet(set);
    return outcome->displayOddsRatios() ? std::exp(b) : b;
}

double DSExplanatoryOutlineDelegate::standardErrorValueForEstimate(const DSRegressionEstimate *estimate,
                                                                   qint64 set) const
{
    const DSOutcomeVariable *outcome = active_outcome();
    if (!estimate || !outcome)
        return NAN;
    const double se = estimate->standardErrorForCoefficientSet(set);
    // The error of exp(b) is approximated by the error of b times the slope of exp at b. For b =
    // 0.7 and se = 0.1 that is 0.1 * 2.014, about 0.20.
    return outcome->displayOddsRatios() ? se * std::exp(estimate->coefficientForCoefficientSet(set)) : se;
}

// Uses the untransformed coefficient and error even when odds ratios are displayed, so the score
// does not change with the display: 0.7 over 0.1 is 7 either way.
double DSExplanatoryOutlineDelegate::zScoreValueForEstimate(const DSRegressionEstimate *estimate, qint64 set) const
{
    if (!estimate || !active_outcome())
        return NAN;
    return estimate->coefficientForCoefficientSet(set) / estimate->standardErrorForCoefficientSet(set);
}

// Tests one estimate. A single set is tested by its z or t score; set -1 is tested over all the
// outcome's restrictions with a Wald statistic. Omitted estimates and a distribution with neither
// the T nor the normal flag give NaN.
double DSExplanatoryOutlineDelegate::pValueForEstimate(const DSRegressionEstimate *estimate, qint64 set,
                                                       qint64 hypothesis) const
{
    const DSOutcomeVariable *outcome = active_outcome();
    if (!outcome || !estimate || estimate->is_omitted())
        return NAN;
    const qint64 d = outcome->coefficientDistribution();
    const DSRegression *fit = outcome->temp_regression();
    const qint64 df = fit ? fit->df() : 0;
    if (set == -1) {
        const double w = estimate->waldStatisticForOutcomeIndex(outcome->index());
        const qint64 q = outcome->temp_number_of_restrictions();
        const DSRegressionModel *model = outcome->model();
        if (q <= 0 || std::isnan(w))
            return NAN;
        // With robust errors or a normal distribution the Wald statistic goes to the chi-square
        // test as it is. Otherwise it is divided by the number of restrictions for an F test: w =
        // 6 with q = 2 is tested as F = 3 on 2 and df degrees of freedom.
        if ((model && model->robust_standard_errors()) || (d & DSCoefficientDistributionNormal))
            return ds_p_value_chi_square(w, q);
        return ds_p_value_f(w / double(q), q, df);
    }
    // A coefficient the fit left without an estimate or an error (a fit
    // stopped by collinear regressors) has no p-value: read as z = 0 it
    // would show a p of 1 beside a coefficient never estimated.
    const double z = estimate->coefficientForCoefficientSet(set) / estimate->standardErrorForCoefficientSet(set);
    if (std::isnan(z))
        return NAN;
    // The distribution is a set of flags, and T is tested first, so it wins if both are set.
    if (d & DSCoefficientDistributionT)
        return ds_p_value_t(z, df, int(hypothesis));
    if (d & DSCoefficientDistributionNormal)
        return ds_p_value_normal(z, int(hypothesis));
    return NAN;
}

// A variable with one estimate to show gets that estimate's p-value, under its own null
// hypothesis. One with several categories gets a joint p-value for all of them, which is why its
// row can show a p-value while its coefficient cell is empty.
double DSExplanatoryOutlineDelegate::pValueForExplanatoryVariable(DSExplanatoryVariable *variable, qint64 set) const
{
    const DSOutcomeVariable *outcome = active_outcome();
    if (!variable || !outcome || !variable->is_included())
        return NAN;
    if (const DSRegressionEstimate *single = estimateForExplanatoryVariable(variable))
        return pValueForEstimate(single, set, variable->null_hypothesis());
    const qint64 d = outcome->coefficientDistribution();
    const DSRegression *fit = outcome->temp_regression();
    const qint64 df = fit ? fit->df() : 0;
    if (set == -1)
        return variable->tempPValueForAllCoefficientSets(outcome->index(), outcome->temp_number_of_restrictions(), d,
                                                         df);
    return variable->tempPValueForCoefficientSet(set, d, df);
}

// Takes confidence in percent and returns a DSRange, or an empty value if the coefficient or its
// error is NaN.
QVariant DSExplanatoryOutlineDelegate::confidenceIntervalForEstimate(const DSRegressionEstimate *estimate, qint64 set,
                                                                     double confidence) const
{
    const DSOutcomeVariable *outcome = active_outcome();
    if (!estimate || !outcome)
        return {};
    const double b = estimate->coefficientForCoefficientSet(set);
    const double se = estimate->standardErrorForCoefficientSet(set);
    if (std::isnan(b) || std::isnan(se))
        return {};
    const DSRegression *fit = outcome->temp_regression();
    double bounds[2];
    if (outcome->coefficientDistribution() & DSCoefficientDistributionT)
        ds_confidence_interval_t(b, se, confidence * 0.01, NAN, fit ? fit->df() : 0, bounds);
    else
        ds_confidence_interval_z(b, se, confidence * 0.01, bounds);
    // The limits are worked out for the coefficient and transformed afterwards, so the interval is
    // not symmetric about the odds ratio: limits of -0.2 and 0.2 become about 0.82 and 1.22 around
    // 1.
    if (outcome->displayOddsRatios()) {
        bounds[0] = std::exp(bounds[0]);
        bounds[1] = std::exp(bounds[1]);
    }
    return QVariant::fromValue(DSRange(bounds[0], bounds[1]));
}

// Finds the axis for a preview. Estimates of one variable with categories share the widest axis
// any of them needs, so their pictures can be compared from row to row: extents of 2 and 5 give -5
// to 5 for both.
std::pair<double, double> DSExplanatoryOutlineDelegate::previewAxisEnds(const DSRegressionEstimate *estimate,
                                                                        qint64 set, bool oddsRatios) const
{
    const auto ends = [oddsRatios](double b, double se) {
        if (oddsRatios)
            return std::pair{ds_odds_ratio_axis_start(b, se), ds_odds_ratio_axis_end(b, se)};
        const double extent = ds_coefficient_axis_extent(b, se);
        // Plain coefficients get an axis symmetric about 0; odds ratios take their two ends from
        // separate functions.
        return std::pair{-extent, extent};
    };
    auto [start, end] = ends(estimate->coefficientForCoefficientSet(set), estimate->standardErrorForCoefficientSet(set));
    DSExplanatoryVariable *variable = estimate->variable;
    if (!variable || !variable->hasCategories())
        return {start, end};
    for (qint64 k = 0; k < variable->temp_number_of_restrictions(); ++k)
        if (const DSRegressionEstimate *other = variable->estimateAtIndex(k, k_allOmissions)) {
            const auto [s, e] =
                ends(other->coefficientForCoefficientSet(set), other->standardErrorForCoefficientSet(set));
            // If another category yields a NaN end, std::min and std::max keep their first
            // argument, so the axis found so far stands.
            start = std::min(start, s);
            end = std::max(end, e);
        }
    return {start, end};
}

// Draws an estimate's preview, or returns the cached one. Pictures are kept by estimate address
// and set alone, so a change to anything else they depend on, such as the fit or the style, shows
// only after reloadData has emptied the cache. Set -1 has no single curve to draw and gives no
// picture.
QImage DSExplanatoryOutlineDelegate::imageForEstimate(const DSRegressionEstimate *estimate, qint64 set, DSStyle *style)
{
    const DSOutcomeVariable *outcome = active_outcome();
    const DSRegressionModel *model = active_model();
    if (!outcome || !estimate || set == -1 || !style || !model)
        return {};
    // Comes before the cache lookup, so a variable or constant just switched off loses its picture
    // although one is still cached.
    if (estimate->is_constant ? !model->include_constant() : !isIncludedVariable(estimate->variable))
        return {};
    if (const auto cached = m_images.constFind({estimate, set}); cached != m_images.constEnd())
        return *cached;
    const qint64 d = outcome->coefficientDistribution();
    const DSRegression *fit = outcome->temp_regression();
    const double df = fit ? double(fit->df()) : 0;
    const double b = estimate->coefficientForCoefficientSet(set);
    const double se = estimate->standardErrorForCoefficientSet(set);
    const int hypothesis = estimate->variable ? int(estimate->variable->null_hypothesis()) : 0;
    const auto [start, end] = previewAxisEnds(estimate, set, outcome->displayOddsRatios());
    const DSRect bounds{{0, 0}, {double(preview_image_width), double(preview_image_height)}};
    // The bitmap still holds the previous estimate's picture.
    m_preview->clear();
    // Category estimates are drawn by the multiple painter, which takes their hue; the constant
    // and plain variables use the single one.
    if (!estimate->variable || !estimate->variable->hasCategories())
        DSCoefficientEstimatePainter::drawDistribution(d, b, se, df, hypothesis, 1, start, end, style, bounds, true,
                                                       m_preview.get());
    else
        DSCoefficientMultipleEstimatePainter::drawMultipleDistributions(d, {{b, se, estimate->hue()}}, df, hypothesis,
                                                                        start, end, style, bounds, m_preview.get());
    DSLineStyle::strokeLines(style->lineStyleForKey(QStringLiteral("HypothesisAxisLine")).get(),
                             {{0, 0.5}, {double(preview_image_width), 0.5}}, m_preview.get());
    QImage image = m_preview->makeImage();
    // Two image pixels to one logical pixel: the picture is laid out at half its pixel size and
    // stays sharp on dense screens.
    image.setDevicePixelRatio(2);
    m_images.insert({estimate, set}, image);
    return image;
}

// Computes one cell from one estimate. The estimate must not be null, as it is read without a
// check from the null hypothesis on; both callers test it first.
QVariant DSExplanatoryOutlineDelegate::valueForEstimateCell(const DSRegressionEstimate *estimate,
                                                            const QString &identifier) const
{
    const qint64 set = coefficientSet();
    // Turns NaN into an empty value, so that no cell shows "nan".
    const auto number = [](double value) { return std::isnan(value) ? QVariant() : QVariant(value); };
    if (identifier == QLatin1String("coefficient"))
        return number(coefficientValueForEstimate(estimate, set));
    if (identifier == QLatin1String("std-error"))
        return number(standardErrorValueForEstimate(estimate, set));
    if (identifier == QLatin1String("z-score"))
        return number(zScoreValueForEstimate(estimate, set));
    const qint64 hypothesis = estimate->variable ? estimate->variable->null_hypothesis() : 0;
    // The constant gets no bars however small its p-value is; the p-value column still shows the
    // number.
    if (identifier == QLatin1String("significance"))
        return estimate->is_constant ? 0
                                     : numberOfBarsForPValue(pValueForEstimate(estimate, set, hypothesis),
                                                             significanceScheme());
    if (identifier == QLatin1String("p-value"))
        return number(pValueForEstimate(estimate, set, hypothesis));
    if (double percent = 0; confidencePercentOfIdentifier(identifier, &percent))
        return confidenceIntervalForEstimate(estimate, set, percent);
    if (identifier == QLatin1String("preview")) {
        // The cast is needed because drawing fills the image cache and the shared bitmap, while
        // the model's read methods are const.
        const QImage image =
            const_cast<DSExplanatoryOutlineDelegate *>(this)->imageForEstimate(estimate, set, owner() ? owner()->style() : nullptr);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    return {};
}

// Significance and p-value describe the variable as a whole, jointly if it has several categories.
// Other columns need a single estimate and are empty without one.
QVariant DSExplanatoryOutlineDelegate::valueForVariableCell(DSExplanatoryVariable *variable,
                                                            const QString &identifier) const
{
    if (identifier == QLatin1String("significance"))
        return numberOfBarsForPValue(pValueForExplanatoryVariable(variable, coefficientSet()), significanceScheme());
    if (identifier == QLatin1String("p-value")) {
        const double p = pValueForExplanatoryVariable(variable, coefficientSet());
        return std::isnan(p) ? QVariant() : QVariant(p);
    }
    const DSRegressionEstimate *single = estimateForExplanatoryVariable(variable);
    return single && active_outcome() ? valueForEstimateCell(single, identifier) : QVariant();
}

// Gives the raw value behind a cell. The check box and name columns are answered before the
// outcome and estimate are looked at, so rows keep their names and checks while there is no fit.
QVariant DSExplanatoryOutlineDelegate::valueForItem(const QModelIndex &item, const QString &identifier) const
{
    DSRegressionModel *model = active_model();
    if (!model || !item.isValid())
        return {};
    DSExplanatoryVariable *variable = variableOfItem(item);
    DSRegressionEstimate *estimate = estimateOfItem(item);
    const bool variableRow = isVariableItem(item);
    if (identifier == QLatin1String("enabled")) {
        // A variable used as fixed effects counts as checked although its box cannot be changed,
        // see isItemEnabled.
        if (variableRow)
            return variable->is_included() || variable->isIncludedAsFixedEffects() ? 1 : 0;
        if (isConstantItem(item))
            return model->include_constant() ? 1 : 0;
        // For an estimate row, tells whether the estimate takes part in the fit. A threshold row
        // has no variable and gives 0, but data gives it no check box.
        return isIncludedVariable(variable) && estimate && !estimate->is_omitted() ? 1 : 0;
    }
    if (identifier == QLatin1String("variable")) {
        if (variableRow) {
            // The row stands for its one category as well, so both are named: a variable Region
            // with the estimate North reads "[Region = North]".
            if (variable->hasCategories() && variable->hasOnlyOneMeaningfulEstimate())
                if (const DSRegressionEstimate *single = estimateForExplanatoryVariable(variable))
                    return QStringLiteral("[%1 = %2]").arg(variable->name(), single->longValue());
            return variable->name();
        }
        // The fallback name serves until there is a fit to supply a constant estimate.
        if (isConstantItem(item))
            return estimate ? estimate->longValue() : QStringLiteral("constant");
        return estimate ? estimate->longValue() : QString();
    }
    if (variableRow)
        return valueForVariableCell(variable, identifier);
    if (!active_outcome() || !estimate)
        return {};
    // Old numbers may remain on an estimate after its variable was switched off; they are not
    // shown.
    if (variable && !variable->is_included())
        return {};
    if (estimate->is_omitted_due_to_lack_of_data || estimate->is_omitted_due_to_fixed_effects)
        return {};
    return valueForEstimateCell(estimate, identifier);
}

QVariant DSExplanatoryOutlineDelegate::placeholderValueForItem(const QModelIndex &item, const QString &identifier) const
{
    if (identifier == QLatin1String("preview"))
        return {};
    if (identifier == QLatin1String("significance"))
        return 0;
    if (isVariableItem(item) && !estimateForExplanatoryVariable(variableOfItem(item)))
        return QStringLiteral("");
    return QStringLiteral("-");
}

const DSPlatformNumberFormatter *DSExplanatoryOutlineDelegate::numberFormatterForItem(const QModelIndex &item,
                                                                                      const QString &identifier,
                                                                                      DSStyle *style) const
{
    QString key;
    double percent = 0;
    if (identifier == QLatin1String("std-error"))
        key = QStringLiteral("ModelStandardErrorFormatter");
    else if (identifier == QLatin1String("p-value"))
        key = QStringLiteral("ModelPValueFormatter");
    else if (identifier == QLatin1String("z-score"))
        key = QStringLiteral("ModelZScoreFormatter");
    else if (identifier == QLatin1String("coefficient") || confidencePercentOfIdentifier(identifier, &percent)) {
        const DSOutcomeVariable *outcome = active_outcome();
        key = outcome && outcome->displayOddsRatios() ? QStringLiteral("ModelOddsRatioFormatter")
                                                      : QStringLiteral("ModelCoefficientFormatter");
    }
    // If the style is missing or has no formatter under this key, the base chooses one.
    if (style && !key.isEmpty())
        if (const DSPlatformNumberFormatter *formatter = style->numberFormatterForKey(key))
            return formatter;
    return DSStatDocumentOutlineDelegate::numberFormatterForItem(item, identifier, style);
}

// Decides whether collinearity colours the variable's own row. It does when all its terms are
// affected, when the row shows a single estimate, or when the row is collapsed and hides the
// affected children. An expanded row with only some terms affected stays plain and leaves the
// colour to those children.
bool DSExplanatoryOutlineDelegate::isRedVariable(DSExplanatoryVariable *variable, const QModelIndex &item) const
{
    const DSOutcomeVariable *outcome = active_outcome();
    if (!variable || !outcome || !variable->is_included())
        return false;
    const qint64 set = coefficientSet();
    const qint64 m = variable->multiCollinearityCountForCoefficientSet(set);
    if (m <= 0)
        return false;
    // Over all sets, each term counts once for each of the outcome's restrictions: 3 terms and 2
    // restrictions make 6, so a count of 6 means that everything is collinear.
    qint64 restrictions = variable->temp_number_of_restrictions();
    if (set == -1)
        restrictions *= outcome->temp_number_of_restrictions();
    const bool collapsed = !table() || !table()->isExpanded(item);
    return m == restrictions || !variable->hasCategories() || variable->hasOnlyOneMeaningfulEstimate() || collapsed;
}

// For set -1 the estimate is red if it is collinear in at least one of the outcome's own sets.
// These start at the coefficient offset: 3 categories at offset 2 means sets 2, 3 and 4.
bool DSExplanatoryOutlineDelegate::isRedEstimate(const DSRegressionEstimate *estimate) const
{
    const DSOutcomeVariable *outcome = active_outcome();
    if (!outcome || !estimate)
        return false;
    const qint64 set = coefficientSet();
    if (set != -1)
        return estimate->multiCollinearSetForCoefficientSet(set) != 0;
    for (qint64 k = 0; k <= outcome->category_count() - 1; ++k)
        if (estimate->multiCollinearSetForCoefficientSet(outcome->coefficient_offset() + k) != 0)
            return true;
    return false;
}

QColor DSExplanatoryOutlineDelegate::textColorForItem(const QModelIndex &item, const QString &identifier,
                                                      DSStyle *style) const
{
    if (isVariableItem(item)) {
        if (isRedVariable(variableOfItem(item), item))
            return Qt::red;
    } else if (!isTrailingItem(item)) {
        const DSExplanatoryVariable *variable = variableOfItem(item);
        const DSRegressionEstimate *estimate = estimateOfItem(item);
        // Grey is tested before red: an estimate left out of the fit shows as left out, whatever
        // its collinearity.
        if ((variable && !variable->is_included()) || (estimate && estimate->is_omitted()))
            return Qt::lightGray;
        if (isRedEstimate(estimate))
            return Qt::red;
    }
    return DSStatDocumentOutlineDelegate::textColorForItem(item, identifier, style);
}

// Tells whether a cell can be used. setData relies on the answer to refuse changes: a variable's
// box is locked while it serves as fixed effects, and the constant's while the model has any fixed
// effects.
bool DSExplanatoryOutlineDelegate::isItemEnabled(const QModelIndex &item, const QString &identifier) const
{
    if (identifier == QLatin1String("enabled")) {
        if (isVariableItem(item))
            return !variableOfItem(item)->isIncludedAsFixedEffects();
        const DSRegressionModel *model = active_model();
        return isConstantItem(item) && model && !model->hasFixedEffects();
    }
    if (identifier == QLatin1String("significance") && !isVariableItem(item)) {
        // Bars are drawn as active only for estimates that are in the fit; the constant and
        // thresholds have none.
        const DSRegressionEstimate *estimate = estimateOfItem(item);
        return !isTrailingItem(item) && estimate && !estimate->is_omitted();
    }
    return true;
}

// These two columns carry a check state and a bar count, which the cells read as plain integers.
bool DSExplanatoryOutlineDelegate::shouldFormatNumber(const QModelIndex &, const QString &identifier) const
{
    return identifier != QLatin1String("enabled") && identifier != QLatin1String("significance");
}

bool DSExplanatoryOutlineDelegate::shouldParenthesizeNumber(double, const QModelIndex &, const QString &identifier) const
{
    return identifier == QLatin1String("std-error");
}

bool DSExplanatoryOutlineDelegate::shouldParenthesizeString(const QString &, const QModelIndex &item,
                                                            const QString &identifier) const
{
    // Sets the trailing rows apart from variables of the same name: the constant reads
    // "(constant)".
    return identifier == QLatin1String("variable") && isTrailingItem(item);
}

// Estimates and trailing rows have no order of their own, so only variables can be dragged.
bool DSExplanatoryOutlineDelegate::shouldWriteItemToPasteboard(const QModelIndex &item) const
{
    return isVariableItem(item);
}

// The position written for a drag, counted in the model's order and not in rows; -1 for rows that
// cannot move.
qint64 DSExplanatoryOutlineDelegate::indexOfItem(const QModelIndex &item) const
{
    const DSExplanatoryVariable *variable = isVariableItem(item) ? variableOfItem(item) : nullptr;
    return variable ? variable->index() : -1;
}

QString DSExplanatoryOutlineDelegate::pasteboardItemType() const
{
    return QString::fromLatin1(k_explanatoryType);
}

// Counts the rows last announced, not the model's present ones, so the view sees a change only
// through a reload.
int DSExplanatoryOutlineDelegate::rowCount(const QModelIndex &parent) const
{
    return announcedRowCount(parent);
}

// The outcome names the coefficient and z-score columns, as their meaning depends on the kind of
// regression; without an outcome the fixed titles are used.
QVariant DSExplanatoryOutlineDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QString identifier = columnIdentifier(section);
    if (const DSOutcomeVariable *outcome = active_outcome();
        outcome && role == Qt::DisplayRole && orientation == Qt::Horizontal) {
        if (identifier == QLatin1String("coefficient"))
            return outcome->coefficientHeaderName();
        if (identifier == QLatin1String("z-score"))
            return outcome->ZScoreHeaderName();
    }
    return DSModelOutlineDelegate::headerData(section, orientation, role);
}

// Handles the check box column itself and passes the others to the base. The row's item is looked
// up from the cell, since the value methods work on items and not on cells.
QVariant DSExplanatoryOutlineDelegate::data(const QModelIndex &index, int role) const
{
    const bool checkColumn = index.isValid() && columnIdentifier(index.column()) == QLatin1String("enabled");
    if (!checkColumn)
        return DSStatDocumentOutlineDelegate::data(index, role);
    // A threshold is estimated whatever the check boxes say: it has none.
    if (role == Qt::CheckStateRole && isThresholdItem(itemOfCell(index)))
        return {};
    if (role == Qt::CheckStateRole)
        return valueForItem(itemOfCell(index), QStringLiteral("enabled")).toInt() ? Qt::Checked : Qt::Unchecked;
    // Without this the 0 or 1 behind the check box could appear as text beside it.
    return role == Qt::DisplayRole ? QVariant() : DSStatDocumentOutlineDelegate::data(index, role);
}

// Accepts only a change of a check box. It writes to the variable or model and asks the document
// for a new regression; the new numbers appear when the outline is reloaded, not from here.
bool DSExplanatoryOutlineDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || columnIdentifier(index.column()) != QLatin1String("enabled"))
        return false;
    const QModelIndex item = itemOfCell(index);
    DSRegressionModel *model = active_model();
    DSDocumentContext *document = this->document();
    // Repeats the check made for display, so a call that does not come from a click cannot change
    // a locked box either.
    if (!model || !document || !isItemEnabled(item, QStringLiteral("enabled")))
        return false;
    const bool on = value.toInt() == Qt::Checked;
    if (isVariableItem(item))
        variableOfItem(item)->setIs_included(on);
    else if (isConstantItem(item))
        model->setInclude_constant(on);
    else
        return false;
    document->activeModelNeedsRegression(nullptr);
    return true;
}

Qt::ItemFlags DSExplanatoryOutlineDelegate::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = DSStatDocumentOutlineDelegate::flags(index);
    if (!index.isValid())
        return flags;
    const QModelIndex item = itemOfCell(index);
    // Rows stay selectable whatever one cell shows; only variable rows drag.
    flags |= Qt::ItemIsSelectable;
    if (!isVariableItem(item))
        flags &= ~Qt::ItemIsDragEnabled;
    // Threshold and estimate rows get no checkable flag, matching the rows setData accepts.
    if (columnIdentifier(index.column()) == QLatin1String("enabled") && (isVariableItem(item) || isConstantItem(item)))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Carries the outline's selection into the model as the active variable and estimate, then updates
// the views that depend on it. Nothing selected, several rows or a trailing row all leave the
// model without an active variable.
void DSExplanatoryOutlineDelegate::selectionDidChange()
{
    DSRegressionModel *model = active_model();
    QTreeView *outline = table();
    if (!model || !outline)
        return;
    DSExplanatoryVariable *previousVariable = model->active_explanatory_variable();
    // Must be read before the code below replaces the active estimate; the index tells the
    // residual plot which points lose their highlight.
    const qint64 previous = previousVariable && previousVariable->active_estimate()
                                ? previousVariable->indexOfEstimate(previousVariable->active_estimate().get(), 0)
                                : -1;
    qint64 next = -1;
    DSExplanatoryVariable *variable = nullptr;
    const QModelIndexList rows = outline->selectionModel()->selectedRows();
    if (rows.size() == 1 && !isTrailingItem(rows.first())) {
        const QModelIndex item = rows.first();
        variable = variableOfItem(item);
        if (isVariableItem(item)) {
            // Selecting the variable's own row means the variable as a whole, with no estimate
            // singled out.
            variable->setActive_estimate(nullptr);
        } else if (DSRegressionEstimate *estimate = estimateOfItem(item)) {
            // The variable takes the owning pointer, while the row only gives a plain one, so the
            // owner is looked up by address. The variable is not null here, because an estimate
            // row outside the trailing ones is found through it.
            for (const auto &owned : variable->estimates())
                if (owned.get() == estimate)
                    variable->setActive_estimate(owned);
            next = variable->indexOfEstimate(estimate, 0);
        }
    }
    DSModelOutlineHost *host = model_delegate();
    if (DSResidualPictureView *residuals = host ? host->residual_scatterplot() : nullptr;
        residuals && model->residual_scatterplot_type() == k_residualsAgainstVariable) {
        // With the same variable the x values stay, and only the points of the two estimates
        // involved need redrawing. Moving from estimate 1 to 3 refreshes those two; if either side
        // is a whole variable, the plot is repainted. Another variable means new x values.
        if (variable && variable == previousVariable) {
            if (previous >= 0 && next >= 0 && previous != next)
                host->refreshScatterplotForEstimateIndexes({previous, next});
            else
                residuals->update();
        } else {
            residuals->setXNeedsUpdate();
            residuals->update();
        }
    }
    model->setActive_explanatory_variable(variable);
    if (host)
        host->refreshCoefficientView(nullptr);
}

// Kept on the variable so that reloadData can open the row again.
void DSExplanatoryOutlineDelegate::itemDidExpand(const QModelIndex &item)
{
    if (isVariableItem(item))
        variableOfItem(item)->setIs_expanded(true);
}

void DSExplanatoryOutlineDelegate::itemWillCollapse(const QModelIndex &item)
{
    if (!isVariableItem(item))
        return;
    DSExplanatoryVariable *variable = variableOfItem(item);
    variable->setIs_expanded(false);
    // An active estimate would be a row now hidden, and the next reload would try to select it.
    variable->setActive_estimate(nullptr);
}

// Deletes the one selected variable and makes its neighbour active. Anything but a single selected
// variable row only beeps.
void DSExplanatoryOutlineDelegate::deleteSelectedVariable()
{
    DSRegressionModel *model = active_model();
    DSDocumentContext *document = this->document();
    if (!model || !document)
        return;
    if (!selectedRowIsVariable()) {
        document->beep();
        return;
    }
    DSExplanatoryVariable *variable = selectedExplanatoryVariables().value(0);
    // Read first, because the variable must not be touched once it is deleted.
    const qint64 position = variable->index();
    document->managedObjectContext()->deleteObject(variable);
    // Applies the deletion at once, so that the remaining variables are counted without it below.
    document->managedObjectContext()->processPendingChanges();
    DSModelOutlineHost *host = model_delegate();
    if (host)
        host->rebuildResultsTable();
    document->activeModelNeedsUnload(nullptr);
    const qint64 remaining = model->sortedExplanatoryVariables().size();
    if (remaining > 0) {
        // The variable that moved into the gap becomes active, or the last one if the end was
        // deleted: deleting index 2 of 3 leaves 2, and min(2, 1) picks index 1.
        model->setActive_explanatory_variable(model->explanatoryVariableAtIndex(std::min(position, remaining - 1)));
        if (owner())
            owner()->refreshView(nullptr);
    }
    // The deleted variable's row goes now, whether or not a refresh reached
    // this outline.
    reloadData();
}

bool DSExplanatoryOutlineDelegate::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                                   const QModelIndex &parent) const
{
    // Accepts only variables dragged from this same outline and dropped between top-level rows. A
    // row of -1 is a drop onto an item and is refused; a row equal to the number of variables is
    // the place after the last one.
    return data && active_model() && DSDataSourceMimeData::isFrom(data, this) && data->hasFormat(pasteboardItemType())
           && !parent.isValid() && row >= 0 && row <= variables().size();
}

// Reorders the variables by taking the dragged ones out and putting them back as a block in front
// of the drop row, then refreshes the model and selects them in their new places.
bool DSExplanatoryOutlineDelegate::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                                const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    DSRegressionModel *model = active_model();
    DSDocumentContext *document = this->document();
    qint64 before = 0;
    const QList<DSExplanatoryVariable *> moved = ds_take_out_for_drop<DSExplanatoryVariable>(
        QString::fromUtf8(data->data(pasteboardItemType())), row, &before,
        [model](qint64 i) { return model->removeExplanatoryVariableFromIndex(i); });
    // The drop row was counted with the dragged variables still in place, so those taken from
    // above it are subtracted. With A, B, C, D and A and C dropped at row 3, before is 2: they go
    // in at 1 and 2 and give B, A, C, D.
    for (qsizetype i = 0; i < moved.size(); ++i)
        model->insertExplanatoryVariable(moved[i], row - before + i);
    if (DSModelOutlineHost *host = model_delegate())
        host->rebuildResultsTable();
    // Moving a column variable makes the document unload the model; if only other kinds moved, a
    // refresh of the view is enough.
    const bool columns = std::any_of(moved.begin(), moved.end(), [](DSExplanatoryVariable *variable) {
        return dynamic_cast<DSExplanatoryColumnVariable *>(variable) != nullptr;
    });
    if (columns && document)
        document->activeModelNeedsUnload(nullptr);
    else if (owner())
        owner()->refreshView(nullptr);
    // The rows stand as last announced until a reload, which the refresh
    // above makes only while the model side shows: the moved rows are found
    // in their new places once announced.
    reloadData();
    QModelIndexList items;
    // Looked up by variable, since the old indexes no longer point to the moved rows.
    for (DSExplanatoryVariable *variable : moved)
        items.append(itemOfVariable(variable));
    selectRowsQuietly(items);
    return true;
}
