#pragma once

#include "model/DSTableSource.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class DSTable;
class DSTextColumn;

// Where the command texts of other packages read a table from, and how:
// the file it was read from, its fields in the file's order as the
// importer read them (DSTableSource), and the table's columns in the
// window's order with the names each syntax gives them. A table not read
// from a file, or one whose file a package has no reader for, is read from
// the file of its columns the user saves as comma-separated values
// (savedAs): every column a field, in the window's order.
//
// Made afresh for each text on the main thread and dropped with it: it
// reads the table's text columns while it lives.
class DSCommandSource
{
public:
    // The kind of values a column holds, as the readers take it.
    enum class Kind { Number, Text, Date, DateTime, TimeOfDay };
    // A column of the table, in the window's order.
    struct Column
    {
        QString name;
        quint64 serial = 0; // the column's (DSColumn::serial()), which tells it from another of its name
        Kind kind = Kind::Number;
        DSTextColumn *texts = nullptr; // a text column, whose widest text a reader may need
        qsizetype field = -1;  // its field in fields(); -1 for a column the file does not hold
        bool edited = false;   // values typed, or rows added or dropped, since it was read (saved or not)
    };
    // A column of the file, in the file's order, as the importer read it.
    struct Field
    {
        DSSourceColumn read;
        qsizetype column = -1;  // the table's column it made; -1 for one no longer in the table
        // A field of numbers the table's own file holds, and of a saved
        // file (savedAs) the field of such a column: a file of its cells
        // that the source's own program writes (the sqlite3 shell's) holds
        // them as they stand there, texts the window held as missing
        // ("n/a", "Inf") among them. None for a column made in the window.
        bool fileCells = false;
    };
    // How a package reads the source (by its extension).
    enum class Reader { None, Delimited, Workbook, OldWorkbook, Sav, Por, Dta, SasData, RData, Rds, Dbf };

    // A null table reads as a table of no columns and no source.
    explicit DSCommandSource(DSTable *table);
    // The file of the table's columns saved in this folder as csv, a
    // header of their names and blank cells where values are missing,
    // which every package reads. A number column that read infinities as
    // missing keeps that form (DSSourceColumn::Infinity), and every number
    // column the table's file held is marked (Field::fileCells): a file
    // that the source's own program writes holds their cells as they stand
    // there ("Inf", "n/a").
    DSCommandSource savedAs(const QString &csv) const;

    const DSTableSource &source() const { return m_source; }
    // The file's name, without its folder: the texts run in its folder.
    QString fileName() const;
    // Whether it is the file of the window's columns savedAs() names.
    bool isSaved() const { return m_saved; }
    const QList<Column> &columns() const { return m_columns; }
    const QList<Field> &fields() const { return m_fields; }

    Reader reader() const;
    // Whether the syntax has a reader for the source.
    bool readsSource(qint64 syntax) const;

    // The file's names of the fields of the table's columns that the
    // syntax's read lines write to reach them (a package's file is read
    // under its own names, which take ours where they differ) but that the
    // syntax cannot write (ds_command_source_name), in the file's order: a
    // received document's record may name a field anyhow. None where the
    // syntax reads the fields by their places (a delimited file, a sheet).
    QStringList unwritableNames(qint64 syntax) const;

    // The columns' names in the syntax, unique among them (ds_command_names).
    const QStringList &names(qint64 syntax) const;
    // The name a field takes in the syntax: its column's, or one of its
    // own that no column has, for a field no longer in the table.
    QString fieldName(const Field &field, qint64 syntax) const;
    // The name the file's field at a place (from 0) takes in the syntax: its
    // field's (fieldName), or one of its own that no column has where the
    // importer took no field there.
    QString nameAt(qsizetype position, qint64 syntax) const;
    // The name a text gives the cells of the field at a place, read as
    // text before it makes them the field's values and drops them: the
    // field's name (nameAt) with "_s" after it, cut to the syntax's longest
    // name, or where that is already a name of a column, a field or another
    // such text (in SPSS and SAS whatever the case), with "_s2", "_s3", ...
    QString textName(qsizetype position, qint64 syntax) const;
    // A name for a variable of a text's own, which it drops again: wanted,
    // or where that is a name of a column, a field or a field's text
    // (textName), or, as a prefix, begins one, wanted with "2", "3", ...
    // after it (where it ends in "_", before that).
    QString ownName(const QString &wanted, qint64 syntax, bool prefix = false) const;
    // The field's kind as a reader takes it: a time field's dates alone or
    // with their times, as the column holds them.
    Kind fieldKind(const Field &field) const;
    // Whether a number field's cells are each blank, a word read as missing
    // or an infinity (which every package's number format reads as
    // missing), or a plain decimal that it reads as the importer did, with
    // blanks or tabs around it or not: no other form (DSSourceColumn::Form)
    // among them, nor a stray. A reader reads such a field by its number
    // format; any other number field as its text, which it then makes its
    // values.
    bool readsPlainNumbers(const Field &field) const;
    // The bytes a reader reads a field's cells in where it reads them as
    // text and makes them its values. A number field with cells written in
    // more than 40 characters (Spellings): as many as make a cell no number
    // to the importer, so that a cell cut there is seen to be none. Another
    // field: 64, which its numbers, dates and times fit in (a cell of more
    // is none).
    qint64 valueTextBytes(const Field &field) const;
    // Whether a reader that takes the whole file for one line of fields
    // reads each of its lines as a record: its lines end in carriage
    // returns alone, and each holds as many fields
    // (DSTableSource::lineFields), the fields read among them; no line
    // comes before its header (DSTableSource::headerLine), whose fields,
    // which such a reader cannot tell from the records', would shift
    // them.
    bool readsLinesAsFields() const;
    // The bytes a text field's cells take in the file before their texts'
    // ends (its widest text's and, for a field written with blanks or tabs
    // around its cells, their room: DSTableSource::padding), for a reader
    // that keeps them in the cell before it cuts them.
    qint64 paddedTextBytes(const Field &field) const;
    // The window's names of the text columns of fields written with
    // blanks or tabs around their cells (DSSourceColumn::Padded) whose
    // texts begin or end in one, which their quotes kept: a reader that
    // keeps the blanks around cells, and then cuts them, cannot tell
    // them apart. Walks the columns' indexes.
    QStringList paddedTextColumnsWithEdgeBlanks() const;
    // The window's names of the columns of fields whose quoted cells a
    // reader that takes a quote for one only as a field's first byte
    // splits (DSSourceColumn::SplitQuotes), or reads as their texts where
    // they are values (LateQuotes in a field of values).
    QStringList columnsWithLateQuotes() const;
    // The fields by their place in the file (0-based), none where the file
    // has a column the importer did not take (null there).
    QList<const Field *> fieldsByPosition() const;
    // The names of the text fields of the table's columns in the syntax
    // that read the words as missing, grouped by those words ("" first).
    QList<QPair<QStringList, QStringList>> textMissingWords(qint64 syntax) const;
    // The longest text of a text field, in UTF-8 bytes (1 at least): its
    // column's texts and the words read as missing, which a reader reads
    // before it drops them; read only by the readers that need a width, as
    // it walks the column's index.
    qint64 textBytes(const Field &field) const;
    // The window's names of the text columns of fields whose texts hold a
    // line break: a reader that takes each line of a delimited file for a
    // record splits their quoted cells. Walks the columns' indexes.
    QStringList textColumnsWithLineBreaks() const;

    // The control characters (codes below 32) the texts of the text fields
    // of the table's columns hold, a bit each by code. Walks the columns'
    // indexes.
    quint32 controlsInTexts() const;

    // The spreadsheet's letters of column i from 0: A ... Z, AA ...
    static QString sheetColumn(qsizetype i);
    // The sheet's row (from 0) of the last record a text reads: the
    // record's (rows that hold no value may lie among the records); for a
    // record of an older version, which did not keep it, the row as many
    // rows below the header as the table has records.
    qint64 sheetLastRow() const;
    // The cells of a sheet a text reads, "A3:R27": from column A of the
    // row under the header to the last field's column of sheetLastRow().
    QString sheetRange() const;

private:
    DSCommandSource() = default;
    // Every column a field, in the window's order, a number column's
    // with the infinity form of its field as read and, where the file held
    // it, marked so (Field::fileCells).
    void fieldsOfColumns();
    // The names in the syntax, made at its first text: the columns', by
    // place those of the fields no column takes, and those of the fields'
    // texts, each made once however many fields a text lays out.
    struct Names
    {
        QStringList columns;
        QStringList places; // each place's field (nameAt)
        QStringList texts;  // each place's text (textName)
    };
    const Names &namesIn(qint64 syntax) const;
    // The distinct texts of a text field's column (its index); none for
    // another field. Valid while the column's texts are not edited.
    QList<const char *> textsOf(const Field &field) const;

    DSTableSource m_source;
    bool m_saved = false;
    QList<Column> m_columns;
    QList<Field> m_fields;
    mutable QHash<qint64, Names> m_names;
};
