#pragma once

#include "platform/format/DSPlatformNumberFormatter.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class DSFont;

// The labels of one numeric axis, all in one form. An axis whose farthest
// end from zero is one the grid writes with an exponent (below
// kSmallestInDecimalNotation or from kLargestInDecimalNotation in size, as
// shown) labels every tick with an exponent ("-5E-11", "1.5E-10", "2E16"),
// zero as "0": its fixed form would be a run of zeros wider than the room
// beside a picture ("0.00000000005"), which the picture's edge cuts to a
// column of "0.0000". Any other axis is labelled by the axis's formatter as
// it stands, at the digits its step needs ("0.5", "1,000", "1.234K"),
// unless its painter finds a fixed label wider than its room
// (fitLabels()). Durations, percentages and other styles not in the
// decimal notation keep their own form.
class DSAxisLabelFormatter
{
public:
    // The labels of the axis from `from` to `to` with ticks `step` (> 0)
    // apart, written by a copy of `formatter` (the axis's, its digits set
    // for the step).
    DSAxisLabelFormatter(const DSPlatformNumberFormatter &formatter, double from, double to, double step);
    ~DSAxisLabelFormatter();

    // The label of the tick at `value` (a multiple of the step). A tick
    // that misses zero by the sum's rounding is zero.
    QString stringFromTick(double value) const;
    // Whether the labels have exponents.
    bool writesExponents() const { return m_exponential != nullptr; }
    // Where the label of one of `ticks` is wider than `room` points in
    // `font`, every label of the axis takes an exponent (in the decimal
    // notation): the picture's edge would cut the fixed one
    // ("-20,000,000,000,000" centred near the edge).
    void fitLabels(const std::vector<double> &ticks, double room, const DSFont &font);

    // The tick i steps from `from`; zero where the sum's rounding misses it.
    static double tickValue(double from, int64_t i, double step);

private:
    // Writes the labels with exponents, with the mantissa digits that the
    // farthest tick needs to show the step's last digit.
    void takeExponents();

    std::unique_ptr<DSPlatformNumberFormatter> m_formatter;
    double m_step;
    // The farthest end from zero and the step, as shown (after the
    // multiplier).
    double m_farthest, m_shownStep;
    // The scientific notation of an axis written with exponents; null for
    // the fixed form.
    std::unique_ptr<DSPlatformNumberFormatter> m_exponential;
    QString m_zero;
};
