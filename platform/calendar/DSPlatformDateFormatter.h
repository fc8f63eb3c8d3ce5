#pragma once

#include <QLocale>
#include <QString>
#include <memory>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

// A date formatter for one locale on ICU's SimpleDateFormat: absolute times
// (seconds since 2001-01-01 00:00:00 GMT) to text, always in GMT and in the
// proleptic Gregorian calendar the times are counted in, whatever TZ and
// the locale's own calendar say: no Julian dates before 1582. A year at or
// before 0 (1 BC) is written with its era ("3/15/44 BC"), through the
// locale's pattern for the same fields and an era; a time beyond ICU's
// calendar (about 5,800,000 years either side) is written in ISO 8601 form
// ("5874897-12-31"), never as another date. Starts with the locale's long
// date and long time format. An instance is used by one thread at a time.
class DSPlatformDateFormatter
{
public:
    explicit DSPlatformDateFormatter(const QLocale &locale = QLocale());
    enum Style { NoStyle, ShortStyle, MediumStyle, LongStyle, FullStyle };
    // The locale's format of the date and time styles; NoStyle leaves that
    // part out.
    DSPlatformDateFormatter(const QLocale &locale, Style dateStyle, Style timeStyle);
    DSPlatformDateFormatter(const DSPlatformDateFormatter &other);
    DSPlatformDateFormatter &operator=(const DSPlatformDateFormatter &other);
    ~DSPlatformDateFormatter();

    const QLocale &locale() const { return m_locale; }

    // The pattern in ICU's (Unicode) date pattern syntax ("M/d/y").
    QString dateFormat() const;
    void setDateFormat(const QString &pattern);

    // The locale's pattern of a date style and a time style (NoStyle leaves
    // that part out; both NoStyle keep the pattern as it is).
    void setStyles(Style dateStyle, Style timeStyle);

    // The text of `time`; a null QString for a NaN or infinite time.
    QString stringFromTime(double time) const;
    // The absolute time the whole of `text` reads as under the pattern (or
    // under its form with an era, so a text this formatter wrote reads
    // back), or nothing when neither takes all of it, or when its fields
    // name no time of the calendar (February 29 of 2023, hour 24).
    std::optional<double> timeFromString(const QString &text) const;

private:
    // Builds m_format from a pattern-less ICU format, in GMT and the
    // proleptic calendar.
    void adoptFormat(std::unique_ptr<icu::SimpleDateFormat> format);
    // The pattern changed: the era form and the fields are made afresh.
    void patternChanged();
    // The format for years at or before 0: the pattern with an era when it
    // has a year and no era, else m_format. Made at its first use.
    const icu::SimpleDateFormat &eraFormat() const;
    // The ISO 8601 text of a time beyond ICU's calendar, with the parts the
    // pattern shows.
    QString isoString(double time) const;

    // Which fields the pattern writes, outside its quoted literals.
    struct Fields
    {
        bool year = false, era = false, otherDate = false, hour = false, second = false;
    };

    QLocale m_locale;
    std::unique_ptr<icu::SimpleDateFormat> m_format;
    Fields m_fields;
    mutable std::unique_ptr<icu::SimpleDateFormat> m_eraFormat;
};
