#include "stats/DSCommandTable.h"

#include "stats/ds_command_syntax.h"

#include "model/DSColumn.h"
#include "model/DSDataColumn.h"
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
    // A table not read from a file is read from the file of its columns
    // the user saves: every column a field, in the window's order.
    const bool fromFile = m_source.isFile();
    if (fromFile)
        for (const DSSourceColumn &read : m_source.columns)
            m_fields << Field{read, -1};
    for (DSColumn *column : table->sortedColumns()) {
        Column c;
        c.name = column->name();
        if (auto *times = ds_kind_cast<DSTimeColumn>(column)) {
            c.kind = times->isTimeOfDay()                           ? ColumnKind::TimeOfDay
                     : times->minimumTimeUnit() >= ds_time_unit_day ? ColumnKind::Date
                                                                    : ColumnKind::DateTime;
        } else if (auto *texts = ds_kind_cast<DSTextColumn>(column)) {
            c.kind = ColumnKind::Text;
            c.texts = texts;
        }
        if (fromFile) {
            for (qsizetype f = 0; f < m_fields.size(); ++f)
                if (m_fields[f].read.column == column->serial()) {
                    c.field = f;
                    m_fields[f].column = m_columns.size();
                }
            const DSDataColumn *stored = column->storedData();
            c.edited = c.field >= 0 && stored && stored->valueEdits() > 0;
        } else {
            DSSourceColumn read;
            read.position = m_fields.size();
            read.name = c.name;
            read.kind = DSSourceColumn::kindOf(column);
            c.field = m_fields.size();
            m_fields << Field{read, m_columns.size()};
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
    // A filter that keeps every row reads the rows the text reads, written
    // or not.
    if (unwritable && m_keptRows == m_rows)
        m_filters.removeIf([](const DSRowFilterCondition &condition) {
            return condition.state == DSRowFilterCondition::State::Unwritable;
        });
}

qint64 DSCommandTable::textBytes(const Field &field) const
{
    qint64 widest = 1;
    for (const QString &word : field.read.missingWords)
        widest = std::max<qint64>(widest, word.toUtf8().size());
    DSTextColumn *texts = field.column >= 0 ? m_columns[field.column].texts : nullptr;
    const char *const *index = nullptr;
    const qint64 m = texts ? texts->getIndex(&index) : 0;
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

QString DSCommandTable::fieldName(const Field &field, qint64 syntax) const
{
    if (field.column >= 0)
        return names(syntax)[field.column];
    // A name of its own: after the columns' names, which keep theirs.
    QStringList all;
    for (const Column &c : m_columns)
        all << c.name;
    all << QStringLiteral("dropped_%1").arg(field.read.position + 1);
    return ds_command_names(all, syntax).last();
}

QList<const DSCommandTable::Field *> DSCommandTable::fieldsByPosition() const
{
    QList<const Field *> byPosition;
    for (const Field &field : m_fields) {
        if (field.read.position >= byPosition.size())
            byPosition.resize(field.read.position + 1, nullptr);
        byPosition[field.read.position] = &field;
    }
    return byPosition;
}

DSCommandTable::ColumnKind DSCommandTable::fieldKind(const Field &field) const
{
    switch (field.read.kind) {
    case DSSourceColumn::Kind::Text:
        return ColumnKind::Text;
    case DSSourceColumn::Kind::TimeOfDay:
        return ColumnKind::TimeOfDay;
    case DSSourceColumn::Kind::Time:
        return field.column >= 0 && m_columns[field.column].kind == ColumnKind::Date ? ColumnKind::Date
                                                                                     : ColumnKind::DateTime;
    default:
        return ColumnKind::Number;
    }
}

QList<QPair<QStringList, QStringList>> DSCommandTable::textMissingWords(qint64 syntax) const
{
    QList<QPair<QStringList, QStringList>> groups;
    for (const Field &field : m_fields) {
        if (field.column < 0 || field.read.kind != DSSourceColumn::Kind::Text)
            continue;
        const QStringList words = QStringList{QString()} + field.read.missingWords;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == words; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {words, {}});
        group->second << fieldName(field, syntax);
    }
    return groups;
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

QString DSCommandTable::changedLines(qint64 syntax, const QString &text) const
{
    if (!m_source.isFile())
        return QString();
    const QString file = QFileInfo(m_source.path).fileName();
    const QStringList ours = names(syntax);
    QStringList edited, own;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (!mentions(text, ours[i]))
            continue;
        if (m_columns[i].field < 0)
            own << m_columns[i].name;
        else if (m_columns[i].edited)
            edited << m_columns[i].name;
    }
    QString lines;
    if (m_source.rows >= 0 && m_source.rows != m_rows)
        lines += comment(QStringLiteral("The window's table has %1 rows where \"%2\" held %3: rows were added or "
                                        "dropped in the window since it was read, so what follows reads other rows "
                                        "and prints other numbers")
                             .arg(m_rows)
                             .arg(file)
                             .arg(m_source.rows),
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
    const QString filters = filterLines(syntax);
    text += changedLines(syntax, filters + after);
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
    return text + filters;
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
namespace {

// R's functions that read a column of texts as the importer read its cells.
// A number as ds_parse_csv_number reads it: currency symbols dropped, an
// accounting negative, a trailing percent, thousands grouped in threes.
const char *const k_rNumber =
    "number <- function(x, comma = FALSE) {\n"
    "  x <- sub(\"^([+-]) +\", \"\\\\1\", trimws(gsub(\"[$\\u20ac\\u00a3\\u00a5]\", \"\", x)))\n"
    "  minus <- grepl(\"^\\\\(.*\\\\)$\", x)\n"
    "  x <- sub(\"^\\\\((.*)\\\\)$\", \"\\\\1\", x)\n"
    "  percent <- grepl(\"%$\", x)\n"
    "  x <- sub(\"%$\", \"\", x)\n"
    "  group <- if (comma) \".\" else \",\"\n"
    "  grouped <- if (comma) \"^[+-]?[0-9]{1,3}([.][0-9]{3})+(,[0-9]*)?$\" else \"^[+-]?[0-9]{1,3}(,[0-9]{3})+([.][0-9]*)?$\"\n"
    "  x[grepl(group, x, fixed = TRUE) & !grepl(grouped, x)] <- NA\n"
    "  x <- gsub(group, \"\", x, fixed = TRUE)\n"
    "  if (comma) x <- sub(\",\", \".\", x, fixed = TRUE)\n"
    "  y <- suppressWarnings(as.numeric(x)) * ifelse(minus, -1, 1) / ifelse(percent, 100, 1)\n"
    "  replace(y, !is.finite(y), NA)\n"
    "}\n";
// Seconds of a duration written "M:SS" or "H:MM:SS".
const char *const k_rDuration =
    "duration <- function(x) vapply(strsplit(trimws(x), \":\", fixed = TRUE), function(p)\n"
    "  if (length(p) %in% 2:3 && all(grepl(\"^[0-9]+$\", p))) sum(as.numeric(p) * 60^((length(p) - 1):0)) else NA_real_, 0)\n";
// A date, alone or with its time ("T" or a space between), "Y-M-D" or
// "M/D/Y", in GMT.
const char *const k_rWhen =
    "when <- function(x) {\n"
    "  x <- sub(\"T\", \" \", trimws(x), fixed = TRUE)\n"
    "  y <- as.POSIXct(rep(NA_real_, length(x)), origin = \"1970-01-01\", tz = \"GMT\")\n"
    "  for (f in c(\"%Y-%m-%d %H:%M:%OS\", \"%Y-%m-%d %H:%M\", \"%Y-%m-%d\", \"%m/%d/%Y %H:%M:%OS\", \"%m/%d/%Y %H:%M\", \"%m/%d/%Y\")) {\n"
    "    k <- is.na(y) & !is.na(x)\n"
    "    y[k] <- as.POSIXct(x[k], format = f, tz = \"GMT\")\n"
    "  }\n"
    "  y\n"
    "}\n";
// A time of day as the texts' "HH:MM:SS", from 24-hour or AM/PM clocks.
const char *const k_rClock =
    "clock <- function(x) {\n"
    "  y <- rep(NA_character_, length(x))\n"
    "  for (f in c(\"%I:%M:%OS %p\", \"%I:%M %p\", \"%H:%M:%OS\", \"%H:%M\")) {\n"
    "    k <- is.na(y) & !is.na(x)\n"
    "    y[k] <- format(strptime(trimws(x[k]), f, tz = \"GMT\"), \"%H:%M:%S\")\n"
    "  }\n"
    "  y\n"
    "}\n";

// "df[c(2, 5)] <- lapply(df[c(2, 5)], f)" for the 1-based columns of df.
QString rApply(const QStringList &columns, const QString &f)
{
    const QString list = columns.join(QStringLiteral(", "));
    return columns.isEmpty() ? QString() : QStringLiteral("df[c(%1)] <- lapply(df[c(%1)], %2)\n").arg(list, f);
}

} // namespace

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
        return rWorkbook(file);
    case Reader::Sav:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_sav(%1)))\n").arg(file) + blanks;
    case Reader::Por:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_por(%1)))\n").arg(file) + blanks;
    case Reader::Dta:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_dta(%1)))\n").arg(file) + blanks;
    case Reader::SasData:
        return QStringLiteral("df <- as.data.frame(haven::zap_labels(haven::read_sas(%1)))\n").arg(file) + blanks;
    case Reader::RData:
        return rObject(QStringLiteral("local({ load(%1); get(%2) })").arg(file, part));
    case Reader::Rds:
        return rObject(QStringLiteral("readRDS(%1)").arg(file));
    case Reader::Dbf:
        return rDbf(file);
    case Reader::Delimited:
    case Reader::None:
        break;
    }
    if (!m_source.isFile())
        return QStringLiteral("df <- read.csv(%1, check.names = FALSE, na.strings = c(\"NA\", \"\"))\n").arg(file);
    return rDelimited(file);
}

// Every field read as text, then each column of values read as the
// importer read its cells; the columns renamed in the window take their
// names.
QString DSCommandTable::rDelimited(const QString &file) const
{
    QString options = QStringLiteral("check.names = FALSE, colClasses = \"character\", strip.white = TRUE, "
                                     "na.strings = c(\"NA\", \"\")");
    if (m_source.delimiter == '\t')
        options += QStringLiteral(", sep = \"\\t\"");
    else if (m_source.delimiter && m_source.delimiter != ',')
        options += QStringLiteral(", sep = %1").arg(literal(QString(QLatin1Char(m_source.delimiter)), ds_syntax_r));
    if (!m_source.encoding.isEmpty())
        options += QStringLiteral(", fileEncoding = %1").arg(literal(m_source.encoding, ds_syntax_r));
    QStringList plain, dots, commas, durations, times, clocks, renamed, to;
    for (const Field &field : m_fields) {
        if (field.column < 0)
            continue;
        const QString at = QString::number(field.read.position + 1);
        const unsigned forms = field.read.forms;
        switch (field.read.kind) {
        case DSSourceColumn::Kind::Number:
            (forms & DSSourceColumn::DecimalComma ? commas : forms ? dots : plain) << at;
            break;
        case DSSourceColumn::Kind::Duration:
            durations << at;
            break;
        case DSSourceColumn::Kind::Time:
            times << at;
            break;
        case DSSourceColumn::Kind::TimeOfDay:
            clocks << at;
            break;
        case DSSourceColumn::Kind::Text:
            break;
        }
        if (field.read.name != m_columns[field.column].name) {
            renamed << at;
            to << literal(m_columns[field.column].name, ds_syntax_r);
        }
    }
    QString text = QStringLiteral("df <- read.csv(%1, %2)\n").arg(file, options);
    text += rApply(plain, QStringLiteral("function(x) suppressWarnings(as.numeric(x))"));
    if (!dots.isEmpty() || !commas.isEmpty())
        text += QLatin1String(k_rNumber) + rApply(dots, QStringLiteral("number"))
                + rApply(commas, QStringLiteral("number, comma = TRUE"));
    if (!durations.isEmpty())
        text += QLatin1String(k_rDuration) + rApply(durations, QStringLiteral("duration"));
    if (!times.isEmpty())
        text += QLatin1String(k_rWhen) + rApply(times, QStringLiteral("when"));
    if (!clocks.isEmpty())
        text += QLatin1String(k_rClock) + rApply(clocks, QStringLiteral("clock"));
    if (!renamed.isEmpty())
        text += QStringLiteral("names(df)[c(%1)] <- c(%2)\n").arg(renamed.join(QStringLiteral(", ")), to.join(QStringLiteral(", ")));
    return text;
}

// The sheet from its header's row, its columns from A on each read as the
// kind the importer read it (a number column's texts are missing, a text
// column keeps its numbers as texts); durations in seconds and times of
// day as the texts' clock.
QString DSCommandTable::rWorkbook(const QString &file) const
{
    const QList<const Field *> byPosition = fieldsByPosition();
    QStringList types, durations, clocks, renamed, to;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const Field *field = byPosition[p];
        if (!field || field->column < 0) {
            types << QStringLiteral("\"guess\"");
            continue;
        }
        const QString at = QString::number(p + 1);
        switch (field->read.kind) {
        case DSSourceColumn::Kind::Text:
            types << QStringLiteral("\"text\"");
            break;
        case DSSourceColumn::Kind::Time:
            types << QStringLiteral("\"date\"");
            break;
        case DSSourceColumn::Kind::TimeOfDay:
            types << QStringLiteral("\"date\"");
            clocks << at;
            break;
        case DSSourceColumn::Kind::Duration:
            types << QStringLiteral("\"numeric\"");
            durations << at;
            break;
        case DSSourceColumn::Kind::Number:
            types << QStringLiteral("\"numeric\"");
            break;
        }
        if (field->read.name != m_columns[field->column].name) {
            renamed << at;
            to << literal(m_columns[field->column].name, ds_syntax_r);
        }
    }
    if (types.isEmpty())
        types << QStringLiteral("\"guess\"");
    // readxl warns at each cell of a number column that holds a text.
    QString text = QStringLiteral("df <- as.data.frame(suppressWarnings(readxl::read_excel(%1, sheet = %2, range = "
                                  "readxl::cell_limits(c(%3, 1), c(NA, %4)), col_types = c(%5))))\n")
                       .arg(file, literal(m_source.part, ds_syntax_r))
                       .arg(m_source.headerRow + 1)
                       .arg(types.size())
                       .arg(types.join(QStringLiteral(", ")));
    text += rApply(durations, QStringLiteral("function(x) x * 86400"));
    text += rApply(clocks, QStringLiteral("function(x) format(x, \"%H:%M:%S\", tz = \"GMT\")"));
    if (!renamed.isEmpty())
        text += QStringLiteral("names(df)[c(%1)] <- c(%2)\n").arg(renamed.join(QStringLiteral(", ")), to.join(QStringLiteral(", ")));
    return text;
}

// foreign::read.dbf reads a number field by C's atof, which stops at a
// comma: a field whose numbers hold commas or a currency sign is read as
// text (its type in a copy of the header made C), then as the importer
// reads it.
QString DSCommandTable::rDbf(const QString &file) const
{
    QStringList fields, converted;
    for (const Field &field : m_fields)
        if (field.column >= 0 && field.read.kind == DSSourceColumn::Kind::Number &&
            (field.read.forms & (DSSourceColumn::DecimalComma | DSSourceColumn::Grouping | DSSourceColumn::Currency))) {
            fields << QString::number(field.read.position + 1);
            converted << QStringLiteral("df[[%1]] <- dbfnumber(df[[%1]], %2)\n")
                             .arg(field.read.position + 1)
                             .arg(std::max(field.read.decimals, 0));
        }
    const QString blanks =
        QStringLiteral("df[] <- lapply(df, function(x) if (is.character(x)) replace(x, x == \"\", NA) else x)\n");
    if (fields.isEmpty())
        return QStringLiteral("df <- foreign::read.dbf(%1, as.is = TRUE)\n").arg(file) + blanks;
    return QStringLiteral("df <- local({\n"
                          "  b <- readBin(%1, \"raw\", file.size(%1))\n"
                          "  b[32 * c(%2) + 12] <- charToRaw(\"C\")\n"
                          "  f <- tempfile(fileext = \".dbf\")\n"
                          "  writeBin(b, f)\n"
                          "  foreign::read.dbf(f, as.is = TRUE)\n"
                          "})\n")
               .arg(file, fields.join(QStringLiteral(", ")))
           + QStringLiteral("dbfnumber <- function(x, decimals) {\n"
                            "  x <- trimws(x)\n"
                            "  after <- sub(\"^[^,]*,\", \"\", x)\n"
                            "  digits <- nchar(sub(\"[^0-9].*$\", \"\", after))\n"
                            "  decimal <- decimals > 0 & nchar(gsub(\"[^,]\", \"\", x)) == 1 & !grepl(\".\", after, fixed = TRUE) &\n"
                            "    digits >= 1 & digits <= decimals\n"
                            "  suppressWarnings(as.numeric(ifelse(decimal, sub(\",\", \".\", gsub(\".\", \"\", x, fixed = TRUE), fixed = TRUE),\n"
                            "    gsub(\"[$,]\", \"\", x))))\n"
                            "}\n")
           + converted.join(QString()) + blanks;
}

// An R object as the importer makes its table: after what names its rows
// (row names, a time series' times, a zoo series' index), a data frame's
// columns (those the table holds, by their place among the frame's), a
// vector's values or a matrix's columns; the columns then take the
// window's names, whatever R would call them.
QString DSCommandTable::rObject(const QString &object) const
{
    QStringList before, names, kept;
    bool skips = false, zoo = false;
    qsizetype values = 0;
    for (const Field &field : m_fields) {
        switch (field.read.role) {
        case DSSourceColumn::Role::RowNames:
            before << QStringLiteral("if (is.null(dim(x))) names(x) else rownames(x)");
            break;
        case DSSourceColumn::Role::SeriesTimes:
            before << QStringLiteral("as.numeric(time(x))");
            break;
        case DSSourceColumn::Role::SeriesIndex:
            before << QStringLiteral("zoo::index(x)");
            zoo = true;
            break;
        case DSSourceColumn::Role::Values:
            ++values;
            if (field.column < 0) {
                skips = true;
                continue;
            }
            kept << QString::number(values);
            break;
        }
        if (field.column >= 0)
            names << literal(m_columns[field.column].name, ds_syntax_r);
    }
    const QString x = zoo ? QStringLiteral("zoo::coredata(x)") : QStringLiteral("x");
    before << QStringLiteral("if (is.data.frame(%1) || !is.null(dim(%1))) as.data.frame(unclass(%1)) else c(%1)").arg(x);
    QString lines = QStringLiteral("df <- local({\n  x <- %1\n").arg(object);
    if (skips)
        lines += QStringLiteral("  x <- x[c(%1)]\n").arg(kept.join(QStringLiteral(", ")));
    return lines + QStringLiteral("  data.frame(%1, check.names = FALSE)\n})\nnames(df) <- c(%2)\n")
                       .arg(before.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
}

// Stata names the columns of a file without its header v1, v2, ... (a
// sheet's by their letters), which take our names; a package's file keeps
// its own names, which take ours where they differ. A column of numbers
// written in other forms than plain decimals, a duration or a date is read
// as text and made a number as the importer read it; R's NA is missing in
// a text column. Empty texts are missing in Stata.
QString DSCommandTable::stataRead(Reader kind, const QString &path) const
{
    const QString file = literal(path, ds_syntax_stata);
    const QList<const Field *> byPosition = fieldsByPosition();
    QString text;
    switch (kind) {
    case Reader::Delimited: {
        QStringList numeric, texts, theirs, ours, converted;
        for (qsizetype p = 0; p < byPosition.size(); ++p) {
            const Field *field = byPosition[p];
            const QString at = QString::number(p + 1);
            theirs << QStringLiteral("v%1").arg(p + 1);
            const QString name = field ? fieldName(*field, ds_syntax_stata) : QStringLiteral("v%1_").arg(p + 1);
            const bool plain = field && field->read.kind == DSSourceColumn::Kind::Number &&
                               !(field->read.forms & ~unsigned(DSSourceColumn::Infinity));
            (plain ? numeric : texts) << at;
            if (!field || field->column < 0 || plain || field->read.kind == DSSourceColumn::Kind::Text) {
                ours << name;
                continue;
            }
            // Read as its text, then made its value.
            const QString s = name + QStringLiteral("_s");
            ours << s;
            QString value;
            switch (fieldKind(*field)) {
            case ColumnKind::Number: {
                if (field->read.kind == DSSourceColumn::Kind::Duration) {
                    value = QStringLiteral("cond(length(%1) - length(subinstr(%1, \":\", \"\", .)) == 1, "
                                           "clock(\"0:\" + %1, \"hms\"), clock(%1, \"hms\")) / 1000").arg(s);
                    break;
                }
                const bool comma = field->read.forms & DSSourceColumn::DecimalComma;
                const QString digits = comma ? QStringLiteral("subinstr(subinstr(%1, \".\", \"\", .), \",\", \".\", .)")
                                             : QStringLiteral("subinstr(%1, \",\", \"\", .)");
                value = QStringLiteral("real(ustrregexra(%1, \"[$\\u20ac\\u00a3\\u00a5%() ]\", \"\")) * "
                                       "cond(strpos(%2, \"(\"), -1, 1) / cond(strpos(%2, \"%\"), 100, 1)")
                            .arg(digits.arg(s), s);
                break;
            }
            case ColumnKind::Date:
                value = QStringLiteral("cond(strpos(%1, \"/\"), date(%1, \"MDY\"), date(substr(%1, 1, 10), \"YMD\"))").arg(s);
                break;
            case ColumnKind::DateTime:
                value = QStringLiteral("cond(strpos(%1, \"/\"), clock(%1, \"MDYhms\"), clock(subinstr(%1, \"T\", \" \", 1), \"YMDhms\"))").arg(s);
                break;
            case ColumnKind::TimeOfDay:
                value = QStringLiteral("%1").arg(s);
                break;
            case ColumnKind::Text:
                break;
            }
            if (fieldKind(*field) == ColumnKind::TimeOfDay)
                converted << QStringLiteral("rename %1 %2\n").arg(s, name);
            else
                converted << QStringLiteral("generate double %1 = %2\ndrop %3\n").arg(name, value, s);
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
        if (!ours.isEmpty())
            text += QStringLiteral("rename (%1) (%2)\n").arg(theirs.join(u' '), ours.join(u' '));
        text += converted.join(QString());
        break;
    }
    case Reader::Workbook:
    case Reader::OldWorkbook: {
        QStringList theirs, ours, converted;
        for (qsizetype p = 0; p < byPosition.size(); ++p) {
            const Field *field = byPosition[p];
            if (!field)
                continue;
            theirs << columnLetters(p);
            ours << fieldName(*field, ds_syntax_stata);
            // A number column with texts among its numbers comes in as text.
            if (field->column >= 0 && field->read.kind == DSSourceColumn::Kind::Number && !field->read.missingWords.isEmpty())
                converted << QStringLiteral("destring %1, replace force\n").arg(ours.last());
        }
        text = QStringLiteral("import excel using %1, sheet(%2) cellrange(A%3) clear\n")
                   .arg(file, literal(m_source.part, ds_syntax_stata))
                   .arg(m_source.headerRow + 2);
        if (!ours.isEmpty())
            text += QStringLiteral("rename (%1) (%2)\n").arg(theirs.join(u' '), ours.join(u' '));
        text += converted.join(QString());
        break;
    }
    default: {
        text = kind == Reader::Sav       ? QStringLiteral("import spss using %1, clear\n").arg(file)
               : kind == Reader::SasData ? QStringLiteral("import sas using %1, clear\n").arg(file)
                                         : QStringLiteral("use %1, clear\n").arg(file);
        for (const Field &field : m_fields)
            if (field.column >= 0 && fieldName(field, ds_syntax_stata) != field.read.name)
                text += QStringLiteral("rename %1 %2\n").arg(field.read.name, fieldName(field, ds_syntax_stata));
        break;
    }
    }
    for (const auto &[words, columns] : textMissingWords(ds_syntax_stata))
        for (const QString &word : words)
            if (!word.isEmpty())
                for (const QString &column : columns)
                    text += QStringLiteral("replace %1 = \"\" if %1 == %2\n").arg(column, literal(word, ds_syntax_stata));
    return text;
}

// SPSS reads delimited text by the formats of its columns in the file's
// order, a column of numbers in other forms than plain decimals, a
// duration or a date with its time as text made a number as the importer
// read it; a sheet without its header (its columns then named V1, V2,
// ...; one of numbers among words, which SPSS reads as texts, made numbers
// again), a package's file by its own names. Blank texts, and the words the
// importer read as missing in a text column (R's NA), are made missing.
QString DSCommandTable::spssRead(Reader kind, const QString &path) const
{
    const QString file = literal(path, ds_syntax_spss);
    const QList<const Field *> byPosition = fieldsByPosition();
    QString text;
    switch (kind) {
    case Reader::Delimited: {
        QStringList variables, converted, dropped;
        for (qsizetype p = 0; p < byPosition.size(); ++p) {
            const Field *field = byPosition[p];
            if (!field || field->column < 0) {
                // A column the table does not hold: read, then dropped.
                const QString name = field ? fieldName(*field, ds_syntax_spss) : QStringLiteral("dropped_%1").arg(p + 1);
                variables << QStringLiteral("%1 a1").arg(name);
                dropped << name;
                continue;
            }
            const QString name = fieldName(*field, ds_syntax_spss);
            const bool plain = !(field->read.forms & ~unsigned(DSSourceColumn::Infinity));
            QString format;
            switch (fieldKind(*field)) {
            case ColumnKind::Text:
                format = QStringLiteral("a%1").arg(std::min<qint64>(textBytes(*field), 32767));
                break;
            case ColumnKind::Date:
                format = QStringLiteral("sdate10");
                break;
            case ColumnKind::TimeOfDay:
                format = QStringLiteral("time8");
                break;
            case ColumnKind::Number:
                if (field->read.kind == DSSourceColumn::Kind::Number && plain)
                    format = QStringLiteral("f40.6");
                break;
            case ColumnKind::DateTime:
                break;
            }
            if (field->read.kind == DSSourceColumn::Kind::Time && fieldKind(*field) == ColumnKind::Date) {
                // "M/D/Y" too: read as text.
                format.clear();
            }
            if (!format.isEmpty()) {
                variables << QStringLiteral("%1 %2").arg(name, format);
                continue;
            }
            // Read as its text, then made its value.
            const QString s = name + QStringLiteral("_s");
            variables << QStringLiteral("%1 a64").arg(s);
            dropped << s;
            if (field->read.kind == DSSourceColumn::Kind::Duration) {
                const QString colons = QStringLiteral("length(rtrim(%1)) - length(rtrim(replace(%1, \":\", \"\")))").arg(s);
                converted << QStringLiteral("if (%1 = 1) %2 = number(%3, mtime40).\n").arg(colons, name, s)
                          << QStringLiteral("if (%1 = 2) %2 = number(%3, time40).\n").arg(colons, name, s);
            } else if (field->read.kind == DSSourceColumn::Kind::Time) {
                converted << QStringLiteral("compute %1 = number(replace(replace(%2, \"T\", \" \"), \"Z\", \"\"), ymdhms40).\n").arg(name, s)
                          << QStringLiteral("if missing(%1) %1 = number(%2, sdate10).\n").arg(name, s)
                          << QStringLiteral("if missing(%1) %1 = number(%2, adate10).\n").arg(name, s)
                          << QStringLiteral("formats %1 (%2).\n").arg(name, fieldKind(*field) == ColumnKind::Date ? QStringLiteral("sdate10") : QStringLiteral("ymdhms19"));
            } else {
                const bool comma = field->read.forms & DSSourceColumn::DecimalComma;
                QString digits = s;
                for (const char *symbol : {"$", "\u20ac", "\u00a3", "\u00a5", "%", ")"})
                    digits = QStringLiteral("replace(%1, \"%2\", \"\")").arg(digits, QString::fromUtf8(symbol));
                digits = QStringLiteral("replace(%1, \"(\", \"-\")").arg(digits);
                digits = comma ? QStringLiteral("replace(replace(%1, \".\", \"\"), \",\", \".\")").arg(digits)
                               : QStringLiteral("replace(%1, \",\", \"\")").arg(digits);
                converted << QStringLiteral("compute %1 = number(%2, f40).\n").arg(name, digits);
                if (field->read.forms & DSSourceColumn::Percent)
                    converted << QStringLiteral("if (index(%1, \"%\") > 0) %2 = %2 / 100.\n").arg(s, name);
            }
        }
        const QString delimiter = m_source.delimiter == '\t' ? QStringLiteral("\"\\t\"")
                                                              : literal(QString(QLatin1Char(m_source.delimiter ? m_source.delimiter : ',')), ds_syntax_spss);
        // A cell of R's "NA" in a column of numbers warns as it is read missing.
        text = QStringLiteral("set mxwarns=0.\n"
                              "get data /type=txt /file=%1 /encoding=%2 /arrangement=delimited /delimiters=%3 "
                              "/qualifier='\"' /firstcase=2\n  /variables=%4.\n")
                   .arg(file, literal(m_source.encoding.isEmpty() ? QStringLiteral("UTF-8") : m_source.encoding, ds_syntax_spss),
                        delimiter, variables.join(u' '));
        text += converted.join(QString());
        if (!dropped.isEmpty())
            text += QStringLiteral("delete variables %1.\n").arg(dropped.join(u' '));
        break;
    }
    case Reader::Workbook:
    case Reader::OldWorkbook: {
        QStringList theirs, ours, worded;
        for (qsizetype p = 0; p < byPosition.size(); ++p)
            if (const Field *field = byPosition[p]) {
                theirs << QStringLiteral("V%1").arg(p + 1);
                ours << fieldName(*field, ds_syntax_spss);
                // Words among a column's numbers make it a column of texts.
                if (field->column >= 0 && field->read.kind == DSSourceColumn::Kind::Number &&
                    !field->read.missingWords.isEmpty())
                    worded << ours.last();
            }
        text = QStringLiteral("get data /type=%1 /file=%2 /sheet=name %3 /cellrange=range \"A%4:%5%6\" /readnames=off.\n")
                   .arg(kind == Reader::Workbook ? QStringLiteral("xlsx") : QStringLiteral("xls"), file,
                        literal(m_source.part, ds_syntax_spss))
                   .arg(m_source.headerRow + 2)
                   .arg(columnLetters(std::max<qsizetype>(byPosition.size(), 1) - 1))
                   .arg(m_source.headerRow + m_source.rows + 1);
        if (!ours.isEmpty())
            text += QStringLiteral("rename variables (%1 = %2).\n").arg(theirs.join(u' '), ours.join(u' '));
        if (!worded.isEmpty())
            text += QStringLiteral("alter type %1 (f40.6).\n").arg(worded.join(u' '));
        break;
    }
    default: {
        text = kind == Reader::Por       ? QStringLiteral("import file=%1.\n").arg(file)
               : kind == Reader::Dta     ? QStringLiteral("get stata file=%1.\n").arg(file)
               : kind == Reader::SasData ? QStringLiteral("get sas data=%1.\n").arg(file)
                                         : QStringLiteral("get file=%1.\n").arg(file);
        QStringList from, to;
        for (const Field &field : m_fields)
            if (field.column >= 0 && fieldName(field, ds_syntax_spss) != field.read.name) {
                from << field.read.name;
                to << fieldName(field, ds_syntax_spss);
            }
        if (!from.isEmpty())
            text += QStringLiteral("rename variables (%1 = %2).\n").arg(from.join(u' '), to.join(u' '));
        break;
    }
    }
    for (const auto &[words, columns] : textMissingWords(ds_syntax_spss)) {
        QStringList literals;
        for (const QString &word : words)
            literals << literal(word, ds_syntax_spss);
        text += QStringLiteral("missing values %1 (%2).\n").arg(columns.join(u' '), literals.join(QStringLiteral(", ")));
    }
    return text;
}

// SAS reads delimited text in a data step by its columns' informats in the
// file's order (a number that is not one, R's "NA", missing without a
// note; COMMA reads grouped, currency and accounting forms, COMMAX with a
// decimal comma, PERCENT a trailing percent; a duration as its text, made
// seconds), a sheet or a package's file under its own names
// (validvarname=any), which the data step of the names and the filter
// renames. Blank texts are missing in SAS, and so are the words the
// importer read as missing in a text column (R's NA).
QString DSCommandTable::sasRead(Reader kind, const QString &path) const
{
    const QString file = literal(path, ds_syntax_sas);
    const QString data = sasData();
    QStringList missing;
    for (const auto &[words, columns] : textMissingWords(ds_syntax_sas))
        for (const QString &word : words)
            if (!word.isEmpty())
                for (const QString &column : columns)
                    missing << QStringLiteral("  if %1 = %2 then %1 = '';\n").arg(column, literal(word, ds_syntax_sas));
    if (kind == Reader::Delimited) {
        const QList<const Field *> byPosition = fieldsByPosition();
        QStringList inputs, statements, dropped;
        for (qsizetype p = 0; p < byPosition.size(); ++p) {
            const Field *field = byPosition[p];
            if (!field || field->column < 0) {
                const QString name = field ? fieldName(*field, ds_syntax_sas) : QStringLiteral("dropped_%1").arg(p + 1);
                inputs << QStringLiteral("%1 :$1.").arg(name);
                dropped << name;
                continue;
            }
            const QString name = fieldName(*field, ds_syntax_sas);
            const unsigned forms = field->read.forms;
            switch (fieldKind(*field)) {
            case ColumnKind::Text:
                inputs << QStringLiteral("%1 :$%2.").arg(name).arg(textBytes(*field));
                break;
            case ColumnKind::Date:
                inputs << QStringLiteral("%1 ?? :anydtdte32.").arg(name);
                break;
            case ColumnKind::DateTime:
                inputs << QStringLiteral("%1 ?? :anydtdtm32.").arg(name);
                break;
            case ColumnKind::TimeOfDay:
                inputs << QStringLiteral("%1 ?? :time8.").arg(name);
                break;
            case ColumnKind::Number:
                if (field->read.kind == DSSourceColumn::Kind::Duration) {
                    const QString s = name + QStringLiteral("_s");
                    inputs << QStringLiteral("%1 :$64.").arg(s);
                    dropped << s;
                    statements << QStringLiteral("  if countc(%1, ':') = 1 then %2 = input(cats('0:', %1), ?? time20.);\n"
                                                 "  else %2 = input(%1, ?? time20.);\n")
                                      .arg(s, name);
                } else {
                    const QString informat = forms & DSSourceColumn::DecimalComma ? QStringLiteral("commax32.")
                                             : forms & DSSourceColumn::Percent    ? QStringLiteral("percent32.")
                                             : forms & ~unsigned(DSSourceColumn::Infinity) ? QStringLiteral("comma32.")
                                                                                             : QStringLiteral("best32.");
                    inputs << QStringLiteral("%1 ?? :%2").arg(name, informat);
                }
                break;
            }
        }
        const QString delimiter = m_source.delimiter == '\t' ? QStringLiteral(" dlm='09'x")
                                  : m_source.delimiter && m_source.delimiter != ','
                                      ? QStringLiteral(" dlm=%1").arg(literal(QString(QLatin1Char(m_source.delimiter)), ds_syntax_sas))
                                      : QString();
        QString text = QStringLiteral("data %1;\n  infile %2 dsd%3 firstobs=2 truncover encoding=%4;\n  input %5;\n")
                           .arg(data, file, delimiter,
                                literal(m_source.encoding.isEmpty() ? QStringLiteral("utf-8") : m_source.encoding, ds_syntax_sas),
                                inputs.join(u' '));
        text += statements.join(QString()) + missing.join(QString());
        if (!dropped.isEmpty())
            text += QStringLiteral("  drop %1;\n").arg(dropped.join(u' '));
        return text + QStringLiteral("run;\n\n");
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
        for (const Field &field : m_fields)
            if (field.column >= 0 && fieldName(field, ds_syntax_sas) != field.read.name)
                renames << QStringLiteral("'%1'n=%2").arg(QString(field.read.name).replace(u'\'', QStringLiteral("''")),
                                                          fieldName(field, ds_syntax_sas));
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
    const QString with = body.contains(u'\n') ? QStringLiteral("with(%1, {\n%2\n})").arg(data, body)
                                                : QStringLiteral("with(%1, %2)").arg(data, body);
    QString text = preamble(ds_syntax_r, with);
    if (m_weights.notWhole)
        text += QStringLiteral("# each row counts %1 times, 0 times where %1 is not a whole number of 0 or more\n")
                    .arg(m_weights.name);
    return text + with;
}
