#pragma once

#include "model/DSRowFilter.h"
#include "stats/DSCommandSource.h"
#include "stats/ds_weight_commands.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DSColumn;
class DSTable;

// A table as the command texts of other packages read it, so that a text
// pasted into a fresh session of its package, in the folder of the file
// the table was read from, reads the rows the window used and prints the
// number shown: the line that reads the file (or, where the package has
// no reader for it, the line that says how to make a file it reads), the
// columns under names the package takes, blank texts read as missing, the
// window's filter as a subset, and the frequency weights. Every text of
// the bottom line and of the models begins as preamble() says. Where the
// texts read the table from, and how, is its DSCommandSource; each
// package's lines that read it are in ds_<package>_read_commands.
//
// Made afresh for each text on the main thread and dropped with it: it
// reads the table's text columns while it lives. Syntax codes are those of
// the estimation-command window: 1 R, 2 SAS, 3 SPSS, 4 Stata.
class DSCommandTable
{
public:
    // A null table reads as a table of no columns and no source.
    explicit DSCommandTable(DSTable *table);

    // The column's name as the syntax's texts write it: unique among the
    // table's columns (ds_command_names); a name of no column of the table
    // by ds_command_name. The column is named by its name, the first of
    // that name, or by its key (key()).
    QString name(const QString &column, qint64 syntax) const;
    // The table's column's name as the syntax's texts write it, which tells
    // it from another column of its name; a column of another table's by
    // its name, as above.
    QString name(const DSColumn *column, qint64 syntax) const;
    // The name by which a text's inputs know a column, which name() turns
    // into the syntax's: its own, or, where a column before it has its name
    // or it has none, one of its own that no column has (its R name).
    static QString key(const DSColumn *column);
    // The data set a SAS text reads: the table's name as SAS takes it.
    QString sasData() const;
    // The frequency weights, the weights column named in the syntax.
    DSCommandWeights weights(qint64 syntax) const;
    // The lines every text of the syntax begins with, each ending in a line
    // break: first how to make a file the package reads, where it has no
    // reader for the table's source (or the source is not known); what the
    // text cannot reproduce (a filter it cannot write, with the rows the
    // window keeps; what the package cannot read as the importer read it;
    // values typed in the window since the file was read, or rows added or
    // dropped, in the columns the text names; a column the text names that
    // is the window's own, which the file does not hold); the lines that read
    // it as the importer read it (R into df, SAS into sasData()), the
    // file's columns in the file's order; the names the columns take
    // there; the window's filter as a subset. `after` is the rest of the
    // text, whose names tell which columns it reads.
    QString preamble(qint64 syntax, const QString &after = QString()) const;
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
    // a period), with its line break: one line whatever the names and values
    // it quotes hold (ds_command_comment_text).
    static QString comment(const QString &text, qint64 syntax);

private:
    // The first lines on what the text cannot reproduce of the columns it
    // names in `text`, where it reads the file the table was read from.
    QString changedLines(const DSCommandSource &read, qint64 syntax, const QString &text) const;
    // The first lines on what the package cannot read as the importer read
    // it: a file or sheet whose name its commands cannot write; a variable
    // of a package's file or a sheet whose name they cannot write, which
    // they read under it; the quoted cells of more than one line of a
    // delimited file, which SPSS and SAS read as rows of their own; the
    // carriage returns in them, where R has no stand-in for them; the row
    // of a sheet's last record, which SPSS and SAS read to, where an older
    // record does not say it; lines that end otherwise than in line feeds
    // (lineEndLines); blanks around cells a package cannot tell from those
    // their quotes keep; quoted cells SPSS reads otherwise, where blanks
    // stand around their quotes.
    QString unreadableLines(const DSCommandSource &read, qint64 syntax) const;
    // The first lines on the line ends of a delimited file that the
    // package does not end its lines at as the importer did: carriage
    // returns alone, which SPSS reads only in a file of lines of its
    // header's fields, and lines ending in both, which SPSS and SAS read
    // by one kind; Stata's copy of the file's lines ending in line feeds,
    // whose quoted texts' carriage returns are made line feeds too.
    QString lineEndLines(const DSCommandSource &read, qint64 syntax) const;
    // The file of the table's columns the user saves for a package that
    // has no reader for the source; the line that says how, in *lines.
    DSCommandSource savedColumns(qint64 syntax, QString *lines) const;
    // Why the syntax's text does not read the table's source: the package
    // has no reader for it, the table was not read from a file, or which
    // file it was read from is not known (its document saved before the
    // import record was kept, or the record damaged).
    QString notReadWhy(qint64 syntax) const;
    QString readLines(const DSCommandSource &read, qint64 syntax) const;
    QString filterLines(const DSCommandSource &read, qint64 syntax) const;
    QString filterCondition(const DSRowFilterCondition &condition, const DSCommandSource &read, qint64 syntax) const;
    // The preamble, then body evaluated among the columns of data.
    QString rTextOn(const QString &data, const QString &body) const;

    // The window's filters that keep some rows but not all (written or
    // unwritable), and the rows they keep.
    struct WindowFilters
    {
        QList<DSRowFilterCondition> conditions;
        qint64 keptRows = 0;
    };
    // Read once, at the first text that asks: a name alone needs none.
    const WindowFilters &windowFilters() const;

    DSTable *m_tableObject = nullptr;
    QString m_table;
    DSCommandSource m_source;
    mutable std::optional<WindowFilters> m_filters;
    qint64 m_rows = 0;
    DSCommandWeights m_weights;
};
