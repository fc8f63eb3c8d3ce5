#pragma once
// An axis label as a user reads it, and whether it shows whole, for the
// tests that read a picture's labels back from its drawing.

#include "platform/graphics/ds_geometry.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>

// A label as a user reads it: its number, and half a unit of the last
// digit it shows ("1.5E-10": 5e-12; "250T": 5e11; "0.5": 0.05).
struct LabelReading
{
    bool readable = false;
    double value = NAN, halfLastPlace = NAN;
};

inline LabelReading readLabel(const QString &label)
{
    static const QRegularExpression number(
        QStringLiteral("^(-?\\d+(?:,\\d{3})*)(?:\\.(\\d+))?(?:E(-?\\d+)|([KMBT]))?$"));
    const QRegularExpressionMatch match = number.match(label);
    if (!match.hasMatch())
        return {};
    const QString suffix = match.captured(4);
    const double unit = suffix.isEmpty() ? 1 : std::pow(10.0, 3 * (QStringLiteral("KMBT").indexOf(suffix) + 1));
    const int exponent = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    QString mantissa = match.captured(1).remove(QLatin1Char(','));
    if (!match.captured(2).isEmpty())
        mantissa += QLatin1Char('.') + match.captured(2);
    const double scale = unit * std::pow(10.0, exponent);
    return {true, mantissa.toDouble() * scale, 0.5 * std::pow(10.0, -match.captured(2).size()) * scale};
}

// Whether the box lies whole inside the picture's rectangle.
inline bool isWholeInside(const DSRect &box, const DSRect &picture)
{
    return box.minX() >= picture.minX() && box.maxX() <= picture.maxX() && box.minY() >= picture.minY()
           && box.maxY() <= picture.maxY();
}
