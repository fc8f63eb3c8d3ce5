#include "charts/DSCoefficientErrorPainter.h"

#include "charts/DSStyle.h"
#include "model/util/ds_text_drawing.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"

#include <algorithm>

namespace {

int64_t errorCodeOf(const DSOutcomeVariable *outcome)
{
    const DSRegression *regression = outcome ? outcome->temp_regression() : nullptr;
    return regression ? regression->error_code() : 0;
}

} // namespace

QString DSCoefficientErrorPainter::messageForErrorCode(int64_t code)
{
    switch (code) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("Not enough columns. Try including more.");
    case 2:
        return QStringLiteral("Not enough observations. Try a simpler model.");
    case 3:
        return QStringLiteral("Not enough data. Try fewer filters.");
    case 4:
        return QStringLiteral("Not enough instruments. Try including more.");
    case 5:
        return QStringLiteral("Some columns are redundant. Try a simpler model.");
    case 6:
        return QStringLiteral("There is not enough memory to fit this model.");
    case 7:
        return QStringLiteral("The regression failed to converge.");
    default:
        return QStringLiteral("An error occurred while running the regression.");
    }
}

bool DSCoefficientErrorPainter::wantsToDrawOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *,
                                                   const DSEstimateList &)
{
    return errorCodeOf(outcome) != 0;
}

void DSCoefficientErrorPainter::drawMessageForErrorCode(int64_t code, DSStyle *style, const DSRect &bounds,
                                                       DSGraphicsContext *context)
{
    drawMessage(messageForErrorCode(code), style, bounds, context);
}

QString DSCoefficientErrorPainter::messageForOutcome(const DSOutcomeVariable *outcome)
{
    const DSRegression *regression = outcome ? outcome->temp_regression() : nullptr;
    if (!regression || regression->error_code() == 0)
        return {};
    if (!regression->error_message().isEmpty())
        return regression->error_message();
    return messageForErrorCode(regression->error_code());
}

void DSCoefficientErrorPainter::drawMessage(const QString &message, DSStyle *style, const DSRect &bounds,
                                            DSGraphicsContext *context)
{
    const auto text = style->textStyleForKey(QStringLiteral("ModelErrorTextStyle"));
    if (!text || message.isNull())
        return;
    const DSFont &font = text->font();
    constexpr double margin = 20;
    const double width = bounds.width() - 2 * margin;
    if (ds_text_width(message, font) <= bounds.width()) {
        ds_draw_text_line(message, DSTextAlignCenter, font, &text->color(), context, bounds.midX(), bounds.midY(),
                          ds_affine_identity());
        return;
    }
    // A reason longer than the picture is wide reads in full on a few
    // centred lines rather than clipped at both ends.
    const double height = std::min(bounds.height() - 2 * margin, 6 * (font.ascent() + font.descent()));
    const DSRect rect{{bounds.minX() + margin, bounds.midY() - height / 2}, {width, height}};
    ds_draw_text_in_rect(message, 0, DSTextAlignCenter, font, &text->color(), context, rect);
}

void DSCoefficientErrorPainter::drawOutcome(DSOutcomeVariable *outcome, DSExplanatoryVariable *,
                                            const DSEstimateList &, DSStyle *style, const DSRect &bounds,
                                            DSGraphicsContext *context)
{
    drawMessage(messageForOutcome(outcome), style, bounds, context);
}
