#include "platform/calendar/DSPlatformDateFormatter.h"

#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/calendar/ds_icu_calendar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

// The milliseconds since 1970 that ICU's calendar covers (its Calendar's
// MIN_MILLIS and MAX_MILLIS, years -5,838,270 to 5,828,963); outside them
// a lenient calendar silently moves a time to the nearest end.
constexpr double kICUMinMillis = -184303902528000000.0;
constexpr double kICUMaxMillis = 183882168921600000.0;

// The years a strict ICU calendar takes (GregorianCalendar's greatest
// maximum of its year field, either side of year 1): a date of a year
// beyond is refused by it, whatever its day.
constexpr int64_t kICUStrictYears = 144683;

// 0001-01-01 00:00:00 GMT: earlier times lie in year 0 (1 BC) or before.
const double kFirstYearStart = -730485.0 * 86400.0;

icu::DateFormat::EStyle icuStyle(DSPlatformDateFormatter::Style style)
{
    switch (style) {
    case DSPlatformDateFormatter::ShortStyle:
        return icu::DateFormat::kShort;
    case DSPlatformDateFormatter::MediumStyle:
        return icu::DateFormat::kMedium;
    case DSPlatformDateFormatter::LongStyle:
        return icu::DateFormat::kLong;
    case DSPlatformDateFormatter::FullStyle:
        return icu::DateFormat::kFull;
    default:
        return icu::DateFormat::kNone;
    }
}

// The absolute time that all of `source` names under `format`, or none.
// The fields are read into a strict copy of the format's calendar, so
// fields that name no time (29 February 2023, hour 24), which the format's
// own lenient calendar would carry over, give none; the format stays
// lenient in its literals (a typed space for the narrow one before "AM").
// A strict calendar holds no year past kICUStrictYears: such a date is
// read leniently, and kept only where its year is one.
std::optional<double> parsedTime(const icu::SimpleDateFormat &format, const icu::UnicodeString &source)
{
    std::unique_ptr<icu::Calendar> fields(format.getCalendar()->clone());
    fields->setLenient(false);
    fields->clear();
    icu::ParsePosition position(0);
    format.parse(source, *fields, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    double time = fields->getTime(status) / 1000.0 - kDSUnixToAbsoluteTime;
    if (U_SUCCESS(status))
        return time;
    status = U_ZERO_ERROR;
    fields->setLenient(true);
    time = fields->getTime(status) / 1000.0 - kDSUnixToAbsoluteTime;
    if (U_FAILURE(status) || std::llabs(ds_gmt_date(time).year) < kICUStrictYears)
        return std::nullopt;
    return time;
}

} // namespace

DSPlatformDateFormatter::DSPlatformDateFormatter(const QLocale &locale)
    : DSPlatformDateFormatter(locale, LongStyle, LongStyle)
{
}

DSPlatformDateFormatter::DSPlatformDateFormatter(const QLocale &locale, Style dateStyle, Style timeStyle)
    : m_locale(locale)
{
    const icu::Locale icuLocale = ds_icu_gregorian_locale(locale);
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icuLocale));
    if (auto *simple = dynamic_cast<icu::SimpleDateFormat *>(format.get())) {
        format.release();
        adoptFormat(std::unique_ptr<icu::SimpleDateFormat>(simple));
    } else {
        UErrorCode status = U_ZERO_ERROR;
        adoptFormat(std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"MMMM d, y HH:mm:ss"), icuLocale,
                                                            status));
    }
}

DSPlatformDateFormatter::DSPlatformDateFormatter(const DSPlatformDateFormatter &other)
    : m_locale(other.m_locale), m_format(static_cast<icu::SimpleDateFormat *>(other.m_format->clone())),
      m_fields(other.m_fields)
{
}

DSPlatformDateFormatter &DSPlatformDateFormatter::operator=(const DSPlatformDateFormatter &other)
{
    if (this != &other) {
        m_locale = other.m_locale;
        m_format.reset(static_cast<icu::SimpleDateFormat *>(other.m_format->clone()));
        m_fields = other.m_fields;
        m_eraFormat.reset();
    }
    return *this;
}

void DSPlatformDateFormatter::adoptFormat(std::unique_ptr<icu::SimpleDateFormat> format)
{
    m_format = std::move(format);
    // The stored times count days in the Gregorian calendar back to its
    // beginning: a change to the Julian calendar before the earliest date
    // ICU keeps makes its calendar Gregorian all the way.
    std::unique_ptr<icu::Calendar> calendar(m_format->getCalendar()->clone());
    if (auto *gregorian = dynamic_cast<icu::GregorianCalendar *>(calendar.get())) {
        UErrorCode status = U_ZERO_ERROR;
        gregorian->setGregorianChange(-DBL_MAX, status);
    }
    calendar->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"GMT")));
    m_format->adoptCalendar(calendar.release());
    patternChanged();
}

void DSPlatformDateFormatter::patternChanged()
{
    m_eraFormat.reset();
    m_fields = Fields();
    icu::UnicodeString pattern;
    m_format->toPattern(pattern);
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted)
            continue;
        switch (c) {
        case u'y': case u'Y':
            m_fields.year = true;
            break;
        case u'G':
            m_fields.era = true;
            break;
        case u'u': case u'U': case u'r': case u'Q': case u'q': case u'M': case u'L': case u'w': case u'W':
        case u'd': case u'D': case u'F': case u'g': case u'E': case u'e': case u'c':
            m_fields.otherDate = true;
            break;
        case u'h': case u'H': case u'k': case u'K': case u'j': case u'J': case u'C':
            m_fields.hour = true;
            break;
        case u's':
            m_fields.second = true;
            break;
        default:
            break;
        }
    }
}

const icu::SimpleDateFormat &DSPlatformDateFormatter::eraFormat() const
{
    if (!m_fields.year || m_fields.era)
        return *m_format;
    if (!m_eraFormat) {
        m_eraFormat.reset(static_cast<icu::SimpleDateFormat *>(m_format->clone()));
        // The locale's own pattern for the same fields and an era ("M/d/y G"
        // in English, "G y/M/d" elsewhere), not an era glued to one end.
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(ds_icu_gregorian_locale(m_locale), status));
        icu::UnicodeString pattern;
        m_format->toPattern(pattern);
        if (U_SUCCESS(status)) {
            const icu::UnicodeString skeleton = generator->getSkeleton(pattern, status);
            const icu::UnicodeString withEra = generator->getBestPattern(icu::UnicodeString(u"G") + skeleton, status);
            if (U_SUCCESS(status) && !withEra.isEmpty())
                pattern = withEra;
            else
                pattern += icu::UnicodeString(u" G");
        } else {
            pattern += icu::UnicodeString(u" G");
        }
        m_eraFormat->applyPattern(pattern);
    }
    return *m_eraFormat;
}

QString DSPlatformDateFormatter::isoString(double time) const
{
    const ds_gmt_date_s date = ds_gmt_date(time);
    QString text;
    if (m_fields.year || m_fields.otherDate || !m_fields.hour) {
        // A year of more than four digits needs no padding; a negative one
        // is the astronomical year (0 is 1 BC), as ISO 8601 counts them.
        text = QString::number(date.year);
        if (m_fields.otherDate || !m_fields.year)
            text += QString::asprintf("-%02d-%02d", date.month, date.day);
    }
    if (m_fields.hour) {
        if (!text.isEmpty())
            text += u' ';
        text += QString::asprintf("%02d:%02d", date.hour, date.minute);
        if (m_fields.second)
            text += QString::asprintf(":%02d", int(std::floor(date.second)));
    }
    return text;
}

DSPlatformDateFormatter::~DSPlatformDateFormatter() = default;

QString DSPlatformDateFormatter::dateFormat() const
{
    icu::UnicodeString pattern;
    m_format->toPattern(pattern);
    return ds_qstring(pattern);
}

void DSPlatformDateFormatter::setDateFormat(const QString &pattern)
{
    m_format->applyPattern(ds_unicode(pattern));
    patternChanged();
}

void DSPlatformDateFormatter::setStyles(Style dateStyle, Style timeStyle)
{
    if (dateStyle == NoStyle && timeStyle == NoStyle)
        return;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icuStyle(dateStyle), icuStyle(timeStyle), ds_icu_gregorian_locale(m_locale)));
    if (auto *simple = dynamic_cast<icu::SimpleDateFormat *>(format.get())) {
        icu::UnicodeString pattern;
        simple->toPattern(pattern);
        m_format->applyPattern(pattern);
        patternChanged();
    }
}

QString DSPlatformDateFormatter::stringFromTime(double time) const
{
    if (!std::isfinite(time))
        return QString();
    const double millis = (time + kDSUnixToAbsoluteTime) * 1000.0;
    if (millis < kICUMinMillis || millis > kICUMaxMillis)
        return isoString(time);
    icu::UnicodeString out;
    (time < kFirstYearStart ? eraFormat() : *m_format).format(millis, out);
    return ds_qstring(out);
}

std::optional<double> DSPlatformDateFormatter::timeFromString(const QString &text) const
{
    const icu::UnicodeString source = ds_unicode(text);
    if (source.isEmpty())
        return std::nullopt;
    if (const std::optional<double> time = parsedTime(*m_format, source))
        return time;
    if (!m_fields.year || m_fields.era)
        return std::nullopt;
    // A year written with its era is the year as it stands: the two-digit
    // reading that makes "44" 2044 is for years typed without one, and
    // ICU leaves it out for patterns of three or more "y".
    std::unique_ptr<icu::SimpleDateFormat> literal(static_cast<icu::SimpleDateFormat *>(eraFormat().clone()));
    icu::UnicodeString pattern;
    literal->toPattern(pattern);
    icu::UnicodeString widened;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length();) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || (c != u'y' && c != u'Y')) {
            widened.append(c);
            ++i;
            continue;
        }
        int32_t run = 0;
        while (i < pattern.length() && pattern.charAt(i) == c)
            ++run, ++i;
        widened.append(icu::UnicodeString(std::max(run, 3), c, std::max(run, 3)));
    }
    literal->applyPattern(widened);
    return parsedTime(*literal, source);
}
