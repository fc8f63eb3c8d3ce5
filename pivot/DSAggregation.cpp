/*
 * Manages the objects around an aggregation and leaves the arithmetic to subclasses. Insertion,
 * fetch and adoption lead to setupNumberFormatter() when the context has the current store
 * version; decodeAttributes() and setValue() may then bring another formatter, and
 * dropInsertedFormatter() settles which one stays. Inputs are read by their stored index, not by
 * their place in the relationship. For an export, a subclass passes exportNumbers() a function
 * reading its last recomputed values, then may call takeNumberFormat() on the new column.
 */
#include "pivot/DSAggregation.h"

#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDate.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "model/DSTable.h"
#include "model/DSTextFormatter.h"
#include "pivot/DSAggregationInput.h"
#include "pivot/DSPivot.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

const QString k_inputs = QStringLiteral("inputs");
const QString k_numberFormatter = QStringLiteral("number_formatter");

} // namespace

DSTable *DSAggregation::table() const
{
    return ds_object_cast<DSTable>(objectForKey(QStringLiteral("table")));
}

DSNumberFormatter *DSAggregation::number_formatter() const
{
    return ds_object_cast<DSNumberFormatter>(objectForKey(k_numberFormatter));
}

// Asks the formatter and the inputs for their own dependencies instead of adding the bare objects,
// so whatever those need in turn is listed as well.
DSObjectList DSAggregation::managedObjectDependencies()
{
    DSObjectList dependencies = DSManagedObject::managedObjectDependencies();
    if (DSManagedObject *formatter = objectForKey(k_numberFormatter))
        dependencies += formatter->managedObjectDependencies();
    for (DSManagedObject *input : objectsForKey(k_inputs))
        dependencies += input->managedObjectDependencies();
    return dependencies;
}

void DSAggregation::awakeFromInsert()
{
    DSManagedObject::awakeFromInsert();
    if (!isOfCurrentStore())
        return;
    setupNumberFormatter();
    // Remembered so that a formatter arriving later can be told from this one. It stays null if
    // none could be made, and dropInsertedFormatter() then does nothing.
    m_insertedFormatter = objectForKey(k_numberFormatter);
}

bool DSAggregation::isOfCurrentStore() const
{
    const DSManagedObjectContext *context = managedObjectContext();
    // The version is compared with the number of store models: with 12 models, only a context
    // whose model is version 12 passes. No context counts as not current.
    return context && context->model().version() == DSStatDocument::storeModels().size();
}

void DSAggregation::decodeAttributes(const QCborMap &dictionary)
{
    // The slot is emptied afterwards only if the dictionary brings a formatter and the slot still
    // holds the one made at insertion. Without that key the made formatter stays attached and is
    // merely forgotten as provisional.
    DSManagedObject::decodeAttributes(dictionary);
    // The relationships come next: let the copy's own formatter in.
    if (dictionary.contains(k_numberFormatter) && m_insertedFormatter &&
        objectForKey(k_numberFormatter) == m_insertedFormatter)
        setObject(nullptr, k_numberFormatter);
    dropInsertedFormatter();
}

void DSAggregation::setValue(const QVariant &value, const QString &key)
{
    // The base stores the value first, because dropInsertedFormatter() compares the remembered
    // formatter with what the key holds now.
    DSManagedObject::setValue(value, key);
    if (key == k_numberFormatter)
        dropInsertedFormatter();
}

void DSAggregation::dropInsertedFormatter()
{
    DSManagedObject *made = m_insertedFormatter;
    // Cleared before the test, so the decision is taken once: later calls find nothing to delete,
    // even when the made formatter was kept.
    m_insertedFormatter = nullptr;
    if (!made || objectForKey(k_numberFormatter) == made)
        return;
    if (DSManagedObjectContext *context = managedObjectContext())
        context->deleteObject(made);
}

void DSAggregation::awakeFromFetch()
{
    DSManagedObject::awakeFromFetch();
    if (isOfCurrentStore())
        setupNumberFormatter();
}

void DSAggregation::awakeFromAdoption()
{
    DSManagedObject::awakeFromAdoption();
    if (isOfCurrentStore())
        setupNumberFormatter();
}

void DSAggregation::didTurnIntoFault()
{
    m_summary.reset();
    DSManagedObject::didTurnIntoFault();
}

void DSAggregation::setupNumberFormatter()
{
    // An existing formatter is left alone, so calling this again on each fetch or adoption neither
    // replaces it nor adds a second.
    if (objectForKey(k_numberFormatter))
        return;
    if (DSManagedObject *formatter = insertNewObjectOfEntity(QStringLiteral("DSNumberFormatter")))
        setObject(formatter, k_numberFormatter);
}

void DSAggregation::prepareForDeletion()
{
    // The table is needed for all the unhooking, so this runs before the base's part. The index is
    // used only if the table finds this very object there; otherwise another aggregation would be
    // taken out in its place. Pivots ranked by this one are reset before it leaves the table, or
    // they would go on pointing at a deleted object.
    if (DSTable *owner = table()) {
        const qint64 at = index();
        if (owner->aggregationAtIndex(at) == this)
            owner->removeAggregationFromIndex(at);
        for (DSManagedObject *object : owner->sortedPivots())
            if (auto *pivot = ds_object_cast<DSPivot>(object); pivot && pivot->sort_by_aggregation() == this)
                pivot->setSort_by_aggregation(nullptr);
        owner->removeObject(this, QStringLiteral("aggregations"));
    }
    DSManagedObject::prepareForDeletion();
}

DSAggregationInput *DSAggregation::inputAtIndex(qint64 i) const
{
    for (DSManagedObject *object : objectsForKey(k_inputs))
        if (auto *input = ds_object_cast<DSAggregationInput>(object); input && input->index() == i)
            return input;
    return nullptr;
}

DSAggregation *DSAggregation::inputAggregationAtIndex(qint64 i) const
{
    DSAggregationInput *input = inputAtIndex(i);
    return input ? input->aggregation() : nullptr;
}

DSAggregationInput *DSAggregation::addInputAggregation(DSAggregation *source)
{
    auto *input = ds_object_cast<DSAggregationInput>(insertNewObjectOfEntity(QStringLiteral("DSAggregationInput")));
    if (!input)
        return nullptr;
    input->setAggregation(source);
    // Counted before the owner is set, while the new input is not yet among the inputs: with two
    // present it gets index 2, the first one gets 0.
    input->setIndex(objectsForKey(k_inputs).size());
    input->setOwner(this);
    return input;
}

QList<DSAggregationInput *> DSAggregation::sortedInputs() const
{
    QList<DSAggregationInput *> inputs = ds_objects_cast<DSAggregationInput>(objectsForKey(k_inputs));
    // A stable sort keeps inputs of equal index in the order the relationship gave them.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const DSAggregationInput *a, const DSAggregationInput *b) { return a->index() < b->index(); });
    return inputs;
}

void DSAggregation::recomputeValuesByIndex(const int32_t *, int64_t, int64_t, const int32_t *, const uint8_t *, int64_t)
{
}

double DSAggregation::doubleValueAtIndex(int64_t g, int64_t c)
{
    // The one-argument overload calls this one with -1, and this one calls it back for -1, so a
    // subclass must override at least one of the two to end the chain. Category requests are NaN
    // unless overridden.
    return c == -1 ? doubleValueAtIndex(g) : NAN;
}

QString DSAggregation::formattedStringAtIndex(int64_t g)
{
    const QString text = stringValueAtIndex(g);
    DSTextFormatter *formatter = textFormatter();
    // A null text means no value and is passed on unformatted; an empty but non-null text still
    // goes through the formatter.
    return formatter && !text.isNull() ? formatter->formatString(text) : text;
}

QString DSAggregation::headerNameForCategory(const DSColumnCategory &category) const
{
    return category.label();
}

QString DSAggregation::symbolicNameForCategory(const DSColumnCategory &category) const
{
    return category.label();
}

std::optional<DSDate> DSAggregation::dateValueAtIndex(int64_t)
{
    return std::nullopt;
}

QList<DSColumn *> DSAggregation::insertDataTablesForPivot(DSPivot *, DSManagedObjectContext *)
{
    return {};
}

DSColumn *DSAggregation::exportNumbers(DSPivot *pivot, DSManagedObjectContext *context, const QString &name,
                                       const std::function<double(int64_t)> &value)
{
    auto *column = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
    if (!column)
        return nullptr;
    // Rows are walked in display order and each is mapped to its value index, so the column
    // follows the pivot's sorting. The first failed append ends the copying.
    const int64_t rows = pivot->numberOfRows();
    for (int64_t r = 0; r < rows; ++r)
        if (!column->appendValue(value(pivot->convertRowToValueIndex(r)))) {
            qWarning() << "Pivot export: no memory for the values of" << name;
            break;
        }
    if (!column->save())
        qWarning() << "Pivot export: the values of" << name << "could not be stored";
    column->setName(name);
    return column;
}

void DSAggregation::takeNumberFormat(DSColumn *column)
{
    column->makeDependencies();
    auto *exported = ds_object_cast<DSNumericDataColumn>(column);
    // The virtual numberFormatter() is asked, since a subclass may show its values in its column's
    // format. Only the settings are copied, by encoding and decoding, so the exported column keeps
    // a formatter object of its own.
    DSNumberFormatter *format = numberFormatter();
    if (exported && format && exported->number_formatter())
        exported->number_formatter()->decodeAttributes(format->encodedManagedObject());
}
