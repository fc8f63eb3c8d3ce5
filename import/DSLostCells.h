#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <utility>

// The cells of an import's columns that were read as missing, or of which
// a part was lost, for the import's notes: by column position and by what
// they hold ("a date, not a number"), how many, the first one's text and
// where it stands. Any thread; one import's.
class DSLostCells
{
public:
    // Counts `count` cells of the column at `position` that hold `what`;
    // the first of its column and kind gives the text it shows and its cell
    // name ("B7", "record 5").
    void add(qsizetype position, const QString &what, const QString &shown, const QString &cell, qint64 count = 1);

    // A note's words of `count` cells holding `what`: where, count, what,
    // first, cell.
    using NoteWords = QString (*)(const QString &, qint64, const QString &, const QString &, const QString &);
    // The notes of the column at `position`, named `where` (the file, its
    // sheet or table and the column), one a kind of content, in the order
    // of their words: by default "<where>: 2 cells hold <what> (the first,
    // “x”, in B3); they are missing." (ds_missing_cells_note).
    QStringList notes(qsizetype position, const QString &where, NoteWords words = nullptr) const;
    // Forgets the cells of the column at `position`, which its reader came
    // to keep after all (a column read again as text keeps their words).
    void forget(qsizetype position);
    bool empty() const { return m_cells.empty(); }
    void clear() { m_cells.clear(); }

private:
    struct Lost
    {
        qint64 count = 0;
        QString first, cell;
    };
    std::map<std::pair<qsizetype, QString>, Lost> m_cells;
};
