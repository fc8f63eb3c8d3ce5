#pragma once

#include "ui/DSRowAnnouncingModel.h"
#include "ui/document/DSDocumentContextPointer.h"
#include "ui/document/ds_sidebar_types.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMimeData>

class DSManagedObject;
class DSRegressionModel;
class DSDocumentContext;
class DSColumn;
class DSTable;

// A table dragged out of the sidebar: its index at once, its archive (for
// another document) made only when a drop asks for it. A stacked table
// offers no archive.
class DSTableMimeData : public QMimeData
{
    Q_OBJECT

public:
    // The table must outlive the drag (a drag is synchronous).
    explicit DSTableMimeData(DSTable *table);
    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    DSTable *m_table;
};

// The sidebar's items: the document's tables in index order, each with its
// regression models below. Items are the store's own objects (an index's
// internal pointer), never copies; the rows are the items as last announced,
// and reload() announces the tables and models that came, went or moved
// since (another document's tables reset the model). It activates what the
// user selects, renames in place, and validates and performs the drops the
// sidebar receives.
//
// Main thread only. The document is not owned.
class DSTableOutlineDelegate : public DSRowAnnouncingModel<QAbstractItemModel>
{
    Q_OBJECT

public:
    // Where a drag came from, as the drop sees its source widget.
    enum class Source { ThisSidebar, OtherSidebar, StatsOutline, OutcomeOutline, RecordsGrid, Other };
    // The drag operations: none, a copy, or any (a move in the same window).
    enum class Operation { None, Copy, Every };

    explicit DSTableOutlineDelegate(QObject *parent = nullptr);

    DSDocumentContext *document() const;
    void setDocument(DSDocumentContext *document);

    // Brings the rows to the document's tables and models; the view keeps
    // its selection and open rows, and opens a new table itself.
    void reload();
    // The table or model of the index, or null for the root.
    static DSManagedObject *itemAtIndex(const QModelIndex &index);
    // The index of a table or model of this document, or an invalid one.
    QModelIndex indexOfItem(DSManagedObject *item) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // A new name, stored as typed (empty and duplicate names included).
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    // One row only: a table's index (and lazy archive), or a model's
    // "table-model" indexes; null for anything else.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    // The answer to a drop from the source onto the item (row −1) or into
    // the gap before row of parent (an invalid parent: between tables).
    Operation validateDrop(const QMimeData *data, Source source, const QModelIndex &parent, int row) const;
    // Performs a drop that validateDrop() allowed. False, with the document
    // unchanged, when it changed nothing (a hostile archive, say).
    bool acceptDrop(const QMimeData *data, Source source, const QModelIndex &parent, int row);

    // Makes the selected item's table active and shows its data side (a
    // table) or model side (a model); nothing while the document updates.
    void activateItem(DSManagedObject *item);

    // The window's error for a refused archive, when there is one.
    QString lastError() const { return m_lastError; }

private:
    Operation validateTableDrop(const QMimeData *data, Source source, bool betweenTables) const;
    Operation validateColumnsDrop(DSManagedObject *target) const;
    bool moveTable(const QMimeData *data, int row);
    bool moveModel(const QMimeData *data, int row);
    bool copyTables(const QMimeData *data, int row);
    bool includeColumns(const QMimeData *data, DSRegressionModel *model);
    // Records of the active table dropped on one of its models: a
    // prediction of the first, assuming its values, as one undo step; the
    // model is then shown with its predictions.
    bool predictRecords(const QMimeData *data, DSRegressionModel *model);
    // Outcomes of the active model dropped on the active table: columns of
    // their residuals, appended to the table as one undo step.
    bool copyResiduals(const QMimeData *data);
    // Columns of the active table dropped on another table: the
    // joined-column sheet that brings them there.
    bool joinColumns(const QMimeData *data, DSTable *local);
    // The active table's columns at the dragged positions.
    QList<DSColumn *> droppedColumns(const QMimeData *data) const;
    bool importFiles(const QMimeData *data, int row);
    DSTable *active_table() const;
    // The document's tables, and a table's models, by index.
    QList<DSManagedObject *> tablesNow() const;
    static QList<DSManagedObject *> modelsNow(DSManagedObject *table);
    // Brings each listed table's models to modelsNow(); keep: only those
    // still under it (a model that moves to another table first leaves).
    void announceModels(bool keepOnly);

    DSDocumentContextPointer m_document;
    // The rows as last announced: the tables, each table's models, and the
    // table of each model.
    QList<DSManagedObject *> m_tables;
    QHash<DSManagedObject *, QList<DSManagedObject *>> m_models;
    QHash<DSManagedObject *, DSManagedObject *> m_tableOfModel;
    QIcon m_dataTableIcon, m_modelIcon, m_longTableIcon;
    QString m_lastError;
};
