#include "charts/DSCovariateCellPainter.h"

bool DSCovariateCellPainter::willDrawColumns(const DSColumnSelection &)
{
    return false;
}

double DSCovariateCellPainter::extraHeightForColumns(const DSColumnSelection &, DSStyle *, const uint8_t *, qint64)
{
    return 0;
}

QVariantList DSCovariateCellPainter::objectArrayForColumns(const DSColumnSelection &, const int32_t *, qint64,
                                                           DSStyle *, const uint8_t *, qint64, const uint8_t *,
                                                           qint64)
{
    return {};
}

bool DSCovariateCellPainter::willDrawCellForObject(const QVariant &)
{
    return true;
}

void DSCovariateCellPainter::drawCellForObject(const QVariant &, DSColumn *, DSStyle *, const DSRect &, bool,
                                               DSGraphicsContext *)
{
}

QVariant DSCovariateCellPainter::drawLegendForObjectArray(const QVariantList &, const DSColumnSelection &, DSStyle *,
                                                          const DSRect &, const DSRect &, bool, DSGraphicsContext *)
{
    return {};
}

std::shared_ptr<DSColumnCategory> DSCovariateCellPainter::mouseDownInCell(const QVariant &, const DSRect &, DSPoint,
                                                                          const DSColumnSelection &)
{
    return nullptr;
}

std::shared_ptr<DSColumnCategory> DSCovariateCellPainter::mouseDownInLegend(const QVariant &, DSPoint,
                                                                            const DSColumnSelection &)
{
    return nullptr;
}

DSRect DSCovariateCellPainter::innerBoundsForCellBounds(const DSRect &bounds)
{
    return bounds;
}

QString DSCovariateCellPainter::labelForObject(const QVariant &, qint64 index, const QStringList &labels)
{
    return labels.value(qsizetype(index));
}

QString DSCovariateCellPainter::secondaryLabelForObject(const QVariant &, DSColumn *, DSStyle *)
{
    return {};
}

bool DSCovariateCellPainter::hasInfoForColumns(const DSColumnSelection &)
{
    return true;
}

qint64 DSCovariateCellPainter::numberOfInfoRowsForObject(const QVariant &, DSColumn *)
{
    return 0;
}

QVariant DSCovariateCellPainter::infoLabelForObject(const QVariant &, qint64, DSColumn *)
{
    return {};
}

QVariant DSCovariateCellPainter::infoValueForObject(const QVariant &, qint64, DSColumn *)
{
    return {};
}
