#include "charts/DSResponsePicturePainter.h"

#include "charts/DSPictureOwner.h"
#include "charts/DSPredictionPictureOwner.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "regression/DSOutcomeVariable.h"

bool DSResponsePicturePainter::willDrawOutcome(DSOutcomeVariable *, DSExplanatoryVariable *)
{
    return false;
}

bool DSResponsePicturePainter::isFitted(const DSOutcomeVariable *outcome)
{
    return outcome && outcome->hasSuccessfulFit();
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

QString DSResponsePicturePainter::stringForOutcome(DSOutcomeVariable *outcome,
                                                   const std::shared_ptr<DSColumnCategory> &category)
{
    DSColumn *column = outcome ? outcome->column() : nullptr;
    if (!column)
        return {};
    if (outcome->treat_as_categories() && category)
        return QStringLiteral("[%1 = %2]").arg(column->name(), category->longValue());
    return column->name();
}

void DSResponsePicturePainter::assumptionDidChange(DSPredictionAssumption *assumption, DSPictureOwner *owner)
{
    if (auto *predict = dynamic_cast<DSPredictionPictureOwner *>(owner))
        predict->updateControlForAssumption(assumption);
}
