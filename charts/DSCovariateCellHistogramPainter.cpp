#include "charts/DSCovariateCellHistogramPainter.h"

#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnSelection.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"

QVariantList DSCovariateCellHistogramPainter::binsForCells(const DSColumnSelection &columns, const int32_t *byIndex,
                                                           qint64 count, qint64 binCount, double resolution,
                                                           double min, double max, bool empty, const uint8_t *mask,
                                                           qint64 length)
{
    QVariantList cells;
    if (byIndex) {
        auto *column = ds_object_cast<DSNumericColumn>(columns.columnAtIndex(0));
        if (!column)
            return cells;
        const uint8_t *rows = nullptr;
        const qint64 rowsLength = column->getNonmissingMask(&rows, mask, length);
        return column->multipleBinsForMask(rows, rowsLength, byIndex, count, binCount, resolution, min, max, empty);
    }
    if (showsPairedDifferences(columns)) {
        DSTable *table = columns.table();
        for (const ColumnPair &pair : columnPairsForColumns(columns)) {
            auto *first = ds_object_cast<DSNumericColumn>(pair.first);
            auto *second = ds_object_cast<DSNumericColumn>(pair.second);
            std::optional<QVariantList> bins;
            if (first && second && table) {
                const uint8_t *rows = nullptr;
                const qint64 rowsLength = table->getNonmissingMask(&rows, {first, second}, mask, length);
                bins = second->binsForDifferencesOverColumn(first, rows, rowsLength, binCount, resolution, min, max,
                                                            empty);
            }
            cells.append(QVariant(bins.value_or(QVariantList())));
        }
        return cells;
    }
    for (DSColumn *c : columns.columns()) {
        auto *column = ds_object_cast<DSNumericColumn>(c);
        std::optional<QVariantList> bins;
        if (column) {
            const uint8_t *rows = nullptr;
            const qint64 rowsLength = column->getNonmissingMask(&rows, mask, length);
            bins = column->binsForMask(rows, rowsLength, binCount, resolution, min, max, empty);
        }
        cells.append(QVariant(bins.value_or(QVariantList())));
    }
    return cells;
}

qint64 DSCovariateCellHistogramPainter::binRows(const QVariant &object)
{
    return object.toList().size();
}

QVariant DSCovariateCellHistogramPainter::binLabel(const QVariant &object, qint64 row)
{
    const QVariantList bins = object.toList();
    return row >= 0 && row < bins.size() ? bins[row].toMap().value(QStringLiteral("lower")) : QVariant();
}

QVariant DSCovariateCellHistogramPainter::binCount(const QVariant &object, qint64 row)
{
    const QVariantList bins = object.toList();
    return row >= 0 && row < bins.size() ? bins[row].toMap().value(QStringLiteral("count")) : QVariant();
}

bool DSCovariateCellHistogramPainter::willDrawColumns(const DSColumnSelection &columns)
{
    return willDrawColumnsOfGraphType(columns, 0);
}

QVariantList DSCovariateCellHistogramPainter::objectArrayForNumericColumns(const DSColumnSelection &columns,
                                                                           const SharedRange &range,
                                                                           const int32_t *byIndex, qint64 count,
                                                                           DSStyle *, const uint8_t *mask,
                                                                           qint64 length)
{
    return binsForCells(columns, byIndex, count, range.bins, range.resolution, range.min, range.max, true, mask,
                        length);
}

bool DSCovariateCellHistogramPainter::willDrawCellForObject(const QVariant &object)
{
    for (const QVariant &bin : object.toList())
        if (bin.toMap().value(QStringLiteral("count")).toDouble() != 0)
            return true;
    return false;
}

void DSCovariateCellHistogramPainter::drawCellForObject(const QVariant &object, DSColumn *column, DSStyle *style,
                                                        const DSRect &bounds, bool, DSGraphicsContext *context)
{
    style->push();
    style->setTextStyle(nullptr, QStringLiteral("HistogramCountTextStyle"));
    style->setTextStyle(nullptr, QStringLiteral("HistogramValueTextStyle"));
    DSStatHistogramPainter::drawHistogram(object.toList(), temp_resolution, schemeOf(column), bounds.height(), style,
                                          bounds, context);
    style->pop();
}

qint64 DSCovariateCellHistogramPainter::numberOfInfoRowsForObject(const QVariant &object, DSColumn *)
{
    return binRows(object);
}

QVariant DSCovariateCellHistogramPainter::infoLabelForObject(const QVariant &object, qint64 row, DSColumn *)
{
    return binLabel(object, row);
}

QVariant DSCovariateCellHistogramPainter::infoValueForObject(const QVariant &object, qint64 row, DSColumn *)
{
    return binCount(object, row);
}
