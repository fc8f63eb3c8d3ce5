#include "model/util/ds_cell_text.h"

namespace {

QString joined(const QList<QStringList> &rows, QChar separator, const QString &lineEnd)
{
    QString text;
    for (const QStringList &row : rows) {
        for (qsizetype j = 0; j < row.size(); ++j) {
            if (j > 0)
                text += separator;
            const QString &cell = row[j];
            const bool quoted = cell.contains(separator) || cell.contains(QLatin1Char('"'))
                                || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
            if (quoted)
                text += QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                        QLatin1Char('"');
            else
                text += cell;
        }
        text += lineEnd;
    }
    return text;
}

} // namespace

QString ds_cells_to_tsv(const QList<QStringList> &rows)
{
    return joined(rows, QLatin1Char('\t'), QStringLiteral("\n"));
}

QString ds_cells_to_csv(const QList<QStringList> &rows)
{
    return joined(rows, QLatin1Char(','), QStringLiteral("\r\n"));
}

QList<QStringList> ds_cells_from_tsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto endCell = [&] {
        row << cell;
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        rows << row;
        row.clear();
    };
    while (i < n) {
        if (cell.isEmpty() && text[i] == QLatin1Char('"')) {
            // A quoted cell: up to the quote that is not doubled.
            for (++i; i < n; ++i) {
                if (text[i] != QLatin1Char('"')) {
                    cell += text[i];
                } else if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    cell += QLatin1Char('"');
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            continue;
        }
        const QChar c = text[i++];
        if (c == QLatin1Char('\t')) {
            endCell();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c == QLatin1Char('\r') && i < n && text[i] == QLatin1Char('\n')) {
            ++i;
            endRow();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}
