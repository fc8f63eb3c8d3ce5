/*
 * Presents the active table's aggregations as a flat list with a check box, a function title and a
 * column name, and handles their removal, insertion and highlighting. listedObjects() follows the
 * table's own aggregation index, the same index that removeItemAtIndex() and insertItem() pass
 * back to the table. Titles and the selection come from the pivot pane, which is the owner. The
 * check box is the one value edited through setData(), which writes to the aggregation first and
 * then has the pane refresh.
 */
#include "ui/pivot/DSPivotFunctionListTableDelegate.h"

#include "charts/DSStyle.h"
#include "model/DSTable.h"
#include "pivot/DSAggregationInput.h"
#include "pivot/DSColumnAggregation.h"
#include "pivot/DSComputeDifferenceAggregation.h"
#include "pivot/DSComputeDivisionAggregation.h"
#include "ui/pivot/DSPivotViewDelegate.h"

#include <QComboBox>

namespace {

// The position is the section number, so the order has to match the titles in headerData(), and
// the count has to match the 3 in columnIdentifier(), columnCount() and headerData().
const char *const k_columns[] = {"enabled", "function", "name"};

// The null string for a missing button or tag is what makes functionTitle() try its next source.
QString titleOfTag(const QComboBox *button, qint64 tag)
{
    if (!button)
        return QString();
    const int i = button->findData(int(tag));
    return i >= 0 ? button->itemText(i) : QString();
}

} // namespace

DSPivotFunctionListTableDelegate::DSPivotFunctionListTableDelegate(DSPivotViewDelegate *owner)
    : DSStatDocumentTableDelegate(owner)
{
}

DSPivotViewDelegate *DSPivotFunctionListTableDelegate::pivot_delegate() const
{
    // The cast relies on the constructor, which accepts only a DSPivotViewDelegate as owner.
    return static_cast<DSPivotViewDelegate *>(owner());
}

DSAggregation *DSPivotFunctionListTableDelegate::aggregationAtRow(int row) const
{
    return ds_object_cast<DSAggregation>(objectAtRow(row));
}

DSObjectList DSPivotFunctionListTableDelegate::listedObjects() const
{
    DSObjectList aggregations;
    if (DSTable *table = active_table())
        for (qsizetype i = 0, n = table->sortedAggregations().size(); i < n; ++i)
            aggregations.append(table->aggregationAtIndex(i));
    return aggregations;
}

QString DSPivotFunctionListTableDelegate::functionTitle(DSAggregation *aggregation) const
{
    auto *columnAggregation = ds_object_cast<DSColumnAggregation>(aggregation);
    if (!columnAggregation)
        return aggregation->functionName();
    DSPivotViewDelegate *pane = pivot_delegate();
    // The pop-up for the aggregation's own column is asked first, then the one the pane gives for
    // no column; if neither lists the tag, the aggregation's own function name is used.
    QString title = titleOfTag(pane->functionButtonForColumn(columnAggregation->column()), columnAggregation->tag());
    if (title.isNull())
        title = titleOfTag(pane->functionButtonForColumn(nullptr), columnAggregation->tag());
    return title.isNull() ? aggregation->functionName() : title;
}

QString DSPivotFunctionListTableDelegate::columnIdentifier(int section) const
{
    return section >= 0 && section < 3 ? QString::fromLatin1(k_columns[section]) : QString();
}

QString DSPivotFunctionListTableDelegate::pasteboardItemType() const
{
    return QStringLiteral("org.quillmoth.ostrel.aggregation-index");
}

QVariant DSPivotFunctionListTableDelegate::removeItemAtIndex(int row)
{
    DSTable *table = active_table();
    // The variant carries a bare address and does not keep the aggregation alive. insertItem()
    // reads it back as a DSManagedObject, so the two methods have to change together.
    return table ? QVariant::fromValue(static_cast<void *>(table->removeAggregationFromIndex(row))) : QVariant();
}

void DSPivotFunctionListTableDelegate::insertItem(const QVariant &item, int row)
{
    if (DSTable *table = active_table())
        if (auto *aggregation = static_cast<DSManagedObject *>(item.value<void *>()))
            table->insertAggregation(aggregation, row);
}

QColor DSPivotFunctionListTableDelegate::backgroundColorForRow(int row, const QString &identifier, DSStyle *style) const
{
    const QList<DSAggregation *> selected = pivot_delegate()->active_aggregations();
    DSAggregation *r = aggregationAtRow(row);
    // Only the name cell is coloured, and only while exactly one aggregation is selected, as the
    // colours show what that one is computed from.
    if (identifier != QLatin1String("name") || selected.size() != 1 || !r || !style)
        return {};
    DSAggregation *s = selected.first();
    const auto colour = [style](const char *key) { return style->NSColorForKey(QString::fromLatin1(key)); };
    // The two operands of a difference or a quotient have colours of their
    // own, the second operand's first.
    const char *second = nullptr, *first = nullptr;
    if (ds_object_cast<DSComputeDifferenceAggregation>(s))
        second = "ColumnSubtrahendHighlightColor", first = "ColumnMinuendHighlightColor";
    else if (ds_object_cast<DSComputeDivisionAggregation>(s))
        second = "ColumnDivisorHighlightColor", first = "ColumnDividendHighlightColor";
    // For A - B, B is input 1 and gets the subtrahend colour, A is input 0 and gets the minuend
    // colour. If both inputs are the same aggregation, the second operand's colour wins. Other
    // rows stay uncoloured and do not reach the summand loop.
    if (second)
        return r == s->inputAggregationAtIndex(1) ? colour(second)
               : r == s->inputAggregationAtIndex(0) ? colour(first)
                                                    : QColor();
    // For the remaining kinds of aggregation, a row gets the same colour whichever input it is.
    for (DSAggregationInput *input : s->sortedInputs())
        if (input->aggregation() == r)
            return colour("ColumnSummandHighlightColor");
    return {};
}

int DSPivotFunctionListTableDelegate::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list and has no children, as Qt's item models expect of
    // a table.
    return parent.isValid() ? 0 : numberOfObjectRows();
}

int DSPivotFunctionListTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant DSPivotFunctionListTableDelegate::data(const QModelIndex &index, int role) const
{
    DSAggregation *aggregation = index.isValid() ? aggregationAtRow(index.row()) : nullptr;
    if (!aggregation)
        return {};
    const QString identifier = columnIdentifier(index.column());
    // The check box column has no text of its own; roles other than the check state go to the
    // base.
    if (identifier == QLatin1String("enabled"))
        return role == Qt::CheckStateRole ? QVariant(aggregation->is_enabled() ? Qt::Checked : Qt::Unchecked)
                                          : DSStatDocumentTableDelegate::data(index, role);
    if (role == Qt::DisplayRole)
        return identifier == QLatin1String("function") ? functionTitle(aggregation) : aggregation->columnName();
    return DSStatDocumentTableDelegate::data(index, role);
}

QVariant DSPivotFunctionListTableDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"", "Function", "Column"};
    return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
}

bool DSPivotFunctionListTableDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    DSAggregation *aggregation = index.isValid() ? aggregationAtRow(index.row()) : nullptr;
    // Refuses edits other than a check state in the check box column, so the function and name
    // cells cannot be changed here.
    if (!aggregation || role != Qt::CheckStateRole || columnIdentifier(index.column()) != QLatin1String("enabled"))
        return false;
    // Only Qt::Checked enables; a partially checked value counts as off.
    aggregation->setIs_enabled(value.toInt() == Qt::Checked);
    pivot_delegate()->refreshView(table());
    return true;
}

Qt::ItemFlags DSPivotFunctionListTableDelegate::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = DSStatDocumentTableDelegate::flags(index);
    // Qt's standard item delegate toggles a check box only with this flag, so without it a click
    // would not reach setData().
    if (index.isValid() && columnIdentifier(index.column()) == QLatin1String("enabled"))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
