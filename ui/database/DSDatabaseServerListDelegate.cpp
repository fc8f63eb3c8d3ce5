/*
 * Shows the saved servers in a table and writes each change straight to the user default
 * "database_servers". Adding, renaming, deleting and dropping follow one path: read the whole
 * array with serverArray(), change the copy, store it with setServerArray(), then call
 * refreshView(), which has the model compare its rows with the stored entries and announce the
 * differences. Row numbers are array indexes, so the model must be refreshed after a store and
 * before new rows are selected. The model passes edits and drags on to the controller.
 */
#include "ui/database/DSDatabaseServerListDelegate.h"

#include "ui/database/DSAddDatabaseServerSheetDelegate.h"
#include "model/DSUserDefaults.h"
#include "ui/database/DSDatabaseListNib.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHash>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>

#include <algorithm>

namespace {

const QString k_servers = QStringLiteral("database_servers");
const QString k_hostname = QStringLiteral("hostname");

} // namespace

const QString DSDatabaseServerListDelegate::pasteboardType =
    QStringLiteral("org.quillmoth.ostrel.database-servers-index");

int DSDatabaseServerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DSDatabaseServerListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant DSDatabaseServerListModel::data(const QModelIndex &index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows[index.row()].first;
}

QVariant DSDatabaseServerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Host Name");
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DSDatabaseServerListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    // The row stays the entry's row under its new name.
    m_rows[index.row()].first = value.toString();
    // Stores the name and reloads. With the row renamed first, changing the only "a" to an unused
    // "b" leaves the key (b, 0), the same one the reload computes, so the row is not taken for a
    // new one.
    m_owner->setHostnameOfRow(index.row(), value.toString());
    return true;
}

Qt::ItemFlags DSDatabaseServerListModel::flags(const QModelIndex &index) const
{
    // Drops land between rows only: the rows themselves take none.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QStringList DSDatabaseServerListModel::mimeTypes() const
{
    return {DSDatabaseServerListDelegate::pasteboardType};
}

QMimeData *DSDatabaseServerListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        if (!rows.contains(index.row()))
            rows.append(index.row());
    return m_owner->writeRowsWithIndexes(rows);
}

bool DSDatabaseServerListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                                const QModelIndex &parent) const
{
    return data && data->hasFormat(DSDatabaseServerListDelegate::pasteboardType) &&
           m_owner->validateDrop(row, parent.isValid());
}

bool DSDatabaseServerListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                             const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Below the last row is above the end.
    return m_owner->acceptDrop(data, row < 0 ? rowCount() : row);
}

QList<DSDatabaseServerListModel::Key> DSDatabaseServerListModel::keysOfServers()
{
    // The count tells equal names apart: entries a, b, a give the keys (a, 0), (b, 0), (a, 1). An
    // entry without a host name counts as an empty name.
    QList<Key> keys;
    QHash<QString, int> seen;
    for (const QVariant &entry : DSDatabaseServerListDelegate::serverArray()) {
        const QString hostname = entry.toMap().value(k_hostname).toString();
        keys.append({hostname, seen[hostname]++});
    }
    return keys;
}

void DSDatabaseServerListModel::reload()
{
    // Taking out selected rows changes the selection, whose handler reloads
    // again: the rows are already on their way to the entries.
    if (m_reloading)
        return;
    const QScopedValueRollback reloading(m_reloading, true);
    announceRows(m_rows, keysOfServers());
}

DSDatabaseServerListDelegate::DSDatabaseServerListDelegate()
    : m_model(std::make_unique<DSDatabaseServerListModel>(this)),
      m_sheetDelegate(std::make_unique<DSAddDatabaseServerSheetDelegate>(this))
{
    DSDatabaseListNib::registerNib();
}

// Defined here, where the sheet delegate is a complete type, as its unique_ptr needs to delete it.
DSDatabaseServerListDelegate::~DSDatabaseServerListDelegate() = default;

QWidget *DSDatabaseServerListDelegate::window() const
{
    return m_window;
}

QTableView *DSDatabaseServerListDelegate::table() const
{
    // m_ui holds plain pointers that would dangle once the window is gone; m_window turns null
    // then, so it guards them.
    return m_window ? m_ui.table : nullptr;
}

QVariantList DSDatabaseServerListDelegate::serverArray()
{
    return DSUserDefaults::standardUserDefaults().arrayForKey(k_servers).value_or(QVariantList());
}

void DSDatabaseServerListDelegate::setServerArray(const QVariantList &servers)
{
    DSUserDefaults::standardUserDefaults().setObject(servers, k_servers);
}

void DSDatabaseServerListDelegate::didLoadNib()
{
    m_ui = DSDatabaseListNib::bind(top_level_objects());
    m_window = m_ui.window;
    m_ui.table->setModel(m_model.get());
    // Connected after setModel(), which gives the view a new selection model; a connection to an
    // earlier one would miss the changes.
    QObject::connect(m_ui.table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { refreshView(nullptr); });
    const auto route = [this](QAbstractButton *button, void (DSDatabaseServerListDelegate::*action)(QObject *)) {
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
    };
    route(m_ui.addButton, &DSDatabaseServerListDelegate::addServer);
    route(m_ui.deleteButton, &DSDatabaseServerListDelegate::deleteSelectedServers);
    route(m_ui.closeButton, &DSDatabaseServerListDelegate::closeWindow);
    m_sheetDelegate->awakeFromNib(m_ui.addServerSheet);
    refreshView(nullptr);
    DSNibController::didLoadNib();
}

void DSDatabaseServerListDelegate::teardown()
{
    // The sheet's field stops checking before the base class takes its turn.
    m_sheetDelegate->teardown();
    DSNibController::teardown();
}

void DSDatabaseServerListDelegate::showWindow()
{
    if (QWidget *panel = window()) {
        panel->show();
        panel->raise();
        panel->activateWindow();
    }
}

void DSDatabaseServerListDelegate::refreshView(QObject *)
{
    QTableView *view = table();
    if (!view)
        return;
    // The rows announce what changed: the view's selection follows them.
    m_model->reload();
    // Read after the reload, since removing selected rows can empty the selection.
    m_ui.deleteButton->setEnabled(view->selectionModel()->hasSelection());
}

void DSDatabaseServerListDelegate::addServer(QObject *)
{
    m_sheetDelegate->showSheet(window());
}

void DSDatabaseServerListDelegate::addServerWithName(const QString &name)
{
    // The name is stored as given, even when it is empty or already listed.
    QVariantList servers = serverArray();
    servers.append(QVariantMap{{k_hostname, name}});
    setServerArray(servers);
    // The refresh comes first because selectRow() ignores a row the model does not have yet.
    refreshView(nullptr);
    selectRow(int(servers.size()) - 1);
}

void DSDatabaseServerListDelegate::selectRow(int row)
{
    QTableView *view = table();
    if (!view || row < 0 || row >= m_model->rowCount())
        return;
    view->selectionModel()->select(m_model->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(m_model->index(row, 0));
}

void DSDatabaseServerListDelegate::deleteSelectedServers(QObject *)
{
    QTableView *view = table();
    if (!view)
        return;
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    QVariantList kept;
    const QVariantList servers = serverArray();
    // Rows match by position, not by name, so deleting one of two equal hosts leaves the other.
    // With rows 0 and 2 of a, b, c selected, b is kept.
    for (int row = 0; row < servers.size(); ++row)
        if (std::none_of(selected.begin(), selected.end(), [row](const QModelIndex &i) { return i.row() == row; }))
            kept.append(servers[row]);
    // Clearing a selection triggers refreshView() while the old array is still stored; the delete
    // reaches the table with the refresh below.
    view->selectionModel()->clearSelection();
    setServerArray(kept);
    refreshView(nullptr);
}

void DSDatabaseServerListDelegate::closeWindow(QObject *)
{
    if (QWidget *panel = window())
        panel->hide();
}

void DSDatabaseServerListDelegate::setHostnameOfRow(int row, const QString &hostname)
{
    QVariantList servers = serverArray();
    if (row < 0 || row >= servers.size())
        return;
    // Works on a copy of the entry, so keys other than the host name go back unchanged.
    QVariantMap entry = servers[row].toMap();
    entry.insert(k_hostname, hostname);
    servers[row] = entry;
    setServerArray(servers);
    refreshView(nullptr);
}

QMimeData *DSDatabaseServerListDelegate::writeRowsWithIndexes(const QList<int> &rows) const
{
    // acceptDrop() relies on ascending order, as it corrects each index by the number of entries
    // already taken. Rows 5, 0, 2 become "0-2-5".
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QStringList pieces;
    for (int row : sorted)
        pieces.append(QString::number(row));
    auto *data = new QMimeData;
    data->setData(pasteboardType, pieces.join(QLatin1Char('-')).toUtf8());
    return data;
}

bool DSDatabaseServerListDelegate::validateDrop(int row, bool ontoRow) const
{
    // Row -1 is a drop outside the rows; dropMimeData() turns it into the end.
    return !ontoRow && row >= -1;
}

bool DSDatabaseServerListDelegate::acceptDrop(const QMimeData *data, int row)
{
    // First takes the dragged entries out, then puts them back side by side. Example: a, b, c, d,
    // e with "0-3" dropped above row 2. Taking a shifts d from index 3 to 3 - 1 = 2; a came from
    // above the target, so above is 1. With b, c, e left, a goes in at 2 - 1 + 0 = 1 and d at 2 -
    // 1 + 1 = 2, giving b, a, d, c, e.
    QVariantList servers = serverArray();
    QVariantList moved;
    int taken = 0, above = 0;
    for (const QByteArray &piece : data->data(pasteboardType).split('-')) {
        bool isNumber = false;
        const int g = piece.toInt(&isNumber);
        if (!isNumber || g < 0 || g == row)
            continue;
        const int at = g - taken;
        // An index past the end of the stored array is skipped, so takeAt() stays in range.
        if (at >= servers.size())
            continue;
        moved.append(servers.takeAt(at));
        ++taken;
        if (g < row)
            ++above;
    }
    QList<int> positions;
    for (qsizetype i = 0; i < moved.size(); ++i) {
        const int at = std::clamp(int(row - above + i), 0, int(servers.size()));
        servers.insert(at, moved[i]);
        positions.append(at);
    }
    setServerArray(servers);
    refreshView(nullptr);
    // Selected after the refresh, when the model's rows are in their new order. The positions are
    // still right, since each insert lands after the one before it.
    if (QTableView *view = table()) {
        view->selectionModel()->clearSelection();
        for (int at : positions)
            view->selectionModel()->select(m_model->index(at, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    return true;
}
