#include "stats/ds_spss_read_commands.h"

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

// The data-list format SPSS reads a field's cells by, or none for a field
// read as its text and then made its value (spssConversion): numbers in
// other forms than plain decimals, durations, dates with their times or
// written "M/D/Y", and times of day (which a delimited file holds with
// "AM" or "PM": "H:MM" alone reads as a duration).
QString spssFormat(const DSCommandSource &source, const DSCommandSource::Field &field)
{
    const bool plain = !(field.read.forms & ~unsigned(DSSourceColumn::Infinity));
    switch (source.fieldKind(field)) {
    case DSCommandSource::Kind::Text:
        return QStringLiteral("a%1").arg(std::min<qint64>(source.textBytes(field), 32767));
    case DSCommandSource::Kind::Number:
        return field.read.kind == DSSourceColumn::Kind::Number && plain ? QStringLiteral("f40.6") : QString();
    case DSCommandSource::Kind::Date:
    case DSCommandSource::Kind::DateTime:
    case DSCommandSource::Kind::TimeOfDay:
        break;
    }
    return QString();
}

// The text x with each digit made "9": a clock's shape ("99:99:99").
QString spssDigitShape(QString x)
{
    for (char digit = '0'; digit < '9'; ++digit)
        x = QStringLiteral("replace(%1, \"%2\", \"9\")").arg(x, QString(QLatin1Char(digit)));
    return x;
}

// The lines that make the time of day `name` from its text s as
// ds_scan_time_of_day reads it: H:MM or H:MM:SS with up to nine decimals,
// an hour 0-23, or 1-12 before one blank and "AM" or "PM" in each spelling
// ("12:30 a.m." is half past midnight); minutes and seconds 00-59. Any
// other text ("24:00", "1:05PM", "1:05 pm", "1:5") is missing, where the
// time format would read it; the shape is told first, so no cell reaches a
// format that cannot read it. The blanks before an unquoted cell, which
// PSPP keeps, are cut.
QStringList spssClock(const QString &name, const QString &s)
{
    const QString clock = QStringLiteral("substr(%1, 1, #n)").arg(s);
    const QString head = QStringLiteral("substr(%1, 1, #f - 1)").arg(s);
    const QString decimals = QStringLiteral("substr(%1, #f + 1, #n - #f)").arg(s);
    return {QStringLiteral("compute %1 = ltrim(%1).\n").arg(s),
            QStringLiteral("compute #n = length(rtrim(%1)).\n").arg(s),
            QStringLiteral("compute #half = -1.\n"),
            QStringLiteral("do if #n > 3 and any(substr(%1, #n - 2, 3), \" AM\", \" PM\").\n").arg(s),
            QStringLiteral("compute #half = substr(%1, #n - 1, 1) = \"P\".\n").arg(s),
            QStringLiteral("compute #n = #n - 3.\n"),
            QStringLiteral("else if #n > 5 and any(substr(%1, #n - 4, 5), \" A.M.\", \" P.M.\", \" a.m.\", \" p.m.\").\n").arg(s),
            QStringLiteral("compute #half = any(substr(%1, #n - 3, 1), \"P\", \"p\").\n").arg(s),
            QStringLiteral("compute #n = #n - 5.\n"),
            QStringLiteral("end if.\n"),
            QStringLiteral("compute #f = index(%1, \".\").\n").arg(clock),
            QStringLiteral("do if #n > 0 and substr(%1, #n, 1) <> \" \" and (any(%2, \"9:99\", \"99:99\", \"9:99:99\", \"99:99:99\") or "
                           "#f > 0 and any(%3, \"9:99:99\", \"99:99:99\") and range(#n - #f, 1, 9) and "
                           "%4 = substr(\"999999999\", 1, #n - #f)).\n")
                .arg(s, spssDigitShape(clock), spssDigitShape(head), spssDigitShape(decimals)),
            QStringLiteral("compute #p = index(%1, \":\").\n").arg(s),
            QStringLiteral("compute #h = number(substr(%1, 1, #p - 1), f2).\n").arg(s),
            QStringLiteral("compute #m = number(substr(%1, #p + 1, 2), f2).\n").arg(s),
            QStringLiteral("compute #s = 0.\n"),
            QStringLiteral("if (#n >= #p + 5) #s = number(substr(%1, #p + 4, 2), f2).\n").arg(s),
            QStringLiteral("compute #x = 0.\n"),
            QStringLiteral("if (#f > 0) #x = number(%1, f9) / 10 ** (#n - #f).\n").arg(decimals),
            QStringLiteral("compute #ok = #m <= 59 and #s <= 59 and (#half < 0 and #h <= 23 or #half >= 0 and range(#h, 1, 12)).\n"),
            QStringLiteral("if (#half >= 0) #h = mod(#h, 12) + 12 * #half.\n"),
            QStringLiteral("if (#ok) %1 = #h * 3600 + #m * 60 + #s + #x.\n").arg(name),
            QStringLiteral("end if.\n"),
            QStringLiteral("formats %1 (time8).\n").arg(name)};
}

// The lines that make the value of field `name` from its text s as the
// importer read the cells: "M:SS" or "H:MM:SS" durations; times of day
// (spssClock); dates with or without their times ("T" or a space between),
// "M/D/Y" too, each form by the format that reads it (PSPP counts a cell
// that a format cannot read as an error and stops at the hundredth);
// numbers without their currency signs, percents and grouping, an
// accounting negative, a decimal comma.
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
    if (field.read.kind == DSSourceColumn::Kind::Time) {
        const bool days = source.fieldKind(field) == DSCommandSource::Kind::Date;
        return {QStringLiteral("do if index(%1, \"/\") > 0.\n").arg(s),
                QStringLiteral("compute %1 = number(substr(%2, 1, index(concat(rtrim(%2), \" \"), \" \") - 1), adate10).\n")
                    .arg(name, s),
                QStringLiteral("if (index(%2, \":\") > 0) %1 = %1 + number(substr(%2, index(%2, \" \") + 1), time40).\n")
                    .arg(name, s),
                QStringLiteral("else if index(%1, \":\") > 0.\n").arg(s),
                QStringLiteral("compute %1 = number(replace(replace(%2, \"T\", \" \"), \"Z\", \"\"), ymdhms40).\n")
                    .arg(name, s),
                QStringLiteral("else.\ncompute %1 = number(%2, sdate10).\nend if.\n").arg(name, s),
                QStringLiteral("formats %1 (%2).\n").arg(name, days ? QStringLiteral("sdate10") : QStringLiteral("ymdhms19"))};
    }
    QString digits = s;
    for (const char *symbol : {"$", "\u20ac", "\u00a3", "\u00a5", "%", ")"})
        digits = QStringLiteral("replace(%1, \"%2\", \"\")").arg(digits, QString::fromUtf8(symbol));
    digits = QStringLiteral("replace(%1, \"(\", \"-\")").arg(digits);
    digits = field.read.forms & DSSourceColumn::DecimalComma
                 ? QStringLiteral("replace(replace(%1, \".\", \"\"), \",\", \".\")").arg(digits)
                 : QStringLiteral("replace(%1, \",\", \"\")").arg(digits);
    QStringList lines{QStringLiteral("compute %1 = number(%2, f40).\n").arg(name, digits)};
    if (field.read.forms & DSSourceColumn::Percent)
        lines << QStringLiteral("if (index(%1, \"%\") > 0) %2 = %2 * 0.01.\n").arg(s, name);
    return lines;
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

// Delimited text, its fields in the file's order by their formats; one no
// longer in the table read, then dropped. A cell of R's "NA" in a column
// of numbers warns as it is read missing: no warning stops the run.
QString spssDelimited(const DSCommandSource &source, const QString &file)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    QStringList variables, converted, dropped;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const DSCommandSource::Field *field = byPosition[p];
        if (!field || field->column < 0) {
            const QString name = field ? source.fieldName(*field, ds_syntax_spss) : QStringLiteral("dropped_%1").arg(p + 1);
            variables << QStringLiteral("%1 a1").arg(name);
            dropped << name;
            continue;
        }
        const QString name = source.fieldName(*field, ds_syntax_spss);
        if (const QString format = spssFormat(source, *field); !format.isEmpty()) {
            variables << QStringLiteral("%1 %2").arg(name, format);
            continue;
        }
        const QString s = name + QStringLiteral("_s");
        variables << QStringLiteral("%1 a64").arg(s);
        dropped << s;
        converted << spssUnlessMissingWord(field->read.missingWords, s, spssConversion(source, *field, name, s));
    }
    const char delimiter = source.source().delimiter ? source.source().delimiter : ',';
    const QString encoding = source.source().encoding.isEmpty() ? QStringLiteral("UTF-8") : source.source().encoding;
    QString text = QStringLiteral("set mxwarns=0.\n"
                                  "get data /type=txt /file=%1 /encoding=%2 /arrangement=delimited /delimiters=%3 "
                                  "/qualifier='\"' /firstcase=2\n  /variables=%4.\n")
                       .arg(file, spssLiteral(encoding),
                            delimiter == '\t' ? QStringLiteral("\"\\t\"") : spssLiteral(QString(QLatin1Char(delimiter))),
                            variables.join(u' '));
    text += converted.join(QString());
    if (!dropped.isEmpty())
        text += QStringLiteral("delete variables %1.\n").arg(dropped.join(u' '));
    return text;
}

// A sheet's rows below its header, its columns named V1, V2, ... there; a
// column of numbers among words, which SPSS reads as texts, made numbers
// again; a column of times of day, which SPSS reads as date-times, its
// cells' times of day, as the importer keeps them (a cell that holds a date
// too keeps its time alone).
QString spssWorkbook(const DSCommandSource &source, const QString &file)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    QStringList theirs, ours, worded, clocks;
    for (qsizetype p = 0; p < byPosition.size(); ++p)
        if (const DSCommandSource::Field *field = byPosition[p]) {
            theirs << QStringLiteral("V%1").arg(p + 1);
            ours << source.fieldName(*field, ds_syntax_spss);
            if (field->column >= 0 && field->read.kind == DSSourceColumn::Kind::Number &&
                !field->read.missingWords.isEmpty())
                worded << ours.last();
            if (field->column >= 0 && field->read.kind == DSSourceColumn::Kind::TimeOfDay)
                clocks << ours.last();
        }
    const DSTableSource &read = source.source();
    QString text = QStringLiteral("get data /type=%1 /file=%2 /sheet=name %3 /cellrange=range \"A%4:%5%6\" /readnames=off.\n")
                       .arg(source.reader() == DSCommandSource::Reader::Workbook ? QStringLiteral("xlsx") : QStringLiteral("xls"),
                            file, spssLiteral(read.part), QString::number(read.headerRow + 2),
                            DSCommandSource::sheetColumn(std::max<qsizetype>(byPosition.size(), 1) - 1),
                            QString::number(read.headerRow + read.rows + 1));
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
