#include "stats/DSCommandTable.h"

#include "model/DSColumn.h"
#include "model/DSRowMask.h"
#include "model/DSTable.h"
#include "model/DSTableRowMasks.h"
#include "model/ds_filter_exclude_flags.h"
#include "model/ds_row_mask.h"
#include "stats/ds_censoring_commands.h"
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"
#include "stats/ds_r_read_commands.h"
#include "stats/ds_sas_read_commands.h"
#include "stats/ds_spss_read_commands.h"
#include "stats/ds_stata_read_commands.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

QString numberText(double x)
{
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

QString literal(const QString &text, qint64 syntax)
{
    return ds_command_string_literal(text, syntax);
}

} // namespace

DSCommandTable::DSCommandTable(DSTable *table) : m_tableObject(table), m_source(table)
{
    if (!table)
        return;
    m_table = table->name();
    m_rows = table->num_records();
    if (table->isFrequencyWeighted())
        m_weights = {table->frequency_weights_column()->name(), table->notWholeWeightCount() > 0};
}

namespace {

// Whether the filter alone keeps every one of the table's rows.
bool keepsEveryRow(const DSRowFilter &filter, qint64 rows)
{
    if (!filter.willClearBits(false, ds_filter_exclude_everything))
        return true;
    std::vector<uint8_t> mask(size_t(ds_mask_bytes(rows)), 0xFF);
    if (rows % 8)
        mask.back() = uint8_t((1u << (rows % 8)) - 1);
    const std::vector<uint8_t> every = mask;
    filter.clearUnmatchingBitsFromMask(mask.data(), int64_t(mask.size()), false, ds_filter_exclude_everything);
    return mask == every;
}

} // namespace

// The active set's filters, while the filters show. A filter that keeps
// every row (every category and the missing ones, say) reads the rows the
// text reads, written or not: it writes no line.
const DSCommandTable::WindowFilters &DSCommandTable::windowFilters() const
{
    if (m_filters)
        return *m_filters;
    m_filters = WindowFilters{{}, m_rows};
    const DSTableRowMasks::FilterSource &source = DSTableRowMasks::registeredFilterSource();
    if (!m_tableObject || !m_tableObject->show_filters || !source)
        return *m_filters;
    bool unwritable = false;
    for (const DSRowFilter *filter : source(*m_tableObject)) {
        if (!filter)
            continue;
        DSRowFilterCondition condition = filter->commandCondition();
        if (condition.state == DSRowFilterCondition::State::KeepsEveryRow || keepsEveryRow(*filter, m_rows))
            continue;
        unwritable = unwritable || condition.state == DSRowFilterCondition::State::Unwritable;
        m_filters->conditions << condition;
    }
    if (unwritable)
        if (const DSRowMaskRef mask = m_tableObject->row_masks().tableMask())
            m_filters->keptRows = mask->count();
    return *m_filters;
}

QString DSCommandTable::name(const QString &column, qint64 syntax) const
{
    const QStringList all = m_source.names(syntax);
    for (qsizetype i = 0; i < m_source.columns().size(); ++i)
        if (m_source.columns()[i].name == column)
            return all[i];
    // A key no column's own name is (ds_command_names keeps R's names apart).
    const QStringList keys = m_source.names(ds_syntax_r);
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (ds_command_r_name_text(keys[i]) == column)
            return all[i];
    return ds_command_name(column, syntax);
}

QString DSCommandTable::key(const DSColumn *column)
{
    return ds_command_r_name_text(DSCommandTable(column->table()).name(column, ds_syntax_r));
}

QString DSCommandTable::name(const DSColumn *column, qint64 syntax) const
{
    const QList<DSCommandSource::Column> &columns = m_source.columns();
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].serial == column->serial())
            return m_source.names(syntax)[i];
    return name(column->name(), syntax);
}

QString DSCommandTable::sasData() const
{
    const QString data = ds_command_name(m_table, ds_syntax_sas);
    return data.isEmpty() ? QStringLiteral("table") : data;
}

DSCommandWeights DSCommandTable::weights(qint64 syntax) const
{
    DSCommandWeights named = m_weights;
    if (!named.name.isEmpty())
        named.name = name(m_tableObject->frequency_weights_column(), syntax);
    return named;
}

// The text names files, columns and values as they are: a line break in
// one must not end the comment, nor leave the rest of the name a command.
QString DSCommandTable::comment(const QString &text, qint64 syntax)
{
    const QString line = ds_command_comment_text(text, syntax);
    switch (syntax) {
    case ds_syntax_sas:
        return QStringLiteral("/* %1. */\n").arg(line);
    case ds_syntax_spss:
        return QStringLiteral("* %1.\n").arg(line);
    case ds_syntax_stata:
        return QStringLiteral("* %1\n").arg(line);
    default:
        return QStringLiteral("# %1\n").arg(line);
    }
}

namespace {

// Whether the text names the column: its name as the syntax writes it, not
// within a longer name. A period goes on a name (R's "a.b") but for one
// that ends a command (SPSS's "... = a.").
bool mentions(const QString &text, const QString &name)
{
    if (name.isEmpty())
        return false;
    const auto letter = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    const auto inName = [&](qsizetype i) {
        return letter(text[i]) || (text[i] == u'.' && i + 1 < text.size() && (letter(text[i + 1]) || text[i + 1] == u'.'));
    };
    for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        if ((at == 0 || !(letter(text[at - 1]) || text[at - 1] == u'.') || name.front() == u'`') &&
            (end == text.size() || !inName(end) || name.back() == u'`'))
            return true;
    }
    return false;
}

// "“a”", "“a” and “b”", "“a”, “b” and “c”".
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QStringLiteral("\"%1\"").arg(name);
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString DSCommandTable::changedLines(const DSCommandSource &read, qint64 syntax, const QString &text) const
{
    if (!read.source().isFile() || read.isSaved())
        return QString();
    const QString file = read.fileName();
    const QStringList ours = read.names(syntax);
    const QList<DSCommandSource::Column> &columns = read.columns();
    QStringList edited, own;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!mentions(text, ours[i]))
            continue;
        if (columns[i].field < 0)
            own << columns[i].name;
        else if (columns[i].edited)
            edited << columns[i].name;
    }
    QString lines;
    if (read.source().rows >= 0 && read.source().rows != m_rows)
        lines += comment(QStringLiteral("The window's table has %1 rows where \"%2\" held %3: rows were added or "
                                        "dropped in the window since it was read, so what follows reads other rows "
                                        "and prints other numbers")
                             .arg(QString::number(m_rows), file, QString::number(read.source().rows)),
                         syntax);
    if (!edited.isEmpty())
        lines += comment(QStringLiteral("The table holds values typed in the window since it was read from \"%1\" "
                                        "(in %2): what follows reads the file's values and prints other numbers")
                             .arg(file, quotedList(edited)),
                         syntax);
    if (!own.isEmpty())
        lines += comment(QStringLiteral("%1 %2 the window's own, which \"%3\" does not hold: what follows cannot "
                                        "read %4")
                             .arg(quotedList(own), own.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                                  file, own.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")),
                         syntax);
    return lines;
}

QString DSCommandTable::preamble(qint64 syntax, const QString &after) const
{
    QString text;
    QStringList unwritten;
    const WindowFilters &filters = windowFilters();
    for (const DSRowFilterCondition &condition : filters.conditions)
        if (condition.state == DSRowFilterCondition::State::Unwritable)
            unwritten << QStringLiteral("\"%1\"").arg(condition.column);
    if (!unwritten.isEmpty())
        text += comment(QStringLiteral("The window's filter keeps %1 of the %2 rows; its condition on %3 cannot be "
                                       "written here, so what follows reads more rows and prints other numbers")
                            .arg(QString::number(filters.keptRows), QString::number(m_rows),
                                 unwritten.join(QStringLiteral(" and "))),
                        syntax);
    QString howToSave;
    const DSCommandSource read = m_source.readsSource(syntax) ? m_source : savedColumns(syntax, &howToSave);
    const QString subset = filterLines(read, syntax);
    // Why the text reads no file of the table's comes first: the lines after
    // it speak of the file it asks for.
    return howToSave + text + unreadableLines(read, syntax) + changedLines(read, syntax, subset + after)
           + readLines(read, syntax) + subset;
}

namespace {

QLatin1String packageName(qint64 syntax)
{
    static const char *const packages[] = {"", "R", "SAS", "SPSS", "Stata"};
    return QLatin1String(packages[syntax >= ds_syntax_r && syntax <= ds_syntax_stata ? syntax : 0]);
}

} // namespace

QString DSCommandTable::unreadableLines(const DSCommandSource &read, qint64 syntax) const
{
    QString lines;
    const QString file = read.fileName();
    if (!ds_command_literal_is_one_string(file, syntax))
        lines += comment(QStringLiteral("%1 cannot write the name of \"%2\" in a command: rename the file, and the "
                                        "name below, to run what follows")
                             .arg(packageName(syntax), file),
                         syntax);
    const bool sheet = read.reader() == DSCommandSource::Reader::Workbook
                       || read.reader() == DSCommandSource::Reader::OldWorkbook;
    if (sheet && !ds_command_literal_is_one_string(read.source().part, syntax))
        lines += comment(QStringLiteral("%1 cannot write the name of the sheet \"%2\" of \"%3\" in a command: rename "
                                        "the sheet, and the name below, to run what follows")
                             .arg(packageName(syntax), read.source().part, file),
                         syntax);
    QStringList unwritable = read.unwritableNames(syntax);
    // A name as long as a sheet's cell is told by its start.
    for (QString &name : unwritable)
        if (name.size() > 64)
            name = name.left(64) + QStringLiteral("…");
    if (!unwritable.isEmpty())
        lines += comment(QStringLiteral("%1 cannot write the name%2 of the variable%2 %3 of \"%4\" in a command: what "
                                        "follows may not read %5")
                             .arg(packageName(syntax), unwritable.size() == 1 ? QString() : QStringLiteral("s"),
                                  quotedList(unwritable), file,
                                  unwritable.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")),
                         syntax);
    if (sheet && (syntax == ds_syntax_spss || syntax == ds_syntax_sas) && read.source().lastRecordRow < 0)
        lines += comment(QStringLiteral("The record of how this table was read, kept by an older version, does not say "
                                        "in which row of the sheet \"%1\" its last record stands: what follows reads "
                                        "as many rows below the header as the table has records, and leaves out the "
                                        "last ones where rows that hold no value lie among them")
                             .arg(read.source().part),
                         syntax);
    if (read.reader() != DSCommandSource::Reader::Delimited)
        return lines;
    if (syntax == ds_syntax_r && !ds_r_reads_texts_as_held(read))
        lines += comment(QStringLiteral("R reads a carriage return in a quoted cell of \"%1\" as a line feed, and "
                                        "every character that could stand in for it is held by a text of the table: "
                                        "what follows reads other texts and prints other numbers")
                             .arg(file),
                         syntax);
    lines += lineEndLines(read, syntax);
    if (syntax == ds_syntax_r)
        return lines;
    if (const QStringList blanks = read.paddedTextColumnsWithEdgeBlanks(); !blanks.isEmpty())
        lines += comment(QStringLiteral("%1 cannot tell the blanks or tabs that quoted texts of \"%2\" begin or end "
                                        "with (in %3), which the window keeps, from those written around other "
                                        "cells, which it drops: what follows drops both, and reads other texts")
                             .arg(packageName(syntax), file, quotedList(blanks)),
                         syntax);
    if (syntax == ds_syntax_spss)
        if (const QStringList late = read.columnsWithLateQuotes(); !late.isEmpty())
            lines += comment(QStringLiteral("SPSS takes a quote for one only as a field's first byte, where cells of "
                                            "\"%1\" (in %2) are quoted after blanks, or hold blanks after their "
                                            "closing quote: what follows reads other cells and prints other numbers")
                                 .arg(file, quotedList(late)),
                             syntax);
    if (syntax != ds_syntax_spss && syntax != ds_syntax_sas)
        return lines;
    if (const QStringList broken = read.textColumnsWithLineBreaks(); !broken.isEmpty())
        lines += comment(QStringLiteral("%1 reads each line of \"%2\" as a row, where %3 %4 texts of more than one "
                                        "line: what follows reads other rows and prints other numbers")
                             .arg(packageName(syntax), file, quotedList(broken),
                                  broken.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold")),
                         syntax);
    return lines;
}

QString DSCommandTable::lineEndLines(const DSCommandSource &read, qint64 syntax) const
{
    const QString file = read.fileName();
    switch (read.source().lineEnds) {
    case DSTableSource::LineEnds::LineFeeds:
        return QString();
    case DSTableSource::LineEnds::CarriageReturns:
        if (syntax == ds_syntax_spss && !read.readsLinesAsFields())
            return comment(QStringLiteral("SPSS ends no line at a carriage return alone, as the lines of \"%1\" end: "
                                          "it reads such a file only where every line holds as many fields as its "
                                          "header, none is blank and none comes before the header, which is not so "
                                          "here; save it with its lines ending in line feeds to run what follows")
                               .arg(file),
                           syntax);
        break;
    case DSTableSource::LineEnds::Mixed:
        if (syntax == ds_syntax_spss || syntax == ds_syntax_sas)
            return comment(QStringLiteral("%1 ends lines at one kind of line end, where some lines of \"%2\" end in "
                                          "carriage returns alone and others in line feeds: save it with its lines "
                                          "ending in line feeds to run what follows")
                               .arg(packageName(syntax), file),
                           syntax);
        break;
    }
    if (syntax == ds_syntax_stata && (read.controlsInTexts() & (quint32(1) << '\r')))
        return comment(QStringLiteral("What follows makes every carriage return of \"%1\" a line feed, for Stata to "
                                      "end its lines there, those of its quoted texts among them: it reads other "
                                      "texts and prints other numbers")
                           .arg(file),
                       syntax);
    return QString();
}

// A file of the table's columns as comma-separated values, which every
// package reads, with the line that says how to make it.
DSCommandSource DSCommandTable::savedColumns(qint64 syntax, QString *lines) const
{
    const QString table = m_table.isEmpty() ? QStringLiteral("table") : m_table;
    // A table whose reading is not known may bear the name of the file it
    // was read from, which the user would write over: its file takes a
    // name of its own.
    const QString csv = table + (m_source.source().standing == DSTableSource::Standing::Known ? QStringLiteral(".csv")
                                                                                           : QStringLiteral("_window.csv"));
    const QString how = QStringLiteral("save it as \"%1\" in this folder, a header of its column names and blank "
                                       "cells where values are missing, to run what follows")
                            .arg(csv);
    *lines += comment(QStringLiteral("%1: %2").arg(notReadWhy(syntax), how), syntax);
    return m_source.savedAs(csv);
}

QString DSCommandTable::notReadWhy(qint64 syntax) const
{
    const DSTableSource &source = m_source.source();
    if (source.isFile())
        return QStringLiteral("%1 has no reader for \"%2\"").arg(packageName(syntax), m_source.fileName());
    const QString notKnown = QStringLiteral("Which file this table was read from, if any, and how, is not known");
    switch (source.standing) {
    case DSTableSource::Standing::Unknown:
        return notKnown + QStringLiteral(" (its document was saved before documents kept how their tables were read)");
    case DSTableSource::Standing::Damaged:
        return notKnown + QStringLiteral(" (the document's record of how it was read is damaged: %1)").arg(source.damage);
    default:
        return QStringLiteral("This table was not read from a file");
    }
}

QString DSCommandTable::readLines(const DSCommandSource &read, qint64 syntax) const
{
    switch (syntax) {
    case ds_syntax_stata:
        return ds_stata_read_lines(read);
    case ds_syntax_spss:
        return ds_spss_read_lines(read);
    case ds_syntax_sas:
        return ds_sas_read_lines(read, sasData());
    default:
        return ds_r_read_lines(read);
    }
}

namespace {

// The test that a value of column x (named in the syntax) is missing. PSPP
// has no such test of a text (its missing() takes numbers): a text column
// compares with the words read as missing there, its blank among them.
QString missingTest(const QString &x, const DSCommandSource &read, qint64 syntax)
{
    if (syntax == ds_syntax_r)
        return QStringLiteral("is.na(%1)").arg(x);
    if (syntax == ds_syntax_spss)
        for (const auto &[words, columns] : read.textMissingWords(syntax))
            if (columns.contains(x)) {
                QStringList literals;
                for (const QString &word : words)
                    literals << literal(word, syntax);
                return QStringLiteral("any(%1, %2)").arg(x, literals.join(QStringLiteral(", ")));
            }
    return QStringLiteral("missing(%1)").arg(x);
}

} // namespace

QString DSCommandTable::filterCondition(const DSRowFilterCondition &condition, const DSCommandSource &read,
                                        qint64 syntax) const
{
    const QString x = name(condition.column, syntax);
    QStringList any;
    QStringList values;
    for (double v : condition.numbers)
        values << numberText(v);
    for (const QString &t : condition.texts)
        values << literal(t, syntax);
    if (!values.isEmpty()) {
        switch (syntax) {
        case ds_syntax_r:
            any << QStringLiteral("%1 %in% c(%2)").arg(x, values.join(QStringLiteral(", ")));
            break;
        case ds_syntax_spss:
            any << QStringLiteral("any(%1, %2)").arg(x, values.join(QStringLiteral(", ")));
            break;
        case ds_syntax_sas:
            // in () takes constants: a text joined from pieces (a line
            // break's) is compared.
            if (std::all_of(condition.texts.begin(), condition.texts.end(),
                            [](const QString &t) { return ds_command_literal_is_one_string(t, ds_syntax_sas); })) {
                any << QStringLiteral("%1 in (%2)").arg(x, values.join(QStringLiteral(", ")));
                break;
            }
            for (const QString &v : values)
                any << QStringLiteral("%1 = %2").arg(x, v);
            break;
        default:
            for (const QString &v : values)
                any << QStringLiteral("%1 == %2").arg(x, v);
            break;
        }
    }
    for (const auto &[low, high] : condition.ranges) {
        QStringList both;
        const bool hasLow = std::isfinite(low), hasHigh = std::isfinite(high);
        if (hasLow)
            both << QStringLiteral("%1 >= %2").arg(x, numberText(low));
        if (hasHigh)
            both << QStringLiteral("%1 < %2").arg(x, numberText(high));
        // A missing number is the largest in Stata, the smallest in SAS.
        if (syntax == ds_syntax_stata && !hasHigh)
            both << QStringLiteral("!missing(%1)").arg(x);
        if (syntax == ds_syntax_sas && !hasLow)
            both << QStringLiteral("not missing(%1)").arg(x);
        if (both.isEmpty())
            both << (syntax == ds_syntax_r ? QStringLiteral("!is.na(%1)").arg(x)
                     : syntax == ds_syntax_stata ? QStringLiteral("!missing(%1)").arg(x)
                                             : QStringLiteral("not missing(%1)").arg(x));
        const QString joined = both.join(syntax == ds_syntax_r ? QStringLiteral(" & ")
                                         : syntax == ds_syntax_stata ? QStringLiteral(" & ")
                                                                 : QStringLiteral(" and "));
        any << (both.size() > 1 ? QStringLiteral("(%1)").arg(joined) : joined);
    }
    if (condition.keepsMissing)
        any << missingTest(x, read, syntax);
    if (any.isEmpty())
        return syntax == ds_syntax_r ? QStringLiteral("FALSE") : QStringLiteral("0");
    const QString orSign = syntax == ds_syntax_r || syntax == ds_syntax_stata ? QStringLiteral(" | ") : QStringLiteral(" or ");
    return any.size() > 1 ? QStringLiteral("(%1)").arg(any.join(orSign)) : any.first();
}

// The filters that can be written, as a subset of the rows read; the
// columns named as the package now has them. SAS's data step also takes
// the columns' names, read under validvarname=any.
QString DSCommandTable::filterLines(const DSCommandSource &read, qint64 syntax) const
{
    QStringList conditions;
    for (const DSRowFilterCondition &condition : windowFilters().conditions)
        if (condition.state == DSRowFilterCondition::State::Written)
            conditions << filterCondition(condition, read, syntax);
    const QString all = conditions.join(syntax == ds_syntax_r || syntax == ds_syntax_stata ? QStringLiteral(" & ")
                                                                                     : QStringLiteral(" and "));
    switch (syntax) {
    case ds_syntax_r:
        return all.isEmpty() ? QString() : QStringLiteral("df <- subset(df, %1)\n").arg(all);
    case ds_syntax_stata:
        return all.isEmpty() ? QString() : QStringLiteral("keep if %1\n").arg(all);
    case ds_syntax_spss:
        return all.isEmpty() ? QString() : QStringLiteral("select if (%1).\n").arg(all);
    default:
        break;
    }
    // SAS: the renames of a file read under its own names, then the subset.
    const QStringList renames = ds_sas_read_renames(read);
    if (renames.isEmpty() && all.isEmpty())
        return QString();
    const QString data = sasData();
    QString text = QStringLiteral("data %1;\n  set %1%2;\n")
                       .arg(data, renames.isEmpty() ? QString() : QStringLiteral("(rename=(%1))").arg(renames.join(u' ')));
    if (!all.isEmpty())
        text += QStringLiteral("  if %1;\n").arg(all);
    return text + QStringLiteral("run;\n\n");
}

QString DSCommandTable::rCounts() const
{
    if (m_weights.name.isEmpty())
        return QString();
    const QString w = QStringLiteral("df$%1").arg(weights(ds_syntax_r).name);
    return m_weights.notWhole ? QStringLiteral("ifelse(is.finite(%1) & %1 >= 0 & %1 == floor(%1), %1, 0)").arg(w) : w;
}

QString DSCommandTable::rText(const QString &body) const
{
    const QString counts = rCounts();
    return rTextOn(counts.isNull() ? QStringLiteral("df") : QStringLiteral("df[rep(seq_len(nrow(df)), %1), ]").arg(counts),
                   body);
}

QString DSCommandTable::rTextOfRows(const QString &body) const
{
    return rTextOn(QStringLiteral("df"), body);
}

QString DSCommandTable::rTextOn(const QString &data, const QString &body) const
{
    if (body.isNull())
        return QString();
    const QString with = body.contains(u'\n') ? QStringLiteral("with(%1, {\n%2\n})").arg(data, body)
                                                : QStringLiteral("with(%1, %2)").arg(data, body);
    QString text = preamble(ds_syntax_r, with);
    if (m_weights.notWhole)
        text += comment(QStringLiteral("each row counts %1 times, 0 times where %1 is not a whole number of 0 or more")
                            .arg(m_weights.name),
                        ds_syntax_r);
    return text + with;
}
