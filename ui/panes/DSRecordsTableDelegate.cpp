#include "ui/panes/DSRecordsTableDelegate.h"

#include "model/DSDurationFormatter.h"
#include "model/DSTable.h"
#include "model/DSTextFormatter.h"
#include "model/ds_row_mask.h"
#include "model/util/ds_labels.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/ds_sidebar_types.h"
#include "ui/panes/DSRecordsViewDelegate.h"

#include <QBrush>
#include <QFont>
#include <QLabel>
#include <QMimeData>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Sort keys of a block of records, read from the sort column.
void readSortKeys(void *context, int64_t first, int64_t count, double *keys)
{
    static_cast<DSColumn *>(context)->getSortKeys(keys, first, count);
}

DSRecordIndex::KeyReader keyReaderFor(DSColumn *column)
{
    return column ? readSortKeys : nullptr;
}

} // namespace

DSRecordsTableDelegate::DSRecordsTableDelegate(DSRecordsViewDelegate *pane)
    : m_pane(pane), m_freedWatch(this, [this](const DSFreedObjectsWatch::Freed &freed) { forgetFreedObjects(freed); })
{
}

DSRecordsTableDelegate::~DSRecordsTableDelegate() = default;

QString DSRecordsTableDelegate::identifierForColumn(const DSColumn *column)
{
    return QStringLiteral("column%1").arg(column->index());
}

int64_t DSRecordsTableDelegate::numberOfIdentifier(const QString &identifier)
{
    if (!identifier.startsWith(QLatin1String("column")))
        return -1;
    bool ok = false;
    const int64_t number = QStringView(identifier).mid(6).toLongLong(&ok);
    return ok && number >= 0 ? number : -1;
}

DSTable *DSRecordsTableDelegate::table() const
{
    return m_pane->active_table();
}

bool DSRecordsTableDelegate::editing() const
{
    DSTable *t = table();
    return t && t->edit_data_unlocked();
}

int64_t DSRecordsTableDelegate::rebuildIndexIfNeeded()
{
    DSTable *t = table();
    IndexKey key;
    key.table = t;
    if (t) {
        key.records = t->num_records();
        key.mask = m_pane->getMask();
        key.sortColumn = t->sort_by_column();
        key.sortVersion = key.sortColumn ? key.sortColumn->dataVersion() : 0;
        key.ascending = t->sort_ascending();
    }
    if (key == m_key)
        return m_rows;
    if (!t) {
        m_key = key;
        return m_rows = 0;
    }
    auto *sortColumn = const_cast<DSColumn *>(key.sortColumn);
    m_rows = m_index.rebuild(ds_mask_data(key.mask), ds_mask_length(key.mask), key.records, key.ascending, keyReaderFor(sortColumn),
                             sortColumn);
    // Only a rebuild that finished is the key's: one that ran out of memory
    // (std::bad_alloc) left the index as it was, and the next reload tries
    // again.
    m_key = key;
    return m_rows;
}

int64_t DSRecordsTableDelegate::reload()
{
    DSDocumentContext *document = m_pane->document();
    m_freedWatch.watch(document ? document->managedObjectContext() : nullptr);
    DSTable *t = table();
    QList<DSColumn *> columns = t ? t->sortedColumns() : QList<DSColumn *>();
    rebuildIndexIfNeeded();
    // The view's selection changes as rows go; the pane, which refreshes
    // (and reloads) on a selection change, waits while the grid rebuilds.
    const QScopedValueRollback rebuilding(m_isRebuilding, true);
    if (t != m_shownTable || rowsAreNew(m_columns, columns)) {
        beginResetModel();
        m_shownTable = t;
        m_columns = std::move(columns);
        m_formatters.clear();
        m_formatters.resize(size_t(m_columns.size()));
        m_shownRows = m_rows;
        endResetModel();
    } else {
        announceColumnsOf(std::move(columns));
        announceRowCount();
        // Formats and values may have changed in any cell.
        announceCells(int(m_shownRows));
    }
    updateCountLabel();
    return m_rows;
}

void DSRecordsTableDelegate::announceColumnsOf(QList<DSColumn *> columns)
{
    // Formatters are made afresh (a column's format may have changed); a
    // slot for each column of both lists while the columns are in flux.
    m_formatters.clear();
    m_formatters.resize(size_t(std::max(m_columns.size(), columns.size())));
    announceColumns(m_columns, std::move(columns), 1);
    m_formatters.resize(size_t(m_columns.size()));
}

void DSRecordsTableDelegate::forgetFreedObjects(const DSFreedObjectsWatch::Freed &freed)
{
    // The index's key names its table and sort column only to compare them:
    // another object may take a freed one's address, so the next reload
    // rebuilds.
    if (freed.contains(m_key.table) || freed.contains(m_key.sortColumn))
        m_key = {};
    if (freed.contains(m_shownTable)) {
        beginResetModel();
        m_shownTable = nullptr;
        m_columns.clear();
        m_formatters.clear();
        m_rows = m_shownRows = 0;
        endResetModel();
        return;
    }
    const auto isFreed = [&freed](const DSColumn *column) { return freed.contains(column); };
    if (std::none_of(m_columns.cbegin(), m_columns.cend(), isFreed))
        return;
    // Formatters go by position: made afresh after the columns move.
    m_formatters.clear();
    m_formatters.resize(size_t(m_columns.size()));
    announceColumnsGone(m_columns, isFreed, 1);
    m_formatters.resize(size_t(m_columns.size()));
}

void DSRecordsTableDelegate::announceRowCount()
{
    if (m_rows < m_shownRows) {
        beginRemoveRows({}, int(m_rows), int(m_shownRows) - 1);
        m_shownRows = m_rows;
        endRemoveRows();
    } else if (m_rows > m_shownRows) {
        beginInsertRows({}, int(m_shownRows), int(m_rows) - 1);
        m_shownRows = m_rows;
        endInsertRows();
    }
}

void DSRecordsTableDelegate::updateCountLabel()
{
    if (!m_countLabel)
        return;
    auto *document = m_pane->document();
    // The document's decimal format, with thousands grouped as counts are.
    std::unique_ptr<DSPlatformNumberFormatter> formatter;
    if (document && document->decimal_formatter()) {
        formatter = std::make_unique<DSPlatformNumberFormatter>(*document->decimal_formatter());
        formatter->setUsesGroupingSeparator(true);
    }
    auto number = [&formatter](int64_t n) {
        return formatter ? ds_format_number(formatter.get(), double(n)) : QString::number(n);
    };
    QString text = m_rows == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(number(m_rows));
    const qint64 selected = m_pane->numberOfSelectedRecords();
    if (selected > 1)
        text = QStringLiteral("%1 (%2)").arg(text, QStringLiteral("%1 selected").arg(number(selected)));
    m_countLabel->setText(text);
}

DSColumn *DSRecordsTableDelegate::columnAtGridColumn(int gridColumn) const
{
    return gridColumn >= 1 && gridColumn <= m_columns.size() ? m_columns[gridColumn - 1] : nullptr;
}

int DSRecordsTableDelegate::gridColumnOfColumn(const DSColumn *column) const
{
    const qsizetype i = m_columns.indexOf(const_cast<DSColumn *>(column));
    return i < 0 ? -1 : int(i) + 1;
}

QString DSRecordsTableDelegate::objectValueForColumnIdentifier(const QString &identifier, int64_t row) const
{
    const int64_t record = m_index.recordAtRow(row);
    if (record < 0)
        return QString();
    if (identifier == QLatin1String("index"))
        return QStringLiteral("%1.").arg(record + 1);
    const int64_t number = numberOfIdentifier(identifier);
    if (number < 0 || number >= m_columns.size())
        return QString();
    DSColumn *column = m_columns[number];
    QString text = cellText(number, record);
    if (!text.isNull() && !editing())
        if (auto *formatter = dynamic_cast<DSTextFormatter *>(column->text_formatter()))
            text = formatter->formatString(text);
    return text;
}

QString DSRecordsTableDelegate::cellText(qsizetype position, int64_t record) const
{
    DSTable *t = table();
    DSCellTextOptions options;
    options.categoryLabels = t && t->show_category_labels() && !editing();
    options.formatter = &m_formatters[size_t(position)];
    return m_columns[position]->displayText(record, options);
}

QString DSRecordsTableDelegate::editTextOfCell(int gridColumn, int64_t row) const
{
    DSColumn *column = columnAtGridColumn(gridColumn);
    const int64_t record = m_index.recordAtRow(row);
    if (!column || record < 0)
        return objectValueForColumnIdentifier(QStringLiteral("index"), row);
    DSCellTextOptions options;
    options.formatter = &m_formatters[size_t(gridColumn - 1)];
    return column->editText(record, options);
}

int DSRecordsTableDelegate::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shownRows);
}

int DSRecordsTableDelegate::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant DSRecordsTableDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    DSColumn *column = columnAtGridColumn(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const QString identifier = column ? identifierForColumn(column) : QStringLiteral("index");
        const QString text = objectValueForColumnIdentifier(identifier, index.row());
        return text.isNull() ? QStringLiteral("-") : text;
    }
    case Qt::EditRole:
        // The "-" of a cell without a value is no text to type back.
        return editTextOfCell(index.column(), index.row());
    case Qt::ForegroundRole: {
        // Grey: columns that cannot be typed into while editing, missing
        // values while browsing.
        bool grey = false;
        if (column && editing()) {
            grey = !column->isEditable();
        } else if (const int64_t record = m_index.recordAtRow(index.row()); column && record >= 0) {
            // (A row being taken away shows no record.)
            const uint8_t *missing = nullptr;
            const qint64 length = column->getMissingMask(&missing, record, 1);
            grey = ds_mask_test_within(missing, length, record);
        }
        return grey ? QBrush(Qt::gray) : QVariant();
    }
    case Qt::FontRole: {
        DSTable *t = table();
        if (column && t && t->apply_frequency_weights() && t->frequency_weights_column() == column) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    }
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags DSRecordsTableDelegate::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    DSColumn *column = columnAtGridColumn(index.column());
    if (column && column->isEditable() && editing())
        flags |= Qt::ItemIsEditable;
    // Without a model to take them, a press and move still selects rows.
    if (index.isValid() && recordsCanBeDragged())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

bool DSRecordsTableDelegate::recordsCanBeDragged() const
{
    DSTable *t = table();
    return t && !t->sortedRegressionModels().isEmpty();
}

QStringList DSRecordsTableDelegate::mimeTypes() const
{
    return {QString::fromLatin1(DSSidebarTypes::recordsIndex)};
}

QMimeData *DSRecordsTableDelegate::mimeData(const QModelIndexList &indexes) const
{
    if (!recordsCanBeDragged())
        return nullptr;
    // A dragged row comes once per cell.
    std::set<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid())
            rows.insert(index.row());
    QStringList records;
    for (const int row : rows)
        if (const int64_t record = m_pane->convertRowToIndex(row); record >= 0)
            records.append(QString::number(record));
    if (records.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(mimeTypes().first(), records.join(QLatin1Char('-')).toLatin1());
    return data;
}

QVariant DSRecordsTableDelegate::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    DSColumn *column = columnAtGridColumn(section);
    if (role == Qt::UserRole)
        return column ? identifierForColumn(column) : QStringLiteral("index");
    if (role == Qt::DisplayRole)
        return column ? column->name() : QStringLiteral("");
    return QVariant();
}

bool DSRecordsTableDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    DSTable *t = table();
    DSManagedObjectContext *context = t ? t->managedObjectContext() : nullptr;
    DSUndoManager *undo = context ? context->undoManager() : nullptr;
    const quint64 since = undo ? undo->lastSerial() : 0;
    if (!storeText(index.column(), index.row(), value.toString()))
        return false;
    // A value typed into a cell is a step of its own, named as the desktop
    // names typing ("Undo Typing").
    if (undo) {
        context->processPendingChanges();
        undo->nameStepSince(since, QStringLiteral("Typing"));
    }
    return true;
}

bool DSRecordsTableDelegate::storeText(int gridColumn, int64_t row, const QString &text)
{
    DSColumn *column = columnAtGridColumn(gridColumn);
    const int64_t record = m_index.recordAtRow(row);
    if (!column || record < 0)
        return false;
    // The text the cell opens with reads back as its value to the bit: a
    // cell closed or pasted over unchanged is not an edit, which would
    // leave an undo step, an unsaved document and command texts that name
    // typed values.
    if (text == editTextOfCell(gridColumn, row))
        return true;
    const std::optional<DSTypedValue> typed = column->parseText(text);
    const bool stored = typed && column->replaceTypedValueAtIndex(record, *typed);
    if (stored) {
        const QModelIndex cell = index(int(row), gridColumn);
        Q_EMIT dataChanged(cell, cell);
    }
    return stored;
}

QList<QStringList> DSRecordsTableDelegate::textsOfCells(const QList<int> &rows, const QList<int> &gridColumns) const
{
    QList<QStringList> texts;
    for (const int row : rows) {
        QStringList line;
        for (const int gridColumn : gridColumns) {
            const DSColumn *column = columnAtGridColumn(gridColumn);
            line << objectValueForColumnIdentifier(column ? identifierForColumn(column) : QStringLiteral("index"), row);
        }
        texts << line;
    }
    return texts;
}

QList<QStringList> DSRecordsTableDelegate::editTextsOfCells(const QList<int> &rows, const QList<int> &gridColumns) const
{
    QList<QStringList> texts;
    for (const int row : rows) {
        QStringList line;
        for (const int gridColumn : gridColumns)
            line << editTextOfCell(gridColumn, row);
        texts << line;
    }
    return texts;
}

QList<QStringList> DSRecordsTableDelegate::valuesOfCells(const QList<int> &rows, const QList<int> &gridColumns) const
{
    QList<QStringList> values;
    QStringList names;
    for (const int gridColumn : gridColumns) {
        const DSColumn *column = columnAtGridColumn(gridColumn);
        names << (column ? column->name() : QStringLiteral("record"));
    }
    values << names;
    for (const int row : rows) {
        const int64_t record = m_index.recordAtRow(row);
        QStringList line;
        for (const int gridColumn : gridColumns) {
            const qsizetype position = gridColumn - 1;
            if (record < 0)
                line << QString();
            else if (position < 0 || position >= m_columns.size())
                line << QString::number(record + 1);
            else
                line << valueText(position, record);
        }
        values << line;
    }
    return values;
}

QString DSRecordsTableDelegate::valueText(qsizetype position, int64_t record) const
{
    return m_columns[position]->valueText(record);
}

int DSRecordsTableDelegate::storeTexts(const QList<QStringList> &texts, const QList<int> &rows,
                                       const QList<int> &gridColumns)
{
    DSTable *t = table();
    DSManagedObjectContext *context = t ? t->managedObjectContext() : nullptr;
    if (!context)
        return 0;
    DSUndoManager *undo = context->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    int stored = 0;
    for (qsizetype i = 0; i < texts.size() && i < rows.size(); ++i)
        for (qsizetype j = 0; j < texts[i].size() && j < gridColumns.size(); ++j) {
            const QModelIndex cell = index(rows[i], gridColumns[j]);
            if (cell.isValid() && flags(cell).testFlag(Qt::ItemIsEditable))
                stored += storeText(cell.column(), cell.row(), texts[i][j]) ? 1 : 0;
        }
    context->processPendingChanges();
    if (undo)
        undo->endUndoGrouping();
    return stored;
}

void DSRecordsTableDelegate::sort(int gridColumn, Qt::SortOrder order)
{
    DSTable *t = table();
    if (m_isRebuilding || !t)
        return;
    const DSIndexSet selected = m_pane->selectedRecords();
    DSColumn *column = columnAtGridColumn(gridColumn);
    t->setSort_by_column(column ? t->columnAtIndex(column->index()) : nullptr);
    t->setSort_ascending(order == Qt::AscendingOrder);
    m_pane->refreshView(nullptr);
    m_pane->selectRecords(selected);
}
