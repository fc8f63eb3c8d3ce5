#include "ui/menus/DSColumnCopyMenuDelegate.h"

#include "model/DSDataRoot.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTextDataColumn.h"
#include "platform/predicate/DSPredicate.h"
#include "ui/menus/ds_derived_column_actions.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QMenu>

namespace {

bool isStoredNumericOrText(const DSColumn *column)
{
    return dynamic_cast<const DSNumericDataColumn *>(column) || dynamic_cast<const DSTextDataColumn *>(column);
}

} // namespace

DSColumnCopyMenuDelegate::DSColumnCopyMenuDelegate(DSStatDocumentWindow *document, QString title, QString name,
                                                   QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent), m_title(std::move(title)), m_name(std::move(name))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSColumnCopyMenuDelegate::menuLayout()
{
    return {m_title, m_name, {}};
}

void DSColumnCopyMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    clearMenu(menu);
    DSStatDocumentWindow *document = this->document();
    DSTable *active = document ? document->active_table() : nullptr;
    if (!active)
        return;
    DSDataRoot *root = document->data_root();
    // A table's submenu is told from the top-level menu by its name.
    if (menu->objectName() != m_name) {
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
    for (DSColumn *column : source->sortedColumns()) {
        std::optional<Source> item = sourceOf(column);
        if (!item)
            continue;
        QAction *action = menu->addAction(item->title);
        action->setEnabled(item->enabled);
        connect(action, &QAction::triggered, this,
                [this, action, copyOnto = std::move(item->copyOnto)] { copy(action, copyOnto); });
    }
}

void DSColumnCopyMenuDelegate::copy(QObject *sender, const std::function<void(DSColumn *)> &copyOnto)
{
    DSStatDocumentWindow *document = this->document();
    const QList<DSColumn *> columns = ds_acted_on_columns(document);
    if (columns.isEmpty())
        return;
    for (DSColumn *column : columns)
        copyOnto(column);
    document->refreshSummaryViewForColumns(columns);
    document->refreshView(sender);
}

DSColumnCategoryLabelMenuDelegate::DSColumnCategoryLabelMenuDelegate(DSStatDocumentWindow *document, QObject *parent)
    : DSColumnCopyMenuDelegate(document, tr("Copy Category Labels"), QStringLiteral("copy_category_labels_menu"), parent)
{
}

std::optional<DSColumnCopyMenuDelegate::Source> DSColumnCategoryLabelMenuDelegate::sourceOf(DSColumn *column) const
{
    if (!column->treat_as_categories())
        return std::nullopt;
    const QCborMap labels = column->category_labels();
    const QString title = labels.size() == 1 ? QStringLiteral("%1 (1 label)").arg(column->name())
                                             : QStringLiteral("%1 (%2 labels)").arg(column->name()).arg(labels.size());
    return Source{title, !labels.isEmpty(), [labels](DSColumn *target) { target->setCategory_labels(labels); }};
}

DSColumnCategoryOrderMenuDelegate::DSColumnCategoryOrderMenuDelegate(DSStatDocumentWindow *document, QObject *parent)
    : DSColumnCopyMenuDelegate(document, tr("Copy Category Order"), QStringLiteral("copy_category_order_menu"), parent)
{
}

std::optional<DSColumnCopyMenuDelegate::Source> DSColumnCategoryOrderMenuDelegate::sourceOf(DSColumn *column) const
{
    const QCborArray order = column->ordered_values();
    if (!column->treat_as_categories() || !column->categoriesCanBeReordered() || order.isEmpty())
        return std::nullopt;
    const QString title = order.size() == 1 ? QStringLiteral("%1 (1 categories)").arg(column->name())
                                            : QStringLiteral("%1 (%2 categories)").arg(column->name()).arg(order.size());
    return Source{title, true, [order](DSColumn *target) { target->setOrdered_values(order); }};
}

DSColumnMissingValuesMenuDelegate::DSColumnMissingValuesMenuDelegate(DSStatDocumentWindow *document, QObject *parent)
    : DSColumnCopyMenuDelegate(document, tr("Copy Missing Values"), QStringLiteral("copy_missing_values_menu"), parent)
{
}

std::optional<DSColumnCopyMenuDelegate::Source> DSColumnMissingValuesMenuDelegate::sourceOf(DSColumn *column) const
{
    const DSPredicatePtr predicate = column->missing_values_predicate();
    if (!isStoredNumericOrText(column) || !column->apply_missing_values_predicate() || !predicate)
        return std::nullopt;
    return Source{QStringLiteral("%1 [%2]").arg(column->name(), predicate->toString()), true,
                  [predicate](DSColumn *target) {
                      if (isStoredNumericOrText(target))
                          target->setMissing_values_predicate(predicate);
                  }};
}
