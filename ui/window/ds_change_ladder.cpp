/*
 * Decides which side or pane of the active table a store change should bring up, and applies that
 * decision. ds_change_ladder counts the inserted, deleted and updated objects by category and by
 * whether they belong to the active table, then walks an ordered list of rules and returns the
 * first that holds. classify does the sorting, with a list of entities and the key paths that lead
 * from an object to its table. ds_apply_ladder_action is a separate step that turns the action
 * into the table's view switches and tells whether they changed.
 */
#include "ui/window/ds_change_ladder.h"

#include "model/DSTable.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace {

// The values index the counters, so CategoryCount must stay last. PivotPartition and
// FilterPartition have no entity of their own: partitionCategory assigns them.
enum Category {
    Column, Table, Pivot, PivotInput, TableFilter, CovariatePartition, PivotPartition, FilterPartition, Model,
    ModelVariable, Prediction, Assumption, ColumnCondition, JoinCondition, Aggregation, ColumnInput, TableInput,
    CategoryCount
};
enum Kind { Inserted, Deleted, Updated, KindCount };

struct Classification
{
    const char *entity;
    Category category;
    QStringList path;  // keys from the object to its table
};

// In order: an object counts as the first entity it is a kind of.
const std::array<Classification, 16> &classifications()
{
    // DSPartition is entered as CovariatePartition only as a start; classify() settles its real
    // category. An empty path, as for DSTable, means that the object is itself the table.
    static const std::array<Classification, 16> table{{
        {"DSColumn", Column, {QStringLiteral("table")}},
        {"DSTable", Table, {}},
        {"DSPivot", Pivot, {QStringLiteral("owner")}},
        {"DSPivotInput", PivotInput, {QStringLiteral("owner"), QStringLiteral("owner")}},
        {"DSTableFilter", TableFilter, {QStringLiteral("owner"), QStringLiteral("owner")}},
        {"DSPartition", CovariatePartition, {QStringLiteral("column"), QStringLiteral("table")}},
        {"DSRegressionModel", Model, {QStringLiteral("table")}},
        {"DSExplanatoryVariable", ModelVariable, {QStringLiteral("model"), QStringLiteral("table")}},
        {"DSOutcomeVariable", ModelVariable, {QStringLiteral("model"), QStringLiteral("table")}},
        {"DSPrediction", Prediction, {QStringLiteral("model"), QStringLiteral("table")}},
        {"DSPredictionAssumption", Assumption,
         {QStringLiteral("prediction"), QStringLiteral("model"), QStringLiteral("table")}},
        {"DSColumnCondition", ColumnCondition, {QStringLiteral("owner_indicator"), QStringLiteral("table")}},
        {"DSJoinColumnCondition", JoinCondition, {QStringLiteral("local_column"), QStringLiteral("table")}},
        {"DSAggregation", Aggregation, {QStringLiteral("table")}},
        {"DSColumnInput", ColumnInput, {QStringLiteral("owner"), QStringLiteral("table")}},
        {"DSTableInput", TableInput, {QStringLiteral("owner")}},
    }};
    return table;
}

// A partition counts as the column's covariate, pivot or filter partition,
// in that order; any other partition is not counted.
bool partitionCategory(const DSObjectsDidChange &change, const DSManagedObject *partition, Category *category)
{
    const DSManagedObject *column = change.formerTarget(partition, QStringLiteral("column"));
    if (!column)
        return false;
    const std::array<std::pair<const char *, Category>, 3> roles{{
        {"covariate_partition", CovariatePartition},
        {"pivot_partition", PivotPartition},
        {"filter_partition", FilterPartition},
    }};
    // The first role of the column that points back to this partition wins: one that is both its
    // covariate and its pivot partition counts as CovariatePartition.
    for (const auto &[key, role] : roles)
        if (change.formerTarget(column, QString::fromLatin1(key)) == partition) {
            *category = role;
            return true;
        }
    return false;
}

// The classification of an entity's objects: the first entity it is a kind
// of; null for none. Known entities are kept, as a change may hold hundreds
// of thousands of objects of a few entities.
using Known = QHash<const DSEntityDescription *, const Classification *>;
const Classification *classificationOf(const DSEntityDescription *entity, Known *known)
{
    // A stored null counts as found, so an entity that matches no classification is searched for
    // only once per change.
    if (const auto found = known->constFind(entity); found != known->cend())
        return *found;
    const Classification *classification = nullptr;
    for (const Classification &c : classifications()) {
        const DSEntityDescription *kind = entity->managedObjectModel()->entityNamed(QString::fromLatin1(c.entity));
        if (kind && entity->isKindOfEntity(kind)) {
            classification = &c;
            break;
        }
    }
    known->insert(entity, classification);
    return classification;
}

// The object's category and table; false for an object that is not counted.
bool classify(const DSObjectsDidChange &change, const DSManagedObject *object, Known *known, Category *category,
              const DSManagedObject **table)
{
    if (const Classification *found = classificationOf(object->entity(), known)) {
        const Classification &c = *found;
        *category = c.category;
        // Tests the listed category, since the call may overwrite *category. A partition in none
        // of the three roles is left out of the counts.
        if (c.category == CovariatePartition && !partitionCategory(change, object, category))
            return false;
        if (c.category == ColumnCondition && !change.formerTarget(object, QStringLiteral("owner_indicator")))
            return false;
        // A DSPredictionAssumption, for example, leads to its prediction, then the model, then the
        // table. A missing link leaves a null table, and the object is still counted.
        const DSManagedObject *step = object;
        for (const QString &key : c.path)
            step = step ? change.formerTarget(step, key) : nullptr;
        *table = step;
        return true;
    }
    return false;
}

using Counters = std::array<std::array<std::array<int, CategoryCount>, KindCount>, 2>;

void count(Counters &counters, const DSObjectsDidChange &change, const DSObjectList &objects, Kind kind,
           const DSManagedObject *activeTable, Known *known)
{
    for (const DSManagedObject *object : objects) {
        Category category;
        const DSManagedObject *table = nullptr;
        // Slot 1 is for the active table and slot 0 for the rest. The category is read only when
        // classify() has returned true, as it is not set otherwise.
        if (classify(change, object, known, &category, &table))
            ++counters[table == activeTable ? 1 : 0][kind][category];
    }
}

} // namespace

DSLadderDecision ds_change_ladder(const DSObjectsDidChange &change, const DSManagedObject *activeTable)
{
    // The braces set the counters to zero, which count() relies on, as it only adds.
    Counters n{};
    Known known;
    count(n, change, change.inserted, Inserted, activeTable, &known);
    count(n, change, change.deleted, Deleted, activeTable, &known);
    count(n, change, change.updated, Updated, activeTable, &known);
    const auto &active = n[1];
    // Like updated() below, this looks at the active table alone; one insertion or one deletion in
    // a listed category is enough.
    const auto changed = [&](std::initializer_list<Category> categories) {
        for (Category c : categories)
            if (active[Inserted][c] + active[Deleted][c] > 0)
                return true;
        return false;
    };
    const auto updated = [&](std::initializer_list<Category> categories) {
        for (Category c : categories)
            if (active[Updated][c] > 0)
                return true;
        return false;
    };
    // An insertion or deletion outside the active table, of whatever category, makes the first
    // rule hold, so the view is not switched.
    bool otherInsertedOrDeleted = false;
    for (int c = 0; c < CategoryCount; ++c)
        otherInsertedOrDeleted |= n[0][Inserted][c] + n[0][Deleted][c] > 0;

    using A = DSLadderAction;
    // The order matters, as one change often meets several rules. A model inserted with its
    // variables stops at rule 7 with None and does not reach ShowModeler at rule 8; a column
    // inserted while its table is updated stops at rule 3, before rule 12.
    const std::array<std::pair<bool, A>, 16> rules{{
        {otherInsertedOrDeleted, A::None},
        {changed({Table}), A::None},
        {changed({Column}), A::ShowDataSide},
        {changed({Pivot}), A::ShowPivotPaneAndList},
        {changed({PivotInput, Aggregation}), A::ShowPivotPane},
        {changed({TableFilter}), A::ShowFilters},
        {changed({Model}), A::None},
        {changed({ModelVariable}), A::ShowModeler},
        {changed({Prediction}), A::ShowModelSideAndResults},
        {changed({Assumption}), A::ShowModelSide},
        {changed({ColumnCondition, JoinCondition, ColumnInput, TableInput}), A::ShowDataSide},
        {updated({Table}) || n[0][Updated][Table] > 0, A::None},
        {updated({Aggregation, PivotInput}), A::ShowPivotPane},
        {updated({TableFilter, FilterPartition}), A::None},
        {updated({CovariatePartition}), A::ShowSummary},
        {updated({PivotPartition}), A::ShowPivotPane},
    }};
    // Rules are numbered from 1, so i = 2 is reported as rule 3. A rule whose action is None still
    // ends the search.
    for (size_t i = 0; i < rules.size(); ++i)
        if (rules[i].first)
            return {int(i) + 1, rules[i].second};
    // Reached, for one, when the active table's columns or models were only updated, as no rule
    // looks at those.
    return {};
}

bool ds_apply_ladder_action(DSLadderAction action, DSTable *table)
{
    // The state before the action, kept for the comparison at the end. The table is read even for
    // None, so it must not be null.
    const quint64 flags = table->viewFlags();
    const bool filters = table->show_filters, pivots = table->show_pivots, results = table->show_results;
    switch (action) {
    case DSLadderAction::None:
        break;
    case DSLadderAction::ShowDataSide:
        table->setShowTable(true);
        break;
    case DSLadderAction::ShowPivotPaneAndList:
        // The pane and its list are two switches; ShowPivotPane sets only the first and leaves the
        // list as it was.
        table->setShowPivot(true);
        table->show_pivots = true;
        break;
    case DSLadderAction::ShowPivotPane:
        table->setShowPivot(true);
        break;
    case DSLadderAction::ShowFilters:
        table->show_filters = true;
        break;
    case DSLadderAction::ShowModeler:
        table->setShowModeler(true);
        break;
    case DSLadderAction::ShowModelSideAndResults:
        table->setShowModel(true);
        table->show_results = true;
        break;
    case DSLadderAction::ShowModelSide:
        table->setShowModel(true);
        break;
    case DSLadderAction::ShowSummary:
        table->setShowSummary(true);
        break;
    }
    // False when the action asked for what was already shown. The three fields are compared beside
    // viewFlags() because some actions set them directly.
    return flags != table->viewFlags() || filters != table->show_filters || pivots != table->show_pivots
        || results != table->show_results;
}
