/*
 * Turns per-cell answers from virtual hooks into the roles a tree view asks for, and keeps a
 * record of the rows the view was told about. data() works out the cell's item and column
 * identifier, and objectValue() makes text of the value through the formatter and parenthesis
 * hooks. The record, m_rows, is replaced or updated in reloadRows(), while a row's children enter
 * it when announcedRowCount() is first asked for them. Announced counts and keys come from this
 * record, so they agree with the signals already sent.
 */
#include "ui/document/DSStatDocumentOutlineDelegate.h"

#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDate.h"
#include "model/DSRange.h"
#include "model/DSStatDocument.h"
#include "model/util/ds_cell_text.h"
#include "platform/calendar/DSPlatformDateFormatter.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "ui/document/DSDataSourceMimeData.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/document/ds_italic_font.h"
#include "ui/ds_value_role.h"

#include <algorithm>

#include <QFont>
#include <QScopedValueRollback>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// Judges by the stored type alone: a string "12" or a bool is not a number here and keeps out of
// the number formatting.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

DSStatDocumentOutlineDelegate::DSStatDocumentOutlineDelegate(DSStatDocumentViewDelegate *owner) : m_owner(owner) {}

DSStatDocumentOutlineDelegate::~DSStatDocumentOutlineDelegate() = default;

int DSStatDocumentOutlineDelegate::sectionOfIdentifier(const QString &identifier) const
{
    for (int section = 0; section < columnCount(); ++section)
        if (columnIdentifier(section) == identifier)
            return section;
    return -1;
}

// Encodes the parent in the internal id: a child under top-level row 2 carries 3, and
// topLevelRowOfItem() takes the 1 off again. The offset keeps children of row 0 apart from
// top-level rows, whose id is 0.
QModelIndex DSStatDocumentOutlineDelegate::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < rowCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // The count is asked of the parent's first cell, because announcedRowCount() gives 0 for any
    // other column. A parent with a non-zero id is itself a child and has nothing below it.
    if (parent.internalId() != 0 || row >= rowCount(parent.siblingAtColumn(0)))
        return {};
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex DSStatDocumentOutlineDelegate::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(topLevelRowOfItem(child), 0, quintptr(0));
}

QList<const void *> DSStatDocumentOutlineDelegate::topLevelItemsNow() const
{
    return {};
}

QList<const void *> DSStatDocumentOutlineDelegate::childrenNow(const void *) const
{
    return {};
}

void DSStatDocumentOutlineDelegate::reloadRows(bool afresh)
{
    // Stays set for the whole reload and is restored on every return; meanwhile liveItem() may
    // also look an entity up in its list argument.
    const QScopedValueRollback announcing(m_announcing, true);
    QList<TopLevelRow> next;
    for (const void *item : topLevelItemsNow())
        next.append({item, std::nullopt});
    const auto itemOf = [](const TopLevelRow &row) { return row.item; };
    // The reset also forgets which rows had their children read: the new entries hold none, so
    // announcedRowCount() reads them again on demand.
    if (afresh || rowsAreNew(m_rows, next, itemOf)) {
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
        return;
    }
    const bool sameItems = std::equal(m_rows.cbegin(), m_rows.cend(), next.cbegin(), next.cend(),
                                      [](const TopLevelRow &a, const TopLevelRow &b) { return a.item == b.item; });
    if (sameItems) {
        for (int row = 0; row < m_rows.size(); ++row)
            announceChildren(row);
        announceCells(int(m_rows.size()));
        return;
    }
    // A child's index names its parent's row: the children leave before
    // their parents move, and come back after.
    QList<const void *> seen;
    // An empty list counts as seen too, since the view has asked for it. If items A, B become B, A
    // and A has two children, both leave row 0 here and come back under row 1, their internal id
    // going from 1 to 2.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].children)
            seen.append(m_rows[row].item);
        takeChildren(row);
    }
    announceRows(m_rows, std::move(next), itemOf);
    for (int row = 0; row < m_rows.size(); ++row)
        if (seen.contains(m_rows[row].item)) {
            // Starts the row from an empty list, because announceChildren() skips a row that has
            // none; whatever childrenNow() gives is then announced as new.
            m_rows[row].children.emplace();
            announceChildren(row);
        }
}

// Leaves an empty list behind, not an absent one, so the row still counts as asked for. An empty
// list returns early because Qt's row ranges include both ends, and a last row of -1 would make no
// valid range.
void DSStatDocumentOutlineDelegate::takeChildren(int row)
{
    std::optional<QList<const void *>> &children = m_rows[row].children;
    if (!children || children->isEmpty())
        return;
    beginRemoveRows(index(row, 0), 0, int(children->size()) - 1);
    children->clear();
    endRemoveRows();
}

void DSStatDocumentOutlineDelegate::announceChildren(int row)
{
    // A view that never asked has no count to correct; announcedRowCount() will read the children
    // when it does.
    if (!m_rows[row].children)
        return;
    QList<const void *> next = childrenNow(m_rows[row].item);
    const QModelIndex parent = index(row, 0);
    if (!rowsAreNew(*m_rows[row].children, next)) {
        announceRows(*m_rows[row].children, std::move(next), parent);
        return;
    }
    // Going from three old children to two new ones, the count runs 3, 0, 2, and the stored list
    // matches it after each announcement.
    takeChildren(row);
    if (next.isEmpty())
        return;
    beginInsertRows(parent, 0, int(next.size()) - 1);
    *m_rows[row].children = std::move(next);
    endInsertRows();
}

// Reading children here changes m_rows inside a const call, which is why that member is mutable.
// No insertion is announced for them, because the view learns of them through this very answer.
int DSStatDocumentOutlineDelegate::announcedRowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_rows.size());
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_rows.size())
        return 0;
    TopLevelRow &row = m_rows[parent.row()];
    if (!row.children)
        row.children = childrenNow(row.item);
    return int(row.children->size());
}

// Reads no children itself: an absent result means they were not asked for yet, whereas 0 means
// they were and there are none.
std::optional<int> DSStatDocumentOutlineDelegate::announcedChildCount(const QModelIndex &parent) const
{
    if (!parent.isValid() || parent.internalId() != 0 || parent.column() != 0 || parent.row() >= m_rows.size()
        || !m_rows[parent.row()].children)
        return std::nullopt;
    return int(m_rows[parent.row()].children->size());
}

// A key is the category's address without a share in its ownership, so it serves for comparison
// and must not be read through.
QList<const void *> DSStatDocumentOutlineDelegate::keysOfCategories(const DSColumnSummary &summary)
{
    QList<const void *> keys;
    for (qint64 i = 0, n = summary.numberOfNonEmptyCategories(); i < n; ++i)
        keys.append(summary.categoryAtNonEmptyIndex(i).get());
    return keys;
}

const void *DSStatDocumentOutlineDelegate::itemOfTopLevelRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].item : nullptr;
}

const void *DSStatDocumentOutlineDelegate::keyOfChild(const QModelIndex &item) const
{
    if (!item.isValid() || item.internalId() == 0)
        return nullptr;
    const int parentRow = topLevelRowOfItem(item);
    if (parentRow >= m_rows.size() || !m_rows[parentRow].children)
        return nullptr;
    const QList<const void *> &children = *m_rows[parentRow].children;
    return item.row() < children.size() ? children[item.row()] : nullptr;
}

std::shared_ptr<DSColumnCategory> DSStatDocumentOutlineDelegate::categoryOfChild(const DSColumnSummary &summary,
                                                                                const void *key, int row)
{
    // The category usually still stands at its row, which saves the search. A null key has nothing
    // to match and takes whatever is there.
    if (auto atRow = summary.categoryAtNonEmptyIndex(row); !key || atRow.get() == key)
        return atRow;
    // The category has shifted, say from row 3 to row 1 after two before it became empty; the scan
    // finds it by its key.
    for (qint64 i = 0, n = summary.numberOfNonEmptyCategories(); i < n; ++i)
        if (auto category = summary.categoryAtNonEmptyIndex(i); category.get() == key)
            return category;
    return summary.categoryAtNonEmptyIndex(row);
}

int DSStatDocumentOutlineDelegate::rowOfTopLevelItem(const void *item) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].item == item)
            return row;
    return -1;
}

DSStyle *DSStatDocumentOutlineDelegate::style() const
{
    return m_owner ? m_owner->style() : nullptr;
}

QVariant DSStatDocumentOutlineDelegate::valueForItem(const QModelIndex &, const QString &) const
{
    return {};
}

QVariant DSStatDocumentOutlineDelegate::placeholderValueForItem(const QModelIndex &, const QString &) const
{
    return {};
}

QColor DSStatDocumentOutlineDelegate::textColorForItem(const QModelIndex &, const QString &, DSStyle *) const
{
    return {};
}

QColor DSStatDocumentOutlineDelegate::backgroundColorForItem(const QModelIndex &, const QString &, DSStyle *) const
{
    return {};
}

bool DSStatDocumentOutlineDelegate::shouldBoldfaceItem(const QModelIndex &, const QString &) const
{
    return false;
}

bool DSStatDocumentOutlineDelegate::shouldItalicizeItem(const QModelIndex &, const QString &) const
{
    return false;
}

bool DSStatDocumentOutlineDelegate::isItemEnabled(const QModelIndex &, const QString &) const
{
    return true;
}

const DSPlatformNumberFormatter *DSStatDocumentOutlineDelegate::numberFormatterForItem(const QModelIndex &,
                                                                                     const QString &,
                                                                                     DSStyle *) const
{
    DSDocumentContext *document = m_owner ? m_owner->document() : nullptr;
    return document ? document->decimal_formatter() : nullptr;
}

std::shared_ptr<DSPlatformDateFormatter> DSStatDocumentOutlineDelegate::dateFormatterForItem(const QModelIndex &,
                                                                                           const QString &,
                                                                                           DSStyle *) const
{
    return nullptr;
}

bool DSStatDocumentOutlineDelegate::shouldFormatNumber(const QModelIndex &, const QString &) const
{
    return true;
}

int DSStatDocumentOutlineDelegate::minimumSignificantDigits(const QModelIndex &, const QString &) const
{
    return 0;
}

bool DSStatDocumentOutlineDelegate::shouldParenthesizeNumber(double, const QModelIndex &, const QString &) const
{
    return false;
}

bool DSStatDocumentOutlineDelegate::shouldParenthesizeString(const QString &, const QModelIndex &,
                                                             const QString &) const
{
    return false;
}

QString DSStatDocumentOutlineDelegate::textOfNumber(double value, const QModelIndex &item,
                                                    const QString &identifier) const
{
    if (std::isnan(value))
        return QStringLiteral("");
    const DSPlatformNumberFormatter *formatter = numberFormatterForItem(item, identifier, style());
    // QString::number() keeps six significant digits by default, so 1234567 would read
    // 1.23457e+06.
    if (!formatter)
        return QString::number(value);
    const int digits = minimumSignificantDigits(item, identifier);
    return digits > 0 ? formatter->stringFromNumberWithSignificantDigits(value, digits)
                      : formatter->stringFromNumber(value);
}

QString DSStatDocumentOutlineDelegate::formatNumber(double value, const QModelIndex &item, const QString &identifier,
                                                    DSStyle *) const
{
    const QString text = textOfNumber(value, item, identifier);
    // NaN arrives as empty text and leaves here, before the parentheses are considered, so it does
    // not show as "()".
    if (text.isEmpty() || !shouldParenthesizeNumber(value, item, identifier))
        return text;
    return QStringLiteral("(%1)").arg(text);
}

bool DSStatDocumentOutlineDelegate::shouldWriteItemToPasteboard(const QModelIndex &) const
{
    return false;
}

qint64 DSStatDocumentOutlineDelegate::indexOfItem(const QModelIndex &) const
{
    return -1;
}

QString DSStatDocumentOutlineDelegate::pasteboardItemType() const
{
    return {};
}

QVariant DSStatDocumentOutlineDelegate::objectValue(const QModelIndex &cell) const
{
    const QModelIndex item = itemOfCell(cell);
    const QString identifier = columnIdentifier(cell.column());
    const QVariant value = valueForItem(item, identifier);
    if (isNumber(value)) {
        if (!shouldFormatNumber(item, identifier))
            return value;
        return formatNumber(value.toDouble(), item, identifier, style());
    }
    if (value.canConvert<DSDate>() && value.metaType() == QMetaType::fromType<DSDate>()) {
        const double time = value.value<DSDate>().timeIntervalSinceReferenceDate();
        const auto formatter = dateFormatterForItem(item, identifier, style());
        return formatter ? formatter->stringFromTime(time) : QString::number(time);
    }
    if (value.metaType() == QMetaType::fromType<DSRange>()) {
        const DSRange range = value.value<DSRange>();
        // A pair that cannot be computed is as empty as a lone NaN.
        if (isNumber(range.firstValue()) && std::isnan(range.firstValue().toDouble())
            && std::isnan(range.lastValue().toDouble()))
            return QStringLiteral("");
        // The first value decides the form of the pair. textOfNumber() is used rather than
        // formatNumber(), so the ends get no parentheses of their own; if one end is NaN its side
        // stays blank, as in "(1.5, )".
        if (isNumber(range.firstValue()))
            return QStringLiteral("(%1, %2)")
                .arg(textOfNumber(range.firstValue().toDouble(), item, identifier),
                     textOfNumber(range.lastValue().toDouble(), item, identifier));
        // Both texts go into one arg() call, so a percent marker inside the first is not replaced
        // by the second.
        return QStringLiteral("%1 - %2").arg(range.firstValue().toString(), range.lastValue().toString());
    }
    // The placeholder stands for an invalid value; an empty string or a NaN is a value and does
    // not bring it up.
    if (!value.isValid())
        return placeholderValueForItem(item, identifier);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        return shouldParenthesizeString(text, item, identifier) ? QStringLiteral("(%1)").arg(text) : text;
    }
    return value;
}

// Takes the types in the order objectValue() does but leaves out the formatters, the parenthesis
// hooks and the placeholder, so the text does not depend on how the cell is presented.
QString DSStatDocumentOutlineDelegate::valueText(const QModelIndex &item, const QString &identifier) const
{
    const QVariant value = valueForItem(item, identifier);
    if (isNumber(value))
        return ds_number_value_text(value.toDouble());
    if (value.metaType() == QMetaType::fromType<DSDate>())
        return ds_time_value_text(value.value<DSDate>().timeIntervalSinceReferenceDate(), 86400);
    if (value.metaType() == QMetaType::fromType<DSRange>()) {
        const DSRange range = value.value<DSRange>();
        if (!isNumber(range.firstValue()))
            return QStringLiteral("%1 - %2").arg(range.firstValue().toString(), range.lastValue().toString());
        const QString first = ds_number_value_text(range.firstValue().toDouble());
        const QString last = ds_number_value_text(range.lastValue().toDouble());
        // One blank end still gives a pair, as in "(, 5)"; two give no text at all.
        return first.isEmpty() && last.isEmpty() ? QString() : QStringLiteral("(%1, %2)").arg(first, last);
    }
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return QString();
}

QVariant DSStatDocumentOutlineDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QModelIndex item = itemOfCell(index);
    const QString identifier = columnIdentifier(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant value = objectValue(index);
        // An image is withheld here and answered under the decoration role instead, so a cell does
        // not offer it twice.
        return value.typeId() == QMetaType::QImage ? QVariant() : value;
    }
    case Qt::DecorationRole: {
        const QVariant value = valueForItem(item, identifier);
        return value.typeId() == QMetaType::QImage ? value : QVariant();
    }
    case ds_value_role:
        return valueText(item, identifier);
    case Qt::ForegroundRole: {
        const QColor colour = textColorForItem(item, identifier, style());
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor colour = backgroundColorForItem(item, identifier, style());
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
        const bool bold = shouldBoldfaceItem(item, identifier);
        const bool italic = shouldItalicizeItem(item, identifier);
        // A plain cell names no font and leaves the choice to the view. Otherwise the table's font
        // is the starting point, or a default one when no table is set.
        if (!bold && !italic)
            return {};
        return ds_cell_font(m_table ? m_table->font() : QFont(), bold, italic);
    }
    default:
        return {};
    }
}

Qt::ItemFlags DSStatDocumentOutlineDelegate::flags(const QModelIndex &index) const
{
    // An invalid index stands for the area outside the rows. Drops are accepted there alone, as no
    // cell below gets the drop flag.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (isItemEnabled(itemOfCell(index), columnIdentifier(index.column())))
        flags |= Qt::ItemIsEnabled;
    if (!pasteboardItemType().isEmpty())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList DSStatDocumentOutlineDelegate::mimeTypes() const
{
    const QString type = pasteboardItemType();
    return type.isEmpty() ? QStringList() : QStringList{type};
}

QModelIndexList DSStatDocumentOutlineDelegate::itemsOfCells(const QModelIndexList &cells) const
{
    QModelIndexList items;
    // A selected row can bring one cell per column; they all collapse to the row's first cell.
    for (const QModelIndex &cell : cells)
        if (const QModelIndex item = itemOfCell(cell); !items.contains(item))
            items.append(item);
    // The view's order: parents before children, siblings by row.
    auto path = [](QModelIndex index) {
        QList<int> rows;
        for (; index.isValid(); index = index.parent())
            rows.prepend(index.row());
        return rows;
    };
    // Paths compare number by number, and a shorter one precedes its extensions: top-level row 0
    // is [0], its second child [0, 1], the next top-level row [1].
    std::sort(items.begin(), items.end(), [&](const QModelIndex &a, const QModelIndex &b) { return path(a) < path(b); });
    return items;
}

QMimeData *DSStatDocumentOutlineDelegate::mimeData(const QModelIndexList &indexes) const
{
    const QString type = pasteboardItemType();
    const QModelIndexList items = itemsOfCells(indexes);
    if (type.isEmpty() || items.isEmpty())
        return nullptr;
    QStringList parts;
    for (const QModelIndex &item : items) {
        const qint64 index = indexOfItem(item);
        // One refused item cancels the whole drag, so a partial set is not written.
        if (!shouldWriteItemToPasteboard(item) || index < 0)
            return nullptr;
        parts.append(QString::number(index));
    }
    auto *data = new DSDataSourceMimeData(this);
    // Items with indexes 0, 2 and 5 are written as "0-2-5". The check above keeps negative indexes
    // out, whose sign would clash with the separator.
    data->setData(type, parts.join(QLatin1Char('-')).toUtf8());
    return data;
}
