/*
 * Builds and tears down a document's filter views and the filter set's view, and passes mask
 * questions on to the active table. The active table is looked up again on each call; the one
 * table remembered is the one the pop-ups were filled for, as a bare address to compare. Without
 * an active table the masks are null, which stands for every row. The filter count lives on the
 * filter set and the pane's visibility on the table; recordFilters() stores the visibility and the
 * active set's index, and restoreFilters() reads them back and works the counts out again.
 */
#include "ui/window/DSFilterViewHost.h"

#include "filter/DSTableFilter.h"
#include "filter/DSTableFilterSet.h"
#include "model/DSTable.h"
#include "regression/DSOutcomeVariable.h"
#include "ui/document/DSFilterViewDelegate.h"
#include "ui/document/DSStatDocumentPopoverViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QStringList>

#include <algorithm>

DSFilterViewHost::DSFilterViewHost(DSStatDocumentWindow *document) : m_document(document) {}

DSFilterViewHost::~DSFilterViewHost()
{
    teardownFilterViews();
}

DSTable *DSFilterViewHost::activeTable() const
{
    return m_document->active_table();
}

int DSFilterViewHost::slotOfButton(const QObject *button) const
{
    if (!button)
        return -1;
    for (int i = 0; i < maxFilters; ++i)
        if (const auto &filter = m_filterDelegates[size_t(i)]; filter && filter->ownsButton(button))
            return i;
    return -1;
}

void DSFilterViewHost::teardownFilterViews()
{
    // Each view is moved out of its slot before its teardown() runs, so a call back into the host
    // meanwhile finds the slot empty rather than a view half gone. The same holds for the filter
    // set's view. Calling this twice does nothing the second time.
    for (auto &filter : m_filterDelegates)
        if (auto gone = std::move(filter))
            gone->teardown();
    // The document's pointer to it is a guarded one: it clears itself.
    if (auto gone = std::move(m_filterSet))
        gone->teardown();
}

void DSFilterViewHost::showPopoverForPartition(DSManagedObject *partition, bool filtered, QWidget *view, int edge)
{
    if (const DSFilterViewDelegate::PartitionPopover &show = DSFilterViewDelegate::registeredPartitionPopover();
        show && partition)
        show(m_document, partition, filtered, view, edge);
}

void DSFilterViewHost::rebuildFilterViews()
{
    teardownFilterViews();
    const DSFilterViewDelegate::Maker &make = DSFilterViewDelegate::registeredClass();
    if (!make)
        return;
    // The filter set's view comes first, so the document already points to it when the filter
    // views wake up.
    if (const DSFilterViewDelegate::PopoverMaker &makeSet = DSFilterViewDelegate::registeredFilterSetClass()) {
        m_filterSet = makeSet();
        m_filterSet->setDocument(m_document);
        m_filterSet->awakeFromNib();
        m_document->setFilter_set_delegate(m_filterSet.get());
    }
    // The maker may return null; the slot then stays empty, which is why the loops over the slots
    // test each one.
    for (int i = 0; i < maxFilters; ++i) {
        m_filterDelegates[size_t(i)] = make(i);
        if (DSFilterViewDelegate *filter = m_filterDelegates[size_t(i)].get()) {
            filter->setDocument(m_document);
            filter->awakeFromNib();
        }
    }
    // Masks computed before the rebuild must not be served to the new views.
    if (DSTable *table = activeTable())
        table->row_masks().invalidate();
}

DSFilterViewDelegate *DSFilterViewHost::filterDelegateAtIndex(int index) const
{
    return index >= 0 && index < maxFilters ? m_filterDelegates[size_t(index)].get() : nullptr;
}

int DSFilterViewHost::numberOfFilters() const
{
    DSTable *table = activeTable();
    DSTableFilterSet *set = table ? table->active_filter_set() : nullptr;
    return set ? set->filter_count : 3;
}

bool DSFilterViewHost::createFilter()
{
    DSTable *table = activeTable();
    DSTableFilterSet *set = table ? table->active_filter_set() : nullptr;
    // With five filters shown the count goes to six; the next call finds six and changes nothing.
    if (!set || set->filter_count >= maxFilters)
        return false;
    ++set->filter_count;
    return true;
}

void DSFilterViewHost::refreshFilterButtons()
{
    // Noted even when it is null or no views exist, so refreshFilterViews() does not fill the
    // pop-ups again until another table is active.
    m_buttonsTable = activeTable();
    for (const auto &filter : m_filterDelegates)
        if (filter)
            filter->refreshButton();
}

namespace {

const QString k_filtersShown = QStringLiteral("filters_shown");
const QString k_activeFilterSetIndex = QStringLiteral("active_filter_set_index");

// Gives each filter set of the table a slot for every filter it holds.
void countSlots(DSTable *table)
{
    for (qint64 i = 0; DSManagedObject *stored = table->filterSetAtIndex(i); ++i)
        if (auto *set = ds_object_cast<DSTableFilterSet>(stored)) {
            // Filters with a column at indexes 1 and 4 give max(3, 2, 5) = 5 slots; one at index 7
            // would ask for 8 and is held to 6. A filter without a column claims no slot, and a
            // set never shows fewer than 3.
            qint64 slots = 3;
            for (DSTableFilter *filter : set->sortedFilters())
                if (filter->column())
                    slots = std::max(slots, filter->index() + 1);
            set->filter_count = int(std::min<qint64>(slots, DSFilterViewHost::maxFilters));
        }
}

} // namespace

void DSFilterViewHost::restoreFilters(DSTable *table)
{
    const qint64 shown = table->integerForKey(k_filtersShown);
    // recordFilters() writes only 0 or 1 here, so a negative value marks a table whose pane state
    // was not recorded.
    if (shown < 0) {
        showFiltersInForce(table);
        return;
    }
    countSlots(table);
    table->show_filters = shown > 0;
    // Index 0 is a valid set; -1 is what recordFilters() writes when no set was active.
    const qint64 active = table->integerForKey(k_activeFilterSetIndex);
    table->setActive_filter_set(active >= 0 ? ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(active))
                                            : nullptr);
}

void DSFilterViewHost::showFiltersInForce(DSTable *table)
{
    countSlots(table);
    for (qint64 i = 0; DSManagedObject *stored = table->filterSetAtIndex(i); ++i) {
        auto *set = ds_object_cast<DSTableFilterSet>(stored);
        if (!set)
            continue;
        bool selects = false;
        // A disabled filter is not asked whether it clears bits. If no set has a filter that does,
        // the active set and the pane's visibility stay as they were.
        for (DSTableFilter *filter : set->sortedFilters())
            selects |= filter->is_enabled() && filter->willClearBits(false, 0);
        if (selects) {
            table->setActive_filter_set(set);
            table->show_filters = true;
            return;
        }
    }
}

void DSFilterViewHost::recordFilters(DSTable *table)
{
    const DSTableFilterSet *set = table->active_filter_set();
    // A shown pane with the set at index 2 gives 1 and 2; a hidden pane without a set gives 0 and
    // -1. Each is written only where it differs, so recording an unchanged table writes nothing.
    const qint64 shown = table->show_filters ? 1 : 0, active = set ? set->index() : -1;
    if (table->integerForKey(k_filtersShown) != shown)
        table->setPrimitiveValue(qlonglong(shown), k_filtersShown);
    if (table->integerForKey(k_activeFilterSetIndex) != active)
        table->setPrimitiveValue(qlonglong(active), k_activeFilterSetIndex);
}

void DSFilterViewHost::updateFilterSelections()
{
    DSTable *table = activeTable();
    if (!table || !table->show_filters)
        return;
    for (const auto &filter : m_filterDelegates)
        if (filter)
            filter->updateSelection();
}

QString DSFilterViewHost::activeConditionString() const
{
    DSTable *table = activeTable();
    if (!table || !table->show_filters)
        return {};
    QStringList conditions;
    // Slots beyond the shown count are left out even if their views have a condition. Empty
    // conditions are skipped so that no stray " and " appears: "a > 1", "" and "b = 2" give "a > 1
    // and b = 2".
    for (int i = 0; i < numberOfFilters() && i < maxFilters; ++i)
        if (const auto &filter = m_filterDelegates[size_t(i)])
            if (const QString condition = filter->conditionString(); !condition.isEmpty())
                conditions << condition;
    return conditions.join(QStringLiteral(" and "));
}

DSRowMaskRef DSFilterViewHost::tableMask() const
{
    DSTable *table = activeTable();
    return table ? table->row_masks().tableMask() : nullptr;
}

DSRowMaskRef DSFilterViewHost::outcomeMask(QObject *outcome) const
{
    DSRowMaskRef mask = tableMask();
    // A null outcome, or an object of another class, leaves the table mask as it is.
    if (auto *variable = dynamic_cast<DSOutcomeVariable *>(outcome))
        return variable->modelMask(mask);
    return mask;
}

DSRowMaskRef DSFilterViewHost::maskExcluding(const QObject *button, uint32_t flags) const
{
    DSTable *table = activeTable();
    return table ? table->row_masks().maskExcluding(slotOfButton(button), flags) : nullptr;
}

bool DSFilterViewHost::isEveryRowExcluding(const QObject *button, uint32_t flags) const
{
    DSTable *table = activeTable();
    // True without a table, in step with maskExcluding(), whose null mask means every row.
    return !table || table->row_masks().isEveryRowExcluding(slotOfButton(button), flags);
}

DSRowMaskRef DSFilterViewHost::zoomMask() const
{
    DSTable *table = activeTable();
    return table ? table->row_masks().zoomMask() : nullptr;
}

bool DSFilterViewHost::tableMaskNeedsUpdate() const
{
    DSTable *table = activeTable();
    return !table || table->row_masks().needsUpdate();
}

QList<QMetaObject::Connection> DSFilterViewHost::connectButtons()
{
    QList<QMetaObject::Connection> connections;
    DSStatDocumentWindow *document = m_document;
    const DSStatDocumentNib::Outlets &ui = document->outlets();
    if (QAbstractButton *add = ui.filterAddButton)
        connections << QObject::connect(add, &QAbstractButton::clicked, document,
                                        [document, add] { document->createFilter(add); });
    if (QAbstractButton *sets = ui.filterSetButton)
        connections << QObject::connect(sets, &QAbstractButton::clicked, document,
                                        [document, sets] { document->showFilterSetPopover(sets); });
    if (QAbstractButton *zoom = ui.filterZoomButton) {
        zoom->setCheckable(true);
        // The lambda holds the host, but the connection's context is the document, so it must be
        // cut before the host goes.
        connections << QObject::connect(zoom, &QAbstractButton::clicked, document,
                                        [this, zoom] { setZoomToFilteredValues(zoom); });
    }
    return connections;
}

void DSFilterViewHost::setZoomToFilteredValues(QObject *button)
{
    // A sender that is not a button, or is null, switches the zoom off. The flag is set before the
    // refresh, which reads it back into the button.
    auto *check = qobject_cast<QAbstractButton *>(button);
    if (DSTable *table = activeTable())
        table->setValue(check && check->isChecked(), QStringLiteral("zoom_to_filtered_values"));
    m_document->refreshView(button);
}

void DSFilterViewHost::forgetFreedObjects(const QSet<const DSManagedObject *> &freed)
{
    // The address is only compared. Once cleared, it differs from any active table, so even a new
    // table at the same address gets its pop-ups filled.
    if (freed.contains(m_buttonsTable))
        m_buttonsTable = nullptr;
}

void DSFilterViewHost::refreshFilterViews(QObject *sender)
{
    DSTable *table = activeTable();
    // A table that became active by any path (an import landing, a document
    // opening, a sidebar click) brings its own columns into the pop-ups.
    if (table != m_buttonsTable)
        refreshFilterButtons();
    // A hidden pane skips its views, but the add and zoom buttons below are still brought up to
    // date.
    if (table && table->show_filters)
        for (const auto &filter : m_filterDelegates)
            if (filter)
                filter->refreshView(sender);
    const DSStatDocumentNib::Outlets &ui = m_document->outlets();
    if (QAbstractButton *add = ui.filterAddButton)
        add->setEnabled(numberOfFilters() < maxFilters);
    if (QAbstractButton *zoom = ui.filterZoomButton) {
        // Zoom needs the table shown with its summary or pivot, or the model shown with its
        // predictor. When disabled the button shows unchecked, but the table's stored flag is
        // untouched and shows again once zoom is possible. setChecked() does not emit clicked(),
        // so this does not set off setZoomToFilteredValues().
        const bool enabled = table && ((table->showTable() && (table->showSummary() || table->showPivot())) ||
                                       (table->showModel() && table->showPredictor()));
        zoom->setEnabled(enabled);
        zoom->setChecked(enabled && table->boolForKey(QStringLiteral("zoom_to_filtered_values")));
    }
}
