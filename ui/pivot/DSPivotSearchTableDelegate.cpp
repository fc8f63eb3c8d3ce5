/*
 * Lists the pane's filtered columns as table rows and pairs each with a lazily requested chart.
 * The rows come from listedObjects, which the base class turns into row objects, and data maps a
 * row back to its column on each request. Painting the image cell is what asks the chart builder
 * for an image, and the builder's callback then announces the row as changed so that it is painted
 * again.
 */
#include "ui/pivot/DSPivotSearchTableDelegate.h"

#include "charts/DSMiniChartBuilder.h"
#include "model/DSColumn.h"
#include "model/DSTable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/pivot/DSPivotViewDelegate.h"

#include <QImage>
#include <QPointer>
#include <QTableView>

DSPivotSearchTableDelegate::DSPivotSearchTableDelegate(DSPivotViewDelegate *owner)
    : DSStatDocumentTableDelegate(owner), m_charts(std::make_unique<DSMiniChartBuilder>([owner] {
          // The lambda reads the table, masks and style each time it is called, so charts follow
          // the pane's current state and not that at construction. Without a document the zoom
          // mask is an empty reference.
          DSDocumentContext *document = owner->document();
          return DSMiniChartInputs{owner->active_table(), owner->getMask(),
                                   document ? document->getZoomMask() : DSRowMaskRef(), owner->style()};
      }))
{
}

DSPivotSearchTableDelegate::~DSPivotSearchTableDelegate() = default;

DSPivotViewDelegate *DSPivotSearchTableDelegate::pivot_delegate() const
{
    // The cast holds because the constructor accepts only a DSPivotViewDelegate as owner.
    return static_cast<DSPivotViewDelegate *>(owner());
}

DSColumn *DSPivotSearchTableDelegate::columnAtRow(int row) const
{
    // Only columns are listed.
    return static_cast<DSColumn *>(objectAtRow(row));
}

DSObjectList DSPivotSearchTableDelegate::listedObjects() const
{
    // Rows keep the order of filtered_column_indices; with no active table the list is empty.
    DSObjectList columns;
    if (DSTable *table = active_table())
        for (qint64 index : pivot_delegate()->filtered_column_indices())
            columns.append(table->columnAtIndex(index));
    return columns;
}

void DSPivotSearchTableDelegate::reloadTableAfterImageUpdate(DSColumn *column)
{
    // The column may have been filtered out while its chart was drawn; a negative row then means
    // nothing to redraw.
    if (const int row = rowOfObject(column); row >= 0)
        Q_EMIT dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
}

QString DSPivotSearchTableDelegate::columnIdentifier(int section) const
{
    // Other sections get an empty identifier, which data leaves to the base class.
    return section == 0 ? QStringLiteral("column") : section == 1 ? QStringLiteral("image") : QString();
}

bool DSPivotSearchTableDelegate::shouldBoldfaceRow(int row, const QString &) const
{
    DSTable *table = active_table();
    DSColumn *column = columnAtRow(row);
    return table && column && table->apply_frequency_weights() && table->frequency_weights_column() == column;
}

bool DSPivotSearchTableDelegate::shouldItalicizeRow(int row, const QString &) const
{
    DSColumn *column = columnAtRow(row);
    return column && !column->sortedJoinConditions().isEmpty();
}

int DSPivotSearchTableDelegate::rowCount(const QModelIndex &parent) const
{
    // The model is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : numberOfObjectRows();
}

int DSPivotSearchTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant DSPivotSearchTableDelegate::data(const QModelIndex &index, int role) const
{
    DSColumn *column = index.isValid() ? columnAtRow(index.row()) : nullptr;
    if (!column)
        return {};
    const QString identifier = columnIdentifier(index.column());
    // A column named "age" with the title "Age in years" shows as "age (Age in years)"; without a
    // title it shows as "age".
    if (identifier == QLatin1String("column") && role == Qt::DisplayRole)
        return column->title().isEmpty() ? column->name()
                                         : QStringLiteral("%1 (%2)").arg(column->name(), column->title());
    if (identifier == QLatin1String("image") && role == Qt::DecorationRole) {
        // The callback can run after this list is gone, so it holds a guarded pointer. The
        // const_cast is needed because data is const while the callback emits dataChanged.
        QPointer<DSPivotSearchTableDelegate> self = const_cast<DSPivotSearchTableDelegate *>(this);
        m_charts->refreshImageForColumn(column, table(), [self, column] {
            if (self)
                self->reloadTableAfterImageUpdate(column);
        });
        // temp_image wins when it is set, then last_image; with neither, the cell has no
        // decoration.
        const auto &image = column->temp_image() ? column->temp_image() : column->last_image();
        return image ? QVariant(*image) : QVariant();
    }
    return DSStatDocumentTableDelegate::data(index, role);
}
