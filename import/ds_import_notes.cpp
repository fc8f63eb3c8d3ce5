#include "import/ds_import_notes.h"

#include "model/DSTableSource.h"

QString ds_note_quote(const QString &text)
{
    constexpr qsizetype k_quoted = 40;
    return text.size() > k_quoted ? text.left(k_quoted) + u'…' : text;
}

QString ds_missing_cells_note(const QString &where, qint64 count, const QString &what, const QString &first,
                              const QString &cell)
{
    return QStringLiteral("%1: %2 %3 %4 (the first, “%5”, in %6); %7 missing.")
        .arg(where, QString::number(count), count == 1 ? QStringLiteral("cell holds") : QStringLiteral("cells hold"),
             what, ds_note_quote(first), cell, count == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
}

QString ds_kind_words(DSNotedKind kind, bool plural)
{
    switch (kind) {
    case DSNotedKind::Logical:
        return QStringLiteral("TRUE or FALSE");
    case DSNotedKind::Number:
        return plural ? QStringLiteral("numbers") : QStringLiteral("a number");
    case DSNotedKind::Duration:
        return plural ? QStringLiteral("durations") : QStringLiteral("a duration");
    case DSNotedKind::TimeOfDay:
        return plural ? QStringLiteral("times of day") : QStringLiteral("a time of day");
    case DSNotedKind::Date:
        return plural ? QStringLiteral("dates or times") : QStringLiteral("a date");
    case DSNotedKind::DateOrTime:
        return plural ? QStringLiteral("dates or times") : QStringLiteral("a date or time");
    case DSNotedKind::Text:
        break;
    }
    return plural ? QStringLiteral("texts") : QStringLiteral("a text");
}

DSNotedKind ds_noted_kind(const DSColumn *column)
{
    switch (DSSourceColumn::kindOf(column)) {
    case DSSourceColumn::Kind::Duration:
        return DSNotedKind::Duration;
    case DSSourceColumn::Kind::Text:
        return DSNotedKind::Text;
    case DSSourceColumn::Kind::Time:
        return DSNotedKind::DateOrTime;
    case DSSourceColumn::Kind::TimeOfDay:
        return DSNotedKind::TimeOfDay;
    case DSSourceColumn::Kind::Number:
        break;
    }
    return DSNotedKind::Number;
}

QString ds_other_kind_words(DSNotedKind cell, DSNotedKind column)
{
    return ds_kind_words(cell) + QStringLiteral(", not ") + ds_kind_words(column);
}

QString ds_infinity_words(DSNotedKind column)
{
    switch (column) {
    case DSNotedKind::Number:
        break;
    case DSNotedKind::Duration:
        return QStringLiteral("an infinite duration");
    default:
        return QStringLiteral("an infinite date");
    }
    return QStringLiteral("an infinite number");
}

QString ds_dropped_dates_note(const QString &where, qint64 count, const QString &what, const QString &first,
                              const QString &cell)
{
    return QStringLiteral("%1: %2 %3 with a time of day, of which the time of day alone is kept (the first, “%4”, "
                          "in %5).")
        .arg(where, count == 1 ? QStringLiteral("1 cell holds") : QStringLiteral("%1 cells hold").arg(count), what,
             ds_note_quote(first), cell);
}

QString ds_windows1252_texts_note(const QString &fileName, qint64 count)
{
    return QStringLiteral("%1 of “%2” are not UTF-8 and were read as Windows-1252.")
        .arg(count == 1 ? QStringLiteral("1 text") : QStringLiteral("%1 texts").arg(count), fileName);
}

QString ds_as_text_note(const QString &where, qint64 texts, qint64 filled, const QString &values,
                        const QString &first, const QString &cell)
{
    return QStringLiteral("%1 is read as text: %2 of its %3 filled cells are not %4 (the first, “%5”, in %6).")
        .arg(where, QString::number(texts), QString::number(filled), values, ds_note_quote(first), cell);
}

QString ds_digits_kept_words(const QString &holds, qint64 beyond)
{
    return QStringLiteral("holds %1; %2 of them %3 beyond what a double holds exactly (2^53), so the column is read "
                          "as text, every digit kept")
        .arg(holds, QString::number(beyond), beyond == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

QString ds_digits_kept_note(const QString &where, const QString &holds, qint64 beyond)
{
    return QStringLiteral("%1 %2.").arg(where, ds_digits_kept_words(holds, beyond));
}

QString ds_cell_name(qsizetype column, qint64 row)
{
    QString letters;
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return letters + QString::number(row);
}

QString ds_titles_note(const QString &where, qsizetype rows, qint64 headerRow, const QString &first,
                       const QString &cell)
{
    return QStringLiteral("%1: %2 above the header (row %3) %4 as %5, not as column names or records (the first, “%6”, "
                          "in %7).")
        .arg(where, rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows), QString::number(headerRow),
             rows == 1 ? QStringLiteral("is read") : QStringLiteral("are read"),
             rows == 1 ? QStringLiteral("a title") : QStringLiteral("titles"), ds_note_quote(first), cell);
}
