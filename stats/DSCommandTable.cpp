#include "stats/DSCommandTable.h"

#include "stats/ds_command_syntax.h"

#include "model/DSColumn.h"
#include "model/DSRowMask.h"
#include "model/DSTable.h"
#include "model/DSTableRowMasks.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"
#include "stats/ds_censoring_commands.h"
#include "stats/ds_command_names.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QString numberText(double x)
{
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

QString literal(const QString &text, qint64 syntax)
{
    return ds_command_string_literal(text, syntax);
}

// The spreadsheet's letters of column i from 0: A ... Z, AA ...
QString columnLetters(qsizetype i)
{
    QString letters;
    for (++i; i > 0; i = (i - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (i - 1) % 26)));
    return letters;
}

} // namespace

DSCommandTable::DSCommandTable(DSTable *table)
{
    if (!table)
        return;
    m_table = table->name();
    m_source = table->source();
    m_rows = m_keptRows = table->num_records();
    for (DSColumn *column : table->sortedColumns()) {
        Column c;
        c.name = column->name();
        // A file the user saves from the table holds every column.
        c.stored = !m_source.isFile() || column->isStored();
        if (auto *times = ds_kind_cast<DSTimeColumn>(column)) {
            c.kind = times->isTimeOfDay()                                  ? ColumnKind::TimeOfDay
                     : times->minimumTimeUnit() >= ds_time_unit_day ? ColumnKind::Date
                                                                            : ColumnKind::DateTime;
        } else if (auto *texts = ds_kind_cast<DSTextColumn>(column)) {
            c.kind = ColumnKind::Text;
            c.texts = texts;
        }
        m_columns << c;
    }
    if (table->isFrequencyWeighted())
        m_weights = {table->frequency_weights_column()->name(), table->notWholeWeightCount() > 0};
    // The window's filter: the active set's filters, while the filters show.
    const DSTableRowMasks::FilterSource &source = DSTableRowMasks::registeredFilterSource();
    if (!table->show_filters || !source)
        return;
    bool unwritable = false;
    for (const DSRowFilter *filter : source(*table)) {
        if (!filter)
            continue;
        DSRowFilterCondition condition = filter->commandCondition();
        if (condition.state == DSRowFilterCondition::State::KeepsEveryRow)
            continue;
        unwritable = unwritable || condition.state == DSRowFilterCondition::State::Unwritable;
        m_filters << condition;
    }
    if (unwritable)
        if (const DSRowMaskRef mask = table->row_masks().tableMask())
            m_keptRows = mask->count();
}

qint64 DSCommandTable::textBytes(const Column &column)
{
    qint64 widest = 1;
    const char *const *index = nullptr;
    const qint64 m = column.texts ? column.texts->getIndex(&index) : 0;
    for (qint64 i = 0; i < m; ++i)
        if (index[i])
            widest = std::max<qint64>(widest, qint64(std::strlen(index[i])));
    return widest;
}

QString DSCommandTable::name(const QString &column, qint64 syntax) const
{
    const QStringList all = names(syntax);
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == column)
            return all[i];
    return ds_command_name(column, syntax);
}

QStringList DSCommandTable::names(qint64 syntax) const
{
    QStringList original;
    for (const Column &c : m_columns)
        original << c.name;
    return ds_command_names(original, syntax);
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
        named.name = name(named.name, syntax);
    return named;
}

DSCommandTable::Reader DSCommandTable::reader() const
{
    if (!m_source.isFile())
        return Reader::None;
    const QString extension = QFileInfo(m_source.path).suffix().toLower();
    static const std::pair<const char *, Reader> readers[] = {
        {"csv", Reader::Delimited},  {"tsv", Reader::Delimited},     {"tab", Reader::Delimited},
        {"txt", Reader::Delimited},  {"xlsx", Reader::Workbook},     {"xlsm", Reader::Workbook},
        {"xls", Reader::OldWorkbook}, {"sav", Reader::Sav},          {"por", Reader::Por},
        {"dta", Reader::Dta},        {"sas7bdat", Reader::SasData},  {"rdata", Reader::RData},
        {"rda", Reader::RData},      {"rds", Reader::Rds},           {"dbf", Reader::Dbf}};
    for (const auto &[suffix, kind] : readers)
        if (extension == QLatin1String(suffix))
            return kind;
    return Reader::None;
}

bool DSCommandTable::readsSource(qint64 syntax) const
{
    switch (reader()) {
    case Reader::None:
        return false;
    case Reader::Delimited:
    case Reader::Workbook:
    case Reader::OldWorkbook:
    case Reader::Sav:
    case Reader::Dta:
    case Reader::SasData:
        return true;
    case Reader::Por:
        return syntax == ds_syntax_r || syntax == ds_syntax_spss;
    case Reader::RData:
    case Reader::Rds:
    case Reader::Dbf:
        return syntax == ds_syntax_r;
    }
    return false;
}

QString DSCommandTable::comment(const QString &text, qint64 syntax)
{
    switch (syntax) {
    case ds_syntax_sas:
        return QStringLiteral("/* %1. */\n").arg(text);
    case ds_syntax_spss:
        return QStringLiteral("* %1.\n").arg(text);
    case ds_syntax_stata:
        return QStringLiteral("* %1\n").arg(text);
    default:
        return QStringLiteral("# %1\n").arg(text);
    }
}

QString DSCommandTable::preamble(qint64 syntax) const
{
    QString text;
    QStringList unwritten;
    for (const DSRowFilterCondition &condition : m_filters)
        if (condition.state == DSRowFilterCondition::State::Unwritable)
            unwritten << QStringLiteral("\"%1\"").arg(condition.column);
    if (!unwritten.isEmpty())
        text += comment(QStringLiteral("The window's filter keeps %1 of the %2 rows; its condition on %3 cannot be "
                                       "written here, so what follows reads more rows and prints other numbers")
                            .arg(m_keptRows)
                            .arg(m_rows)
                            .arg(unwritten.join(QStringLiteral(" and "))),
                        syntax);
    QString path = m_source.path;
    Reader kind = reader();
    if (!readsSource(syntax)) {
        // A file of the table's columns as comma-separated values, which
        // every package reads.
        const QString csv = (m_table.isEmpty() ? QStringLiteral("table") : m_table) + QStringLiteral(".csv");
        const QString how = QStringLiteral("save it as \"%1\" in this folder, a header of its column names and blank "
                                           "cells where values are missing, to run what follows")
                                .arg(csv);
        static const char *const packages[] = {"", "R", "SAS", "SPSS", "Stata"};
        text += m_source.isFile()
                    ? comment(QStringLiteral("%1 has no reader for \"%2\": %3")
                                  .arg(QLatin1String(packages[syntax]), QFileInfo(path).fileName(), how),
                              syntax)
                    : comment(QStringLiteral("This table was not read from a file: %1").arg(how), syntax);
        path = csv;
        kind = Reader::Delimited;
    } else {
        // The text runs in the file's folder.
        path = QFileInfo(path).fileName();
    }
    text += readLines(syntax, kind, path);
    return text + filterLines(syntax);
}

QList<DSCommandTable::Column> DSCommandTable::fileColumns() const
{
    QList<Column> stored;
    for (const Column &c : m_columns)
        if (c.stored)
            stored << c;
    return stored;
}

QString DSCommandTable::readLines(qint64 syntax, Reader kind, const QString &path) const
{
    switch (syntax) {
    case ds_syntax_stata:
        return stataRead(kind, path);
    case ds_syntax_spss:
        return spssRead(kind, path);
    case ds_syntax_sas:
        return sasRead(kind, path);
    default:
        return rRead(kind, path);
    }
}

// R reads every kind into the data frame df; blank texts are missing, as
// they are here (read.csv's na.strings; haven keeps them as "").
QString DSCommandTable::rRead(Reader kind, const QString &path) const
{
    const QString file = literal(path, ds_syntax_r);
    const QString part = literal(m_source.part, ds_syntax_r);
    const QString blanks =
        QStringLiteral("df[] <- lapply(df, function(x) if (is.character(x)) replace(x, x == \"\", NA) else x)\n");
    switch (kind) {
    case Reader::Workbook:
    case Reader::OldWorkbook:
        return QStringLiteral("df <- as.data.frame(readxl::read_excel(%1, sheet = %2))\n").arg(file, part);
    case Reader::Sav:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_sav(%1)))\n").arg(file) + blanks;
    case Reader::Por:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_por(%1)))\n").arg(file) + blanks;
    case Reader::Dta:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_dta(%1)))\n").arg(file) + blanks;
    case Reader::SasData:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_sas(%1)))\n").arg(file) + blanks;
    case Reader::RData:
        return QStringLiteral("df <- local({ load(%1); as.data.frame(get(%2)) })\n").arg(file, part) + rZoneClocks();
    case Reader::Rds:
        return QStringLiteral("df <- as.data.frame(readRDS(%1))\n").arg(file) + rZoneClocks();
    case Reader::Dbf:
        return QStringLiteral("df <- foreign::read.dbf(%1, as.is = TRUE)\n").arg(file) + blanks;
    case Reader::Delimited:
    case Reader::None:
        break;
    }
    QString options = QStringLiteral("check.names = FALSE, na.strings = c(\"NA\", \"\")");
    if (m_source.delimiter == '\t')
        options += QStringLiteral(", sep = \"\\t\"");
    else if (m_source.delimiter && m_source.delimiter != ',')
        options += QStringLiteral(", sep = %1").arg(literal(QString(QLatin1Char(m_source.delimiter)), ds_syntax_r));
    if (!m_source.encoding.isEmpty())
        options += QStringLiteral(", fileEncoding = %1").arg(literal(m_source.encoding, ds_syntax_r));
    // read.csv keeps a column of numbers with "N/A" or "." in it as texts;
    // those cells are missing numbers here, as in the other packages' texts.
    // (A file the user saves from the table writes them blank.)
    QStringList numeric;
    const QList<Column> stored = fileColumns();
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (stored[i].kind == ColumnKind::Number)
            numeric << QString::number(i + 1);
    QString text = QStringLiteral("df <- read.csv(%1, %2)\n").arg(file, options);
    if (!numeric.isEmpty() && reader() == Reader::Delimited)
        text += QStringLiteral("df[c(%1)] <- lapply(df[c(%1)], function(x) suppressWarnings(as.numeric(x)))\n")
                    .arg(numeric.join(QStringLiteral(", ")));
    return text;
}

// R keeps a date-time of a named zone at its instant and prints it on the
// zone's clock; the table holds it as that clock showed it, on the GMT
// clock (the R importer), and the texts read every time in GMT. The line
// moves such date-times where the table has them, by the offsets R's own
// zone rules give; none where the table holds no times.
QString DSCommandTable::rZoneClocks() const
{
    const bool times = std::any_of(m_columns.cbegin(), m_columns.cend(), [](const Column &c) {
        return c.stored && (c.kind == ColumnKind::Date || c.kind == ColumnKind::DateTime);
    });
    if (!times)
        return QString();
    return QStringLiteral("# date-times of a named zone as its clocks showed them, as the window holds them\n"
                          "df[] <- lapply(df, function(x) if (inherits(x, \"POSIXct\") && "
                          "isTRUE(nzchar(attr(x, \"tzone\")[1], keepNA = TRUE))) "
                          ".POSIXct(unclass(x) + as.POSIXlt(x)$gmtoff, tz = \"GMT\") else x)\n");
}

// Stata names the columns of a file without its header v1, v2, ... (a
// sheet's by their letters), which take our names; a package's file keeps
// its own names, which take ours where they differ. Empty texts are
// missing in Stata.
QString DSCommandTable::stataRead(Reader kind, const QString &path) const
{
    const QString file = literal(path, ds_syntax_stata);
    const QList<Column> stored = fileColumns();
    QStringList renamed;
    const QStringList ours = names(ds_syntax_stata);
    QString text;
    QStringList ourStored;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].stored)
            ourStored << ours[i];
    auto renameFrom = [&](const QStringList &theirs) {
        return ourStored.isEmpty() ? QString()
                                   : QStringLiteral("rename (%1) (%2)\n").arg(theirs.join(u' '), ourStored.join(u' '));
    };
    switch (kind) {
    case Reader::Delimited: {
        QStringList numeric, texts, theirs;
        for (qsizetype i = 0; i < stored.size(); ++i) {
            theirs << QStringLiteral("v%1").arg(i + 1);
            (stored[i].kind == ColumnKind::Number ? numeric : texts) << QString::number(i + 1);
        }
        QString options = QStringLiteral("varnames(nonames) rowrange(2) bindquotes(strict) asdouble");
        if (m_source.delimiter == '\t')
            options += QStringLiteral(" delimiters(tab)");
        else
            options += QStringLiteral(" delimiters(%1)")
                           .arg(literal(QString(QLatin1Char(m_source.delimiter ? m_source.delimiter : ',')), ds_syntax_stata));
        options += QStringLiteral(" encoding(%1)")
                       .arg(literal(m_source.encoding.isEmpty() ? QStringLiteral("utf-8") : m_source.encoding, ds_syntax_stata));
        // R's "NA" in a column of numbers is a missing number, not a text.
        if (!numeric.isEmpty())
            options += QStringLiteral(" numericcols(%1)").arg(numeric.join(u' '));
        if (!texts.isEmpty())
            options += QStringLiteral(" stringcols(%1)").arg(texts.join(u' '));
        text = QStringLiteral("import delimited using %1, %2 clear\n").arg(file, options);
        return text + renameFrom(theirs);
    }
    case Reader::Workbook:
    case Reader::OldWorkbook: {
        QStringList theirs;
        for (qsizetype i = 0; i < stored.size(); ++i)
            theirs << columnLetters(i);
        text = QStringLiteral("import excel using %1, sheet(%2) cellrange(A2) clear\n")
                   .arg(file, literal(m_source.part, ds_syntax_stata));
        return text + renameFrom(theirs);
    }
    case Reader::Sav:
        text = QStringLiteral("import spss using %1, clear\n").arg(file);
        break;
    case Reader::SasData:
        text = QStringLiteral("import sas using %1, clear\n").arg(file);
        break;
    default:
        text = QStringLiteral("use %1, clear\n").arg(file);
        break;
    }
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].stored && ours[i] != m_columns[i].name)
            renamed << QStringLiteral("rename %1 %2\n").arg(m_columns[i].name, ours[i]);
    return text + renamed.join(QString());
}

// SPSS reads delimited text by the formats of its columns, a sheet without
// its header (its columns then named V1, V2, ...), a package's file by
// its own names; blank texts are made missing.
QString DSCommandTable::spssRead(Reader kind, const QString &path) const
{
    const QString file = literal(path, ds_syntax_spss);
    const QStringList ours = names(ds_syntax_spss);
    const QList<Column> stored = fileColumns();
    QStringList storedNames, texts;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].stored) {
            storedNames << ours[i];
            if (m_columns[i].kind == ColumnKind::Text)
                texts << ours[i];
        }
    QString text;
    switch (kind) {
    case Reader::Delimited: {
        QStringList variables;
        for (qsizetype i = 0; i < stored.size(); ++i) {
            QString format;
            switch (stored[i].kind) {
            case ColumnKind::Text:
                format = QStringLiteral("a%1").arg(std::min<qint64>(textBytes(stored[i]), 32767));
                break;
            case ColumnKind::Date:
                format = QStringLiteral("sdate10");
                break;
            case ColumnKind::DateTime:
                format = QStringLiteral("ymdhms19");
                break;
            case ColumnKind::TimeOfDay:
                format = QStringLiteral("time8");
                break;
            case ColumnKind::Number:
                format = QStringLiteral("f40.6");
                break;
            }
            variables << QStringLiteral("%1 %2").arg(storedNames[i], format);
        }
        const QString delimiter = m_source.delimiter == '\t' ? QStringLiteral("\"\\t\"")
                                                              : literal(QString(QLatin1Char(m_source.delimiter ? m_source.delimiter : ',')), ds_syntax_spss);
        // A cell of R's "NA" in a column of numbers warns as it is read missing.
        text = QStringLiteral("set mxwarns=0.\n"
                              "get data /type=txt /file=%1 /encoding=%2 /arrangement=delimited /delimiters=%3 "
                              "/qualifier='\"' /firstcase=2\n  /variables=%4.\n")
                   .arg(file, literal(m_source.encoding.isEmpty() ? QStringLiteral("UTF-8") : m_source.encoding, ds_syntax_spss),
                        delimiter, variables.join(u' '));
        break;
    }
    case Reader::Workbook:
    case Reader::OldWorkbook: {
        QStringList theirs;
        for (qsizetype i = 0; i < stored.size(); ++i)
            theirs << QStringLiteral("V%1").arg(i + 1);
        text = QStringLiteral("get data /type=%1 /file=%2 /sheet=name %3 /cellrange=range \"A2:%4%5\" /readnames=off.\n")
                   .arg(kind == Reader::Workbook ? QStringLiteral("xlsx") : QStringLiteral("xls"), file,
                        literal(m_source.part, ds_syntax_spss), columnLetters(std::max<qsizetype>(stored.size(), 1) - 1))
                   .arg(m_rows + 1);
        if (!stored.isEmpty())
            text += QStringLiteral("rename variables (%1 = %2).\n").arg(theirs.join(u' '), storedNames.join(u' '));
        break;
    }
    default: {
        text = kind == Reader::Por      ? QStringLiteral("import file=%1.\n").arg(file)
               : kind == Reader::Dta    ? QStringLiteral("get stata file=%1.\n").arg(file)
               : kind == Reader::SasData ? QStringLiteral("get sas data=%1.\n").arg(file)
                                         : QStringLiteral("get file=%1.\n").arg(file);
        QStringList from, to;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].stored && ours[i] != m_columns[i].name) {
                from << m_columns[i].name;
                to << ours[i];
            }
        }
        if (!from.isEmpty())
            text += QStringLiteral("rename variables (%1 = %2).\n").arg(from.join(u' '), to.join(u' '));
        break;
    }
    }
    if (!texts.isEmpty())
        text += QStringLiteral("missing values %1 (\"\").\n").arg(texts.join(u' '));
    return text;
}

// SAS reads delimited text in a data step by its columns' informats (a
// number that is not one, R's "NA", missing without a note), a sheet or a
// package's file under its own names (validvarname=any), which the data
// step of the names and the filter renames. Blank texts are missing in SAS.
QString DSCommandTable::sasRead(Reader kind, const QString &path) const
{
    const QString file = literal(path, ds_syntax_sas);
    const QString data = sasData();
    const QStringList ours = names(ds_syntax_sas);
    if (kind == Reader::Delimited) {
        QStringList inputs;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (!m_columns[i].stored)
                continue;
            switch (m_columns[i].kind) {
            case ColumnKind::Text:
                inputs << QStringLiteral("%1 :$%2.").arg(ours[i]).arg(textBytes(m_columns[i]));
                break;
            case ColumnKind::Date:
                inputs << QStringLiteral("%1 ?? :yymmdd10.").arg(ours[i]);
                break;
            case ColumnKind::DateTime:
                inputs << QStringLiteral("%1 ?? :anydtdtm19.").arg(ours[i]);
                break;
            case ColumnKind::TimeOfDay:
                inputs << QStringLiteral("%1 ?? :time8.").arg(ours[i]);
                break;
            case ColumnKind::Number:
                inputs << QStringLiteral("%1 ?? :best32.").arg(ours[i]);
                break;
            }
        }
        const QString delimiter = m_source.delimiter == '\t' ? QStringLiteral(" dlm='09'x")
                                  : m_source.delimiter && m_source.delimiter != ','
                                      ? QStringLiteral(" dlm=%1").arg(literal(QString(QLatin1Char(m_source.delimiter)), ds_syntax_sas))
                                      : QString();
        return QStringLiteral("data %1;\n  infile %2 dsd%3 firstobs=2 truncover encoding=%4;\n  input %5;\nrun;\n\n")
            .arg(data, file, delimiter,
                 literal(m_source.encoding.isEmpty() ? QStringLiteral("utf-8") : m_source.encoding, ds_syntax_sas),
                 inputs.join(u' '));
    }
    QString text = QStringLiteral("options validvarname=any;\n");
    switch (kind) {
    case Reader::SasData:
        text += QStringLiteral("data %1;\n  set %2;\nrun;\n\n").arg(data, file);
        break;
    default: {
        const QString dbms = kind == Reader::Workbook ? QStringLiteral("xlsx")
                             : kind == Reader::OldWorkbook ? QStringLiteral("xls")
                             : kind == Reader::Sav         ? QStringLiteral("sav")
                                                           : QStringLiteral("dta");
        text += QStringLiteral("proc import datafile=%1 out=%2 dbms=%3 replace;\n").arg(file, data, dbms);
        if (kind == Reader::Workbook || kind == Reader::OldWorkbook)
            text += QStringLiteral("  sheet=%1;\n  getnames=yes;\n").arg(literal(m_source.part, ds_syntax_sas));
        text += QStringLiteral("run;\n\n");
        break;
    }
    }
    return text;
}

QString DSCommandTable::filterCondition(const DSRowFilterCondition &condition, qint64 syntax) const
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
            any << QStringLiteral("%1 in (%2)").arg(x, values.join(QStringLiteral(", ")));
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
        any << (syntax == ds_syntax_r ? QStringLiteral("is.na(%1)").arg(x) : QStringLiteral("missing(%1)").arg(x));
    if (any.isEmpty())
        return syntax == ds_syntax_r ? QStringLiteral("FALSE") : QStringLiteral("0");
    const QString orSign = syntax == ds_syntax_r || syntax == ds_syntax_stata ? QStringLiteral(" | ") : QStringLiteral(" or ");
    return any.size() > 1 ? QStringLiteral("(%1)").arg(any.join(orSign)) : any.first();
}

// The filters that can be written, as a subset of the rows read; the
// columns named as the package now has them. SAS's data step also takes
// the columns' names, read under validvarname=any.
QString DSCommandTable::filterLines(qint64 syntax) const
{
    QStringList conditions;
    for (const DSRowFilterCondition &condition : m_filters)
        if (condition.state == DSRowFilterCondition::State::Written)
            conditions << filterCondition(condition, syntax);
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
    QStringList renames;
    if (reader() != Reader::Delimited && readsSource(ds_syntax_sas)) {
        const QStringList ours = names(ds_syntax_sas);
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].stored && ours[i] != m_columns[i].name)
                renames << QStringLiteral("'%1'n=%2").arg(QString(m_columns[i].name).replace(u'\'', QStringLiteral("''")), ours[i]);
    }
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
    const QString w = QStringLiteral("df$%1").arg(name(m_weights.name, ds_syntax_r));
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
    QString text = preamble(ds_syntax_r);
    if (m_weights.notWhole)
        text += QStringLiteral("# each row counts %1 times, 0 times where %1 is not a whole number of 0 or more\n")
                    .arg(m_weights.name);
    if (!body.contains(u'\n'))
        return text + QStringLiteral("with(%1, %2)").arg(data, body);
    return text + QStringLiteral("with(%1, {\n%2\n})").arg(data, body);
}
