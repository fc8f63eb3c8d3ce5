#pragma once

#include <memory>

class DSPlatformDateFormatter;
class DSPlatformNumberFormatter;
class DSPrediction;
class DSPredictionAssumption;
class DSStyle;

// The formatters of predicted values and assumed values, shared by the
// predictions table and the Predict view. Each answers a formatter of its
// own (a copy of the style's, or one made for the column), or null.

// A categorical or indicator outcome: "PredictionChanceFormatter"; a numeric
// column: the column's own formatter with the fraction digits of
// "PredictionDefaultFormatter"; a time column: null; any other:
// "PredictionDefaultFormatter".
std::unique_ptr<DSPlatformNumberFormatter> ds_number_formatter_for_prediction(const DSPrediction *prediction,
                                                                               const DSStyle *style);
// A time-column outcome: the column's formatter of days; otherwise null.
std::shared_ptr<DSPlatformDateFormatter> ds_date_formatter_for_prediction(const DSPrediction *prediction);
// A numeric column's own formatter; otherwise "PredictionDefaultFormatter".
std::unique_ptr<DSPlatformNumberFormatter> ds_number_formatter_for_assumption(const DSPredictionAssumption *assumption,
                                                                               const DSStyle *style);
