#include "charts/DSResidualPicturePainter.h"

bool DSResidualPicturePainter::wantsToDrawOutcome(DSOutcomeVariable *)
{
    return false;
}

bool DSResidualPicturePainter::shouldDrawAxes() const
{
    return true;
}

QString DSResidualPicturePainter::XLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &)
{
    return {};
}

QString DSResidualPicturePainter::YLabelForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &)
{
    return {};
}

bool DSResidualPicturePainter::updateValuesIfNeededForOutcome(DSOutcomeVariable *, const uint8_t *, qint64)
{
    return false;
}

QString DSResidualPicturePainter::title() const
{
    return {};
}

DSAffineTransform DSResidualPicturePainter::drawOutcome(DSOutcomeVariable *, qint64, qint64, double, DSStyle *,
                                                        const DSRect &, const DSRect &, DSGraphicsContext *)
{
    return ds_affine_identity();
}

double DSResidualPicturePainter::marginForXLabel() const
{
    return 0;
}

double DSResidualPicturePainter::marginForYLabel() const
{
    return 0;
}

void DSResidualPicturePainter::setXNeedsUpdate()
{
}

void DSResidualPicturePainter::setYNeedsUpdate()
{
}

void DSResidualPicturePainter::setFilterNeedsUpdate()
{
}

QList<QVariantList> DSResidualPicturePainter::residualInfoForOutcome(DSOutcomeVariable *, qint64, const uint8_t *,
                                                                     qint64)
{
    return {};
}
