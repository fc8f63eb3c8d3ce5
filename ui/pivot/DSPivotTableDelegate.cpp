/*
 * Serves the pivot grid's cells, headers and ranking as a Qt model over the active pivot.
 * setColumns fixes the columns and the row count; data then works out a cell on request through
 * objectValue, which parses the column's identifier and hands over to a label or a value routine.
 * Formatters and the drawable ditto mark are cached in mutable members, so the const read path can
 * fill them. A header click goes the other way: sortDescriptorsDidChange writes the ranking to the
 * pivot and asks the pane to refresh, which leads back to setColumns.
 */
#include "ui/pivot/DSPivotTableDelegate.h"

#include "model/DSDurationFormatter.h"
#include "model/DSNumberFormatter.h"
#include "model/DSTable.h"
#include "model/DSTextFormatter.h"
#include "model/DSTimeColumn.h"
#include "model/util/ds_labels.h"
#include "pivot/DSColumnAggregation.h"
#include "pivot/DSPivot.h"
#include "pivot/DSPivotInput.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/pivot/ds_pivot_grid_identifier.h"
#include "platform/calendar/DSPlatformDateFormatter.h"
#include "ui/ds_drawable_text.h"

#include <QColor>
#include <QGuiApplication>
#include <QItemSelectionModel>

#include <cmath>
#include <iterator>

const QString DSPivotTableDelegate::dittoMark = QStringLiteral("〃");

DSPivotTableDelegate::DSPivotTableDelegate(DSPivotViewDelegate *owner) : DSStatDocumentTableDelegate(owner) {}

DSPivotTableDelegate::~DSPivotTableDelegate() = default;

DSPivotViewDelegate *DSPivotTableDelegate::pivot_delegate() const
{
    // The cast is unchecked and rests on the constructor, which takes only a DSPivotViewDelegate
    // as owner.
    return static_cast<DSPivotViewDelegate *>(owner());
}

// Unlike the pane's method of the same name, this one never makes a pivot active; without one it
// returns null.
DSPivot *DSPivotTableDelegate::active_pivot() const
{
    DSTable *table = active_table();
    return table ? table->active_pivot() : nullptr;
}

void DSPivotTableDelegate::forgetFreedObjects(const DSFreedObjectsWatch::Freed &freed)
{
    // Generic because the two hashes hold different formatter types; erase hands back the next
    // entry, so the loop advances in one place for both cases.
    const auto forget = [&freed](auto &formatters) {
        for (auto it = formatters.begin(); it != formatters.end();)
            it = freed.contains(it.key()) ? formatters.erase(it) : std::next(it);
    };
    forget(m_numberFormatters);
    forget(m_dateFormatters);
    // m_pivot is only compared by address here, as the object behind it is already gone.
    if (!freed.contains(m_pivot))
        return;
    beginResetModel();
    m_pivot = nullptr;
    m_rows = 0;
    m_columns.clear();
    endResetModel();
}

// Takes over the pane's columns and the pivot's present row count, telling the view as little as
// possible so that it can keep its state.
void DSPivotTableDelegate::setColumns(QList<Column> columns)
{
    watchFreedObjects();
    DSPivot *pivot = active_pivot();
    // Qt counts rows in an int, so the 64-bit count is capped: 3,000,000,000 rows show as
    // 2,147,483,647.
    const int rows = pivot ? int(std::min<int64_t>(pivot->numberOfRows(), INT32_MAX)) : 0;
    const auto identifiers = [](const QList<Column> &list) {
        QStringList result;
        for (const Column &column : list)
            result.append(column.identifier);
        return result;
    };
    // Emptied before anything is announced, so that the cells the view then asks for get
    // formatters looked up afresh.
    m_numberFormatters.clear();
    m_dateFormatters.clear();
    // Functions added or removed are columns announced as such (a column is
    // named by its function's place: a drag changes cells); other rows
    // (other categories) or none of the columns shown make the grid afresh.
    if (pivot == m_pivot && rows == m_rows && !rowsAreNew(identifiers(m_columns), identifiers(columns))) {
        announceColumns(m_columns, std::move(columns), 0, [](const Column &column) { return column.identifier; });
        // A title can change under an unchanged identifier. The test keeps the last section from
        // being 0 - 1 = -1.
        if (!m_columns.isEmpty())
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
        announceCells(m_rows);
        return;
    }
    beginResetModel();
    m_pivot = pivot;
    m_rows = rows;
    m_columns = std::move(columns);
    endResetModel();
}

QString DSPivotTableDelegate::columnIdentifier(int section) const
{
    return section >= 0 && section < m_columns.size() ? m_columns[section].identifier : QString();
}

int DSPivotTableDelegate::sectionOfIdentifier(const QString &identifier) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].identifier == identifier)
            return i;
    return -1;
}

// With no selection the result is -1, which equals no row, so objectValue then exempts no row from
// ditto marks.
int DSPivotTableDelegate::selectedRow() const
{
    QTableView *view = table();
    if (!view || !view->selectionModel())
        return -1;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The row is checked against the pivot's present count, not m_rows, which is only as fresh as the
// last setColumns.
QString DSPivotTableDelegate::objectValue(int section, int row) const
{
    DSPivot *pivot = active_pivot();
    DSTable *table = active_table();
    if (!pivot || !table || row < 0 || row >= pivot->numberOfRows())
        return QString();
    const ds_pivot_grid_identifier_s id = ds_parse_pivot_grid_identifier(columnIdentifier(section));
    QString text;
    switch (id.kind) {
    case ds_pivot_grid_identifier_s::input: {
        const int64_t l = pivot->convertRowToLabelIndex(row);
        text = valueForInput(id.n, pivot, l);
        // A label repeated from the row above shows as a ditto mark, except
        // on the selected row, which always reads in full.
        if (row > 0 && pivot->wantsDittoMarksForPivot(id.n) && row != selectedRow()) {
            // A label covers w label indexes in a row, so l / w numbers its run. With w = 3,
            // indexes 3 and 4 both give 1 and the second shows the mark; 5 and 6 give 1 and 2, so
            // 6 shows its label. Comparing runs instead of texts keeps neighbouring runs apart; w
            // = 0 must not reach the division.
            const int64_t w = pivot->widthForPivot(id.n);
            if (w > 0 && l / w == pivot->convertRowToLabelIndex(row - 1) / w)
                text = dittoMark;
        }
        break;
    }
    case ds_pivot_grid_identifier_s::category:
        text = valueForAggregation(ds_object_cast<DSAggregation>(table->aggregationAtIndex(id.n)), id.m,
                                   pivot->convertRowToValueIndex(row));
        break;
    case ds_pivot_grid_identifier_s::aggregation:
        text = valueForAggregation(ds_object_cast<DSAggregation>(table->aggregationAtIndex(id.n)),
                                   pivot->convertRowToValueIndex(row));
        break;
    case ds_pivot_grid_identifier_s::none:
        break;
    }
    return text.isNull() ? QStringLiteral("") : text;
}

// The choice is made again only when the table's font differs from the one it was made for, since
// testing fonts for each painted cell would be wasteful.
QString DSPivotTableDelegate::shownDittoMark() const
{
    const QFont font = table() ? table()->font() : QGuiApplication::font();
    if (m_shownDitto.isNull() || font != m_dittoFont) {
        m_dittoFont = font;
        m_shownDitto = ds_first_drawable_text(font, {dittoMark, QStringLiteral("″"), QStringLiteral("\"")});
    }
    return m_shownDitto;
}

// Labels repeat every s indexes and each fills w of them. With w = 2 and s = 6, index 9 gives 9 %
// 6 = 3 and 3 / 2 = 1, the label at position 1. A width or stride below 1 has no labels and would
// divide by zero.
QString DSPivotTableDelegate::valueForInput(int64_t n, DSPivot *pivot, int64_t l) const
{
    const int64_t w = pivot->widthForPivot(n), s = pivot->strideForPivot(n);
    if (w < 1 || s < 1)
        return QString();
    const QString label = pivot->labelForPivot(n, (l % s) / w);
    DSPivotInput *input = pivot->inputAtIndex(n);
    DSColumn *column = input ? input->column() : nullptr;
    if (auto *format = column ? ds_object_cast<DSTextFormatter>(column->text_formatter()) : nullptr;
        format && !label.isNull())
        return format->formatString(label);
    return label;
}

// Tries the forms in a fixed order: the aggregation's own string, "-" for NaN, the number format,
// then the date format. A null string falls through to the number, and with no formatter at all
// the cell stays empty.
QString DSPivotTableDelegate::valueForAggregation(DSAggregation *aggregation, int64_t v) const
{
    if (!aggregation)
        return QString();
    if (aggregation->hasStringValue())
        if (const QString text = aggregation->formattedStringAtIndex(v); !text.isNull())
            return text;
    const double x = aggregation->doubleValueAtIndex(v);
    if (std::isnan(x))
        return QStringLiteral("-");
    if (const DSDurationFormatter *formatter = numberFormatterForAggregation(aggregation))
        return ds_format_number(formatter, x);
    if (const DSPlatformDateFormatter *formatter = dateFormatterForAggregation(aggregation))
        return ds_format_time(formatter, x);
    return QString();
}

// The value of one category in a row; only the number format applies here, with neither a string
// nor a date form tried.
QString DSPivotTableDelegate::valueForAggregation(DSAggregation *aggregation, int64_t category, int64_t v) const
{
    if (!aggregation)
        return QString();
    const double x = aggregation->doubleValueAtIndex(v, category);
    if (std::isnan(x))
        return QStringLiteral("-");
    return ds_format_number(numberFormatterForAggregation(aggregation), x);
}

// A null result is cached too, so an aggregation without a formatter is asked once. The hash
// shares ownership of the formatter, so use the returned pointer at once and do not keep it past
// setColumns or forgetFreedObjects.
const DSDurationFormatter *DSPivotTableDelegate::numberFormatterForAggregation(DSAggregation *aggregation) const
{
    if (auto found = m_numberFormatters.constFind(aggregation); found != m_numberFormatters.constEnd())
        return found->get();
    std::shared_ptr<const DSDurationFormatter> formatter;
    if (aggregation->hasNumberFormatter())
        if (DSNumberFormatter *format = aggregation->numberFormatter())
            formatter = format->NSNumberFormatter();
    m_numberFormatters.insert(aggregation, formatter);
    return formatter.get();
}

// Only an aggregation over a time column gets one. Its time unit is read at the first lookup and
// holds until setColumns clears the cache.
const DSPlatformDateFormatter *DSPivotTableDelegate::dateFormatterForAggregation(DSAggregation *aggregation) const
{
    if (auto found = m_dateFormatters.constFind(aggregation); found != m_dateFormatters.constEnd())
        return found->get();
    std::shared_ptr<DSPlatformDateFormatter> formatter;
    if (auto *columnAggregation = ds_object_cast<DSColumnAggregation>(aggregation))
        if (auto *time = ds_kind_cast<DSTimeColumn>(columnAggregation->column()))
            formatter = time->formatterForTimeUnit(columnAggregation->timeUnit());
    m_dateFormatters.insert(aggregation, formatter);
    return formatter.get();
}

// The refresh test breaks a loop: refreshView sets the header's sort indicator, whose signal comes
// back here.
void DSPivotTableDelegate::sortDescriptorsDidChange(int section, Qt::SortOrder order)
{
    DSPivotViewDelegate *pane = pivot_delegate();
    DSPivot *pivot = active_pivot();
    DSTable *source = active_table();
    if (!pane || pane->is_refreshing() || !pivot || !source)
        return;
    const ds_pivot_grid_identifier_s id = ds_parse_pivot_grid_identifier(columnIdentifier(section));
    const bool ranks = id.kind == ds_pivot_grid_identifier_s::aggregation ||
                       id.kind == ds_pivot_grid_identifier_s::category;
    pivot->setSort_by_aggregation(ranks ? ds_object_cast<DSAggregation>(source->aggregationAtIndex(id.n)) : nullptr);
    if (ranks)
        pivot->setSort_aggregation_category(id.m);
    // Section -1 carries no direction of its own, so the pivot keeps the one it had.
    if (section >= 0)
        pivot->setSort_aggregation_ascending(order == Qt::AscendingOrder);
    pane->refreshView(table());
}

// The model is a flat table: a valid parent is a cell, and cells have no children.
int DSPivotTableDelegate::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DSPivotTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DSPivotTableDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QString text = objectValue(index.column(), index.row());
        return text == dittoMark ? shownDittoMark() : text;
    }
    case Qt::ForegroundRole:
        // Compared with the mark itself, not the substitute DisplayRole may return, so the grey
        // also holds in fonts that lack the mark.
        return objectValue(index.column(), index.row()) == dittoMark ? QVariant(QColor(Qt::lightGray)) : QVariant();
    case Qt::TextAlignmentRole: {
        const bool label = ds_parse_pivot_grid_identifier(columnIdentifier(index.column())).kind ==
                           ds_pivot_grid_identifier_s::input;
        return int((label ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    default:
        return DSStatDocumentTableDelegate::data(index, role);
    }
}

QVariant DSPivotTableDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].title;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    // The first click on a section ranks descending, with the largest values on top; Qt's header
    // asks for this role then.
    case Qt::InitialSortOrderRole:
        return int(Qt::DescendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags DSPivotTableDelegate::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
