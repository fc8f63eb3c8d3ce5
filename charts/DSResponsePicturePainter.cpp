#include "charts/DSResponsePicturePainter.h"

bool DSResponsePicturePainter::willDrawOutcome(DSOutcomeVariable *, DSExplanatoryVariable *)
{
    return false;
}

DSRect DSResponsePicturePainter::innerBoundsForBounds(const DSRect &bounds) const
{
    return bounds;
}

DSSize DSResponsePicturePainter::minimumSizeForAssumption(DSPredictionAssumption *, qint64, double, DSStyle *,
                                                          const DSRect &)
{
    return {};
}

DSAffineTransform DSResponsePicturePainter::drawAssumption(DSPredictionAssumption *, qint64, double,
                                                           const uint8_t *, qint64, DSStyle *, const DSRect &,
                                                           DSGraphicsContext *)
{
    return ds_affine_identity();
}

QString DSResponsePicturePainter::titleForOutcome(DSOutcomeVariable *, const std::shared_ptr<DSColumnCategory> &,
                                                  DSExplanatoryVariable *)
{
    return {};
}

void DSResponsePicturePainter::mouseDownAtValue(DSPoint, DSPredictionAssumption *, DSPictureOwner *)
{
}
