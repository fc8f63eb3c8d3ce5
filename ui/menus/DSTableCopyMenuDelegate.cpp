#include "ui/menus/DSTableCopyMenuDelegate.h"

#include "model/DSDataRoot.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTextDataColumn.h"
#include "platform/predicate/DSPredicate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QHash>
#include <QMenu>

#include <algorithm>

namespace {

bool hasLabels(const DSColumn *column)
{
    return column->treat_as_categories() && !column->category_labels().isEmpty();
}

bool appliesMissingValues(const DSColumn *column)
{
    return (dynamic_cast<const DSNumericDataColumn *>(column) || dynamic_cast<const DSTextDataColumn *>(column)) &&
           column->apply_missing_values_predicate() && column->missing_values_predicate();
}

// The applied predicates of the source's columns of class T, by name.
template <class T>
QHash<QString, DSPredicatePtr> predicatesByName(const DSTable *source)
{
    QHash<QString, DSPredicatePtr> byName;
    for (DSColumn *column : source->columns())
        if (dynamic_cast<T *>(column) && appliesMissingValues(column))
            byName.insert(column->name(), column->missing_values_predicate());
    return byName;
}

} // namespace

DSTableCopyMenuDelegate::DSTableCopyMenuDelegate(DSStatDocumentWindow *document, QString title, QString name,
                                                 QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent), m_title(std::move(title)), m_name(std::move(name))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSTableCopyMenuDelegate::menuLayout()
{
    return {m_title, m_name, {}};
}

void DSTableCopyMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    clearMenu(menu);
    DSStatDocumentWindow *document = this->document();
    if (!document)
        return;
    DSTable *active = document->active_table();
    for (DSTable *table : document->data_root()->sortedTables()) {
        const std::optional<Source> source = sourceOf(table, active);
        if (!source)
            continue;
        QAction *item = menu->addAction(source->title);
        item->setData(qlonglong(table->index()));
        item->setEnabled(source->enabled);
        if (source->copies)
            connect(item, &QAction::triggered, this,
                    [this, item] { copyFromTableAtIndex(item->data().toLongLong(), item); });
    }
}

void DSTableCopyMenuDelegate::copyFromTableAtIndex(qint64 index, QObject *sender)
{
    DSStatDocumentWindow *document = this->document();
    DSTable *target = document ? document->active_table() : nullptr;
    DSTable *source = target ? document->data_root()->tableAtIndex(index) : nullptr;
    if (!source)
        return;
    copy(source, target);
    document->refreshSummaryViewForColumns(target->columns());
    document->refreshView(sender);
}

DSTableCopyCategoryLabelsMenuDelegate::DSTableCopyCategoryLabelsMenuDelegate(DSStatDocumentWindow *document,
                                                                             QObject *parent)
    : DSTableCopyMenuDelegate(document, tr("Copy Other Table's Category Labels"),
                              QStringLiteral("copy_other_tables_category_labels_menu"), parent)
{
}

std::optional<DSTableCopyMenuDelegate::Source> DSTableCopyCategoryLabelsMenuDelegate::sourceOf(DSTable *table,
                                                                                             DSTable *active) const
{
    const QList<DSColumn *> columns = table->columns();
    const qsizetype k = std::count_if(columns.begin(), columns.end(), hasLabels);
    if (k == 0)
        return std::nullopt;
    const QString title = k == 1 ? QStringLiteral("%1 (1 label set)").arg(table->name())
                                 : QStringLiteral("%1 (%2 label sets)").arg(table->name()).arg(k);
    return Source{title, table != active, true};
}

void DSTableCopyCategoryLabelsMenuDelegate::copy(DSTable *source, DSTable *target)
{
    QHash<QString, QCborMap> byName;
    for (DSColumn *column : source->columns())
        if (hasLabels(column))
            byName.insert(column->name(), column->category_labels());
    for (DSColumn *column : target->columns()) {
        const auto found = byName.constFind(column->name());
        if (found == byName.constEnd())
            continue;
        column->setCategory_labels(*found);
        column->setTreat_as_categories(true);
    }
}

DSTableCopyMissingValuesMenuDelegate::DSTableCopyMissingValuesMenuDelegate(DSStatDocumentWindow *document,
                                                                           QObject *parent)
    : DSTableCopyMenuDelegate(document, tr("Copy Other Table's Missing Values"),
                              QStringLiteral("copy_other_tables_missing_values_menu"), parent)
{
}

std::optional<DSTableCopyMenuDelegate::Source> DSTableCopyMissingValuesMenuDelegate::sourceOf(DSTable *table,
                                                                                            DSTable *active) const
{
    const QList<DSColumn *> columns = table->columns();
    if (std::none_of(columns.begin(), columns.end(), appliesMissingValues))
        return std::nullopt;
    return Source{table->name(), table != active, true};
}

void DSTableCopyMissingValuesMenuDelegate::copy(DSTable *source, DSTable *target)
{
    const QHash<QString, DSPredicatePtr> numeric = predicatesByName<DSNumericDataColumn>(source);
    const QHash<QString, DSPredicatePtr> text = predicatesByName<DSTextDataColumn>(source);
    for (DSColumn *column : target->columns()) {
        const QHash<QString, DSPredicatePtr> *byName = dynamic_cast<DSNumericDataColumn *>(column) ? &numeric
                                                        : dynamic_cast<DSTextDataColumn *>(column)  ? &text
                                                                                                    : nullptr;
        if (!byName || !byName->contains(column->name()))
            continue;
        column->setMissing_values_predicate(byName->value(column->name()));
        column->setApply_missing_values_predicate(true);
    }
}

DSTableCopyLabelColorsMenuDelegate::DSTableCopyLabelColorsMenuDelegate(DSStatDocumentWindow *document,
                                                                       QObject *parent)
    : DSTableCopyMenuDelegate(document, tr("Copy Other Table's Label Colors"),
                              QStringLiteral("copy_other_tables_label_colors_menu"), parent)
{
}

std::optional<DSTableCopyMenuDelegate::Source> DSTableCopyLabelColorsMenuDelegate::sourceOf(DSTable *table,
                                                                                          DSTable *active) const
{
    if (table == active)
        return std::nullopt;
    const qsizetype count = table->label_colors().size();
    const QString title = count == 1 ? QStringLiteral("%1 (1 color)").arg(table->name())
                                     : QStringLiteral("%1 (%2 colors)").arg(table->name()).arg(count);
    // A table without colours is listed but copies nothing.
    return Source{title, true, count > 0};
}

void DSTableCopyLabelColorsMenuDelegate::copy(DSTable *source, DSTable *target)
{
    target->setValue(QVariant::fromValue(source->propertyListForKey(QStringLiteral("label_colors"))),
                     QStringLiteral("label_colors"));
}
