/*
 * Builds the text identifiers of the pivot grid's columns and parses them back into a kind and
 * numbers, so the pattern and both builders must change together.
 */
#include "ui/pivot/ds_pivot_grid_identifier.h"

#include <QRegularExpression>

ds_pivot_grid_identifier_s ds_parse_pivot_grid_identifier(const QString &identifier)
{
    static const QRegularExpression pattern(QStringLiteral("^(pivot|aggregation)(\\d+)(?:-(\\d+))?$"));
    const QRegularExpressionMatch match = pattern.match(identifier);
    ds_pivot_grid_identifier_s parsed;
    if (!match.hasMatch())
        return parsed;
    const bool input = match.captured(1) == QLatin1String("pivot");
    const bool category = match.hasCaptured(3);
    // The pattern accepts a second number after either word, but inputs have none: "pivot1-2"
    // returns the untouched default, like an unmatched string.
    if (input && category)
        return parsed;
    parsed.kind = input ? ds_pivot_grid_identifier_s::input
                  : category ? ds_pivot_grid_identifier_s::category
                             : ds_pivot_grid_identifier_s::aggregation;
    parsed.n = match.captured(2).toLongLong();
    // "aggregation4-2" gives n 4 and m 2; "aggregation4" gives m -1, which
    // ds_pivot_aggregation_identifier() turns back into the form without a suffix.
    parsed.m = category ? match.captured(3).toLongLong() : -1;
    return parsed;
}

QString ds_pivot_input_identifier(int64_t slot)
{
    return QStringLiteral("pivot%1").arg(slot);
}

QString ds_pivot_aggregation_identifier(int64_t aggregation, int64_t category)
{
    return category < 0 ? QStringLiteral("aggregation%1").arg(aggregation)
                        : QStringLiteral("aggregation%1-%2").arg(aggregation).arg(category);
}
