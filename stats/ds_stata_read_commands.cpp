#include "stats/ds_stata_read_commands.h"

#include "stats/DSCommandSource.h"
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"
#include "stats/ds_csv_number_patterns.h"

#include "model/DSTableSource.h"
#include "model/util/ds_parse.h"

#include <QStringList>

#include <algorithm>

namespace {

QString stataLiteral(const QString &text)
{
    return ds_command_string_literal(text, ds_syntax_stata);
}

// Stata's value of a field read as its text s, as the importer read the
// cells: "M:SS" or "H:MM:SS" durations in seconds; dates "Y-M-D" or
// "M/D/Y" (a two-digit year in the century up to k_ds_last_two_digit_year,
// which Stata's date() and clock() take as their topyear), with their
// times ("T" or a space between) where the column has them; times of day,
// with or without their seconds and "AM" or "PM", in
// milliseconds since midnight (of 01jan1960, as Stata's clock counts
// them). Numbers are stataNumber's.
QString stataValue(const DSCommandSource &source, const DSCommandSource::Field &field, const QString &s)
{
    switch (source.fieldKind(field)) {
    case DSCommandSource::Kind::Number:
        Q_ASSERT(field.read.kind == DSSourceColumn::Kind::Duration);
        return QStringLiteral("cond(length(%1) - length(subinstr(%1, \":\", \"\", .)) == 1, "
                              "clock(\"0:\" + %1, \"hms\"), clock(%1, \"hms\")) / 1000")
            .arg(s);
    case DSCommandSource::Kind::Date:
        return QStringLiteral("cond(strpos(%1, \"/\"), date(%1, \"MDY\", %2), date(substr(%1, 1, 10), \"YMD\"))")
            .arg(s, QString::number(k_ds_last_two_digit_year));
    case DSCommandSource::Kind::DateTime:
        return QStringLiteral("cond(strpos(%1, \"/\"), clock(%1, \"MDYhms\", %2), "
                              "clock(subinstr(%1, \"T\", \" \", 1), \"YMDhms\"))")
            .arg(s, QString::number(k_ds_last_two_digit_year));
    case DSCommandSource::Kind::TimeOfDay:
        return QStringLiteral("cond(missing(clock(%1, \"hms\")), clock(%1, \"hm\"), clock(%1, \"hms\"))").arg(s);
    case DSCommandSource::Kind::Text:
        break;
    }
    return s;
}

// The lines that make the number field `name` from its text s (which they
// drop) as the importer read a delimited file's number
// cells with a decimal comma or point (ds_scan_csv_number, by the
// expressions of ds_csv_number_patterns.h): no number where it has 200
// bytes or more or a grouping separator groups no thousands, else without
// its currency symbols and separators, the blanks around it and after its
// sign cut, an accounting negative's parentheses taken off (a sign or a
// blank inside them is no number), then read whole as C's strtod reads it:
// a decimal number by real(), a hexadecimal one ("0x1.8", which real()
// does not read) by its digits, added up one a pass (as many passes as
// the longest has digits, in the variable `digits`), and its binary exponent; a trailing
// "%" takes a hundredth. "4.92e" and "1e+" are missing. The field holds
// the sign, the hundredth and the power of two its number is then
// multiplied by; the text, what is left to read. No macro: Stata expands
// them in every line, a value's or a file name's too.
QString stataNumber(const QString &name, const QString &s, const QString &digits, bool decimalComma)
{
    const QString separators = decimalComma
                                   ? QStringLiteral("subinstr(subinstr(%1, \".\", \"\", .), \",\", \".\", .)")
                                   : QStringLiteral("subinstr(%1, \",\", \"\", .)");
    const QString hexParts = stataLiteral(QStringLiteral("^[+-]?0[xX]([0-9a-fA-F]*)[.]?([0-9a-fA-F]*)([pP]([+-]?[0-9]+))?\\z"));
    return QStringLiteral("replace %1 = \"\" if strlen(%1) >= 200 | ustrregexm(%1, %2)\n"
                          "replace %1 = strtrim(%3)\n"
                          "replace %1 = substr(%1, 1, 1) + strltrim(substr(%1, 2, .)) if inlist(substr(%1, 1, 1), \"+\", \"-\")\n")
               .arg(s, stataLiteral(ds_csv_misgrouped_pattern(decimalComma)),
                    separators.arg(QStringLiteral("ustrregexra(%1, %2, \"\")").arg(s, stataLiteral(ds_csv_currency_pattern())))) +
           QStringLiteral("generate double %1 = cond(ustrregexm(%2, %3), -1, 1)\n"
                          "replace %2 = substr(%2, 2, strlen(%2) - 2) if %1 == -1\n"
                          "replace %1 = %1 * 0.01 if ustrregexm(%2, %4)\n"
                          "replace %1 = . if !ustrregexm(%2, %5)\n"
                          "replace %2 = ustrregexs(1) if ustrregexm(%2, %5)\n"
                          "replace %1 = %1 * real(%2) if !ustrregexm(%2, \"0[xX]\")\n"
                          "replace %2 = \"\" if !ustrregexm(%2, \"0[xX]\")\n")
               .arg(name, s, stataLiteral(QStringLiteral("^[(][^ +-].*[)]\\z")), stataLiteral(QStringLiteral("%\\z")),
                    stataLiteral(ds_strtod_number_pattern(QStringLiteral("\\z")))) +
           QStringLiteral("replace %1 = %1 * cond(substr(%2, 1, 1) == \"-\", -1, 1) * "
                          "2^(cond(ustrregexs(4) == \"\", 0, real(ustrregexs(4))) - 4 * strlen(ustrregexs(2))) "
                          "if ustrregexm(%2, %3)\n"
                          "replace %2 = ustrregexs(1) + ustrregexs(2) if ustrregexm(%2, %3)\n"
                          "generate double %4 = 0 if %2 != \"\"\n"
                          "quietly count if %2 != \"\"\n"
                          "while r(N) > 0 {\n"
                          "  quietly replace %4 = %4 * 16 + strpos(\"0123456789abcdef\", strlower(substr(%2, 1, 1))) - 1 "
                          "if %2 != \"\"\n"
                          "  quietly replace %2 = substr(%2, 2, .) if %2 != \"\"\n"
                          "  quietly count if %2 != \"\"\n"
                          "}\n"
                          "replace %1 = %1 * %4 if !missing(%4)\n"
                          "drop %2 %4\n")
               .arg(name, s, hexParts, digits);
}

// The lines that cut the blanks and tabs around the cells of the text
// variable `name` that the importer dropped outside their quotes, which
// Stata may keep; with `lateQuotes`, a cell with blanks before its
// opening quote is first cut of its quotes, each quote doubled within it
// made one, as the importer read it (where Stata took its quotes for the
// text's, as it does those that are not a field's first byte). Cutting
// what Stata cut already changes nothing.
QString stataTrims(const QString &name, bool lateQuotes)
{
    QString text;
    if (lateQuotes)
        text = QStringLiteral("replace %1 = subinstr(ustrregexs(1), %2, %3, .) if ustrregexm(%1, %4)\n")
                   .arg(name, stataLiteral(QStringLiteral("\"\"")), stataLiteral(QStringLiteral("\"")),
                        stataLiteral(QStringLiteral("^[ \\t]+\"(.*)\"[ \\t]*$")));
    return text + QStringLiteral("replace %1 = ustrregexra(%1, %2, \"\")\n")
                      .arg(name, stataLiteral(QStringLiteral("^[ \\t]+|[ \\t]+$")));
}

// The lines that make a copy of the delimited file whose lines end in line
// feeds, for import delimited to read, where the file's end otherwise
// (filefilter's \M, a carriage return; \W, one before a line feed; \U, a
// line feed): its name, a temporary file's (tempfile), in *read. None for
// a file of line feeds.
QString stataLineFeeds(const DSCommandSource &source, const QString &file, QString *read)
{
    switch (source.source().lineEnds) {
    case DSTableSource::LineEnds::LineFeeds:
        *read = file;
        return QString();
    case DSTableSource::LineEnds::CarriageReturns:
        *read = QStringLiteral("\"`lines'\"");
        return QStringLiteral("tempfile lines\nfilefilter %1 \"`lines'\", from(\\M) to(\\U)\n").arg(file);
    case DSTableSource::LineEnds::Mixed:
        break;
    }
    *read = QStringLiteral("\"`lines'\"");
    return QStringLiteral("tempfile crlf lines\n"
                          "filefilter %1 \"`crlf'\", from(\\W) to(\\U)\n"
                          "filefilter \"`crlf'\" \"`lines'\", from(\\M) to(\\U)\n")
        .arg(file);
}

// Delimited text from the row after its header's (rows counted from the
// file's first line, those before the header too), its fields up to the
// last the importer took, v1, v2, ... taking our names (those no column takes then
// dropped); a column of plain numbers (DSCommandSource::readsPlainNumbers)
// read as numbers (R's "NA" there a missing number, not a text), every
// other as text, then made its value; a text column's cells written with
// blanks around them cut (stataTrims). A file whose lines end otherwise
// than in line feeds is read from a copy that ends them so
// (stataLineFeeds).
QString stataDelimited(const DSCommandSource &source, const QString &file)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    QStringList numeric, texts, theirs, ours, converted, dropped;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const DSCommandSource::Field *field = byPosition[p];
        theirs << QStringLiteral("v%1").arg(p + 1);
        const QString name = source.nameAt(p, ds_syntax_stata);
        const bool number = field && field->read.kind == DSSourceColumn::Kind::Number;
        const bool plain = field && source.readsPlainNumbers(*field);
        (plain ? numeric : texts) << QString::number(p + 1);
        if (!field || field->column < 0)
            dropped << name;
        if (!field || field->column < 0 || plain || field->read.kind == DSSourceColumn::Kind::Text) {
            ours << name;
            if (field && field->column >= 0 && field->read.kind == DSSourceColumn::Kind::Text &&
                (field->read.forms & DSSourceColumn::Padded))
                converted << stataTrims(name, field->read.forms & DSSourceColumn::LateQuotes);
            continue;
        }
        const QString s = source.textName(p, ds_syntax_stata);
        ours << s;
        if (number)
            converted << stataNumber(name, s, source.ownName(QStringLiteral("_dsnum"), ds_syntax_stata),
                                     field->read.forms & DSSourceColumn::DecimalComma);
        else
            converted << QStringLiteral("generate double %1 = %2\ndrop %3\n").arg(name, stataValue(source, *field, s), s);
        if (source.fieldKind(*field) == DSCommandSource::Kind::TimeOfDay)
            converted << QStringLiteral("format %1 %tcHH:MM:SS\n").arg(name);
    }
    const char delimiter = source.source().delimiter ? source.source().delimiter : ',';
    const QString encoding = source.source().encoding.isEmpty() ? QStringLiteral("utf-8") : source.source().encoding;
    QString options =
        QStringLiteral("varnames(nonames) rowrange(%4) colrange(1:%3) bindquotes(strict) asdouble delimiters(%1) encoding(%2)")
            .arg(delimiter == '\t' ? QStringLiteral("tab") : stataLiteral(QString(QLatin1Char(delimiter))),
                 stataLiteral(encoding), QString::number(std::max<qsizetype>(byPosition.size(), 1)),
                 QString::number(source.source().headerLine + 2));
    if (!numeric.isEmpty())
        options += QStringLiteral(" numericcols(%1)").arg(numeric.join(u' '));
    if (!texts.isEmpty())
        options += QStringLiteral(" stringcols(%1)").arg(texts.join(u' '));
    QString read;
    QString text = stataLineFeeds(source, file, &read);
    text += QStringLiteral("import delimited using %1, %2 clear\n").arg(read, options);
    if (!ours.isEmpty())
        text += QStringLiteral("rename (%1) (%2)\n").arg(theirs.join(u' '), ours.join(u' '));
    if (!dropped.isEmpty())
        text += QStringLiteral("drop %1\n").arg(dropped.join(u' '));
    return text + converted.join(QString());
}

// The line that makes missing those cells of a sheet's column of dates or
// times of day `name` that the importer held missing for their formats
// and Stata reads as dates (import excel reads every date cell as the
// date-time it counts from 30dec1899, or 01jan1904; the 1904 system's
// days where the record does not say which): among dates a time without a
// day, read as a time on the first day the date system counts (or the
// next, by the 1900 system's count of its first days), in days (%td) or
// milliseconds (%tc) alike; among times of day, read as %tc, a day
// without its time, read as a day after the first, and only a whole one
// where a date-time's time of day was kept (a date typed in is one). None
// for a column that held no such cell. Stata does not run where the tests
// run: no test reads these lines with it.
QString stataSheetHeld(const DSSourceColumn &read, DSTableSource::DateSystem system, const QString &name)
{
    const bool from1900 = system == DSTableSource::DateSystem::From1900;
    const QString first = from1900 ? QStringLiteral("30dec1899") : QStringLiteral("01jan1904");
    const QString after = from1900 ? QStringLiteral("01jan1900") : QStringLiteral("02jan1904");
    if (read.kind == DSSourceColumn::Kind::Time && (read.forms & DSSourceColumn::ClockNumbers))
        return QStringLiteral("replace %1 = . if inrange(%1, td(%2), td(%3) - 0.001) | "
                              "inrange(%1, tc(%2 00:00:00), tc(%3 00:00:00) - 1)\n")
            .arg(name, first, after);
    if (read.kind == DSSourceColumn::Kind::TimeOfDay && (read.forms & DSSourceColumn::DatedNumbers))
        return QStringLiteral("replace %1 = . if %1 >= tc(%2 00:00:00)%3\n")
            .arg(name, after,
                 read.forms & DSSourceColumn::ClockNumbers ? QStringLiteral(" & mod(%1, 86400000) == 0").arg(name)
                                                           : QString());
    return QString();
}

// The lines that leave out the observations of a sheet whose variables are
// all missing (an empty text too), as the importer read no record of a row
// that holds no cell: where that leaves the importer's count of records
// (`records`; always where the record does not say), for it read a record
// of a row of error cells. Right after the sheet is read, while its
// variables are its columns' letters, so that the counting variable's name
// is none of theirs and no cell is yet held missing by the lines after.
// Stata does not run where the tests run: no test reads these lines with
// it.
QString stataSheetRecords(qint64 records)
{
    const QString drop = QStringLiteral("drop if ds_cells == 0\n");
    return QStringLiteral("egen ds_cells = rownonmiss(_all), strok\n") +
           (records < 0 ? drop
                        : QStringLiteral("quietly count if ds_cells == 0\nif _N - r(N) == %1 %2")
                              .arg(QString::number(records), drop)) +
           QStringLiteral("drop ds_cells\n");
}

// A sheet's rows below its header to its last record's
// (DSCommandSource::sheetRange; on to the sheet's end for a record of an
// older version, which did not keep that row), its columns named by their
// letters, its observations the importer's records (stataSheetRecords);
// the columns the window does not show dropped (one the table no longer
// holds, and a column of no cell or of its header alone, of which the
// importer took no field and Stata may make no variable, so the line may
// find none), so that no letter is left to stand beside the table's
// columns or take a name the texts give one of them; a number column with words among its numbers, which comes in as
// text, made numbers again; a column of times of day, which comes in as
// date-times, its cells' times of day, as the importer keeps them (a cell
// that holds a date too keeps its time alone); the cells of another kind
// than their column that the importer held missing, as far as their values
// tell them (stataSheetHeld).
QString stataWorkbook(const DSCommandSource &source, const QString &file)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    QStringList theirs, ours, converted, absent;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const DSCommandSource::Field *field = byPosition[p];
        if (!field || field->column < 0) {
            absent << QStringLiteral("capture drop %1\n").arg(DSCommandSource::sheetColumn(p));
            continue;
        }
        theirs << DSCommandSource::sheetColumn(p);
        ours << source.fieldName(*field, ds_syntax_stata);
        if (field->read.kind == DSSourceColumn::Kind::Number && !field->read.missingWords.isEmpty())
            converted << QStringLiteral("destring %1, replace force\n").arg(ours.last());
        converted << stataSheetHeld(field->read, source.source().dateSystem, ours.last());
        if (field->read.kind == DSSourceColumn::Kind::TimeOfDay)
            converted << QStringLiteral("replace %1 = mod(%1, 86400000)\nformat %1 %tcHH:MM:SS\n").arg(ours.last());
    }
    const DSTableSource &read = source.source();
    const QString range = read.lastRecordRow > read.headerRow ? source.sheetRange()
                                                              : QStringLiteral("A%1").arg(read.headerRow + 2);
    QString text = QStringLiteral("import excel using %1, sheet(%2) cellrange(%3) clear\n")
                       .arg(file, stataLiteral(read.part), range) +
                   stataSheetRecords(read.rows) + absent.join(QString());
    if (!ours.isEmpty())
        text += QStringLiteral("rename (%1) (%2)\n").arg(theirs.join(u' '), ours.join(u' '));
    return text + converted.join(QString());
}

// A package's file under its own names, which take ours where they differ;
// a name Stata cannot write is left as it is (the text's first line says so).
QString stataPackageFile(const DSCommandSource &source, const QString &file)
{
    const DSCommandSource::Reader kind = source.reader();
    QString text = kind == DSCommandSource::Reader::Sav       ? QStringLiteral("import spss using %1, clear\n").arg(file)
                   : kind == DSCommandSource::Reader::SasData ? QStringLiteral("import sas using %1, clear\n").arg(file)
                                                              : QStringLiteral("use %1, clear\n").arg(file);
    for (const DSCommandSource::Field &field : source.fields()) {
        const QString theirs = ds_command_source_name(field.read.name, ds_syntax_stata);
        if (field.column >= 0 && !theirs.isNull() && source.fieldName(field, ds_syntax_stata) != theirs)
            text += QStringLiteral("rename %1 %2\n").arg(theirs, source.fieldName(field, ds_syntax_stata));
    }
    return text;
}

} // namespace

// Empty texts are missing in Stata; R's NA in a text column is made so.
QString ds_stata_read_lines(const DSCommandSource &source)
{
    const QString file = stataLiteral(source.fileName());
    QString text;
    switch (source.reader()) {
    case DSCommandSource::Reader::Delimited:
        text = stataDelimited(source, file);
        break;
    case DSCommandSource::Reader::Workbook:
    case DSCommandSource::Reader::OldWorkbook:
        text = stataWorkbook(source, file);
        break;
    default:
        text = stataPackageFile(source, file);
        break;
    }
    for (const auto &[words, columns] : source.textMissingWords(ds_syntax_stata))
        for (const QString &word : words)
            if (!word.isEmpty())
                for (const QString &column : columns)
                    text += QStringLiteral("replace %1 = \"\" if %1 == %2\n").arg(column, stataLiteral(word));
    return text;
}
