#include "charts/DSCoefficientPicturePainter.h"

#include "charts/DSStyle.h"
#include "model/DSPValueFormatter.h"
#include "platform/format/DSPlatformNumberFormatter.h"

bool DSCoefficientPicturePainter::wantsToDrawOutcome(DSOutcomeVariable *, DSExplanatoryVariable *,
                                                     const DSEstimateList &)
{
    return false;
}

QString DSCoefficientPicturePainter::titleForOutcome(DSOutcomeVariable *, DSExplanatoryVariable *,
                                                     const DSEstimateList &)
{
    return {};
}

std::shared_ptr<const DSCoefficientPictureLegend>
DSCoefficientPicturePainter::legendForOutcome(DSOutcomeVariable *, DSExplanatoryVariable *, const DSEstimateList &,
                                              DSStyle *)
{
    return nullptr;
}

void DSCoefficientPicturePainter::drawOutcome(DSOutcomeVariable *, DSExplanatoryVariable *, const DSEstimateList &,
                                              DSStyle *, const DSRect &, DSGraphicsContext *)
{
}

void DSCoefficientPicturePainter::mouseDownAtPoint(DSPoint, DSOutcomeVariable *, DSExplanatoryVariable *,
                                                   const DSEstimateList &)
{
}

QString DSCoefficientPicturePainter::stringForPValue(double p, DSStyle *style)
{
    return DSPValueFormatter::relationText(
        p, style ? style->numberFormatterForKey(QStringLiteral("ModelPValueFormatter")) : nullptr);
}
