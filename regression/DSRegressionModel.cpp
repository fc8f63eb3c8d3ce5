/*
 * Keeps a model's explanatory variables, outcomes and predictions in order, and runs its fit when
 * the inputs have changed. A run clears old estimates, reads in the columns, prepares the row
 * order, data matrix and weights, then lets each outcome fit itself in turn. The row order in
 * m_lookup and the panel sizes are shared by the matrix, the outcomes' vectors and the weights, so
 * they must be rebuilt before those are loaded. One matrix serves all outcomes and stays loaded
 * between runs until the data change, memory runs short or the model goes away.
 */
#include "regression/DSRegressionModel.h"

#include "model/DSIndicatorColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSUserDefaults.h"
#include "model/ds_row_mask.h"
#include "model/util/ds_memory.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSExplanatoryInteractionVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "model/DSDataColumn.h"
#include "regression/ds_compute_driver.h"
#include "regression/ds_load_vrw_programs.h"
#include "model/DSColumnSummary.h"
#include "varrow/varrow.h"

#include <QScopedValueRollback>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

namespace {

// The step a fit's memory messages name.
const QString k_fitStep = QStringLiteral("fit this model");

// The i-th of the sorted members whose index is not negative: a member
// taken out of the order (index -1) sorts first and is not counted, as a
// drop takes several out before it puts them back.
template <class T>
T *listedMemberAtIndex(const QList<T *> &sorted, qint64 i)
{
    if (i < 0)
        return nullptr;
    // With indexes -1, 0 and 1, asking for i = 1 skips the first member, counts i down at the
    // second and returns the third.
    for (T *member : sorted)
        if (member->index() >= 0 && i-- == 0)
            return member;
    return nullptr;
}

const QString k_outcomes = QStringLiteral("outcome_variables");
const QString k_explanatory = QStringLiteral("explanatory_variables");
const QString k_predictions = QStringLiteral("predictions");
const QString k_index = QStringLiteral("index");

// Rows of a library block; a padded column holds whole blocks.
constexpr int64_t k_blockRows = 16;

// The copy's member of a relationship at the index of the source's member.
DSManagedObject *counterpart(const DSManagedObject *copy, const QString &key, const DSManagedObject *sourceMember)
{
    if (!sourceMember)
        return nullptr;
    return DSTable::indexedObjectInSet(copy->objectsForKey(key), sourceMember->integerForKey(k_index));
}

// The member found at position i leaves the order: the siblings above i
// move down one and it gets -1. Null, changing nothing, without a member.
template <class T>
T *takeOutOfOrder(T *member, const QList<T *> &siblings, qint64 i)
{
    if (!member)
        return nullptr;
    // From indexes 0, 1, 2, 3, taking out i = 1 turns 2 into 1 and 3 into 2. The member was found
    // by position but siblings are compared by index, so the two must agree: listed members are
    // numbered from 0 without gaps. The member stays in the relationship; only its place in the
    // order goes.
    for (T *other : siblings)
        if (other->index() > i)
            other->setIndex(other->index() - 1);
    member->setIndex(-1);
    return member;
}

struct FreeDeleter
{
    // The panel matrix comes from malloc, so it has to be released with free and not with delete.
    void operator()(double *p) const { std::free(p); }
};

} // namespace

DSRegressionModel::DSRegressionModel() = default;

DSRegressionModel::~DSRegressionModel()
{
    // The matrix is a raw library handle, which no member's destructor would release.
    unloadDataMatrix();
}

DSTable *DSRegressionModel::table() const
{
    return ds_object_cast<DSTable>(objectForKey(QStringLiteral("table")));
}

void DSRegressionModel::setTable(DSTable *table)
{
    setObject(table, QStringLiteral("table"));
}

DSColumn *DSRegressionModel::panel_column() const
{
    return ds_object_cast<DSColumn>(objectForKey(QStringLiteral("panel_column")));
}

void DSRegressionModel::setPanel_column(DSColumn *column)
{
    setObject(column, QStringLiteral("panel_column"));
}

DSColumn *DSRegressionModel::plot_against_column() const
{
    return ds_object_cast<DSColumn>(objectForKey(QStringLiteral("plot_against_column")));
}

void DSRegressionModel::setPlot_against_column(DSColumn *column)
{
    setObject(column, QStringLiteral("plot_against_column"));
}

DSManagedObject *DSRegressionModel::active_prediction() const
{
    return objectForKey(QStringLiteral("active_prediction"));
}

void DSRegressionModel::setActive_prediction(DSManagedObject *prediction)
{
    setObject(prediction, QStringLiteral("active_prediction"));
}

bool DSRegressionModel::hasFixedEffects() const
{
    // The option alone is not enough: without a panel column the fit runs as one without panels,
    // and the constant and error options follow that.
    return fixed_effects() && panel_column();
}

bool DSRegressionModel::hasClusteredErrors() const
{
    // The clustered box is greyed without fixed effects, and a greyed option
    // is not in force.
    return robust_standard_errors() && clustered_standard_errors() && hasFixedEffects();
}

bool DSRegressionModel::hasConstantTerm() const
{
    // Fixed effects already give each panel its own level, so a constant beside them would be
    // collinear with them.
    return include_constant() && !hasFixedEffects();
}

qint64 DSRegressionModel::numberOfRegressors(bool all) const
{
    // With all set, the count covers the constant and every variable, included or not, which is
    // the data matrix's width less its outcome columns. Without it, only the terms that get a
    // coefficient in the fit are counted.
    qint64 n = all || hasConstantTerm() ? 1 : 0;
    for (DSExplanatoryVariable *variable : sortedExplanatoryVariables())
        if (all)
            n += variable->numberOfRegressors(true);
        else if (variable->is_included() && !variable->isIncludedAsFixedEffects())
            n += variable->numberOfRegressors(false);
    return n;
}

qint64 DSRegressionModel::cachedNumberOfRegressors() const
{
    // Counts the same terms as numberOfRegressors(false), but from the number each variable has
    // kept, so it is only as fresh as those.
    qint64 n = hasConstantTerm() ? 1 : 0;
    for (DSExplanatoryVariable *variable : sortedIncludedExplanatoryVariables())
        n += variable->cachedNumberOfRegressors();
    return n;
}

qint64 DSRegressionModel::numberOfOutcomeColumns() const
{
    return objectsForKey(k_outcomes).size();
}

QList<DSExplanatoryVariable *> DSRegressionModel::sortedExplanatoryVariables() const
{
    return ds_objects_cast<DSExplanatoryVariable>(DSTable::sortedByIndex(objectsForKey(k_explanatory)));
}

QList<DSExplanatoryVariable *> DSRegressionModel::sortedIncludedExplanatoryVariables() const
{
    QList<DSExplanatoryVariable *> included;
    // A variable included as fixed effects is absorbed by the panels and takes no regressor of its
    // own.
    for (DSExplanatoryVariable *variable : sortedExplanatoryVariables())
        if (variable->is_included() && !variable->isIncludedAsFixedEffects())
            included.append(variable);
    return included;
}

QList<DSOutcomeVariable *> DSRegressionModel::sortedOutcomeVariables() const
{
    return ds_objects_cast<DSOutcomeVariable>(DSTable::sortedByIndex(objectsForKey(k_outcomes)));
}

DSObjectList DSRegressionModel::sortedPredictions() const
{
    return DSTable::sortedByIndex(objectsForKey(k_predictions));
}

DSExplanatoryVariable *DSRegressionModel::explanatoryVariableAtIndex(qint64 i) const
{
    return listedMemberAtIndex(sortedExplanatoryVariables(), i);
}

DSOutcomeVariable *DSRegressionModel::outcomeVariableAtIndex(qint64 i) const
{
    return listedMemberAtIndex(sortedOutcomeVariables(), i);
}

qint64 DSRegressionModel::indexOfOutcomeVariable(const DSOutcomeVariable *outcome) const
{
    // The inverse of outcomeVariableAtIndex: both skip members with a negative index, so positions
    // agree even while a drop is under way. An outcome taken out of the order, or of another
    // model, gives -1.
    qint64 position = 0;
    for (DSOutcomeVariable *listed : sortedOutcomeVariables()) {
        if (listed->index() < 0)
            continue;
        if (listed == outcome)
            return position;
        ++position;
    }
    return -1;
}

DSManagedObject *DSRegressionModel::predictionAtIndex(qint64 i) const
{
    return DSTable::indexedObjectInSet(objectsForKey(k_predictions), i);
}

void DSRegressionModel::insertExplanatoryVariable(DSExplanatoryVariable *variable, qint64 i)
{
    DSTable::insertIndexedObject(variable, objectsForKey(k_explanatory), i);
}

void DSRegressionModel::insertOutcomeVariable(DSOutcomeVariable *outcome, qint64 i)
{
    DSTable::insertIndexedObject(outcome, objectsForKey(k_outcomes), i);
}

void DSRegressionModel::insertPrediction(DSManagedObject *prediction, qint64 i)
{
    DSTable::insertIndexedObject(prediction, objectsForKey(k_predictions), i);
}

DSPrediction *DSRegressionModel::insertNewPrediction()
{
    auto *made = ds_object_cast<DSPrediction>(insertNewObjectOfEntity(QStringLiteral("DSPrediction")));
    if (!made)
        return nullptr;
    // Numbered before it joins the model, so the count of predictions already there is its index:
    // after two others it gets 2.
    insertPrediction(made, sortedPredictions().size());
    made->setModel(this);
    // The first outcome becomes the model's active one here, not just the prediction's. It stays
    // null when the model has no outcomes.
    if (!active_outcome())
        setActive_outcome(outcomeVariableAtIndex(0));
    made->setOutcome_variable(active_outcome());
    // The outcome's categories may not be known before a fit, so runRegressionForMask makes the
    // choice once a run has succeeded.
    made->setNeedsModelledOutcomeCategory(true);
    return made;
}

DSExplanatoryVariable *DSRegressionModel::removeExplanatoryVariableFromIndex(qint64 i)
{
    // The variable leaves the order but not the relationship; a caller deleting it must also
    // remove it from there, as variableWillBeDeleted does.
    return takeOutOfOrder(explanatoryVariableAtIndex(i), sortedExplanatoryVariables(), i);
}

DSOutcomeVariable *DSRegressionModel::removeOutcomeVariableFromIndex(qint64 i)
{
    return takeOutOfOrder(outcomeVariableAtIndex(i), sortedOutcomeVariables(), i);
}

DSManagedObject *DSRegressionModel::removePredictionFromIndex(qint64 i)
{
    return DSTable::removeIndexedObjectInSet(objectsForKey(k_predictions), i);
}

void DSRegressionModel::movePredictionAtIndex(qint64 from, qint64 to)
{
    DSTable::moveIndexedObjectInSet(objectsForKey(k_predictions), from, to);
}

DSExplanatoryColumnVariable *DSRegressionModel::insertNewExplanatoryVariableWithColumn(DSColumn *column)
{
    auto *variable = ds_object_cast<DSExplanatoryColumnVariable>(
        insertNewObjectOfEntity(QStringLiteral("DSExplanatoryColumnVariable")));
    if (!variable)
        return nullptr;
    variable->setColumn(column);
    variable->setIs_included(true);
    variable->setIs_expanded(true);
    // The column's own setting decides only for other kinds of column: text is always read as
    // categories and an indicator never is, whatever the setting says.
    bool categorical = column && column->treat_as_categories() && column->canBeTreatedAsCategories();
    if (dynamic_cast<DSTextColumn *>(column))
        categorical = true;
    else if (dynamic_cast<DSIndicatorColumn *>(column))
        categorical = false;
    variable->setTreat_as_categories(categorical);
    if (categorical && column) {
        // The first category that is not missing becomes the reference, so with a missing category
        // at 0 and real ones at 1 and 2, index 1 is omitted. Without a summary, or with missing
        // categories only, nothing is set.
        const auto summary = column->summaryForMask(nullptr, 0, NAN);
        for (const auto &category : summary ? summary->categories() : DSColumnSummary::Categories())
            if (!category->is_missing()) {
                variable->setOmitted_category(category->index());
                break;
            }
    }
    // Takes the count before setModel, so the new variable goes after the present ones.
    variable->setIndex(objectsForKey(k_explanatory).size());
    variable->setModel(this);
    // A loaded matrix has no columns for the new variable, so it is dropped and the next fit
    // builds another.
    unloadDataMatrix();
    m_needsRegression = true;
    return variable;
}

DSExplanatoryInteractionVariable *DSRegressionModel::insertNewInteractionVariableWithInputs(
    const QList<DSExplanatoryColumnVariable *> &inputs)
{
    auto *interaction = ds_object_cast<DSExplanatoryInteractionVariable>(
        insertNewObjectOfEntity(QStringLiteral("DSExplanatoryInteractionVariable")));
    if (!interaction)
        return nullptr;
    interaction->setInputs(inputs);
    interaction->setIs_included(true);
    interaction->setIs_expanded(true);
    interaction->setModel(this);
    // The interaction's cells need matrix columns of their own, which a matrix loaded earlier does
    // not have.
    unloadDataMatrix();
    m_needsRegression = true;
    return interaction;
}

void DSRegressionModel::ensureColumnsAreIncluded(const QList<DSColumn *> &columns)
{
    const QList<DSExplanatoryVariable *> variables = sortedExplanatoryVariables();
    for (DSColumn *column : columns) {
        DSExplanatoryColumnVariable *found = nullptr;
        for (DSExplanatoryVariable *variable : variables) {
            auto *columnVariable = dynamic_cast<DSExplanatoryColumnVariable *>(variable);
            if (columnVariable && columnVariable->column() == column) {
                found = columnVariable;
                break;
            }
        }
        // Switching the existing variable on keeps its settings, such as its omitted category,
        // where a new one would start afresh.
        if (found)
            found->setIs_included(true);
        else
            insertNewExplanatoryVariableWithColumn(column);
    }
}

bool DSRegressionModel::runRegressionIfNeededForMask(const uint8_t *mask, qint64 length, VRWContext_s *context,
                                                     DSError *error)
{
    // A call arriving while a fit is under way must not start a second one over the same buffers.
    // It returns true at once, so true does not promise that results are ready.
    if (m_running)
        return true;
    DSModelInputs inputs(*this, mask, length);
    // Changed data also invalidate the row order, and prepareRun then drops the matrix and the
    // outcomes' buffers. A change of rows alone keeps the matrix, because rows are left out by a
    // weight of 0 and not by taking them out of the matrix.
    switch (inputs.changeFrom(m_fittedInputs)) {
    case DSModelInputs::Change::Data:
        m_needsPanelsRebuilt = true;
        m_needsRegression = true;
        break;
    case DSModelInputs::Change::Rows:
        m_needsRegression = true;
        break;
    case DSModelInputs::Change::None:
        break;
    }
    // Unchanged inputs return true after a failed fit as well, since a failure clears the flag
    // too. A caller that must know whether there are coefficients has to look at the estimates.
    if (!m_needsRegression)
        return true;
    // Recorded before the fit, so that a run that fails is not repeated for the same inputs. The
    // local inputs are moved from and must not be used below.
    m_fittedInputs = std::move(inputs);
    ds_wait_for_fitting_library();
    // Restores the flag on every way out, exceptions included; left set, it would block all later
    // fits.
    const QScopedValueRollback<bool> running(m_running, true);
    const DSFitSpan span;
    try {
        return runRegressionForMask(mask, length, context, error);
    } catch (const std::bad_alloc &) {
        // Tried again only when the model or its data change.
        unloadDataMatrix();
        m_needsRegression = false;
        if (error)
            *error = ds_make_error(1, ds_not_enough_memory(k_fitStep));
        return false;
    }
}

bool DSRegressionModel::runRegressionForMask(const uint8_t *mask, qint64 length, VRWContext_s *context,
                                             DSError *error)
{
    ++m_runCount;
    // Cleared before anything can fail, so that a run that stops early does not show an earlier
    // fit's estimates.
    for (DSExplanatoryVariable *variable : sortedExplanatoryVariables()) {
        variable->purgeEstimates();
        variable->purgeDiagnostics();
    }
    const QList<DSOutcomeVariable *> outcomes = sortedOutcomeVariables();
    // Comes before ds_prepare_fit because the preparation reads these arrays, masks and bins.
    readInColumns();
    // Each outcome's frequency weights, loaded by the preparation.
    std::vector<RunWeights> weights;
    // One entry per outcome, in the order of the outcomes list. Each owns its buffer, so an early
    // return or an exception still unloads those not yet used.
    weights.reserve(size_t(outcomes.size()));
    for (qsizetype i = 0; i < outcomes.size(); ++i)
        weights.emplace_back(nullptr, &vrw_unload_vector);
    // The exception is caught inside the callback and thrown again after it, so it never has to
    // pass through ds_prepare_fit. runRegressionIfNeededForMask turns it into the memory message.
    bool outOfMemory = false;
    ds_prepare_fit([&] {
        try {
            prepareRun(outcomes, mask, length, context, weights.data());
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        return 0;
    });
    if (outOfMemory)
        throw std::bad_alloc();
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        std::optional<DSError> failure;
        RunWeights &outcomeWeights = weights[size_t(i)];
        const int64_t code = outcomes[i]->runRegressionWithFrequencyWeights(outcomeWeights.get(), context, &failure);
        // Unloads this outcome's weights as soon as its fit is over, so they take no memory during
        // the fits that follow.
        outcomeWeights.reset();
        // The run ends only when there is both a code and a described failure; a code alone lets
        // the next outcome go on. Outcomes after a failing one are not fitted, while those before
        // it keep their results.
        if (code != 0 && failure) {
            if (error)
                *error = *failure;
            m_needsRegression = false;
            return false;
        }
    }
    m_needsRegression = false;
    // A prediction made before its outcome's categories were known takes
    // the level the fit models now that they are.
    for (DSManagedObject *stored : sortedPredictions())
        if (auto *prediction = ds_object_cast<DSPrediction>(stored))
            prediction->chooseModelledOutcomeCategory();
    return true;
}

void DSRegressionModel::readInColumns()
{
    // Columns a variable reads as categories besides those that are.
    QSet<DSColumn *> binned;
    for (DSExplanatoryVariable *variable : sortedExplanatoryVariables())
        if (auto *columnVariable = dynamic_cast<DSExplanatoryColumnVariable *>(variable);
            columnVariable && columnVariable->treat_as_categories() && columnVariable->column())
            binned.insert(columnVariable->column());
    // The masks and bins fetched here are not used on the spot; the calls are made so that the
    // columns have them ready before the preparation asks.
    for (DSColumn *column : DSModelInputs::columnsRead(*this)) {
        if (const DSDataColumn *stored = column->storedData())
            stored->fetchStoredArrays();
        const uint8_t *missing = nullptr;
        column->getMissingMask(&missing);
        // A numeric column not marked as categories still needs bins when a variable reads it that
        // way, which is what the binned set catches.
        if (column->treat_as_categories() || column->kind() == DSColumnKind::Text || binned.contains(column)) {
            const int32_t *bins = nullptr;
            qint64 count = 0;
            column->getIndexedValues(&bins, &count);
        }
    }
    // The weights column belongs to the table and not to a variable, so it is fetched separately.
    if (DSTable *owner = table(); owner && owner->isFrequencyWeighted()) {
        if (const DSDataColumn *stored = owner->frequency_weights_column()->storedData())
            stored->fetchStoredArrays();
        const int32_t *frequencies = nullptr;
        owner->getFrequencyWeights(&frequencies);
    }
}

void DSRegressionModel::prepareRun(const QList<DSOutcomeVariable *> &outcomes, const uint8_t *mask, qint64 length,
                                   VRWContext_s *context, RunWeights *weights)
{
    // The matrix and the outcomes' buffers are laid out in the old row order, so they must go
    // before the lookup changes. Keeping either would pair one row's values with another row's.
    if (m_needsPanelsRebuilt) {
        unloadDataMatrix();
        for (DSOutcomeVariable *outcome : outcomes)
            outcome->unloadBuffers();
        rebuildLookupTables();
    }
    // An outcome of categories learns them as the matrix is written; without
    // a matrix yet it learns them here, so that a fit refused or failed
    // before one is built still shows its outcome as binary or as several
    // categories.
    if (!m_data)
        for (DSOutcomeVariable *outcome : outcomes)
            if (outcome->treat_as_categories())
                outcome->updateCategories();
    // A fit the memory cannot hold is refused before the outcomes' own
    // vectors take memory too; each outcome's fit then says so. A matrix
    // loaded by an earlier fit is let go: a later fit builds it again.
    if (context && !fitMemorySuffices()) {
        unloadDataMatrix();
        return;
    }
    // The matrix serves every outcome; building it also builds each
    // outcome's vectors.
    if (context)
        dataBuffer(context);
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        DSOutcomeVariable *outcome = outcomes[i];
        const uint8_t *modelMask = nullptr;
        // Each outcome narrows the mask to the rows it can use, so two outcomes of one model can
        // have different weights over the same matrix.
        const qint64 modelMaskLength = outcome->getModelMask(&modelMask, mask, length);
        // Building the matrix has already built these vectors, so this reloads only those an
        // outcome still reports as out of date.
        if (outcome->secondary_buffers_need_reload())
            outcome->rebuildBuffersWithPanelSizes(m_panelSizes.data(), temp_panel_count(), m_lookup.data(), context);
        // Without a context the buffer is null, and the outcome's fit receives null weights.
        weights[i].reset(frequencyBufferForMask(modelMask, modelMaskLength, context));
    }
}

void DSRegressionModel::rebuildLookupTables()
{
    // Entry k of m_lookup is the table row that stands in matrix row k. Everything loaded for the
    // fit goes through it.
    const qint64 rows = table() ? table()->num_records() : 0;
    m_lookup.resize(size_t(std::max<qint64>(rows, 0)));
    m_panelSizes.clear();
    m_needsPanelsRebuilt = false;
    const int32_t *bins = nullptr;
    qint64 panels = 0;
    // Without fixed effects, or with a panel column that yields no bins, the lookup is the
    // identity and there are no panel sizes.
    const qint64 binned = hasFixedEffects() ? panel_column()->getIndexedValues(&bins, &panels) : 0;
    if (binned <= 0 || panels <= 0) {
        for (qint64 r = 0; r < rows; ++r)
            m_lookup[size_t(r)] = int32_t(r);
        return;
    }
    // A counting sort by bin: panels ascending, rows ascending within one.
    // Rows past the column's values fall in the last bin, as missing ones do.
    auto binOf = [&](qint64 r) { return r < binned ? qint64(bins[r]) : panels - 1; };
    // Bins 1, 0, 1, 0 give panel sizes 2 and 2.
    m_panelSizes.assign(size_t(panels), 0);
    for (qint64 r = 0; r < rows; ++r)
        ++m_panelSizes[size_t(binOf(r))];
    // Holds the next free place of each panel, starting at the total size of the panels before it.
    // Sizes 2 and 2 give starts 0 and 2.
    std::vector<int64_t> next(size_t(panels), 0);
    for (qint64 p = 1; p < panels; ++p)
        next[size_t(p)] = next[size_t(p - 1)] + m_panelSizes[size_t(p - 1)];
    // Rows with bins 1, 0, 1, 0 go to places 2, 0, 3 and 1, which makes the lookup 1, 3, 0, 2.
    // Going through the rows upwards is what keeps them ascending within a panel.
    for (qint64 r = 0; r < rows; ++r)
        m_lookup[size_t(next[size_t(binOf(r))]++)] = int32_t(r);
}

QList<DSExplanatoryVariable *> DSRegressionModel::explanatoryVariablesSortedForDataMatrix() const
{
    QList<DSExplanatoryVariable *> columns, interactions;
    // Column variables go first, so their columns are written and their ranges set before an
    // interaction writes its cells. Within each group the model's order is kept.
    for (DSExplanatoryVariable *variable : sortedExplanatoryVariables())
        (dynamic_cast<DSExplanatoryInteractionVariable *>(variable) ? interactions : columns).append(variable);
    return columns + interactions;
}

VRWMatrixBuffer_s *DSRegressionModel::dataBuffer(VRWContext_s *context)
{
    // A build that fails leaves m_data null, so the caller gets null and the next call tries
    // again.
    if (!m_data)
        rebuildDataMatrix(context);
    return m_data;
}

qint64 DSRegressionModel::dataMatrixWidth() const
{
    // Counts the constant, one column per outcome and all regressors of each variable, even of
    // those not included. Two variables with 1 and 3 regressors and one outcome need 1 + 1 + 1 + 3
    // = 6 columns.
    qint64 width = 1 + numberOfOutcomeColumns();
    for (DSExplanatoryVariable *variable : sortedExplanatoryVariables())
        width += variable->numberOfRegressors(true);
    return width;
}

qint64 DSRegressionModel::writeDataMatrix(const ds_data_matrix_s &matrix)
{
    // Column 0 holds the constant's ones and is written whether or not the model uses a constant,
    // so variables start at column 1.
    ds_for_matrix_rows(matrix.rows, [&](int64_t begin, int64_t end) {
        std::fill(matrix.column(0) + begin, matrix.column(0) + end, 1.0);
    });
    qint64 c = 1;
    for (DSExplanatoryVariable *variable : explanatoryVariablesSortedForDataMatrix()) {
        // The range and the next start use the number of columns actually written. It may be less
        // than dataMatrixWidth allowed for, and the columns stay packed without gaps.
        const qint64 n = variable->addDataToMatrix(matrix, c, m_lookup.data());
        variable->setTemp_matrix_col_range({c, n});
        c += n;
    }
    qint64 sets = 0;
    for (DSOutcomeVariable *outcome : sortedOutcomeVariables()) {
        // The offset is where the outcome's sets begin in the estimates' arrays. If the first
        // outcome takes 3 sets and the second 1, their offsets are 0 and 3, and ranges that
        // overlapped would overwrite each other's coefficients.
        outcome->setCoefficient_offset(sets);
        const qint64 written = outcome->addDataToMatrix(matrix, c, m_lookup.data());
        // Each outcome gets its own range of sets: as many as its column
        // announces, or as its fit numbers (one per own category of a
        // multinomial outcome, one per cause of a competing-risks one).
        sets += std::max({written, outcome->category_count(), outcome->doCause() ? outcome->temp_cause_count() : 0});
        // An outcome fills a single column, however many coefficient sets it takes.
        outcome->setTemp_matrix_col_range({c, 1});
        ++c;
    }
    // Clears the padding below the last row so that no stray values reach the library: 20 rows
    // with a stride of 32 clear rows 20 to 31. When the stride equals the row count, nothing is
    // cleared.
    for (qint64 k = 0; k < c; ++k)
        std::memset(matrix.column(k) + matrix.rows, 0, size_t(matrix.stride - matrix.rows) * sizeof(double));
    return c;
}

int32_t DSRegressionModel::rebuildDataMatrix(VRWContext_s *context)
{
    // Unloading comes before the memory check, which counts a loaded matrix as costing nothing;
    // the new one must be counted in full.
    unloadDataMatrix();
    m_dataShortage.clear();
    if (!context)
        return CL_INVALID_CONTEXT;
    if (!fitMemorySuffices())
        return CL_OUT_OF_HOST_MEMORY;
    try {
        const int32_t status = buildDataMatrix(context);
        // Only the two memory statuses become a shortage message. Other errors leave it empty and
        // reach the caller as the status alone.
        if (status == CL_OUT_OF_HOST_MEMORY || status == CL_MEM_OBJECT_ALLOCATION_FAILURE)
            m_dataShortage = ds_not_enough_memory(k_fitStep);
        return status;
    } catch (const std::bad_alloc &) {
        unloadDataMatrix();
        m_dataShortage = ds_not_enough_memory(k_fitStep);
        return CL_OUT_OF_HOST_MEMORY;
    }
}

QString DSRegressionModel::fitMemoryShortage()
{
    return ds_not_enough_memory(k_fitStep);
}

bool DSRegressionModel::fitMemorySuffices()
{
    // With no matrix loaded, 1,000 rows and 6 columns count as 2 * 1,000 * 6 * 8 = 96,000 bytes.
    const qint64 rows = table() ? table()->num_records() : 0;
    // The matrix written and the library's copy of it, unless loaded.
    qint64 data = m_data ? 0 : 2 * rows * dataMatrixWidth() * qint64(sizeof(double));
    // Each outcome's rows in the fit's work buffers: a value, score,
    // fitted and predicted value for each of q choices and the q x q
    // weights of a row, and the residuals and predictions kept after. A
    // binary outcome's fit takes one choice, the probability of its value
    // of interest.
    for (DSOutcomeVariable *outcome : sortedOutcomeVariables()) {
        // Up to two categories count as one choice, which is 4 + 2 * 2 = 8 doubles or 64 bytes a
        // row. Three categories give 4 * 3 + 4 * 4 = 28 doubles or 224 bytes a row, so the cost
        // grows with the square of the categories.
        const qint64 q = outcome->category_count() > 2 ? outcome->category_count() : 1;
        data += rows * (4 * q + (q + 1) * (q + 1)) * qint64(sizeof(double));
    }
    qint64 available = 0;
    if (!ds_memory_suffices(data, &available)) {
        m_dataShortage = ds_not_enough_memory(k_fitStep, data, available);
        return false;
    }
    // Free memory is not enough by itself: the process must also have addresses left for the data
    // and the fitting libraries together. A negative room means no limit to test against.
    const qint64 needed = data + ds_fitting_libraries_room(), room = ds_address_space_room();
    if (room >= 0 && needed > room) {
        m_dataShortage = ds_not_enough_memory(k_fitStep, needed, room);
        return false;
    }
    // Clears the message of an earlier refusal, which would otherwise still be there after a check
    // that passes.
    m_dataShortage.clear();
    return true;
}

int32_t DSRegressionModel::buildDataMatrix(VRWContext_s *context)
{
    // Besides the flag, a lookup whose length differs from the table's row count is rebuilt, as
    // its entries would not cover the table's rows.
    if (m_needsPanelsRebuilt || m_lookup.size() != size_t(table() ? table()->num_records() : 0))
        rebuildLookupTables();
    // The outcomes' vectors come first: a cause vector gives its outcome its
    // categories before the outcome writes its column.
    for (DSOutcomeVariable *outcome : sortedOutcomeVariables())
        if (const int32_t status = outcome->rebuildBuffersWithPanelSizes(m_panelSizes.data(), temp_panel_count(),
                                                                         m_lookup.data(), context))
            return status;
    const int64_t rows = int64_t(m_lookup.size());
    const int64_t width = dataMatrixWidth();
    // The library takes both counts as int32_t, so more than 2,147,483,647 rows or columns ends
    // the build here with m_data still null.
    if (rows > std::numeric_limits<int32_t>::max() || width > std::numeric_limits<int32_t>::max())
        return 0;

    int32_t status = 0;
    if (temp_panel_count() == 0) {
        // Without panels the matrix is written straight into the library's
        // mapping of its device buffer, in the padded layout: no copy.
        double *mapped = nullptr;
        VRWMatrixBuffer_s *matrix = vrw_map_padded_matrix(context, int32_t(rows), int32_t(width), &mapped, &status);
        if (matrix && mapped) {
            // The stride is whole blocks of 16 rows: with 2 blocks it is 32, so 20 rows leave 12
            // rows of padding in each column.
            const ds_data_matrix_s target{mapped, rows, int64_t(matrix->blocks) * k_blockRows};
            const int64_t written = writeDataMatrix(target);
            // Columns a variable announced but did not write stay zero.
            std::memset(target.column(written), 0, size_t((width - written) * target.stride) * sizeof(double));
        }
        // The matrix can be used by the fit only after it is unmapped, so m_data is set from that
        // call and not from the mapping.
        if (matrix)
            m_data = vrw_unmap_padded_matrix(context, matrix, mapped, &status);
    } else {
        // With panels the library pads every panel itself, from the plain
        // column-major matrix.
        std::unique_ptr<double, FreeDeleter> host(
            static_cast<double *>(std::malloc(size_t(rows * width) * sizeof(double) + sizeof(double))));
        // The extra double in the request keeps its size above zero even without rows, so a null
        // pointer here means that memory ran out.
        if (!host)
            return CL_OUT_OF_HOST_MEMORY;
        // The stride equals the row count, as the library does the padding. Only the columns
        // written are loaded, so announced but unwritten ones need no clearing here.
        const int64_t written = writeDataMatrix({host.get(), rows, rows});
        m_data = vrw_load_unbalanced_panel_matrix(context, host.get(), int32_t(rows), int32_t(written),
                                                  m_panelSizes.data(), int32_t(temp_panel_count()), 0, &status);
    }
    if (status != 0)
        qWarning("Error loading data: %d", status);
    return status;
}

void DSRegressionModel::unloadDataMatrix()
{
    vrw_unload_matrix(m_data);
    // Prevents a second unload of the same handle and makes dataBuffer build a new matrix when
    // next asked.
    m_data = nullptr;
}

std::vector<double> DSRegressionModel::frequencyWeightsForMask(const uint8_t *mask, qint64 length)
{
    const size_t rows = m_lookup.size();
    // One weight per matrix row, in the order of m_lookup. Rows start at 0, which leaves them out
    // of the fit, and only those passing the tests below get a weight.
    std::vector<double> weights(rows, 0.0);
    // No mask means no rows here, not all of them.
    if (!mask || length <= 0)
        return weights;
    const int32_t *frequencies = nullptr;
    const qint64 weighted = table() && table()->isFrequencyWeighted() ? table()->getFrequencyWeights(&frequencies) : 0;
    for (size_t i = 0; i < rows; ++i) {
        const int32_t r = m_lookup[i];
        // The mask's length is in bytes of 8 rows each: row 20 lies in byte 2, so it needs a
        // length of at least 3. The length is tested first so that the mask is not read past its
        // end.
        if (r / 8 >= length || !ds_mask_test(mask, r))
            continue;
        // Without frequencies each row in the mask counts once. With them, a row past the weights
        // column or with a frequency of 0 or less keeps its weight of 0.
        if (!frequencies)
            weights[i] = 1.0;
        else if (r < weighted && frequencies[r] > 0)
            weights[i] = double(frequencies[r]);
    }
    return weights;
}

VRWVectorBuffer_s *DSRegressionModel::frequencyBufferForMask(const uint8_t *mask, qint64 length,
                                                             VRWContext_s *context)
{
    if (!context)
        return nullptr;
    const std::vector<double> weights = frequencyWeightsForMask(mask, length);
    int32_t status = 0;
    // With panels the vector has to be loaded with the same panel sizes as the matrix, so that
    // each weight lines up with its row.
    if (temp_panel_count())
        return vrw_load_unbalanced_panel_float_vector(context, weights.data(), uint32_t(weights.size()),
                                                      m_panelSizes.data(), int32_t(temp_panel_count()), &status);
    return vrw_load_float_vector(context, weights.data(), uint32_t(weights.size()), &status);
}

void DSRegressionModel::awakeFromInsert()
{
    DSManagedObject::awakeFromInsert();
    const DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    // A new model starts with the user's default choice of table columns.
    for (const QString &key : {QStringLiteral("outcome_table_column_mask"), QStringLiteral("explanatory_table_column_mask")})
        setPrimitiveValue(qlonglong(defaults.integerForKey(key)), key);
    m_needsRegression = m_needsPanelsRebuilt = true;
}

void DSRegressionModel::awakeFromFetch()
{
    DSManagedObject::awakeFromFetch();
    // Neither the matrix nor the estimates are stored, so a fetched model has to be fitted again
    // before it can show results.
    m_needsRegression = m_needsPanelsRebuilt = true;
}

void DSRegressionModel::didTurnIntoFault()
{
    // Nothing fitted survives the turn into a fault: the active pointers, row order and matrix go,
    // and the flags make the next run rebuild them.
    m_activeOutcome = nullptr;
    m_activeExplanatory = nullptr;
    m_activeInstrument = nullptr;
    m_lookup = {};
    m_panelSizes = {};
    unloadDataMatrix();
    m_needsRegression = m_needsPanelsRebuilt = true;
    DSManagedObject::didTurnIntoFault();
}

void DSRegressionModel::prepareForDeletion()
{
    DSManagedObject::prepareForDeletion();
    unloadDataMatrix();
    if (DSTable *owner = table()) {
        // The index is given up while the model is still in the table's relationship, so the table
        // can find it there and renumber the others; only then is the model removed.
        owner->removeRegressionModelFromIndex(index());
        owner->removeObject(this, QStringLiteral("regression_models"));
    }
}

DSObjectList DSRegressionModel::managedObjectDependencies()
{
    DSObjectList dependencies = DSManagedObject::managedObjectDependencies();
    for (const QString &key : {k_outcomes, k_explanatory, k_predictions})
        for (DSManagedObject *member : objectsForKey(key))
            dependencies += member->managedObjectDependencies();
    return dependencies;
}

void DSRegressionModel::transferTransientRelationshipsFromObject(DSManagedObject *source)
{
    if (auto *model = ds_object_cast<DSRegressionModel>(source)) {
        // The source's active objects belong to the source, so each is replaced by the copy's
        // member at the same index: the source's variable 2 becomes the copy's variable 2. The
        // copy's members must therefore already be in place and numbered alike.
        if (model->active_explanatory_variable())
            m_activeExplanatory = explanatoryVariableAtIndex(model->active_explanatory_variable()->index());
        if (model->active_outcome())
            m_activeOutcome = outcomeVariableAtIndex(model->active_outcome()->index());
        if (DSManagedObject *prediction = counterpart(this, k_predictions, model->active_prediction()))
            setActive_prediction(prediction);
    }
    DSManagedObject::transferTransientRelationshipsFromObject(source);
}

void DSRegressionModel::variableWillBeDeleted(DSExplanatoryVariable *variable)
{
    // Leaving the order comes first, because the lookup goes through the relationship; removing
    // the variable first would leave a gap in its siblings' indexes. A variable already at -1 has
    // been taken out, and a second pass would find nothing to move.
    if (variable->index() >= 0)
        removeExplanatoryVariableFromIndex(variable->index());
    removeObject(variable, k_explanatory);
    if (m_activeExplanatory == variable)
        m_activeExplanatory = nullptr;
    // A prediction can hold the variable as its active one too, and would otherwise point to a
    // deleted object.
    for (DSPrediction *prediction : ds_objects_cast<DSPrediction>(objectsForKey(k_predictions)))
        if (prediction->active_explanatory() == variable)
            prediction->setActive_explanatory(nullptr);
}

void DSRegressionModel::predictionWillBeDeleted(DSManagedObject *prediction)
{
    const qint64 index = prediction->integerForKey(QStringLiteral("index"));
    // Renumbers the remaining predictions while this one is still in the relationship, as the
    // lookup by index needs.
    if (index >= 0)
        removePredictionFromIndex(index);
    removeObject(prediction, k_predictions);
    // Checked after the removal, so the model does not go on showing a deleted prediction as
    // active.
    if (active_prediction() == prediction)
        setActive_prediction(nullptr);
}

void DSRegressionModel::outcomeWillBeDeleted(DSOutcomeVariable *outcome)
{
    // As with variables, the order closes up before the outcome leaves the relationship, and an
    // outcome already at -1 skips this.
    if (outcome->index() >= 0)
        removeOutcomeVariableFromIndex(outcome->index());
    removeObject(outcome, k_outcomes);
    // With no active outcome left, insertNewPrediction falls back on the first one listed.
    if (m_activeOutcome == outcome)
        m_activeOutcome = nullptr;
}
