/*
 * Writes seconds as a duration and reads such a text back, leaving other number styles to the base
 * class. Writing works on the absolute value: it is rounded, split from weeks down to seconds over
 * the allowed units, then joined with colons or as labelled counts. The sign is handled outside
 * that path, in stringFromNumber() and numberFromString(), so the splitting and the parser see
 * none.
 */
#include "model/DSDurationFormatter.h"

#include "model/util/ds_parse.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

DSDurationFormatter::DSDurationFormatter(int style, const QLocale &locale)
    : DSPlatformNumberFormatter(style, locale)
{
}

std::unique_ptr<DSPlatformNumberFormatter> DSDurationFormatter::clone() const
{
    return std::make_unique<DSDurationFormatter>(*this);
}

QString DSDurationFormatter::stringFromNumber(double value) const
{
    if (numberStyle() != DurationStyle)
        return DSPlatformNumberFormatter::stringFromNumber(value);
    const QString magnitude = magnitudeString(value);
    // A duration that shows as zero keeps no sign: "-0:00:00" says nothing.
    const bool shown = std::any_of(magnitude.begin(), magnitude.end(), [](QChar c) { return c.digitValue() > 0; });
    return value < 0 && shown ? u'-' + magnitude : magnitude;
}

QString DSDurationFormatter::magnitudeString(double value) const
{
    double x = std::fabs(value);
    // The limit keeps the later cast to int64_t in range, whose maximum is about 9.22e18. The null
    // text returned here has no digits, so stringFromNumber() adds no sign to it.
    if (!std::isfinite(x) || x >= 9.2e18)
        return QString();
    // Rounded to the digits the seconds show before the split: 30,599.9999
    // seconds (a serial's day fraction) is 8:30:00, not 8:29:60. Half to
    // even, as the digits themselves are rounded.
    if (allows(SecondUnit)) {
        const double scale = std::pow(10.0, std::clamp(maximumFractionDigits(), 0, 9));
        x = std::nearbyint(x * scale) / scale;
    }
    if (m_unitsStyle != PositionalStyle && m_unitsStyle != AbbreviatedStyle && m_unitsStyle != ShortStyle)
        return QString();

    // The small shift lifts a value that floating point left just under a whole second, so the
    // cast does not lose that second. It stays in `fraction`, which is why s counts as zero up to
    // 2e-9: 60 seconds gives one minute and a leftover of about 1e-9, not a seconds part.
    const double shifted = x + 1e-9;
    int64_t rest = int64_t(shifted);
    const double fraction = shifted - double(rest);

    // The positional style has no field for weeks and days: the first of its
    // fields carries them, as "[h]:mm:ss" does, instead of dropping them.
    const bool positional = m_unitsStyle == PositionalStyle;
    // Removes the whole units from `rest` and returns their count. A unit that is not allowed
    // returns 0 and leaves its seconds for the smaller ones, so the calls must run from the
    // largest unit down. With all units, 90,061 seconds splits into 1 day, 1 hour, 1 minute and 1
    // second; in the positional style the hours become 25.
    auto takeOut = [&](uint64_t unit, int64_t seconds) -> int64_t {
        if (!allows(unit) || (positional && (unit == WeekUnit || unit == DayUnit)))
            return 0;
        const int64_t n = rest / seconds;
        rest %= seconds;
        return n;
    };
    const int64_t w = takeOut(WeekUnit, 604800);
    const int64_t d = takeOut(DayUnit, 86400);
    const int64_t h = takeOut(HourUnit, 3600);
    const int64_t m = takeOut(MinuteUnit, 60);
    const double s = allows(SecondUnit) && fraction + double(rest) > 2e-9 ? fraction + double(rest) : 0;

    if (positional) {
        QStringList parts;
        if (allows(HourUnit))
            parts << QString::number(h);
        // Minutes are padded to two digits only behind an hour field; as the leading field they
        // can exceed 59 and stay unpadded.
        if (allows(MinuteUnit))
            parts << (parts.isEmpty() ? QString::number(m) : QString::asprintf("%02lld", (long long)m));
        if (allows(SecondUnit))
            parts << (s == 0 ? QStringLiteral("00") : decimalString(s, 2));
        return parts.join(QLatin1Char(':'));
    }

    std::vector<Component> components;
    // Leading and trailing zero units are left out, but a zero between two written units is kept:
    // 3,605 seconds reads "1h 0m 5s", while 3,600 reads "1h".
    if (w != 0)
        components.push_back({WeekUnit, double(w)});
    if (d != 0 || (!components.empty() && (m != 0 || h != 0 || s != 0)))
        components.push_back({DayUnit, double(d)});
    if (h != 0 || (!components.empty() && (m != 0 || s != 0)))
        components.push_back({HourUnit, double(h)});
    if (m != 0 || (!components.empty() && s != 0))
        components.push_back({MinuteUnit, double(m)});
    if (s != 0)
        components.push_back({SecondUnit, s});
    if (components.empty()) {
        // A zero duration still needs one count, so the smallest allowed unit shows it, such as
        // "0m" when seconds are not allowed.
        for (uint64_t unit : {SecondUnit, MinuteUnit, HourUnit, DayUnit, WeekUnit}) {
            if (allows(unit)) {
                components.push_back({unit, 0});
                break;
            }
        }
    }
    if (components.empty())
        return QStringLiteral(" ");
    return formatComponents(components, m_unitsStyle);
}

std::optional<double> DSDurationFormatter::numberFromString(const QString &text) const
{
    if (numberStyle() != DurationStyle)
        return DSPlatformNumberFormatter::numberFromString(text);
    // The sign stringFromNumber writes reads back; the duration parser
    // itself takes none.
    const bool negative = text.startsWith(u'-');
    const double seconds = ds_parse_duration((negative ? text.mid(1) : text).toUtf8().constData());
    if (std::isnan(seconds))
        return std::nullopt;
    return negative ? -seconds : seconds;
}

QString DSDurationFormatter::abbreviatedComponentLabelForUnit(uint64_t unit)
{
    switch (unit) {
    case DayUnit: return QStringLiteral("d");
    case HourUnit: return QStringLiteral("h");
    case MinuteUnit: return QStringLiteral("m");
    case SecondUnit: return QStringLiteral("s");
    case WeekUnit: return QStringLiteral("w");
    default: return QString();
    }
}

QString DSDurationFormatter::shortComponentLabelForUnit(uint64_t unit)
{
    switch (unit) {
    case DayUnit: return QStringLiteral("dy");
    case HourUnit: return QStringLiteral("hr");
    case MinuteUnit: return QStringLiteral("min");
    case SecondUnit: return QStringLiteral("sec");
    case WeekUnit: return QStringLiteral("wk");
    default: return QString();
    }
}

QString DSDurationFormatter::componentLabelForUnit(uint64_t unit, int style)
{
    if (style == AbbreviatedStyle)
        return abbreviatedComponentLabelForUnit(unit);
    if (style == ShortStyle)
        return shortComponentLabelForUnit(unit);
    return QString();
}

QString DSDurationFormatter::formatComponents(const std::vector<Component> &components, int style) const
{
    QStringList texts;
    for (const Component &c : components) {
        // Seconds alone can carry a fraction; the other counts come from integer division, so the
        // cast loses nothing.
        const QString count = c.unit == SecondUnit ? decimalString(c.count, 1)
                                                   : QString::number((long long)c.count);
        texts << count + componentLabelForUnit(c.unit, style);
    }
    return texts.join(QLatin1Char(' '));
}
