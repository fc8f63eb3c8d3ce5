#include "charts/DSAxisLabelFormatter.h"

#include "charts/ds_one_variable_drawing.h"
#include "model/util/ds_decimal.h"
#include "model/util/ds_text_drawing.h"

#include <algorithm>
#include <cmath>

namespace {

using Formatter = DSPlatformNumberFormatter;

// The decimal place of the step's last significant digit: -11 for 5e-11,
// 15 for 2e15, -1 for 2.5.
int lastPlaceOf(double step)
{
    const int top = int(std::floor(std::log10(step)));
    const int bottom = top - Formatter::kMostMantissaDigits;
    for (int place = top; place > bottom; --place) {
        const double units = step / std::pow(10.0, place);
        if (std::fabs(units - std::round(units)) <= units * 1e-9)
            return place;
    }
    return bottom;
}

bool isDecimalNotation(int style)
{
    return style == Formatter::DecimalStyle || style == Formatter::NoStyle;
}

} // namespace

DSAxisLabelFormatter::DSAxisLabelFormatter(const DSPlatformNumberFormatter &formatter, double from, double to,
                                           double step)
    : m_formatter(formatter.clone()),
      m_step(step),
      m_farthest(std::max(std::fabs(from), std::fabs(to)) * std::fabs(formatter.multiplier())),
      m_shownStep(step * std::fabs(formatter.multiplier())),
      m_zero(formatter.locale().toString(0))
{
    // Where the grid writes the farthest end with an exponent, so do the
    // labels.
    if (m_farthest < Formatter::kSmallestInDecimalNotation || m_farthest >= Formatter::kLargestInDecimalNotation)
        takeExponents();
}

DSAxisLabelFormatter::~DSAxisLabelFormatter() = default;

void DSAxisLabelFormatter::takeExponents()
{
    if (m_exponential || !isDecimalNotation(m_formatter->numberStyle()) || !(m_farthest > 0)
        || !std::isfinite(m_farthest) || !(m_shownStep > 0) || !std::isfinite(m_shownStep))
        return;
    // Every tick is a multiple of the step: the farthest one shows the
    // step's last digit with the most digits after the mantissa's point,
    // and the others drop the zeros they do not need ("5E-11", "1.5E-10").
    const int digits = int(std::floor(std::log10(m_farthest))) - lastPlaceOf(m_shownStep);
    m_exponential = std::make_unique<DSPlatformNumberFormatter>(DSPlatformNumberFormatter::ScientificStyle,
                                                                m_formatter->locale());
    m_exponential->setMultiplier(m_formatter->multiplier());
    m_exponential->setMinimumFractionDigits(0);
    m_exponential->setMaximumFractionDigits(std::clamp(digits, 0, Formatter::kMostMantissaDigits));
}

void DSAxisLabelFormatter::fitLabels(const std::vector<double> &ticks, double room, const DSFont &font)
{
    for (double tick : ticks) {
        if (ds_text_width(stringFromTick(tick), font) > room) {
            takeExponents();
            return;
        }
    }
}

double DSAxisLabelFormatter::tickValue(double from, int64_t i, double step)
{
    return ds_grid_value(from + double(i) * step, step);
}

QString DSAxisLabelFormatter::stringFromTick(double value) const
{
    const double tick = ds_grid_value(value, m_step);
    if (!m_exponential)
        return ds_formatted_number(m_formatter.get(), tick);
    return tick == 0 ? m_zero : m_exponential->stringFromNumber(tick);
}
