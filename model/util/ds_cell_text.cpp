/*
 * Converts blocks of cells to delimited text and back, and single numbers and times to text that
 * does not depend on the locale. Both writers go through one quoting routine and differ in the
 * separator and line end they pass; the reader takes the tab-separated form in one left-to-right
 * scan. The number and time functions stand apart from these: they add no quotes and give empty
 * text for a missing value. No state is kept between calls.
 */
#include "model/util/ds_cell_text.h"

#include "platform/calendar/ds_gmt_calendar.h"
#include "platform/format/DSPlatformNumberFormatter.h"

#include <charconv>
#include <cmath>

namespace {

QString joined(const QList<QStringList> &rows, QChar separator, const QString &lineEnd)
{
    QString text;
    for (const QStringList &row : rows) {
        for (qsizetype j = 0; j < row.size(); ++j) {
            if (j > 0)
                text += separator;
            const QString &cell = row[j];
            // The test uses the separator in force, so a comma is quoted in CSV but stays bare in
            // TSV. Quotes inside are doubled: a"b becomes "a""b".
            const bool quoted = cell.contains(separator) || cell.contains(QLatin1Char('"'))
                                || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
            if (quoted)
                text += QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                        QLatin1Char('"');
            else
                text += cell;
        }
        text += lineEnd;
    }
    return text;
}

} // namespace

QString ds_cells_to_tsv(const QList<QStringList> &rows)
{
    return joined(rows, QLatin1Char('\t'), QStringLiteral("\n"));
}

QString ds_cells_to_csv(const QList<QStringList> &rows)
{
    return joined(rows, QLatin1Char(','), QStringLiteral("\r\n"));
}

QList<QStringList> ds_cells_from_tsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto endCell = [&] {
        row << cell;
        cell.clear();
    };
    // Closes the pending cell first, because the last cell of a line has no tab after it.
    const auto endRow = [&] {
        endCell();
        rows << row;
        row.clear();
    };
    while (i < n) {
        // A quote opens a quoted cell only while the cell is still empty; in 5" the quote is an
        // ordinary character.
        if (cell.isEmpty() && text[i] == QLatin1Char('"')) {
            // A quoted cell: up to the quote that is not doubled.
            for (++i; i < n; ++i) {
                if (text[i] != QLatin1Char('"')) {
                    cell += text[i];
                } else if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    cell += QLatin1Char('"');
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            // Back to the main loop without ending the cell: the tab or line break that follows
            // does that, and other text after the closing quote is appended.
            continue;
        }
        // i is already past c here, so the CR test below looks at the next character; a CR without
        // LF stays in the cell.
        const QChar c = text[i++];
        if (c == QLatin1Char('\t')) {
            endCell();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c == QLatin1Char('\r') && i < n && text[i] == QLatin1Char('\n')) {
            ++i;
            endRow();
        } else {
            cell += c;
        }
    }
    // Keeps a last line that lacks a line break. The row is tested too, so "a" and a tab at the
    // end of the text still give two cells, the second empty.
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

QString ds_number_value_text(double value)
{
    if (std::isnan(value))
        return QString();
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // The shortest form that reads back as the same double, never the
    // locale's.
    char buffer[32];
    // to_chars writes no terminating NUL, so the length comes from the end pointer; the shortest
    // form of a double needs at most 24 characters.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, int(end - buffer));
}

QString ds_number_digits_text(double value)
{
    char buffer[32];
    return QString::fromLatin1(buffer, qsizetype(ds_number_digits(value, buffer)));
}

size_t ds_number_digits(double value, char *out)
{
    if (std::isnan(value))
        return 0;
    // Also true for -0.0, which would otherwise be written with its sign.
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    // The shortest form alone would take an exponent wherever it is shorter
    // ("4e+05"), which no sheet shows.
    const double size = std::fabs(value);
    // Infinities land on the exponent side, where to_chars writes inf or -inf. Fixed notation of a
    // huge double such as 1e300 would need hundreds of characters, more than out must hold.
    const bool exponent = size >= DSPlatformNumberFormatter::kLargestInDecimalNotation ||
                          size < DSPlatformNumberFormatter::kSmallestInDecimalNotation;
    const auto format = exponent ? std::chars_format::scientific : std::chars_format::fixed;
    return size_t(std::to_chars(out, out + 32, value, format).ptr - out);
}

QString ds_time_value_text(double time, double interval)
{
    if (std::isnan(time) || !ds_gmt_time_in_range(time))
        return QString();
    const ds_gmt_date_s date = ds_gmt_date(time);
    // Years past 9999 or before 1 keep their digits and sign, as ISO 8601's
    // expanded form does.
    QString text = date.year >= 0 && date.year <= 9999 ? QString::asprintf("%04lld", static_cast<long long>(date.year))
                                                       : QString::number(date.year);
    text += QString::asprintf("-%02d-%02d", date.month, date.day);
    // An interval of 604800 (seven days) counts as whole days; 129600 does not, as it leaves
    // 43200.
    const bool wholeDays = !std::isnan(interval) && interval >= 86400 && std::fmod(interval, 86400) == 0;
    // A time off midnight keeps its time of day even with a whole-day interval, so nothing is
    // lost.
    if (wholeDays && date.hour == 0 && date.minute == 0 && date.second == 0)
        return text;
    text += QString::asprintf("T%02d:%02d:", date.hour, date.minute);
    const double whole = std::floor(date.second);
    text += QString::asprintf("%02d", int(whole));
    // For 9.25 seconds the fraction goes from "0.250" to ".250" to ".25"; one that rounds to
    // ".000" shrinks to the bare point and is left out.
    if (date.second > whole) {
        // The fraction to the millisecond the times are typed and shown in,
        // without trailing zeros.
        QString fraction = QString::asprintf("%.3f", date.second - whole).mid(1);
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        if (fraction.size() > 1)
            text += fraction;
    }
    return text;
}
