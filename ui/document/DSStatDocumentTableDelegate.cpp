/*
 * Answers a table view's questions about styling, dragging and dropping through hooks a subclass
 * overrides, and keeps in m_objects the row objects the view was last told of. reloadObjects()
 * brings that list to listedObjects(), and the watch takes out rows whose objects are about to be
 * freed. A drag runs from mimeData() through canDropMimeData() to dropMimeData(), which edits the
 * subclass's list with removeItemAtIndex() and insertItem(), reloads or resets the rows, calls
 * didMoveItems() and then selects what moved.
 */
#include "ui/document/DSStatDocumentTableDelegate.h"

#include "ui/document/DSDataSourceMimeData.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/document/ds_italic_font.h"

#include <QFont>
#include <QItemSelectionModel>

#include <algorithm>
#include <set>

// The rows go first, while their objects can still be read; the subclass's hook runs once that is
// announced. m_freedWatch is declared after m_objects, so it is destroyed before the list its
// callback uses.
DSStatDocumentTableDelegate::DSStatDocumentTableDelegate(DSStatDocumentViewDelegate *owner)
    : m_owner(owner), m_freedWatch(this, [this](const DSFreedObjectsWatch::Freed &freed) {
          announceRowsGone(m_objects, [&freed](const DSManagedObject *object) { return freed.contains(object); });
          forgetFreedObjects(freed);
      })
{
}

DSStatDocumentTableDelegate::~DSStatDocumentTableDelegate()
{
    // The view may be gone already (m_table is then null) or show another model by now, which must
    // stay.
    if (m_table && m_table->model() == this)
        m_table->setModel(nullptr);
}

void DSStatDocumentTableDelegate::setTable(QTableView *table)
{
    m_table = table;
    if (table)
        table->setModel(this);
}

DSTable *DSStatDocumentTableDelegate::active_table() const
{
    DSDocumentContext *document = m_owner ? m_owner->document() : nullptr;
    return document ? document->active_table() : nullptr;
}

DSObjectList DSStatDocumentTableDelegate::listedObjects() const
{
    return {};
}

void DSStatDocumentTableDelegate::reloadObjects()
{
    // Looks the context up anew at each reload, so the watch follows the owner to another
    // document, or gets null when there is none.
    watchFreedObjects();
    announceRows(m_objects, listedObjects());
}

void DSStatDocumentTableDelegate::watchFreedObjects()
{
    DSDocumentContext *document = m_owner ? m_owner->document() : nullptr;
    m_freedWatch.watch(document ? document->managedObjectContext() : nullptr);
}

void DSStatDocumentTableDelegate::forgetFreedObjects(const DSFreedObjectsWatch::Freed &) {}

DSManagedObject *DSStatDocumentTableDelegate::objectAtRow(int row) const
{
    return row >= 0 && row < m_objects.size() ? m_objects[row] : nullptr;
}

bool DSStatDocumentTableDelegate::shouldRearrange() const
{
    return false;
}

QString DSStatDocumentTableDelegate::pasteboardItemType() const
{
    return {};
}

QVariant DSStatDocumentTableDelegate::removeItemAtIndex(int)
{
    return {};
}

void DSStatDocumentTableDelegate::insertItem(const QVariant &, int) {}

void DSStatDocumentTableDelegate::didMoveItems()
{
    if (m_owner)
        m_owner->refreshView(m_table);
}

QColor DSStatDocumentTableDelegate::backgroundColorForRow(int, const QString &, DSStyle *) const
{
    return {};
}

bool DSStatDocumentTableDelegate::shouldBoldfaceRow(int, const QString &) const
{
    return false;
}

bool DSStatDocumentTableDelegate::shouldItalicizeRow(int, const QString &) const
{
    return false;
}

QVariant DSStatDocumentTableDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString identifier = columnIdentifier(index.column());
    if (role == Qt::BackgroundRole) {
        const QColor colour = backgroundColorForRow(index.row(), identifier, m_owner ? m_owner->style() : nullptr);
        // An empty variant leaves the cell its default background, so a hook with nothing to say
        // answers an invalid colour.
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    if (role == Qt::FontRole) {
        const bool bold = shouldBoldfaceRow(index.row(), identifier);
        const bool italic = shouldItalicizeRow(index.row(), identifier);
        if (!bold && !italic)
            return {};
        return ds_cell_font(m_table ? m_table->font() : QFont(), bold, italic);
    }
    return {};
}

Qt::ItemFlags DSStatDocumentTableDelegate::flags(const QModelIndex &index) const
{
    // The invalid index stands for the table itself, where a drop between rows lands. The cells
    // below get no drop flag, so a row is not a target in its own right.
    if (!index.isValid())
        return shouldRearrange() ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (shouldRearrange())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList DSStatDocumentTableDelegate::mimeTypes() const
{
    const QString type = pasteboardItemType();
    return type.isEmpty() ? QStringList() : QStringList{type};
}

Qt::DropActions DSStatDocumentTableDelegate::supportedDragActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions DSStatDocumentTableDelegate::supportedDropActions() const
{
    return shouldRearrange() ? Qt::MoveAction | Qt::CopyAction : Qt::IgnoreAction;
}

QMimeData *DSStatDocumentTableDelegate::mimeData(const QModelIndexList &indexes) const
{
    const QString type = pasteboardItemType();
    if (!shouldRearrange() || type.isEmpty())
        return nullptr;
    // The view hands over one index per selected cell. The set leaves each row once and in
    // ascending order, which dropMimeData() relies on: rows 3 and 1 of a two-column table come as
    // four indexes and are written as 1, then 3.
    std::set<int> rows;
    for (const QModelIndex &index : indexes)
        rows.insert(index.row());
    QStringList items;
    for (int row : rows)
        items.append(QString::number(row));
    auto *data = new DSDataSourceMimeData(this);
    data->setData(type, items.join(QLatin1Char('\n')).toUtf8());
    return data;
}

bool DSStatDocumentTableDelegate::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                                  const QModelIndex &parent) const
{
    // A drop onto a cell has a valid parent and row -1, and is refused; a drop on the empty space
    // has no parent and passes.
    const bool between = !parent.isValid() || row >= 0;
    return shouldRearrange() && between && DSDataSourceMimeData::isFrom(data, this);
}

bool DSStatDocumentTableDelegate::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                               const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // A drop past the last row comes without a row.
    const int rows = rowCount();
    const int r = row < 0 || row > rows ? rows : row;
    int target = r;
    QVariantList kept;
    // Rows are taken out in ascending order, each earlier one shifting the
    // later ones up by one.
    int last = -1;
    // A data source of objects keeps showing the rows the view was told of
    // until reloadObjects() announces the move; another one changes under
    // the view, which reads every row again.
    const bool announces = !m_objects.isEmpty();
    if (!announces)
        beginResetModel();
    const QStringList lines = QString::fromUtf8(data->data(pasteboardItemType())).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        bool ok = false;
        const int b = line.toInt(&ok);
        // Skipping numbers that do not ascend also drops duplicates, which would otherwise take
        // out a neighbour. With A B C D E, rows 1 and 3 dropped at 4: B goes from 1, D from 3 - 1
        // = 2, and target falls from 4 to 2. A C E is left, and inserting at 2 and 3 gives A C B D
        // E.
        if (!ok || b <= last || b >= rows)
            continue;
        last = b;
        if (b < r)
            --target;
        kept.append(removeItemAtIndex(b - int(kept.size())));
    }
    for (int i = 0; i < kept.size(); ++i)
        insertItem(kept[i], target + i);
    if (announces)
        reloadObjects();
    else
        endResetModel();
    QItemSelection moved;
    for (int i = 0; i < kept.size(); ++i)
        moved.select(index(target + i, 0), index(target + i, std::max(columnCount() - 1, 0)));
    // The owner's refresh comes before the selection, so the moved rows end up selected even if
    // the refresh changes what is selected.
    didMoveItems();
    if (m_table && m_table->selectionModel())
        m_table->selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect);
    return true;
}
