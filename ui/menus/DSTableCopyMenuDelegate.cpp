/*
 * Fills a submenu with source tables and copies one kind of setting from the chosen one into the
 * active table. A Kind pairs two functions: sourceOf decides whether and how a table is listed,
 * copy does the transfer. menuNeedsUpdate() rebuilds the items at each opening and ties them to
 * table indexes, and copyFromTableAtIndex() looks up both tables again when an item is chosen,
 * runs the copy and then refreshes. Labels are matched by column name, missing values by name and
 * kind, and label colors are replaced as a whole.
 */
#include "ui/menus/DSTableCopyMenuDelegate.h"

#include "model/DSColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "platform/predicate/DSPredicate.h"
#include "ui/document/DSDocumentContext.h"

#include <QAction>
#include <QHash>
#include <QPair>
#include <QMenu>

#include <algorithm>

namespace {

bool hasLabels(const DSColumn *column)
{
    // Labels still stored on a column that is no longer treated as categories do not count.
    return column->treat_as_categories() && !column->category_labels().isEmpty();
}

// The test for a source column: its predicate has to exist and be applied, so one that is stored
// but switched off is not copied.
bool copiesMissingValues(const DSColumn *column)
{
    return column->missingValuesCanBeCopied() &&
           column->apply_missing_values_predicate() && column->missing_values_predicate();
}

// A column's name and kind: a predicate copied by name goes to a column of
// the kind it reads.
using NameAndKind = QPair<QString, int>;

NameAndKind nameAndKind(const DSColumn *column)
{
    return {column->name(), int(column->kind())};
}

// The applied predicates of the source's columns, by name and kind.
QHash<NameAndKind, DSPredicatePtr> predicatesByName(const DSTable *source)
{
    QHash<NameAndKind, DSPredicatePtr> byName;
    // If two source columns share name and kind, the later one wins, since insert() replaces the
    // earlier value.
    for (DSColumn *column : source->columns())
        if (copiesMissingValues(column))
            byName.insert(nameAndKind(column), column->missing_values_predicate());
    return byName;
}

std::optional<DSTableCopyMenuDelegate::Source> tableLabelSetsSource(DSTable *table, DSTable *active)
{
    const QList<DSColumn *> columns = table->columns();
    const qsizetype k = std::count_if(columns.begin(), columns.end(), hasLabels);
    if (k == 0)
        return std::nullopt;
    // The active table is listed too, but disabled, since it cannot be its own source.
    return DSTableCopyMenuDelegate::Source{DSTableCopyMenuDelegate::titleWithCount(table->name(), k, "label set",
                                                                                   "label sets"),
                                           table != active, true};
}

void copyCategoryLabels(DSTable *source, DSTable *target)
{
    QHash<QString, QCborMap> byName;
    // Labels are keyed by name alone, so the kinds of the two columns may differ; of two labelled
    // source columns with one name the later wins.
    for (DSColumn *column : source->columns())
        if (hasLabels(column))
            byName.insert(column->name(), column->category_labels());
    for (DSColumn *column : target->columns()) {
        const auto found = byName.constFind(column->name());
        // A target column without a labelled namesake keeps its own labels and setting.
        if (found == byName.constEnd())
            continue;
        column->setCategory_labels(*found);
        // Without this flag the copied labels would not count, as hasLabels() asks for both.
        column->setTreat_as_categories(true);
    }
}

std::optional<DSTableCopyMenuDelegate::Source> tableMissingValuesSource(DSTable *table, DSTable *active)
{
    const QList<DSColumn *> columns = table->columns();
    if (std::none_of(columns.begin(), columns.end(), copiesMissingValues))
        return std::nullopt;
    return DSTableCopyMenuDelegate::Source{table->name(), table != active, true};
}

// Collects the source's predicates before it walks the target, so the target's columns are matched
// against a fixed set.
void copyMissingValues(DSTable *source, DSTable *target)
{
    const QHash<NameAndKind, DSPredicatePtr> byName = predicatesByName(source);
    for (DSColumn *column : target->columns()) {
        const auto found = byName.constFind(nameAndKind(column));
        // The target column has to accept a predicate as well; a match in name and kind is not
        // enough.
        if (!column->missingValuesCanBeCopied() || found == byName.constEnd())
            continue;
        column->setMissing_values_predicate(*found);
        column->setApply_missing_values_predicate(true);
    }
}

std::optional<DSTableCopyMenuDelegate::Source> tableLabelColorsSource(DSTable *table, DSTable *active)
{
    // Left out altogether, where the other two kinds list the active table as a disabled item.
    if (table == active)
        return std::nullopt;
    const qsizetype count = table->label_colors().size();
    // A table without colours is listed but copies nothing.
    return DSTableCopyMenuDelegate::Source{DSTableCopyMenuDelegate::titleWithCount(table->name(), count, "color",
                                                                                   "colors"),
                                           true, count > 0};
}

void copyLabelColors(DSTable *source, DSTable *target)
{
    // Goes through the property list of the one key, so the target's colors are replaced and not
    // merged.
    target->setValue(QVariant::fromValue(source->propertyListForKey(QStringLiteral("label_colors"))),
                     QStringLiteral("label_colors"));
}

} // namespace

const DSTableCopyMenuDelegate::Kind DSTableCopyMenuDelegate::categoryLabels{
    QT_TR_NOOP("Copy Other Table's Category Labels"), "copy_other_tables_category_labels_menu", tableLabelSetsSource,
    copyCategoryLabels};
const DSTableCopyMenuDelegate::Kind DSTableCopyMenuDelegate::missingValues{
    QT_TR_NOOP("Copy Other Table's Missing Values"), "copy_other_tables_missing_values_menu", tableMissingValuesSource,
    copyMissingValues};
const DSTableCopyMenuDelegate::Kind DSTableCopyMenuDelegate::labelColors{
    QT_TR_NOOP("Copy Other Table's Label Colors"), "copy_other_tables_label_colors_menu", tableLabelColorsSource,
    copyLabelColors};

DSTableCopyMenuDelegate::DSTableCopyMenuDelegate(DSDocumentContext *document, const Kind &kind, QObject *parent)
    : DSCopySubmenuDelegate(document, tr(kind.title), QString::fromLatin1(kind.name), parent), m_kind(kind)
{
}

void DSTableCopyMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // Cleared before the document is checked, so that without a document the submenu is empty and
    // shows no items from an earlier opening.
    clearMenu(menu);
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    DSTable *active = document->active_table();
    QList<Item> items;
    for (DSTable *table : document->data_root()->sortedTables()) {
        const std::optional<Source> source = m_kind.sourceOf(table, active);
        if (!source)
            continue;
        const qint64 index = table->index();
        // The command keeps the table's index and not its pointer, so the table is looked up when
        // the item is chosen. A source that copies nothing gets an empty function.
        items.append({source->title, source->enabled, qlonglong(index),
                      source->copies ? [this, index](QObject *sender) { copyFromTableAtIndex(index, sender); }
                                     : std::function<void(QObject *)>()});
    }
    appendItems(menu, items);
}

void DSTableCopyMenuDelegate::copyFromTableAtIndex(qint64 index, QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *target = document ? document->active_table() : nullptr;
    // Stays null without a document, without an active table or when no table has the index; the
    // one test below covers all three.
    DSTable *source = target ? document->data_root()->tableAtIndex(index) : nullptr;
    if (!source)
        return;
    m_kind.copy(source, target);
    refreshAfterCopy(target->columns(), sender);
}
