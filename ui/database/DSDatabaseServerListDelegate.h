#pragma once

#include "ui/database/DSDatabaseListNib.h"
#include "ui/DSNibController.h"
#include "ui/DSRowAnnouncingModel.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <utility>

class DSAddDatabaseServerSheetDelegate;
class DSDatabaseServerListDelegate;
class QAbstractButton;
class QMimeData;
class QTableView;

// The saved-server table's rows: one per entry of "database_servers", with
// the one editable column "hostname". The rows are the entries as last
// announced; reload() announces the entries that came, went or moved since.
// Drags and drops go to the window's controller.
class DSDatabaseServerListModel : public DSRowAnnouncingModel<QAbstractTableModel>
{
public:
    explicit DSDatabaseServerListModel(DSDatabaseServerListDelegate *owner) : m_owner(owner) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    // Brings the rows to the entries of "database_servers".
    void reload();

private:
    // A row's key: its host name and how many rows above have the same one,
    // so that two entries of one name are two rows.
    using Key = std::pair<QString, int>;
    static QList<Key> keysOfServers();

    DSDatabaseServerListDelegate *m_owner;
    QList<Key> m_rows;
    bool m_reloading = false;
};

// The saved-servers window: the user adds (through the add-server sheet),
// renames, deletes and reorders by dragging the servers of the user default
// "database_servers", an array of dictionaries with "hostname" and,
// optionally, "nicename" (read, never written). An entry's position is its
// index everywhere. The application object makes it once; the window is
// shown and hidden, never rebuilt.
//
// Main thread only.
class DSDatabaseServerListDelegate : public DSNibController
{
public:
    // The type of dragged rows: their indexes, ascending, joined by "-".
    static const QString pasteboardType;  // "org.quillmoth.ostrel.database-servers-index"

    DSDatabaseServerListDelegate();
    ~DSDatabaseServerListDelegate() override;

    QString nibName() const override { return QStringLiteral("DatabaseList"); }
    QWidget *window() const override;
    QTableView *table() const;
    DSDatabaseServerListModel *model() const { return m_model.get(); }
    DSAddDatabaseServerSheetDelegate *sheet_delegate() const { return m_sheetDelegate.get(); }
    // The window's widgets, all null until it is built; valid while
    // window() lives.
    const DSDatabaseListNib::Outlets &outlets() const { return m_ui; }

    static QVariantList serverArray();
    static void setServerArray(const QVariantList &servers);

    // Brings the window to the front.
    void showWindow();
    // Reloads the table; Delete is enabled only with a selection.
    void refreshView(QObject *sender);
    // Shows the add-server sheet on the window.
    void addServer(QObject *sender);
    // Appends {"hostname": name}, stores it, and selects and reveals the new
    // last row alone.
    void addServerWithName(const QString &name);
    // Keeps the entries whose rows are not selected, in order.
    void deleteSelectedServers(QObject *sender);
    void closeWindow(QObject *sender);
    // Selects the row alone and scrolls to it (nothing for a row not there).
    void selectRow(int row);

    // The table's edit of a row's host name: other keys are kept.
    void setHostnameOfRow(int row, const QString &hostname);
    // Dragging: the rows as "0-2-5"; a drop between rows (above row) is a
    // move, onto a row refused; accepting moves the dragged entries above
    // row and selects them.
    QMimeData *writeRowsWithIndexes(const QList<int> &rows) const;
    bool validateDrop(int row, bool ontoRow) const;
    bool acceptDrop(const QMimeData *data, int row);

    void teardown() override;

protected:
    void didLoadNib() override;

private:
    DSDatabaseListNib::Outlets m_ui{};
    // The window while it lives (it owns the widgets).
    QPointer<QWidget> m_window;
    std::unique_ptr<DSDatabaseServerListModel> m_model;
    std::unique_ptr<DSAddDatabaseServerSheetDelegate> m_sheetDelegate;
};
