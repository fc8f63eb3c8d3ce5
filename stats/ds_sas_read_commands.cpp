#include "stats/ds_sas_read_commands.h"

#include "stats/DSCommandSource.h"
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"

#include <QStringList>

#include <algorithm>

namespace {

QString sasLiteral(const QString &text)
{
    return ds_command_string_literal(text, ds_syntax_sas);
}

// The input of a field of values by its informat: a number that is not
// one, R's "NA", missing without a note; COMMA reads grouped, currency and
// accounting forms, COMMAX with a decimal comma, PERCENT a trailing
// percent.
QString sasInput(const DSCommandSource &source, const DSCommandSource::Field &field, const QString &name)
{
    const unsigned forms = field.read.forms;
    switch (source.fieldKind(field)) {
    case DSCommandSource::Kind::Text:
        return QStringLiteral("%1 :$%2.").arg(name).arg(source.textBytes(field));
    case DSCommandSource::Kind::Date:
        return QStringLiteral("%1 ?? :anydtdte32.").arg(name);
    case DSCommandSource::Kind::DateTime:
        return QStringLiteral("%1 ?? :anydtdtm32.").arg(name);
    case DSCommandSource::Kind::TimeOfDay:
        return QStringLiteral("%1 ?? :time20.").arg(name);
    case DSCommandSource::Kind::Number:
        break;
    }
    const QString informat = forms & DSSourceColumn::DecimalComma                ? QStringLiteral("commax32.")
                             : forms & DSSourceColumn::Percent                   ? QStringLiteral("percent32.")
                             : forms & ~unsigned(DSSourceColumn::Infinity) ? QStringLiteral("comma32.")
                                                                                 : QStringLiteral("best32.");
    return QStringLiteral("%1 ?? :%2").arg(name, informat);
}

// Delimited text in a data step, its fields in the file's order; a field no
// longer in the table read, then dropped; a duration as its text, made
// seconds.
QString sasDelimited(const DSCommandSource &source, const QString &file, const QString &data)
{
    const QList<const DSCommandSource::Field *> byPosition = source.fieldsByPosition();
    QStringList inputs, statements, dropped;
    for (qsizetype p = 0; p < byPosition.size(); ++p) {
        const DSCommandSource::Field *field = byPosition[p];
        if (!field || field->column < 0) {
            const QString name = field ? source.fieldName(*field, ds_syntax_sas) : QStringLiteral("dropped_%1").arg(p + 1);
            inputs << QStringLiteral("%1 :$1.").arg(name);
            dropped << name;
            continue;
        }
        const QString name = source.fieldName(*field, ds_syntax_sas);
        if (field->read.kind != DSSourceColumn::Kind::Duration) {
            inputs << sasInput(source, *field, name);
            continue;
        }
        const QString s = name + QStringLiteral("_s");
        inputs << QStringLiteral("%1 :$64.").arg(s);
        dropped << s;
        statements << QStringLiteral("  if countc(%1, ':') = 1 then %2 = input(cats('0:', %1), ?? time20.);\n"
                                     "  else %2 = input(%1, ?? time20.);\n")
                          .arg(s, name);
    }
    // Blank texts are missing in SAS; so are the words the importer read as
    // missing in a text column (R's NA).
    for (const auto &[words, columns] : source.textMissingWords(ds_syntax_sas))
        for (const QString &word : words)
            if (!word.isEmpty())
                for (const QString &column : columns)
                    statements << QStringLiteral("  if %1 = %2 then %1 = '';\n").arg(column, sasLiteral(word));
    const char delimiter = source.source().delimiter ? source.source().delimiter : ',';
    const QString encoding = source.source().encoding.isEmpty() ? QStringLiteral("utf-8") : source.source().encoding;
    QString text = QStringLiteral("data %1;\n  infile %2 dsd%3 firstobs=2 truncover encoding=%4;\n  input %5;\n")
                       .arg(data, file,
                            delimiter == '\t'   ? QStringLiteral(" dlm='09'x")
                            : delimiter != ','  ? QStringLiteral(" dlm=%1").arg(sasLiteral(QString(QLatin1Char(delimiter))))
                                                : QString(),
                            sasLiteral(encoding), inputs.join(u' '));
    text += statements.join(QString());
    if (!dropped.isEmpty())
        text += QStringLiteral("  drop %1;\n").arg(dropped.join(u' '));
    return text + QStringLiteral("run;\n\n");
}

// A sheet's column of times of day comes in as date-times (or times): a
// data step keeps their times of day, as the importer does (a cell that
// holds a date too keeps its time alone). Nothing without such a column;
// nothing for one whose name SAS cannot write (the first line says so).
QString sasSheetClocks(const DSCommandSource &source, const QString &data)
{
    QString statements;
    for (const DSCommandSource::Field &field : source.fields())
        if (const QString x = ds_command_source_name(field.read.name, ds_syntax_sas);
            field.column >= 0 && field.read.kind == DSSourceColumn::Kind::TimeOfDay && !x.isNull()) {
            statements += QStringLiteral("  %1 = %1 - 86400 * floor(%1 / 86400);\n  format %1 time8.;\n").arg(x);
        }
    return statements.isEmpty() ? QString() : QStringLiteral("data %1;\n  set %1;\n%2run;\n\n").arg(data, statements);
}

// A sheet or a package's file under its own names (validvarname=any).
QString sasPackageFile(const DSCommandSource &source, const QString &file, const QString &data)
{
    const DSCommandSource::Reader kind = source.reader();
    QString text = QStringLiteral("options validvarname=any;\n");
    if (kind == DSCommandSource::Reader::SasData)
        return text + QStringLiteral("data %1;\n  set %2;\nrun;\n\n").arg(data, file);
    const bool sheet = kind == DSCommandSource::Reader::Workbook || kind == DSCommandSource::Reader::OldWorkbook;
    const QString dbms = kind == DSCommandSource::Reader::Workbook      ? QStringLiteral("xlsx")
                         : kind == DSCommandSource::Reader::OldWorkbook ? QStringLiteral("xls")
                         : kind == DSCommandSource::Reader::Sav         ? QStringLiteral("sav")
                                                                        : QStringLiteral("dta");
    text += QStringLiteral("proc import datafile=%1 out=%2 dbms=%3 replace;\n").arg(file, data, dbms);
    if (sheet)
        text += QStringLiteral("  sheet=%1;\n  getnames=yes;\n").arg(sasLiteral(source.source().part));
    text += QStringLiteral("run;\n\n");
    return sheet ? text + sasSheetClocks(source, data) : text;
}

} // namespace

QString ds_sas_read_lines(const DSCommandSource &source, const QString &data)
{
    const QString file = sasLiteral(source.fileName());
    return source.reader() == DSCommandSource::Reader::Delimited ? sasDelimited(source, file, data)
                                                                 : sasPackageFile(source, file, data);
}

QStringList ds_sas_read_renames(const DSCommandSource &source)
{
    QStringList renames;
    if (source.reader() == DSCommandSource::Reader::Delimited || !source.readsSource(ds_syntax_sas))
        return renames;
    for (const DSCommandSource::Field &field : source.fields())
        if (const QString theirs = ds_command_source_name(field.read.name, ds_syntax_sas);
            field.column >= 0 && !theirs.isNull() && source.fieldName(field, ds_syntax_sas) != field.read.name)
            renames << QStringLiteral("%1=%2").arg(theirs, source.fieldName(field, ds_syntax_sas));
    return renames;
}
