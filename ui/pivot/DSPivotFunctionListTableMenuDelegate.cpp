/*
 * Builds the context menu that changes an aggregation's function or combines it with another one
 * into a computed aggregation. The row's menu and its submenus are filled by the same routine,
 * which tells them apart by their titles. A submenu is refilled just before it shows, and looks
 * its aggregation up again by index. Choosing an operand makes the new aggregation, links its
 * inputs in order, inserts it in the table, refreshes the pane and selects the new row.
 */
#include "ui/pivot/DSPivotFunctionListTableMenuDelegate.h"

#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSTable.h"
#include "pivot/DSAggregationInput.h"
#include "pivot/DSColumnAggregation.h"
#include "pivot/DSComputedAggregation.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSStatDocumentMenuDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

namespace {

// The operation submenus by title, with the entity each one makes.
struct Operation
{
    const char *title;
    const char *entity;
};

const Operation k_operations[] = {
    {"Sum With", "DSComputeSumAggregation"},
    {"Subtract", "DSComputeDifferenceAggregation"},
    {"Multiply By", "DSComputeProductAggregation"},
    {"Divide By", "DSComputeDivisionAggregation"},
};

const QString k_changeFunction = QStringLiteral("Change Function");

// Null means that the title names no operation; updateMenu relies on this to tell the top menu
// from an operation's submenu.
const Operation *operationTitled(const QString &title)
{
    const QString key = DSStatDocumentMenuDelegate::titleKey(title);
    for (const Operation &operation : k_operations)
        if (key == DSStatDocumentMenuDelegate::titleKey(QString::fromLatin1(operation.title)))
            return &operation;
    return nullptr;
}

} // namespace

DSPivotFunctionListTableMenuDelegate::DSPivotFunctionListTableMenuDelegate(DSPivotViewDelegate *pane) : m_pane(pane) {}

QMenu *DSPivotFunctionListTableMenuDelegate::menuForRow(int row)
{
    if (!m_menu)
        m_menu = new QMenu(m_pane ? m_pane->pivot_function_list_table() : nullptr);
    // The one menu is reused for each call and cleared before the row is looked up, so a row
    // without an aggregation gives an empty menu and not the items of the row clicked before.
    DSStatDocumentMenuDelegate::clearMenu(m_menu);
    DSTable *table = m_pane ? m_pane->active_table() : nullptr;
    if (auto *aggregation = table ? ds_object_cast<DSAggregation>(table->aggregationAtIndex(row)) : nullptr)
        updateMenu(m_menu, aggregation);
    return m_menu;
}

void DSPivotFunctionListTableMenuDelegate::updateMenu(QMenu *menu, DSAggregation *aggregation, int64_t category)
{
    if (!m_pane || !aggregation)
        return;
    // Packs the clicked aggregation and category: index 3 with category 2 gives 3 + 2 * 2^32 =
    // 8589934595, and index 3 with category -1 stays 3.
    const int64_t base = operand(aggregation->index(), category);
    const QString key = DSStatDocumentMenuDelegate::titleKey(menu->title());
    // An aggregation that cannot be an input, or that has several headings with no category
    // chosen, is not usable as the clicked operand. Its top menu then lists the functions directly
    // in place of the submenus.
    const bool functionsOnly = category == -1 && (!aggregation->canServeAsInput() || aggregation->hasMultipleHeadings());
    if (key == DSStatDocumentMenuDelegate::titleKey(k_changeFunction) || (functionsOnly && !operationTitled(menu->title()))) {
        // An aggregation of another kind has no function to change, so its menu stays empty here.
        if (auto *columnAggregation = ds_object_cast<DSColumnAggregation>(aggregation))
            for (QAction *item : m_pane->menuItemsForColumnAggregation(columnAggregation, menu)) {
                item->setProperty(representedObject, qlonglong(base));
                menu->addAction(item);
            }
        return;
    }
    if (const Operation *operation = operationTitled(menu->title())) {
        addOperandItems(menu, aggregation, category, base, QString::fromLatin1(operation->entity));
        return;
    }
    if (auto *columnAggregation = ds_object_cast<DSColumnAggregation>(aggregation)) {
        addSubmenu(menu, k_changeFunction, aggregation, category);
        // The action of the submenu just added is still the last one, so this has to come before
        // the separator. Without a column the submenu stays visible but disabled.
        menu->actions().last()->setEnabled(columnAggregation->column() != nullptr);
        menu->addSeparator();
    }
    for (const Operation &operation : k_operations)
        addSubmenu(menu, QString::fromLatin1(operation.title), aggregation, category);
}

void DSPivotFunctionListTableMenuDelegate::addSubmenu(QMenu *menu, const QString &title, DSAggregation *aggregation,
                                                     int64_t category)
{
    QMenu *submenu = menu->addMenu(title);
    // Filled when it opens, from the aggregation's index: the list may have
    // changed since the top menu was built.
    const qint64 index = aggregation->index();
    connect(submenu, &QMenu::aboutToShow, this, [this, submenu, index, category] {
        // The signal comes at each opening, so the items of the opening before must go first or
        // they would pile up.
        DSStatDocumentMenuDelegate::clearMenu(submenu);
        DSTable *table = m_pane ? m_pane->active_table() : nullptr;
        if (auto *source = table ? ds_object_cast<DSAggregation>(table->aggregationAtIndex(index)) : nullptr)
            updateMenu(submenu, source, category);
    });
}

void DSPivotFunctionListTableMenuDelegate::addOperandItems(QMenu *menu, DSAggregation *aggregation, int64_t category,
                                                           int64_t base, const QString &entity)
{
    DSTable *table = m_pane->active_table();
    if (!table)
        return;
    const auto add = [&](const QString &title, int64_t tag) {
        QAction *item = menu->addAction(title);
        item->setData(qlonglong(tag));
        item->setProperty(representedObject, qlonglong(base));
        // The values are captured by copy because the item is chosen after this method has
        // returned.
        connect(item, &QAction::triggered, this, [this, entity, base, tag] {
            createAggregationWithEntity(entity, {base, tag});
        });
    };
    for (DSAggregation *other : ds_objects_cast<DSAggregation>(table->sortedAggregations())) {
        if (!other->canServeAsInput())
            continue;
        if (other->hasMultipleHeadings()) {
            // Items for an aggregation with several headings are made from its summary's
            // categories, so without a summary it offers none.
            if (!other->temp_summary())
                continue;
            // Just the clicked category is left out, not its whole aggregation: for category 1 of
            // aggregation 2, the other nonempty categories of aggregation 2 are still offered.
            for (const auto &k : other->temp_summary()->nonempty_categories())
                if (other != aggregation || k->index() != category)
                    add(other->symbolicNameForCategory(*k), operand(other->index(), k->index()));
        } else if (other != aggregation) {
            add(other->name(), other->index());
        }
    }
}

DSAggregation *DSPivotFunctionListTableMenuDelegate::createAggregationWithEntity(const QString &entity,
                                                                                const QList<int64_t> &operands)
{
    DSTable *table = m_pane ? m_pane->active_table() : nullptr;
    DSManagedObjectContext *context = table ? table->managedObjectContext() : nullptr;
    if (!context)
        return nullptr;
    auto *made = ds_object_cast<DSAggregation>(context->insertNewObject(entity));
    if (!made)
        return nullptr;
    for (int64_t d : operands) {
        // The low half is the aggregation's index: 8589934595 gives 3 here, and 2 from the shift
        // by 32 below. An operand whose aggregation is gone is skipped.
        auto *source = ds_object_cast<DSAggregation>(table->aggregationAtIndex(d & 0xffffffff));
        if (!source)
            continue;
        DSAggregationInput *input = made->addInputAggregation(source);
        // No category and category 0 pack to the same integer, so the source decides: the high
        // half is read only when it has several headings.
        if (source->temp_summary() && source->hasMultipleHeadings())
            if (auto category = source->temp_summary()->categoryAtIndex(qsizetype(d >> 32)))
                input->setCategory_value(DSAggregationInput::valueOfCategory(*category));
    }
    made->setIs_enabled(true);
    made->setValue(QVariant::fromValue<DSManagedObject *>(table), QStringLiteral("table"));
    // With a first operand on aggregation 3 the new one goes to index 4. The sources are looked up
    // before the insertion, as it can shift the indices that the operands name.
    const qint64 position = operands.isEmpty() ? 0 : (operands.first() & 0xffffffff) + 1;
    table->insertAggregation(made, position);
    context->processPendingChanges();
    m_pane->refreshView(nullptr);
    // Selecting comes after the refresh, since a row that the list has not taken in yet cannot be
    // selected.
    if (QTableView *list = m_pane->pivot_function_list_table(); list && list->model())
        list->selectionModel()->select(list->model()->index(int(made->index()), 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return made;
}
