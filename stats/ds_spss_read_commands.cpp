#include "stats/ds_spss_read_commands.h"

#include "import/ds_csv_number.h"
#include "model/util/ds_parse.h"
#include "stats/DSCommandSource.h"
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"

#include <QStringList>

#include <algorithm>

namespace {

QString spssLiteral(const QString &text)
{
    return ds_command_string_literal(text, ds_syntax_spss);
}

// The width SPSS reads a text field's cells in: its widest text, and where
// its cells were written with blanks or tabs around them, which SPSS keeps
// in the cell, their room (spssTrims cuts them).
qint64 spssTextWidth(const DSCommandSource &source, const DSCommandSource::Field &field)
{
    return std::min<qint64>(source.paddedTextBytes(field), 32767);
}

// The data-list format SPSS reads a field's cells by: a text's, and plain
// numbers' (DSCommandSource::readsPlainNumbers), which its F format reads
// as the importer did. None for a field read as its text and then made its
// value (spssNumbers, spssConversion): numbers in other forms, which SPSS's
// formats read otherwise than the importer ("1.5+3" and "1.5D3" are 1500
// there, "0x1.8" missing), durations, dates with their times or written
// "M/D/Y", and times of day (which a delimited file holds with "AM" or
// "PM": "H:MM" alone reads as a duration).
QString spssFormat(const DSCommandSource &source, const DSCommandSource::Field &field)
{
    switch (source.fieldKind(field)) {
    case DSCommandSource::Kind::Text:
        return QStringLiteral("a%1").arg(spssTextWidth(source, field));
    case DSCommandSource::Kind::Number:
        return source.readsPlainNumbers(field) ? QStringLiteral("f40.6") : QString();
    case DSCommandSource::Kind::Date:
    case DSCommandSource::Kind::DateTime:
    case DSCommandSource::Kind::TimeOfDay:
        break;
    }
    return QString();
}

// The text x with each digit made "9": a clock's or a number's shape
// ("99:99:99", "$9,999.99"), without the blanks after it (SPSS compares
// texts as though the shorter had blanks after it); each replace then
// reads the text alone, not the width it stands in.
QString spssDigitShape(QString x)
{
    x = QStringLiteral("rtrim(%1)").arg(x);
    for (char digit = '0'; digit < '9'; ++digit)
        x = QStringLiteral("replace(%1, \"%2\", \"9\")").arg(x, QString(QLatin1Char(digit)));
    return x;
}

// The lines that make each number field of `names` from its text of
// `texts` (read as many bytes wide as `bytes` says, valueTextBytes) as the
// importer read a delimited file's number cells with a decimal comma or
// point (ds_scan_csv_number, as ds_csv_number_patterns.h tells it), one DO
// REPEAT over them all. A plain decimal of at most 40 characters, as most
// cells are ("-12.5", or "-12" with a decimal comma, told by the shape of
// its digits), is read at once by the F format; any other cell is no
// number where it fills the width it is read in (cut there, or no number
// to the importer) or a grouping separator groups no thousands, else
// without its currency symbols and separators, the blanks around it and
// after its sign cut, an accounting negative's parentheses taken off (a
// sign or a blank inside them is no number), then white space, a sign, a
// decimal number with its exponent or a hexadecimal one with its binary
// exponent (its digits added up one by one), blanks and one "%" as its
// last character, which takes a hundredth. "4.92e", "1e+" and "1.5+3" are
// missing, "0x1.8" is 1.5. A decimal past what a double holds is missing
// and one below it 0, where SPSS's number() would count an error (PSPP
// stops at the hundredth). The decimal and its exponent are read by
// RECODE's CONVERT, which reads every digit of a text where number()'s F
// format reads its first 40 characters: a number padded with zeros, or of
// more digits, rounds as the importer rounds it. The test of the width is
// a line of its own: PSPP's expressions of many string functions take
// memory for each case that they keep, and time that grows with it, and
// the test of the separators is one.
QString spssNumbers(const QStringList &names, const QStringList &texts, const QList<qint64> &bytes,
                    bool decimalComma)
{
    if (names.isEmpty())
        return QString();
    const QString separator = decimalComma ? QStringLiteral(".") : QStringLiteral(",");
    const QString decimal = decimalComma ? QStringLiteral(",") : QStringLiteral(".");
    QString cleaned = decimalComma ? QStringLiteral("replace(replace(#t, \".\", \"\"), \",\", \".\")")
                                   : QStringLiteral("replace(#t, \",\", \"\")");
    for (const char *symbol : k_csv_currency_symbols)
        cleaned = QStringLiteral("replace(%1, %2, \"\")").arg(cleaned, spssLiteral(QString::fromUtf8(symbol)));
    const auto count = [](const QString &mark) {
        return QStringLiteral("(length(#shape) - length(replace(#shape, \"%1\", \"\")))").arg(mark);
    };
    const QString grouped =
        QStringLiteral("%1 * 4 = %2 and %1 * 2 = %3 and index(#shape, \"%4\") = 0 and index(#shape, \"%5\") = 0 and "
                       "index(#shape, \"%6\") = 0 and index(#shape, \"%7\") = 0 and index(#shape, \"%8\") = 0")
            .arg(count(separator), count(separator + QStringLiteral("999")), count(QStringLiteral("9") + separator),
                 separator + QStringLiteral("9999"), QStringLiteral("9999") + separator,
                 decimal + QStringLiteral("9") + separator, decimal + QStringLiteral("99") + separator,
                 decimal + QStringLiteral("999") + separator);
    QStringList widths;
    for (qint64 width : bytes)
        widths << QString::number(width);
    return QStringLiteral("do repeat #x = %1 / #s = %2 / #w = %3.\n")
               .arg(names.join(u' '), texts.join(u' '), widths.join(u' ')) +
           QStringLiteral("compute #x = $sysmis.\n"
                          "compute #t = ltrim(#s).\n"
                          "compute #shape = %1.\n"
                          "compute #rest = replace(#shape, \"9\", \"\").\n"
                          "do if index(#shape, \"9\") > 0 and index(rtrim(#t), \" \") = 0 and length(rtrim(#t)) <= 40 and "
                          "(%4 or %5 and any(substr(#t, 1, 1), \"-\", \"+\")).\n"
                          "compute #x = number(#t, f40).\n"
                          "else.\n"
                          "compute #ok = %2.\n"
                          "compute #ok = #ok and length(rtrim(#s)) < #w.\n"
                          "compute #t = ltrim(%3).\n")
               .arg(spssDigitShape(QStringLiteral("#t")), grouped, cleaned,
                    decimalComma ? QStringLiteral("#rest = \"\"") : QStringLiteral("any(#rest, \"\", \".\")"),
                    decimalComma ? QStringLiteral("any(#rest, \"-\", \"+\")")
                                 : QStringLiteral("any(#rest, \"-\", \"+\", \"-.\", \"+.\")")) +
           QStringLiteral(
               "if (any(substr(#t, 1, 1), \"+\", \"-\")) #t = concat(substr(#t, 1, 1), ltrim(substr(#t, 2))).\n"
               "compute #n = length(rtrim(#t)).\n"
               "compute #minus = #n > 1 and substr(#t, 1, 1) = \"(\" and substr(#t, #n, 1) = \")\".\n"
               "do if #minus.\n"
               "compute #t = substr(#t, 2, #n - 2).\n"
               "compute #ok = #ok and not any(substr(#t, 1, 1), \"+\", \"-\", \" \").\n"
               "end if.\n"
               "loop #k = 1 to %1 if length(rtrim(#t)) > 0 and any(substr(#t, 1, 1), \" \", X'09', X'0A', X'0B', X'0C', X'0D').\n"
               "compute #t = substr(#t, 2).\n"
               "end loop.\n"
               "compute #n = length(rtrim(#t)).\n"
               "compute #percent = #n > 0 and substr(#t, #n, 1) = \"%\".\n"
               "if (#percent) #t = substr(#t, 1, #n - 1).\n"
               "compute #sign = 1 - 2 * (substr(#t, 1, 1) = \"-\").\n"
               "if (any(substr(#t, 1, 1), \"+\", \"-\")) #t = substr(#t, 2).\n"
               "compute #hex = upcase(substr(#t, 1, 2)) = \"0X\".\n"
               "if (#hex) #t = substr(#t, 3).\n"
               "compute #number = rtrim(#t).\n"
               "compute #ok = #ok and index(rtrim(#number), \" \") = 0.\n"
               "compute #e = index(upcase(#number), substr(\"EP\", 1 + #hex, 1)).\n"
               "compute #exponent = 0.\n"
               "do if #e > 0.\n")
               .arg(k_csv_number_byte_limit) +
           QStringLiteral("compute #shape = %1.\n").arg(spssDigitShape(QStringLiteral("substr(#number, #e + 1)"))) +
           QStringLiteral(
               "if (any(substr(#shape, 1, 1), \"+\", \"-\")) #shape = substr(#shape, 2).\n"
               "compute #ok = #ok and substr(#shape, 1, 1) = \"9\" and rtrim(replace(#shape, \"9\", \"\")) = \"\".\n"
               "compute #rest = substr(#number, #e + 1).\n"
               "recode #rest (convert) into #exponent.\n"
               "compute #t = substr(#number, 1, #e - 1).\n"
               "end if.\n"
               "do if #hex.\n"
               "compute #v = 0.\n"
               "compute #digits = 0.\n"
               "compute #places = -1.\n"
               "loop #i = 1 to length(rtrim(#t)).\n"
               "compute #d = index(\"0123456789abcdef\", lower(substr(#t, #i, 1))) - 1.\n"
               "do if #d >= 0.\n"
               "compute #v = #v * 16 + #d.\n"
               "compute #digits = #digits + 1.\n"
               "if (#places >= 0) #places = #places + 1.\n"
               "else if substr(#t, #i, 1) = \".\" and #places < 0.\n"
               "compute #places = 0.\n"
               "else.\n"
               "compute #ok = 0.\n"
               "end if.\n"
               "end loop.\n"
               "if (#ok and #digits > 0) #x = #v * 2 ** (#exponent - 4 * max(#places, 0)).\n"
               "else.\n") +
           QStringLiteral("compute #shape = %1.\n").arg(spssDigitShape(QStringLiteral("#t"))) +
           QStringLiteral(
               "do if #ok and index(#shape, \"9\") > 0 and any(rtrim(replace(#shape, \"9\", \"\")), \"\", \".\").\n"
               "recode #t (convert) into #v.\n"
               "do if #v = 0 or lg10(#v) + #exponent < -307.5.\n"
               "compute #x = 0.\n"
               "else if lg10(#v) + #exponent <= 308.5.\n"
               "recode #number (convert) into #x.\n"
               "end if.\n"
               "end if.\n"
               "end if.\n"
               "compute #x = #x * #sign.\n"
               "if (#percent) #x = #x * 0.01.\n"
               "if (#minus) #x = -#x.\n"
               "end if.\n"
               "end repeat.\n");
}

// The lines that set #clock to the seconds since midnight of the time of
// day the scratch text #c holds, as ds_scan_time_of_day reads it: H:MM or
// H:MM:SS with up to nine decimals, an hour 0-23, or 1-12 before one blank
// and "AM" or "PM" in each spelling ("12:30 a.m." is half past midnight);
// minutes and seconds 00-59. Any other text ("24:00", "1:05PM", "1:05 pm",
// "1:5") sets it missing, where the time format would read it; the shape is
// told first, so no text reaches a format that cannot read it. The shape
// is a scratch text of its own: PSPP's expressions of many string
// functions take memory for each case that they keep, and time that grows
// with it.
QString spssClockSeconds()
{
    return QStringLiteral("compute #clock = $sysmis.\n"
                          "compute #n = length(rtrim(#c)).\n"
                          "compute #half = -1.\n"
                          "do if #n > 3 and any(substr(#c, #n - 2, 3), \" AM\", \" PM\").\n"
                          "compute #half = substr(#c, #n - 1, 1) = \"P\".\n"
                          "compute #n = #n - 3.\n"
                          "else if #n > 5 and any(substr(#c, #n - 4, 5), \" A.M.\", \" P.M.\", \" a.m.\", \" p.m.\").\n"
                          "compute #half = any(substr(#c, #n - 3, 1), \"P\", \"p\").\n"
                          "compute #n = #n - 5.\n"
                          "end if.\n"
                          "compute #f = index(substr(#c, 1, #n), \".\").\n") +
           QStringLiteral("compute #form = %1.\n").arg(spssDigitShape(QStringLiteral("substr(#c, 1, #n)"))) +
           QStringLiteral("do if #n > 0 and substr(#c, #n, 1) <> \" \" and (any(#form, \"9:99\", \"99:99\", \"9:99:99\", "
                          "\"99:99:99\") or #f > 0 and any(substr(#form, 1, #f - 1), \"9:99:99\", \"99:99:99\") and "
                          "range(#n - #f, 1, 9) and substr(#form, #f + 1, #n - #f) = substr(\"999999999\", 1, #n - #f)).\n"
                          "compute #p = index(#c, \":\").\n"
                          "compute #hour = number(substr(#c, 1, #p - 1), f2).\n"
                          "compute #minute = number(substr(#c, #p + 1, 2), f2).\n"
                          "compute #second = 0.\n"
                          "if (#n >= #p + 5) #second = number(substr(#c, #p + 4, 2), f2).\n"
                          "compute #x = 0.\n"
                          "if (#f > 0) #x = number(substr(#c, #f + 1, #n - #f), f9) / 10 ** (#n - #f).\n"
                          "compute #ok = #minute <= 59 and #second <= 59 and (#half < 0 and #hour <= 23 or #half >= 0 and range(#hour, 1, 12)).\n"
                          "if (#half >= 0) #hour = mod(#hour, 12) + 12 * #half.\n"
                          "if (#ok) #clock = #hour * 3600 + #minute * 60 + #second + #x.\n"
                          "end if.\n");
}

// The lines that make the time of day `name` from its text s
// (spssClockSeconds). The blanks before an unquoted cell, which PSPP
// keeps, are cut.
QStringList spssClock(const QString &name, const QString &s)
{
    return {QStringLiteral("compute #c = ltrim(%1).\n").arg(s), spssClockSeconds(),
            QStringLiteral("compute %1 = #clock.\n").arg(name), QStringLiteral("formats %1 (time8).\n").arg(name)};
}

// The date shapes a text starts with (digits as "9"), ISO and M/D/Y.
QString spssDateShapes(bool iso)
{
    QStringList shapes;
    for (const char *month : {"9", "99"})
        for (const char *day : {"9", "99"})
            for (const char *year : {"99", "9999"})
                if (iso)
                    shapes << QStringLiteral("\"9999-%1-%2\"").arg(QLatin1String(month), QLatin1String(day));
                else
                    shapes << QStringLiteral("\"%1/%2/%3\"").arg(QLatin1String(month), QLatin1String(day),
                                                                 QLatin1String(year));
    shapes.removeDuplicates();
    return shapes.join(QStringLiteral(", "));
}

// The lines that make the date or date-time `name` from its text s as
// ds_scan_date reads it: "Y-M-D" or "M/D/Y" (a year 1000-2999, or two
// digits in the century up to k_ds_last_two_digit_year, where SPSS's
// century window would put them elsewhere), alone or with a time of day
// after "T" (ISO only) or blanks, as spssClockSeconds reads it, an ISO
// date's 24-hour time with a zone ("Z", "+01:00", "-0530") taken to GMT.
// Any other text is missing: a day its month does not have ("2023-02-29",
// which SPSS's formats would carry over to 1 March), "2024-01-01 12:60".
// Each part is told by its shape before a number is read from it; the
// common ISO forms by their places at once. The day is counted from its year, month and day
// (SPSS's date functions stop at 1582): the days since 1970 of the
// proleptic calendar, and 141,428 more to SPSS's 14 October 1582.
QStringList spssWhen(const QString &name, const QString &s, bool days)
{
    return {QStringLiteral("compute #t = ltrim(%1).\n").arg(s),
            QStringLiteral("compute #shape = %1.\n").arg(spssDigitShape(QStringLiteral("#t"))),
            QStringLiteral("compute #y = -1.\n"),
            QStringLiteral("compute #clock = 0.\n"),
            QStringLiteral("compute #offset = 0.\n"),
            QStringLiteral("do if any(#shape, \"9999-99-99\", \"9999-99-99 99:99\", \"9999-99-99 99:99:99\", "
                           "\"9999-99-99T99:99\", \"9999-99-99T99:99:99\").\n"),
            QStringLiteral("compute #y = number(substr(#t, 1, 4), f4).\n"),
            QStringLiteral("compute #m = number(substr(#t, 6, 2), f2).\n"),
            QStringLiteral("compute #d = number(substr(#t, 9, 2), f2).\n"),
            QStringLiteral("compute #n = length(rtrim(#t)).\n"),
            QStringLiteral("do if #n > 10.\n"),
            QStringLiteral("compute #hour = number(substr(#t, 12, 2), f2).\n"),
            QStringLiteral("compute #minute = number(substr(#t, 15, 2), f2).\n"),
            QStringLiteral("compute #second = 0.\n"),
            QStringLiteral("if (#n > 16) #second = number(substr(#t, 18, 2), f2).\n"),
            QStringLiteral("compute #clock = #hour * 3600 + #minute * 60 + #second.\n"),
            QStringLiteral("if (#hour > 23 or #minute > 59 or #second > 59) #y = -1.\n"),
            QStringLiteral("end if.\n"),
            QStringLiteral("else.\n"),
            // The date part ends at the first blank, or at an ISO date's "T".
            QStringLiteral("compute #iso = substr(#shape, 1, 5) = \"9999-\".\n"),
            QStringLiteral("compute #end = index(concat(rtrim(#t), \" \"), \" \") - 1.\n"),
            QStringLiteral("if (#iso and range(index(#t, \"T\"), 1, #end)) #end = index(#t, \"T\") - 1.\n"),
            QStringLiteral("do if #iso and any(substr(#shape, 1, #end), %1).\n").arg(spssDateShapes(true)),
            QStringLiteral("compute #y = number(substr(#t, 1, 4), f4).\n"),
            QStringLiteral("compute #p = index(substr(#t, 6), \"-\") + 5.\n"),
            QStringLiteral("compute #m = number(substr(#t, 6, #p - 6), f2).\n"),
            QStringLiteral("compute #d = number(substr(#t, #p + 1, #end - #p), f2).\n"),
            QStringLiteral("else if any(substr(#shape, 1, #end), %1).\n").arg(spssDateShapes(false)),
            QStringLiteral("compute #p = index(#t, \"/\").\n"),
            QStringLiteral("compute #q = index(substr(#t, #p + 1), \"/\") + #p.\n"),
            QStringLiteral("compute #m = number(substr(#t, 1, #p - 1), f2).\n"),
            QStringLiteral("compute #d = number(substr(#t, #p + 1, #q - #p - 1), f2).\n"),
            QStringLiteral("compute #y = number(substr(#t, #q + 1, #end - #q), f4).\n"),
            QStringLiteral("if (#end - #q = 2) #y = #y + %1 + 100 * (#y <= %2).\n")
                .arg(k_ds_last_two_digit_year / 100 * 100 - 100)
                .arg(k_ds_last_two_digit_year % 100),
            QStringLiteral("end if.\n"),
            // Its time of day, after "T" or blanks; an ISO time's zone.
            QStringLiteral("compute #rest = substr(#t, #end + 1).\n"),
            QStringLiteral("do if #y > 0 and length(rtrim(#rest)) > 0.\n"),
            QStringLiteral("compute #tee = substr(#rest, 1, 1) = \"T\".\n"),
            QStringLiteral("compute #c = substr(#rest, 2).\n"),
            QStringLiteral("if (not #tee) #c = ltrim(#c).\n"),
            QStringLiteral("compute #zoned = 0.\n"),
            QStringLiteral("compute #n = length(rtrim(#c)).\n"),
            QStringLiteral("do if #iso and #n > 1 and substr(#c, #n, 1) = \"Z\".\n"),
            QStringLiteral("compute #zoned = 1.\n"),
            QStringLiteral("compute #c = substr(#c, 1, #n - 1).\n"),
            QStringLiteral("else if #iso.\n"),
            QStringLiteral("compute #z = rindex(rtrim(#c), \"+-\", 1).\n"),
            QStringLiteral("compute #zone = %1.\n").arg(spssDigitShape(QStringLiteral("substr(#c, #z + 1, #n - #z)"))),
            QStringLiteral("do if #z > 1 and any(#zone, \"99\", \"9999\", \"99:99\").\n"),
            QStringLiteral("compute #zoned = 1.\n"),
            QStringLiteral("compute #zh = number(substr(#c, #z + 1, 2), f2).\n"),
            QStringLiteral("compute #zm = 0.\n"),
            QStringLiteral("if (#n - #z > 2) #zm = number(substr(#c, #n - 1, 2), f2).\n"),
            QStringLiteral("compute #offset = (1 - 2 * (substr(#c, #z, 1) = \"-\")) * (#zh * 3600 + #zm * 60).\n"),
            QStringLiteral("if (#zh > 23 or #zm > 59) #y = -1.\n"),
            QStringLiteral("compute #c = substr(#c, 1, #z - 1).\n"),
            QStringLiteral("end if.\n"),
            QStringLiteral("end if.\n"),
            QStringLiteral("do if #zoned and index(\"0123456789\", substr(#c, length(rtrim(#c)), 1)) = 0.\n"),
            QStringLiteral("compute #y = -1.\n"),
            QStringLiteral("else.\n"),
            spssClockSeconds(),
            QStringLiteral("if ((#tee or #zoned) and index(upcase(#c), \"A\") + index(upcase(#c), \"P\") > 0) #clock = $sysmis.\n"),
            QStringLiteral("end if.\n"),
            QStringLiteral("end if.\n"),
            QStringLiteral("end if.\n"),
            // The day, where its month has it.
            QStringLiteral("compute #leap = mod(#y, 4) = 0 and (mod(#y, 100) <> 0 or mod(#y, 400) = 0).\n"),
            QStringLiteral("do if range(#y, 1000, 2999) and range(#m, 1, 12) and "
                           "range(#d, 1, number(substr(\"312831303130313130313031\", 2 * #m - 1, 2), f2) + (#m = 2 and #leap)).\n"),
            QStringLiteral("compute #yy = #y - (#m <= 2).\n"),
            QStringLiteral("compute #yoe = #yy - trunc(#yy / 400) * 400.\n"),
            QStringLiteral("compute #days = trunc(#yy / 400) * 146097 + #yoe * 365 + trunc(#yoe / 4) - trunc(#yoe / 100) + "
                           "trunc((153 * (#m + 9 - 12 * (#m > 2)) + 2) / 5) + #d - 1 - 719468 + 141428.\n"),
            QStringLiteral("compute %1 = #days * 86400 + #clock - #offset.\n").arg(name),
            QStringLiteral("end if.\n"),
            QStringLiteral("formats %1 (%2).\n").arg(name, days ? QStringLiteral("sdate10") : QStringLiteral("ymdhms19"))};
}

// The lines that make the value of field `name` from its text s as the
// importer read the cells: "M:SS" or "H:MM:SS" durations; times of day
// (spssClock); dates with or without their times (spssWhen). Numbers are
// spssNumbers'.
QStringList spssConversion(const DSCommandSource &source, const DSCommandSource::Field &field, const QString &name,
                           const QString &s)
{
    if (source.fieldKind(field) == DSCommandSource::Kind::TimeOfDay)
        return spssClock(name, s);
    if (field.read.kind == DSSourceColumn::Kind::Duration) {
        const QString colons = QStringLiteral("length(rtrim(%1)) - length(rtrim(replace(%1, \":\", \"\")))").arg(s);
        return {QStringLiteral("if (%1 = 1) %2 = number(%3, mtime40).\n").arg(colons, name, s),
                QStringLiteral("if (%1 = 2) %2 = number(%3, time40).\n").arg(colons, name, s)};
    }
    Q_ASSERT(field.read.kind == DSSourceColumn::Kind::Time);
    return spssWhen(name, s, source.fieldKind(field) == DSCommandSource::Kind::Date);
}

// The conversion's lines run where the text s is not one of the words the
// importer read as missing ("n/a"): PSPP prints an error for each cell
// that a format cannot read, where the window reads such a cell missing
// without a word.
QStringList spssUnlessMissingWord(const QStringList &words, const QString &s, QStringList lines)
{
    if (words.isEmpty())
        return lines;
    QStringList literals;
    for (const QString &word : words)
        literals << spssLiteral(word);
    lines.prepend(QStringLiteral("do if not any(%1, %2).\n").arg(s, literals.join(QStringLiteral(", "))));
    lines << QStringLiteral("end if.\n");
    return lines;
}

// The lines that cut the blanks and tabs SPSS kept around the cells of
// the text variables `names` (read `width` bytes wide at the most), as the
// importer dropped them outside their quotes; with `lateQuotes`, those of
// a cell that had blanks before it are also cut of the quotes around it,
// and each quote doubled within it made one, as the importer read them
// (SPSS takes a quote for one only as a field's first byte). A blank cell
// is left alone.
QString spssTrims(const QStringList &names, qint64 width, bool lateQuotes)
{
    if (names.isEmpty())
        return QString();
    QString text = QStringLiteral("do repeat #x = %1.\n").arg(names.join(u' '));
    if (lateQuotes)
        text += QStringLiteral("compute #lead = 0.\n");
    text += QStringLiteral("loop #k = 1 to %1 if length(rtrim(#x)) > 0 and any(substr(#x, 1, 1), \" \", X'09').\n"
                           "compute #x = substr(#x, 2).\n")
                .arg(width);
    if (lateQuotes)
        text += QStringLiteral("compute #lead = 1.\n");
    text += QStringLiteral("end loop.\n"
                           "loop #k = 1 to %1 if length(rtrim(#x)) > 0 and substr(#x, length(rtrim(#x)), 1) = X'09'.\n"
                           "compute #x = substr(#x, 1, length(rtrim(#x)) - 1).\n"
                           "end loop.\n")
                .arg(width);
    if (lateQuotes)
        text += QStringLiteral("compute #n = length(rtrim(#x)).\n"
                               "if (#lead and #n > 1 and substr(#x, 1, 1) = '\"' and substr(#x, #n, 1) = '\"') "
                               "#x = replace(substr(#x, 2, #n - 2), '\"\"', '\"').\n");
    return text + QStringLiteral("end repeat.\n");
}

// The line that reads delimited text into the variables (each with its
// format) from the line after its header's. Where its lines end in carriage returns
// alone, which SPSS takes for no line's end, and each holds `lineFields`
// fields, it reads the whole file as one line of fields, a carriage
// return between fields beside the delimiter, each `lineFields` of them a
// case, and drops the first case, the header's.
QString spssGetData(const DSCommandSource &source, const QString &file, const QStringList &variables,
                    qint64 lineFields)
{
    const char delimiter = source.source().delimiter ? source.source().delimiter : ',';
    const QString encoding = source.source().encoding.isEmpty() ? QStringLiteral("UTF-8") : source.source().encoding;
    const QString delimiters =
        lineFields > 0    ? QStringLiteral("X'%1' /delcase=variables %2")
                                .arg(QString::fromLatin1(QByteArray(1, delimiter).toHex().toUpper() + "0D"))
                                .arg(lineFields)
        : delimiter == '\t' ? QStringLiteral("\"\\t\"")
                            : spssLiteral(QString(QLatin1Char(delimiter)));
    QString text = QStringLiteral("get data /type=txt /file=%1 /encoding=%2 /arrangement=delimited /delimiters=%3 "
                                  "/qualifier='\"' /firstcase=%4\n  /variables=%5.\n")
                       .arg(file, spssLiteral(encoding), delimiters,
                            QString::number(lineFields > 0 ? 1 : source.source().headerLine + 2), variables.join(u' '));
    if (lineFields > 0)
        text += QStringLiteral("compute #row = #row + 1.\nselect if #row > 1.\n");
    return text;
}

// Delimited text, its fields in the file's order by their formats or as
// texts made their values; one no longer in the table read, then dropped.
// A file whose lines end in carriage returns alone is read whole where its
// lines each hold the header's fields (spssGetData); else line by line as
// any other, which reads no line of it (the text's first line says so).
QString spssDelimited(const DSCommandSource &source, const QString &file)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    const qint64 lineFields = source.readsLinesAsFields() ? source.source().lineFields : 0;
    QStringList variables, converted, dropped, numbers, numberTexts, commaNumbers, commaTexts, padded, late;
    QList<qint64> numberBytes, commaBytes;
    qint64 paddedWidth = 1, widest = 64;
    for (qsizetype p = 0; p < std::max<qsizetype>(byPosition.size(), lineFields); ++p) {
        const DSCommandSource::Field *field = byPosition.value(p);
        const QString name = p < byPosition.size() ? source.nameAt(p, ds_syntax_spss)
                                                   : source.ownName(QStringLiteral("dropped_%1").arg(p + 1), ds_syntax_spss);
        if (!field || field->column < 0) {
            variables << QStringLiteral("%1 a1").arg(name);
            dropped << name;
            continue;
        }
        if (const QString format = spssFormat(source, *field); !format.isEmpty()) {
            variables << QStringLiteral("%1 %2").arg(name, format);
            const unsigned forms = field->read.forms;
            if (field->read.kind == DSSourceColumn::Kind::Text && (forms & DSSourceColumn::Padded)) {
                ((forms & DSSourceColumn::LateQuotes) ? late : padded) << name;
                paddedWidth = std::max(paddedWidth, spssTextWidth(source, *field));
            }
            continue;
        }
        const QString s = source.textName(p, ds_syntax_spss);
        const qint64 bytes = source.valueTextBytes(*field);
        variables << QStringLiteral("%1 a%2").arg(s).arg(bytes);
        dropped << s;
        if (field->read.kind == DSSourceColumn::Kind::Number) {
            const bool comma = field->read.forms & DSSourceColumn::DecimalComma;
            (comma ? commaNumbers : numbers) << name;
            (comma ? commaTexts : numberTexts) << s;
            (comma ? commaBytes : numberBytes) << bytes;
            widest = std::max(widest, bytes);
            continue;
        }
        converted << spssUnlessMissingWord(field->read.missingWords, s, spssConversion(source, *field, name, s));
    }
    QString text = QStringLiteral("set mxwarns=0.\n") + spssGetData(source, file, variables, lineFields) +
                   spssTrims(padded, paddedWidth, false) + spssTrims(late, paddedWidth, true);
    // The scratch texts as wide as the widest number text: a wider one
    // costs PSPP time in every cell.
    if (!numbers.isEmpty() || !commaNumbers.isEmpty() || !converted.isEmpty())
        text += QStringLiteral("string #t #shape #rest #number (a%1) / #c #zone #form (a64).\n").arg(widest);
    text += spssNumbers(numbers, numberTexts, numberBytes, false) +
            spssNumbers(commaNumbers, commaTexts, commaBytes, true);
    text += converted.join(QString());
    if (!dropped.isEmpty())
        text += QStringLiteral("delete variables %1.\n").arg(dropped.join(u' '));
    return text;
}

// A sheet's rows below its header to its last record's (rows that hold no
// value may lie among its records), its columns named V1, V2, ... there by
// their places; the columns the window does not show left out (one the
// table no longer holds, and a column of no cell or of its header alone, of
// which the importer took no field and SPSS may make no variable) by
// keeping the others, whatever SPSS made of them, before the renames, so
// that no name of SPSS's is left to stand beside the table's columns or to
// hold a name the texts give one of them, which RENAME VARIABLES refuses;
// a column of numbers among words, which SPSS reads as texts, made numbers
// again; a column of times of day, which SPSS reads as date-times, its
// cells' times of day, as the importer keeps them (a cell that holds a date
// too keeps its time alone). A record stored before records kept the last
// record's row reads as many rows as the table has records (the preamble
// says so).
QString spssWorkbook(const DSCommandSource &source, const QString &file)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    QStringList theirs, ours, worded, clocks;
    bool hidden = false;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const DSCommandSource::Field *field = byPosition[p];
        if (!field || field->column < 0) {
            hidden = true;
            continue;
        }
        theirs << QStringLiteral("V%1").arg(p + 1);
        ours << source.fieldName(*field, ds_syntax_spss);
        if (field->read.kind == DSSourceColumn::Kind::Number && !field->read.missingWords.isEmpty())
            worded << ours.last();
        if (field->read.kind == DSSourceColumn::Kind::TimeOfDay)
            clocks << ours.last();
    }
    QString text = QStringLiteral("get data /type=%1 /file=%2 /sheet=name %3 /cellrange=range \"%4\" /readnames=off.\n")
                       .arg(source.reader() == DSCommandSource::Reader::Workbook ? QStringLiteral("xlsx") : QStringLiteral("xls"),
                            file, spssLiteral(source.source().part), source.sheetRange());
    if (hidden && !theirs.isEmpty())
        text += QStringLiteral("match files /file=* /keep=%1.\n").arg(theirs.join(u' '));
    if (!ours.isEmpty())
        text += QStringLiteral("rename variables (%1 = %2).\n").arg(theirs.join(u' '), ours.join(u' '));
    if (!worded.isEmpty())
        text += QStringLiteral("alter type %1 (f40.6).\n").arg(worded.join(u' '));
    for (const QString &clock : clocks)
        text += QStringLiteral("compute %1 = mod(%1, 86400).\n").arg(clock);
    if (!clocks.isEmpty())
        text += QStringLiteral("formats %1 (time8).\n").arg(clocks.join(u' '));
    return text;
}

// A package's file under its own names, which take ours where they differ;
// a name SPSS cannot write is left as it is (the text's first line says so).
QString spssPackageFile(const DSCommandSource &source, const QString &file)
{
    const DSCommandSource::Reader kind = source.reader();
    QString text = kind == DSCommandSource::Reader::Por       ? QStringLiteral("import file=%1.\n").arg(file)
                   : kind == DSCommandSource::Reader::Dta     ? QStringLiteral("get stata file=%1.\n").arg(file)
                   : kind == DSCommandSource::Reader::SasData ? QStringLiteral("get sas data=%1.\n").arg(file)
                                                              : QStringLiteral("get file=%1.\n").arg(file);
    QStringList from, to;
    for (const DSCommandSource::Field &field : source.fields()) {
        const QString theirs = ds_command_source_name(field.read.name, ds_syntax_spss);
        if (field.column >= 0 && !theirs.isNull() && source.fieldName(field, ds_syntax_spss) != theirs) {
            from << theirs;
            to << source.fieldName(field, ds_syntax_spss);
        }
    }
    if (!from.isEmpty())
        text += QStringLiteral("rename variables (%1 = %2).\n").arg(from.join(u' '), to.join(u' '));
    return text;
}

} // namespace

// Blank texts, and the words the importer read as missing in a text column
// (R's NA), are made missing whatever read them.
QString ds_spss_read_lines(const DSCommandSource &source)
{
    const QString file = spssLiteral(source.fileName());
    QString text;
    switch (source.reader()) {
    case DSCommandSource::Reader::Delimited:
        text = spssDelimited(source, file);
        break;
    case DSCommandSource::Reader::Workbook:
    case DSCommandSource::Reader::OldWorkbook:
        text = spssWorkbook(source, file);
        break;
    default:
        text = spssPackageFile(source, file);
        break;
    }
    for (const auto &[words, columns] : source.textMissingWords(ds_syntax_spss)) {
        QStringList literals;
        for (const QString &word : words)
            literals << spssLiteral(word);
        text += QStringLiteral("missing values %1 (%2).\n").arg(columns.join(u' '), literals.join(QStringLiteral(", ")));
    }
    return text;
}
