#include "import/DSLostCells.h"

#include "import/ds_import_notes.h"

void DSLostCells::add(qsizetype position, const QString &what, const QString &shown, const QString &cell, qint64 count)
{
    if (count <= 0)
        return;
    Lost &lost = m_cells[{position, what}];
    if (lost.count == 0)
        lost.first = shown, lost.cell = cell;
    lost.count += count;
}

QStringList DSLostCells::notes(qsizetype position, const QString &where, NoteWords words) const
{
    if (!words)
        words = &ds_missing_cells_note;
    QStringList notes;
    for (auto lost = m_cells.lower_bound({position, QString()}); lost != m_cells.end() && lost->first.first == position;
         ++lost)
        notes << words(where, lost->second.count, lost->first.second, lost->second.first, lost->second.cell);
    return notes;
}

void DSLostCells::forget(qsizetype position)
{
    m_cells.erase(m_cells.lower_bound({position, QString()}), m_cells.lower_bound({position + 1, QString()}));
}
