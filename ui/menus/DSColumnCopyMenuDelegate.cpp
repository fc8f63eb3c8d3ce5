/*
 * Lists the columns whose setting can be copied and applies the chosen one to the columns being
 * acted on. A Kind supplies the function that turns a column into a Source or rejects it;
 * menuNeedsUpdate rebuilds the menu, and appendSources runs that function over a table's columns.
 * The setting is captured when the menu is filled, so choosing an item does not read the source
 * column again.
 */
#include "ui/menus/DSColumnCopyMenuDelegate.h"

#include "model/DSColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "platform/predicate/DSPredicate.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAction>
#include <QMenu>

namespace {

// A categorical column without labels still gets an item, but a disabled one; a column not treated
// as categories gets none.
std::optional<DSColumnCopyMenuDelegate::Source> columnLabelsSource(DSColumn *column)
{
    if (!column->treat_as_categories())
        return std::nullopt;
    const QCborMap labels = column->category_labels();
    return DSColumnCopyMenuDelegate::Source{
        DSColumnCopyMenuDelegate::titleWithCount(column->name(), labels.size(), "label", "labels"), !labels.isEmpty(),
        [labels](DSColumn *target) { target->setCategory_labels(labels); }};
}

// Unlike the labels, an empty order gives no item at all rather than a disabled one.
std::optional<DSColumnCopyMenuDelegate::Source> columnOrderSource(DSColumn *column)
{
    const QCborArray order = column->ordered_values();
    if (!column->treat_as_categories() || !column->categoriesCanBeReordered() || order.isEmpty())
        return std::nullopt;
    return DSColumnCopyMenuDelegate::Source{
        DSColumnCopyMenuDelegate::titleWithCount(column->name(), order.size(), "categories", "categories"), true,
        [order](DSColumn *target) { target->setOrdered_values(order); }};
}

std::optional<DSColumnCopyMenuDelegate::Source> columnMissingValuesSource(DSColumn *column)
{
    const DSPredicatePtr predicate = column->missing_values_predicate();
    // The predicate has to be both present and applied for the column to be a source.
    if (!column->missingValuesCanBeCopied() || !column->apply_missing_values_predicate() || !predicate)
        return std::nullopt;
    return DSColumnCopyMenuDelegate::Source{QStringLiteral("%1 [%2]").arg(column->name(), predicate->toString()), true,
                                            [predicate](DSColumn *target) {
                                                // The source test says nothing about the targets, so
                                                // each one is checked here and an unsuitable one is
                                                // passed over.
                                                if (target->missingValuesCanBeCopied())
                                                    target->setMissing_values_predicate(predicate);
                                            }};
}

} // namespace

// QT_TR_NOOP only marks the title for translation; the lookup happens in the constructor's tr().
const DSColumnCopyMenuDelegate::Kind DSColumnCopyMenuDelegate::categoryLabels{
    QT_TR_NOOP("Copy Category Labels"), "copy_category_labels_menu", columnLabelsSource};
const DSColumnCopyMenuDelegate::Kind DSColumnCopyMenuDelegate::categoryOrder{
    QT_TR_NOOP("Copy Category Order"), "copy_category_order_menu", columnOrderSource};
const DSColumnCopyMenuDelegate::Kind DSColumnCopyMenuDelegate::missingValues{
    QT_TR_NOOP("Copy Missing Values"), "copy_missing_values_menu", columnMissingValuesSource};

DSColumnCopyMenuDelegate::DSColumnCopyMenuDelegate(DSDocumentContext *document, const Kind &kind, QObject *parent)
    : DSCopySubmenuDelegate(document, tr(kind.title), QString::fromLatin1(kind.name), parent), m_kind(kind)
{
}

void DSColumnCopyMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // The same menu is refilled at each opening, so the old items go first. Without an active
    // table it then stays empty.
    clearMenu(menu);
    DSDocumentContext *document = this->document();
    DSTable *active = document ? document->active_table() : nullptr;
    if (!active)
        return;
    DSDataRoot *root = document->data_root();
    // A table's submenu is told from the top-level menu by its name.
    if (menu->objectName() != name()) {
        // The index was stored on the submenu's action when the parent menu was filled;
        // appendSources adds nothing if it no longer leads to a table.
        appendSources(menu, root->tableAtIndex(menu->menuAction()->data().toLongLong()));
        return;
    }
    const QList<DSTable *> tables = root->sortedTables();
    if (tables.size() > 1) {
        for (DSTable *table : tables) {
            if (table == active)
                continue;
            QMenu *submenu = menu->addMenu(table->name());
            submenu->menuAction()->setData(qlonglong(table->index()));
            // The submenu is filled only when it opens. The call comes back into this method and
            // takes the branch above, because the new submenu's object name is empty and so
            // differs from name().
            connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { menuNeedsUpdate(submenu); });
        }
        menu->addSeparator();
    }
    appendSources(menu, active);
}

void DSColumnCopyMenuDelegate::appendSources(QMenu *menu, DSTable *source)
{
    if (!source)
        return;
    QList<Item> items;
    for (DSColumn *column : source->sortedColumns())
        if (std::optional<Source> item = m_kind.sourceOf(column))
            items.append({item->title, item->enabled, {},
                          [this, copyOnto = std::move(item->copyOnto)](QObject *sender) { copy(sender, copyOnto); }});
    appendItems(menu, items);
}

void DSColumnCopyMenuDelegate::copy(QObject *sender, const std::function<void(DSColumn *)> &copyOnto)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    if (columns.isEmpty())
        return;
    for (DSColumn *column : columns)
        copyOnto(column);
    refreshAfterCopy(columns, sender);
}
