#include "stats/DSCommandSource.h"

#include "import/ds_csv_number.h"
#include "model/DSColumn.h"
#include "model/DSDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/ds_time_units.h"
#include "stats/ds_command_names.h"
#include "stats/ds_command_syntax.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

DSCommandSource::Kind kindOf(DSColumn *column)
{
    if (auto *times = ds_kind_cast<DSTimeColumn>(column))
        return times->isTimeOfDay()                           ? DSCommandSource::Kind::TimeOfDay
               : times->minimumTimeUnit() >= ds_time_unit_day ? DSCommandSource::Kind::Date
                                                              : DSCommandSource::Kind::DateTime;
    return ds_kind_cast<DSTextColumn>(column) ? DSCommandSource::Kind::Text : DSCommandSource::Kind::Number;
}

} // namespace

DSCommandSource::DSCommandSource(DSTable *table)
{
    if (!table)
        return;
    m_source = table->source();
    // The field of each column the file holds, by its serial: looked up
    // once a column, a table of 100,000 columns takes no longer than their
    // count says.
    QHash<quint64, qsizetype> fieldOf;
    for (const DSSourceColumn &read : m_source.columns) {
        if (read.column)
            fieldOf.insert(read.column, m_fields.size());
        m_fields << Field{read, -1, read.kind == DSSourceColumn::Kind::Number};
    }
    for (DSColumn *column : table->sortedColumns()) {
        Column c;
        c.name = column->name();
        c.serial = column->serial();
        c.kind = kindOf(column);
        c.texts = ds_kind_cast<DSTextColumn>(column);
        if (const auto f = fieldOf.constFind(column->serial()); f != fieldOf.constEnd()) {
            c.field = *f;
            m_fields[*f].column = m_columns.size();
        }
        // Edits since it was read: this run's, and those the record kept
        // when the document was saved.
        const DSDataColumn *stored = column->storedData();
        c.edited = c.field >= 0 && ((stored && stored->valueEdits() > 0) || m_fields[c.field].read.edited);
        m_columns << c;
    }
    // A table not read from a file is read from the file of its columns
    // the user saves.
    if (!m_source.isFile())
        fieldsOfColumns();
}

DSCommandSource DSCommandSource::savedAs(const QString &csv) const
{
    DSCommandSource saved;
    saved.m_source.path = csv;
    saved.m_source.delimiter = ',';
    saved.m_saved = true;
    saved.m_columns = m_columns;
    saved.m_fields = m_fields;
    saved.fieldsOfColumns();
    return saved;
}

void DSCommandSource::fieldsOfColumns()
{
    static constexpr DSSourceColumn::Kind kinds[] = {DSSourceColumn::Kind::Number, DSSourceColumn::Kind::Text,
                                                     DSSourceColumn::Kind::Time, DSSourceColumn::Kind::Time,
                                                     DSSourceColumn::Kind::TimeOfDay};
    const QList<Field> fields = std::exchange(m_fields, {});
    for (Column &c : m_columns) {
        DSSourceColumn read;
        read.position = m_fields.size();
        read.name = c.name;
        read.kind = kinds[int(c.kind)];
        // The infinities it read as missing, and any other text it read
        // so: a file of its cells that the source's own program writes
        // (the sqlite3 shell's) holds them.
        const bool fileCells = c.field >= 0 && c.kind == Kind::Number && fields[c.field].fileCells;
        if (fileCells)
            read.forms = fields[c.field].read.forms & DSSourceColumn::Infinity;
        c.field = m_fields.size();
        c.edited = false;
        m_fields << Field{read, read.position, fileCells};
    }
}

QString DSCommandSource::fileName() const
{
    return QFileInfo(m_source.path).fileName();
}

DSCommandSource::Reader DSCommandSource::reader() const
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

bool DSCommandSource::readsSource(qint64 syntax) const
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

QStringList DSCommandSource::unwritableNames(qint64 syntax) const
{
    const Reader kind = reader();
    const bool packageFile =
        kind == Reader::Sav || kind == Reader::Por || kind == Reader::Dta || kind == Reader::SasData;
    QStringList unwritable;
    if (!readsSource(syntax) || syntax == ds_syntax_r || !packageFile)
        return unwritable;
    for (const Field &field : m_fields)
        if (field.column >= 0 && ds_command_source_name(field.read.name, syntax).isNull())
            unwritable << field.read.name;
    return unwritable;
}

const DSCommandSource::Names &DSCommandSource::namesIn(qint64 syntax) const
{
    if (const auto made = m_names.constFind(syntax); made != m_names.constEnd())
        return *made;
    // The places no column takes name fields of their own, after the
    // columns' names, which keep theirs.
    const QList<const Field *> byPosition = fieldsByPosition();
    QStringList all;
    for (const Column &c : m_columns)
        all << c.name;
    for (qsizetype p = 0; p < byPosition.size(); ++p)
        if (!byPosition[p] || byPosition[p]->column < 0)
            all << QStringLiteral("dropped_%1").arg(p + 1);
    const QStringList named = ds_command_names(all, syntax);
    Names names{named.first(m_columns.size()), {}, {}};
    for (qsizetype p = 0, dropped = m_columns.size(); p < byPosition.size(); ++p)
        names.places << (byPosition[p] && byPosition[p]->column >= 0 ? names.columns[byPosition[p]->column]
                                                                     : named[dropped++]);
    // Each field's text takes a name no column, field or text before it has.
    const bool anyCase = syntax == ds_syntax_spss || syntax == ds_syntax_sas;
    const auto key = [anyCase](const QString &name) { return anyCase ? name.toLower() : name; };
    QSet<QString> taken;
    for (const QString &name : named)
        taken.insert(key(name));
    for (const QString &field : names.places) {
        QString text = ds_command_derived_name(field, QStringLiteral("_s"), syntax);
        for (int k = 2; taken.contains(key(text)); ++k)
            text = ds_command_derived_name(field, QStringLiteral("_s%1").arg(k), syntax);
        taken.insert(key(text));
        names.texts << text;
    }
    return *m_names.insert(syntax, std::move(names));
}

const QStringList &DSCommandSource::names(qint64 syntax) const
{
    return namesIn(syntax).columns;
}

QString DSCommandSource::fieldName(const Field &field, qint64 syntax) const
{
    return nameAt(field.read.position, syntax);
}

QString DSCommandSource::nameAt(qsizetype position, qint64 syntax) const
{
    return namesIn(syntax).places.value(position);
}

QString DSCommandSource::textName(qsizetype position, qint64 syntax) const
{
    return namesIn(syntax).texts.value(position);
}

QString DSCommandSource::ownName(const QString &wanted, qint64 syntax, bool prefix) const
{
    const Names &names = namesIn(syntax);
    const Qt::CaseSensitivity cs =
        syntax == ds_syntax_spss || syntax == ds_syntax_sas ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto clashes = [&](const QString &own) {
        const auto clash = [&](const QString &name) {
            return prefix ? name.startsWith(own, cs) : name.compare(own, cs) == 0;
        };
        return std::any_of(names.columns.begin(), names.columns.end(), clash) ||
               std::any_of(names.places.begin(), names.places.end(), clash) ||
               std::any_of(names.texts.begin(), names.texts.end(), clash);
    };
    const bool underscore = wanted.endsWith(u'_');
    QString own = wanted;
    for (int k = 2; clashes(own); ++k)
        own = underscore ? QString(wanted.chopped(1) + QString::number(k) + u'_') : wanted + QString::number(k);
    return own;
}

DSCommandSource::Kind DSCommandSource::fieldKind(const Field &field) const
{
    switch (field.read.kind) {
    case DSSourceColumn::Kind::Text:
        return Kind::Text;
    case DSSourceColumn::Kind::TimeOfDay:
        return Kind::TimeOfDay;
    case DSSourceColumn::Kind::Time:
        return field.column >= 0 && m_columns[field.column].kind == Kind::Date ? Kind::Date : Kind::DateTime;
    default:
        return Kind::Number;
    }
}

bool DSCommandSource::readsPlainNumbers(const Field &field) const
{
    return field.read.kind == DSSourceColumn::Kind::Number &&
           !(field.read.forms & ~unsigned(DSSourceColumn::Infinity | DSSourceColumn::Padded));
}

bool DSCommandSource::readsLinesAsFields() const
{
    const QList<const Field *> byPosition = fieldsByPosition();
    return m_source.lineEnds == DSTableSource::LineEnds::CarriageReturns && m_source.lineFields > 0 &&
           m_source.lineFields >= byPosition.size() && m_source.headerLine == 0;
}

qint64 DSCommandSource::paddedTextBytes(const Field &field) const
{
    const bool padded = field.read.forms & (DSSourceColumn::Padded | DSSourceColumn::LateQuotes);
    return textBytes(field) + (padded ? m_source.padding : 0);
}

QStringList DSCommandSource::paddedTextColumnsWithEdgeBlanks() const
{
    QStringList columns;
    for (const Field &field : m_fields) {
        if (!(field.read.forms & DSSourceColumn::Padded))
            continue;
        const QList<const char *> texts = textsOf(field);
        if (std::any_of(texts.begin(), texts.end(), [](const char *text) {
                const size_t n = std::strlen(text);
                return n > 0 && (std::strchr(" \t", text[0]) || std::strchr(" \t", text[n - 1]));
            }))
            columns << m_columns[field.column].name;
    }
    return columns;
}

QStringList DSCommandSource::columnsWithLateQuotes() const
{
    QStringList columns;
    for (const Field &field : m_fields)
        if (field.column >= 0 && ((field.read.forms & DSSourceColumn::SplitQuotes) ||
                                  ((field.read.forms & DSSourceColumn::LateQuotes) &&
                                   field.read.kind != DSSourceColumn::Kind::Text)))
            columns << m_columns[field.column].name;
    return columns;
}

qint64 DSCommandSource::valueTextBytes(const Field &field) const
{
    const bool spelled = field.read.kind == DSSourceColumn::Kind::Number && (field.read.forms & DSSourceColumn::Spellings);
    return spelled ? qint64(k_csv_number_byte_limit) : 64;
}

QList<const DSCommandSource::Field *> DSCommandSource::fieldsByPosition() const
{
    QList<const Field *> byPosition;
    for (const Field &field : m_fields) {
        if (field.read.position >= byPosition.size())
            byPosition.resize(field.read.position + 1, nullptr);
        byPosition[field.read.position] = &field;
    }
    return byPosition;
}

QList<QPair<QStringList, QStringList>> DSCommandSource::textMissingWords(qint64 syntax) const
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

qint64 DSCommandSource::textBytes(const Field &field) const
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

QList<const char *> DSCommandSource::textsOf(const Field &field) const
{
    DSTextColumn *texts = field.column >= 0 ? m_columns[field.column].texts : nullptr;
    if (!texts || field.read.kind != DSSourceColumn::Kind::Text)
        return {};
    const char *const *index = nullptr;
    const qint64 m = texts->getIndex(&index);
    QList<const char *> distinct;
    for (qint64 i = 0; i < m; ++i)
        if (index[i])
            distinct << index[i];
    return distinct;
}

QStringList DSCommandSource::textColumnsWithLineBreaks() const
{
    QStringList broken;
    for (const Field &field : m_fields) {
        const QList<const char *> texts = textsOf(field);
        if (std::any_of(texts.begin(), texts.end(), [](const char *text) { return std::strpbrk(text, "\n\r"); }))
            broken << m_columns[field.column].name;
    }
    return broken;
}

quint32 DSCommandSource::controlsInTexts() const
{
    quint32 controls = 0;
    for (const Field &field : m_fields)
        for (const char *text : textsOf(field))
            for (const char *c = text; *c; ++c)
                if (static_cast<unsigned char>(*c) < 32)
                    controls |= quint32(1) << static_cast<unsigned char>(*c);
    return controls;
}

QString DSCommandSource::sheetColumn(qsizetype i)
{
    QString letters;
    for (++i; i > 0; i = (i - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (i - 1) % 26)));
    return letters;
}

qint64 DSCommandSource::sheetLastRow() const
{
    return m_source.lastRecordRow > m_source.headerRow ? m_source.lastRecordRow : m_source.headerRow + m_source.rows;
}

QString DSCommandSource::sheetRange() const
{
    return QStringLiteral("A%1:%2%3")
        .arg(QString::number(m_source.headerRow + 2),
             sheetColumn(std::max<qsizetype>(fieldsByPosition().size(), 1) - 1), QString::number(sheetLastRow() + 1));
}
