#pragma once

#include "model/DSRowFilter.h"
#include "model/DSTableSource.h"
#include "stats/ds_weight_commands.h"

#include <QList>
#include <QString>
#include <QStringList>

class DSTable;
class DSTextColumn;

// A table as the command texts of other packages read it, so that a text
// pasted into a fresh session of its package, in the folder of the file
// the table was read from, reads the rows the window used and prints the
// number shown: the line that reads the file (or, where the package has
// no reader for it, the line that says how to make a file it reads), the
// columns under names the package takes, blank texts read as missing, the
// window's filter as a subset, and the frequency weights. Every text of
// the bottom line and of the models begins as preamble() says.
//
// Made afresh for each text on the main thread and dropped with it: it
// reads the table's text columns while it lives. Syntax codes are those of the estimation-command window: 1 R,
// 2 SAS, 3 SPSS, 4 Stata.
class DSCommandTable
{
public:
    // A null table reads as a table of no columns and no source.
    explicit DSCommandTable(DSTable *table);

    // The column's name as the syntax's texts write it: unique among the
    // table's columns (ds_command_names); a name of no column of the table
    // by ds_command_name.
    QString name(const QString &column, qint64 syntax) const;
    // The data set a SAS text reads: the table's name as SAS takes it.
    QString sasData() const;
    // The frequency weights, the weights column named in the syntax.
    DSCommandWeights weights(qint64 syntax) const;
    // The lines every text of the syntax begins with, each ending in a line
    // break: what the text cannot reproduce (a filter it cannot write, with
    // the rows the window keeps); how to make a file the package reads,
    // where it has no reader for the table's source; the lines that read
    // it (R into df, SAS into sasData()); the names the columns take
    // there; the window's filter as a subset.
    QString preamble(qint64 syntax) const;
    // An R text: the preamble, then body evaluated among the columns of df
    // by with(), each row of df repeated by its count on a weighted table
    // (R's tests and fits take no frequency weights). A null body gives a
    // null text.
    QString rText(const QString &body) const;
    // An R text whose body weighs the rows itself: as rText, with df's rows
    // each once whatever their weights.
    QString rTextOfRows(const QString &body) const;
    // R's count of each row of df on a frequency-weighted table: the
    // weights column, 0 where it is not a whole number of 0 or more. Null
    // without weights.
    QString rCounts() const;
    // A line of the syntax's comments saying text (SPSS and SAS end it with
    // a period), with its line break.
    static QString comment(const QString &text, qint64 syntax);

private:
    enum class ColumnKind { Number, Text, Date, DateTime, TimeOfDay };
    struct Column
    {
        QString name;
        ColumnKind kind = ColumnKind::Number;
        DSTextColumn *texts = nullptr; // a text column, whose widest text a reader may need
        bool stored = true;   // read from the file; a derived column is made here
    };
    // The longest text of a text column, in UTF-8 bytes (1 at least); read
    // only by the readers that need a width, as it walks the column's index.
    static qint64 textBytes(const Column &column);
    // How a package reads the source (by its extension).
    enum class Reader { None, Delimited, Workbook, OldWorkbook, Sav, Por, Dta, SasData, RData, Rds, Dbf };

    Reader reader() const;
    // Whether the syntax has a reader for the source.
    bool readsSource(qint64 syntax) const;
    QString filterLines(qint64 syntax) const;
    // The preamble, then body evaluated among the columns of data.
    QString rTextOn(const QString &data, const QString &body) const;
    QString filterCondition(const DSRowFilterCondition &condition, qint64 syntax) const;
    QString readLines(qint64 syntax, Reader reader, const QString &path) const;
    QString rRead(Reader reader, const QString &path) const;
    // The line after R reads an R file that puts date-times of a named zone
    // on that zone's clock, as the table holds them; null where the table
    // has no time column.
    QString rZoneClocks() const;
    QString stataRead(Reader reader, const QString &path) const;
    QString spssRead(Reader reader, const QString &path) const;
    QString sasRead(Reader reader, const QString &path) const;
    // The stored columns, which the file holds, in order.
    QList<Column> fileColumns() const;
    QStringList names(qint64 syntax) const;

    QString m_table;
    DSTableSource m_source;
    QList<Column> m_columns;
    QList<DSRowFilterCondition> m_filters; // written or unwritable
    qint64 m_rows = 0, m_keptRows = 0;
    DSCommandWeights m_weights;
};
