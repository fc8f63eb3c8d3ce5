/*
 * Presents a document's tables, with their regression models one level below, as a tree model for
 * the sidebar, and turns drops on that tree into changes of the document. The view is answered
 * from cached rows (m_tables, m_models, m_tableOfModel), which reload() brings in line with the
 * store, so a change in the store stays unseen until reload() runs. A drop goes through
 * acceptDrop(), which asks validateDrop() first and then hands over to one helper for each kind of
 * data. Helpers that move or copy rows process the context's pending changes, call reload() and
 * finish in activateItem(), in that order.
 */
#include "ui/window/DSTableOutlineDelegate.h"

#include "import/DSDataImporterMultiple.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericColumn.h"
#include "model/DSTextColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSPrediction.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/document/ds_pane_ids.h"
#include "ui/menus/ds_model_result_columns.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/sheets/DSFileMenuDelegate.h"
#include "ui/sheets/DSJoinedColumnSheetDelegate.h"
#include "ui/window/DSTableOutlineView.h"

#include <QColor>
#include <QFileInfo>
#include <QUrl>

#include <iterator>

namespace {

using Operation = DSTableOutlineDelegate::Operation;
using Source = DSTableOutlineDelegate::Source;

QString type(const char *name)
{
    return QString::fromLatin1(name);
}

// The numbers of "a-b-c"; a part that is no number is skipped.
QList<qint64> numbers(const QMimeData *data, const char *format)
{
    // Since the dash is the separator, no result is negative: "2-x-5" gives 2 and 5, and "-5"
    // gives 5. Numbers too large for qint64 are skipped like other bad parts, and empty data gives
    // an empty list. A skipped part shifts those after it, so callers that rely on positions check
    // the size or the range.
    QList<qint64> result;
    for (const QByteArray &part : data->data(type(format)).split('-')) {
        bool ok = false;
        const qint64 n = part.trimmed().toLongLong(&ok);
        if (ok)
            result.append(n);
    }
    return result;
}

bool isTextOrNumeric(DSColumn *column)
{
    return ds_kind_cast<DSTextColumn>(column) || ds_kind_cast<DSNumericColumn>(column);
}

// Whether a joined column of the active table's active column looks its
// values up in the table.
bool isForeignTableOfActiveColumn(const DSTable *table, DSTable *active)
{
    // One matching join condition is enough. A condition whose foreign column is absent or of
    // another class is passed over.
    DSColumn *column = active ? active->active_column() : nullptr;
    if (!column)
        return false;
    for (DSManagedObject *condition : column->objectsForKey(QStringLiteral("join_conditions")))
        if (auto *foreign = dynamic_cast<DSColumn *>(condition->objectForKey(QStringLiteral("foreign_column"))))
            if (foreign->table() == table)
                return true;
    return false;
}

// A gap's destination for an item now at from: the gap counts the row moved.
qint64 destination(qint64 from, int row)
{
    return from < row ? row - 1 : row;
}

} // namespace

DSDocumentContext *DSTableOutlineDelegate::document() const
{
    return m_document;
}

// The index is fixed as text when the drag starts; the archive is not stored here but built in
// retrieveData().
DSTableMimeData::DSTableMimeData(DSTable *table) : m_table(table)
{
    setData(type(DSSidebarTypes::tableIndex), QByteArray::number(table->index()));
}

QStringList DSTableMimeData::formats() const
{
    // The archive type is announced although setData() was never called for it, so a drop target
    // can see that it is on offer before the archive exists. It depends on the table's state at
    // the moment of asking.
    QStringList result = QMimeData::formats();
    if (ds_object_cast<DSDataTable>(m_table) && !m_table->is_stacked())
        result.append(type(DSSidebarTypes::table));
    return result;
}

bool DSTableMimeData::hasFormat(const QString &mimeType) const
{
    // Goes through formats() above, so the archive type counts as present even while no bytes are
    // stored for it.
    return formats().contains(mimeType);
}

QVariant DSTableMimeData::retrieveData(const QString &mimeType, QMetaType metaType) const
{
    // QMimeData::data() ends up here. The archive describes the table as it is at the time of the
    // request, and nothing here keeps it, so a second request archives again. A table that does
    // not offer the type falls through to the base class.
    if (mimeType == type(DSSidebarTypes::table) && hasFormat(mimeType))
        return DSDataRoot::archivedManagedObjectDependencies(m_table);
    return QMimeData::retrieveData(mimeType, metaType);
}

DSTableOutlineDelegate::DSTableOutlineDelegate(QObject *parent)
    : DSRowAnnouncingModel<QAbstractItemModel>(parent),
      m_dataTableIcon(QStringLiteral(":/icons/128-16px.png")),
      m_modelIcon(QStringLiteral(":/icons/112-16px.png")),
      m_longTableIcon(QStringLiteral(":/icons/stacked tables2-16px.png"))
{
}

void DSTableOutlineDelegate::setDocument(DSDocumentContext *document)
{
    // The rows are emptied inside a reset of their own, before reload() looks at the new document.
    // Without that, reload() would compare the new tables with the old document's objects.
    beginResetModel();
    m_document = document;
    m_tables.clear();
    m_models.clear();
    m_tableOfModel.clear();
    endResetModel();
    reload();
}

QList<DSManagedObject *> DSTableOutlineDelegate::tablesNow() const
{
    // No document or no root gives an empty list, with which reload() takes all rows away.
    QList<DSManagedObject *> tables;
    if (DSDataRoot *root = m_document ? m_document->data_root() : nullptr)
        for (qsizetype i = 0, n = root->tables().size(); i < n; ++i)
            tables.append(root->tableAtIndex(i));
    return tables;
}

QList<DSManagedObject *> DSTableOutlineDelegate::modelsNow(DSManagedObject *item)
{
    QList<DSManagedObject *> models;
    if (auto *table = ds_object_cast<DSTable>(item))
        for (qsizetype i = 0, n = table->sortedRegressionModels().size(); i < n; ++i)
            models.append(table->regressionModelAtIndex(i));
    return models;
}

void DSTableOutlineDelegate::reload()
{
    const QList<DSManagedObject *> tables = tablesNow();
    // A reset swaps the three caches in one go, so none of the careful ordering further down is
    // needed here.
    if (rowsAreNew(m_tables, tables)) {
        beginResetModel();
        m_tables = tables;
        m_models.clear();
        m_tableOfModel.clear();
        // The assignment stores the table's list and also yields it to the inner loop, so m_models
        // and m_tableOfModel are filled from the same list.
        for (DSManagedObject *table : tables)
            for (DSManagedObject *model : m_models[table] = modelsNow(table))
                m_tableOfModel.insert(model, table);
        endResetModel();
        return;
    }
    // Models first leave the tables they leave, so that no model stands
    // under two tables at once; then the tables change; then the models
    // come.
    announceModels(true);
    // A table comes without models, whatever it had when it was last here.
    for (DSManagedObject *table : tables)
        if (!m_tables.contains(table))
            m_models.remove(table);
    // From here on m_tables must be the new list: the clean-up below and the second
    // announceModels() both go by it.
    announceRows(m_tables, tables);
    // Entries of departed tables are dropped only after their rows are gone. m_tableOfModel is not
    // pruned; indexOfItem() and parent() look the table up in m_tables again, so an entry for a
    // departed table leads to an invalid index.
    for (auto it = m_models.begin(); it != m_models.end();)
        it = m_tables.contains(it.key()) ? std::next(it) : m_models.erase(it);
    announceModels(false);
}

// reload() calls this twice. Say model M goes from table A to table B: with keepOnly true, A's
// list loses M, and B's next list is filtered to leave M out because B did not show it before.
// With keepOnly false, B gains M. Each list keeps the order of modelsNow().
void DSTableOutlineDelegate::announceModels(bool keepOnly)
{
    for (int row = 0; row < m_tables.size(); ++row) {
        DSManagedObject *table = m_tables[row];
        QList<DSManagedObject *> next = modelsNow(table);
        // For a table that has just come, operator[] creates an empty list, so its models are all
        // announced as new. It is a reference because announceRows() has to update the cached list
        // itself.
        QList<DSManagedObject *> &models = m_models[table];
        if (keepOnly)
            next.removeIf([&models](DSManagedObject *model) { return !models.contains(model); });
        // The parent is recorded before the rows are announced, because a view may call parent()
        // on a model as soon as its row appears. As the list was filtered first, a moving model
        // still maps to its old table while it is leaving it.
        for (DSManagedObject *model : next)
            m_tableOfModel.insert(model, table);
        announceRows(models, next, createIndex(row, 0, table));
    }
}

DSTable *DSTableOutlineDelegate::active_table() const
{
    return m_document ? m_document->active_table() : nullptr;
}

DSManagedObject *DSTableOutlineDelegate::itemAtIndex(const QModelIndex &index)
{
    // createIndex() is given DSManagedObject pointers throughout, and the cast from void* is valid
    // only for that same type. An index made from a DSTable or DSRegressionModel pointer would
    // have to be converted to DSManagedObject first.
    return index.isValid() ? static_cast<DSManagedObject *>(index.internalPointer()) : nullptr;
}

QModelIndex DSTableOutlineDelegate::indexOfItem(DSManagedObject *item) const
{
    // Tables are looked up first; a model is found through its table, so the recursion goes one
    // level deep. A model that has left a table still shown is no longer in that table's list:
    // indexOf() gives -1, which index() turns into an invalid index.
    if (const int row = int(m_tables.indexOf(item)); row >= 0)
        return index(row, 0);
    if (DSManagedObject *table = m_tableOfModel.value(item))
        if (const QModelIndex parent = indexOfItem(table); parent.isValid())
            return index(int(m_models.value(table).indexOf(item)), 0, parent);
    return {};
}

QModelIndex DSTableOutlineDelegate::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    // A model has no entry in m_models, so as a parent it gives an empty list and no children.
    const QList<DSManagedObject *> rows = parent.isValid() ? m_models.value(itemAtIndex(parent)) : m_tables;
    return row < rows.size() ? createIndex(row, column, rows[row]) : QModelIndex();
}

QModelIndex DSTableOutlineDelegate::parent(const QModelIndex &child) const
{
    // Works from the cached maps instead of asking the model for its table, so the answer fits the
    // rows last announced even if the store has changed since. An invalid child finds no table and
    // gets an invalid parent.
    DSManagedObject *item = itemAtIndex(child);
    if (m_tables.contains(item))
        return {};
    DSManagedObject *table = m_tableOfModel.value(item);
    const int row = int(m_tables.indexOf(table));
    return row >= 0 ? createIndex(row, 0, table) : QModelIndex();
}

int DSTableOutlineDelegate::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(m_tables.size());
    // constFind() looks up without adding an entry, and a model, which has none, counts zero rows.
    const auto models = m_models.constFind(itemAtIndex(parent));
    return models == m_models.cend() ? 0 : int(models->size());
}

int DSTableOutlineDelegate::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DSTableOutlineDelegate::data(const QModelIndex &index, int role) const
{
    DSManagedObject *item = itemAtIndex(index);
    // At most one of the two casts succeeds, and the cases below test both.
    auto *table = ds_object_cast<DSTable>(item);
    auto *model = ds_object_cast<DSRegressionModel>(item);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    // A name too long for the sidebar is elided in its middle: the tip
    // shows it whole.
    case Qt::ToolTipRole:
        return table ? table->name() : model ? model->name() : QVariant();
    case Qt::DecorationRole:
        if (model)
            return m_modelIcon;
        if (table)
            return table->is_stacked() ? m_longTableIcon : m_dataTableIcon;
        return {};
    case Qt::BackgroundRole:
        // The tint depends on the active table's active column and not only on this row, so a
        // change of that column can alter the colour of other rows.
        if (isForeignTableOfActiveColumn(table, active_table()))
            return QColor::fromRgbF(0.687776f, 0.888175f, 0.928431f);
        return {};
    default:
        return {};
    }
}

bool DSTableOutlineDelegate::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    DSManagedObject *item = itemAtIndex(index);
    if (auto *table = ds_object_cast<DSTable>(item))
        table->setName(value.toString());
    else if (auto *model = ds_object_cast<DSRegressionModel>(item))
        model->setName(value.toString());
    else
        return false;
    // Without a list of roles the signal covers all of them, so the tool tip is refreshed along
    // with the name.
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags DSTableOutlineDelegate::flags(const QModelIndex &index) const
{
    // The root takes drops so that the gaps between tables, whose parent is the invalid index, can
    // be targets.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
           | Qt::ItemIsDropEnabled;
}

QStringList DSTableOutlineDelegate::mimeTypes() const
{
    using namespace DSSidebarTypes;
    // These are the types validateDrop() and its helpers look for; a new kind of drop has to be
    // added in both places.
    return {type(tableIndex), type(table),         type(modelIndex),         type(columnsIndex),
            type(recordsIndex), type(outcomesIndex), type(fields), QStringLiteral("text/uri-list")};
}

QMimeData *DSTableOutlineDelegate::mimeData(const QModelIndexList &indexes) const
{
    // The drop side reads one table index or one table and model pair, so a drag of several rows
    // is refused here.
    if (indexes.size() != 1)
        return nullptr;
    DSManagedObject *item = itemAtIndex(indexes.first());
    if (auto *table = ds_object_cast<DSTable>(item))
        return new DSTableMimeData(table);
    if (auto *model = ds_object_cast<DSRegressionModel>(item); model && model->table()) {
        // Model 1 of table 3 travels as "3-1", which numbers() splits back into 3 and 1 in
        // validateDrop() and moveModel(). A model without a table has no such address and cannot
        // be dragged.
        auto *data = new QMimeData;
        data->setData(type(DSSidebarTypes::modelIndex),
                      QStringLiteral("%1-%2").arg(model->table()->index()).arg(model->index()).toLatin1());
        return data;
    }
    return nullptr;
}

Operation DSTableOutlineDelegate::validateDrop(const QMimeData *data, Source source, const QModelIndex &parent,
                                               int row) const
{
    using namespace DSSidebarTypes;
    if (!data || !m_document)
        return Operation::None;
    // Qt passes row -1 for a drop on an item and the gap's row otherwise. With an invalid parent
    // and row -1, the empty area, neither flag below is set.
    DSManagedObject *target = itemAtIndex(parent);
    const bool betweenTables = !target && row != -1;
    const bool onItem = target && row == -1;
    switch (source) {
    // The table index is tested before anything else because a table dragged from here may offer
    // its archive too; within its own sidebar it is moved, not copied.
    case Source::ThisSidebar:
        if (data->hasFormat(type(tableIndex)))
            return betweenTables ? Operation::Every : Operation::None;
        if (data->hasFormat(type(modelIndex))) {
            // A model can only change places within its own table: the first number of its data
            // must be the index of the table whose gap it is over. With "3-1", gaps under table 3
            // accept it and those under table 2 do not.
            auto *table = ds_object_cast<DSTable>(target);
            const QList<qint64> indexes = numbers(data, modelIndex);
            return table && row != -1 && !indexes.isEmpty() && indexes.first() == table->index() ? Operation::Every
                                                                                                 : Operation::None;
        }
        return Operation::None;
    case Source::StatsOutline:
        return onItem && data->hasFormat(type(columnsIndex)) ? validateColumnsDrop(target) : Operation::None;
    case Source::OutcomeOutline: {
        const bool onActiveTable = onItem && ds_object_cast<DSTable>(target) == active_table();
        return onActiveTable && data->hasFormat(type(outcomesIndex)) ? Operation::Copy : Operation::None;
    }
    case Source::RecordsGrid: {
        auto *model = onItem ? ds_object_cast<DSRegressionModel>(target) : nullptr;
        // The model's table is tested on its own, since a missing table and a missing active table
        // would otherwise compare equal.
        const bool onModelOfActiveTable = model && model->table() && model->table() == active_table();
        return onModelOfActiveTable && data->hasFormat(type(recordsIndex)) ? Operation::Every : Operation::None;
    }
    case Source::OtherSidebar:
    case Source::Other:
        return validateTableDrop(data, source, betweenTables);
    }
    return Operation::None;
}

Operation DSTableOutlineDelegate::validateTableDrop(const QMimeData *data, Source source, bool betweenTables) const
{
    using namespace DSSidebarTypes;
    if (!betweenTables)
        return Operation::None;
    // Only the archive can be used from another sidebar, as a table index means something only in
    // its own document. A stacked table offers no archive and is refused by the next test.
    if (data->hasFormat(type(table)))
        return source == Source::OtherSidebar ? Operation::Every : Operation::Copy;
    if (source == Source::OtherSidebar)
        return Operation::None;
    if (data->hasFormat(type(fields)))
        return Operation::Copy;
    if (!data->hasUrls())
        return Operation::None;
    // An extension counts in its lower- and upper-case forms only.
    const QStringList extensions = DSFileMenuDelegate::allSupportedFileExtensions();
    // One file with an unsupported extension refuses the whole drop. suffix() is the part after
    // the last dot, so "a.b.c" counts as "c".
    for (const QUrl &url : data->urls())
        if (!extensions.contains(QFileInfo(url.path()).suffix()))
            return Operation::None;
    return Operation::Copy;
}

Operation DSTableOutlineDelegate::validateColumnsDrop(DSManagedObject *target) const
{
    DSTable *active = active_table();
    if (!active)
        return Operation::None;
    // Columns can be added to a model only if it belongs to the active table, because the dragged
    // numbers are positions in that table.
    if (auto *model = ds_object_cast<DSRegressionModel>(target))
        return model->table() == active ? Operation::Every : Operation::None;
    auto *table = ds_object_cast<DSTable>(target);
    if (!table || table == active)
        return Operation::None;
    // A join needs a text or numeric column somewhere in the active table and a text or numeric
    // column in first place in the target. The sheet must exist as well, since joinColumns() works
    // through it.
    const QList<DSColumn *> columns = active->columns();
    const QList<DSColumn *> targetColumns = table->sortedColumns();
    const bool joinable = std::any_of(columns.begin(), columns.end(), isTextOrNumeric) && !targetColumns.isEmpty()
                          && isTextOrNumeric(targetColumns.first());
    return joinable && m_document->sheetDelegate(QStringLiteral("joined_column_sheet_delegate")) ? Operation::Every
                                                                                                 : Operation::None;
}

bool DSTableOutlineDelegate::acceptDrop(const QMimeData *data, Source source, const QModelIndex &parent, int row)
{
    using namespace DSSidebarTypes;
    // Cleared on each drop, so that lastError() speaks of the latest one only.
    m_lastError.clear();
    // Passing this test also guarantees non-null data and a document, which the helpers below use
    // without checking again.
    if (validateDrop(data, source, parent, row) == Operation::None)
        return false;
    // The moves stand before the archive test further down; a table dragged within this sidebar
    // would otherwise be copied, since its data can offer the archive as well.
    if (source == Source::ThisSidebar && data->hasFormat(type(tableIndex)))
        return moveTable(data, row);
    if (source == Source::ThisSidebar && data->hasFormat(type(modelIndex)))
        return moveModel(data, row);
    // Validation let these through only with their own type and target.
    if (source == Source::RecordsGrid)
        return predictRecords(data, ds_object_cast<DSRegressionModel>(itemAtIndex(parent)));
    if (source == Source::OutcomeOutline)
        return copyResiduals(data);
    if (data->hasFormat(type(table)))
        return copyTables(data, row);
    if (data->hasFormat(type(columnsIndex)) && ds_object_cast<DSTable>(itemAtIndex(parent)))
        return joinColumns(data, ds_object_cast<DSTable>(itemAtIndex(parent)));
    if (data->hasFormat(type(columnsIndex)))
        return includeColumns(data, ds_object_cast<DSRegressionModel>(itemAtIndex(parent)));
    if (data->hasUrls())
        return importFiles(data, row);
    m_document->refreshView(this);
    return true;
}

bool DSTableOutlineDelegate::moveTable(const QMimeData *data, int row)
{
    const QList<qint64> from = numbers(data, DSSidebarTypes::tableIndex);
    DSDataRoot *root = m_document->data_root();
    // The object is looked up before the move, because its index may belong to another table
    // afterwards; activateItem() then works with the object.
    DSTable *table = from.isEmpty() ? nullptr : root->tableAtIndex(from.first());
    if (!table)
        return false;
    root->moveTableAtIndex(from.first(), destination(from.first(), row));
    m_document->managedObjectContext()->processPendingChanges();
    // The rows come first, so that the item has its place in the sidebar before activateItem()
    // refreshes the view.
    reload();
    activateItem(table);
    return true;
}

bool DSTableOutlineDelegate::moveModel(const QMimeData *data, int row)
{
    const QList<qint64> indexes = numbers(data, DSSidebarTypes::modelIndex);
    // Exactly two numbers are needed, table then model. For "3-0" dropped in gap 2, model 0 of
    // table 3 goes to index 1.
    DSTable *table = indexes.size() == 2 ? m_document->data_root()->tableAtIndex(indexes[0]) : nullptr;
    auto *model = table ? ds_object_cast<DSRegressionModel>(table->regressionModelAtIndex(indexes[1])) : nullptr;
    if (!model)
        return false;
    table->moveRegressionModelAtIndex(indexes[1], destination(indexes[1], row));
    m_document->managedObjectContext()->processPendingChanges();
    reload();
    activateItem(model);
    return true;
}

bool DSTableOutlineDelegate::copyTables(const QMimeData *data, int row)
{
    DSDataRoot *root = m_document->data_root();
    DSManagedObjectContext *context = m_document->managedObjectContext();
    DSUndoManager *undo = context->undoManager();
    // The group spans both outcomes, insertion and removal of what the archive brought. Any return
    // added between here and endUndoGrouping() would leave it open.
    if (undo)
        undo->beginUndoGrouping();
    DSError error;
    const DSObjectList objects = root->insertObjectsFromArchive(data->data(type(DSSidebarTypes::table)), &error);
    // The dragged table must be the first object of the archive; the others are what it depends
    // on.
    auto *table = objects.isEmpty() ? nullptr : ds_object_cast<DSTable>(objects.first());
    if (table) {
        root->insertTable(table, row);
        table->setData_root(root);
    } else {
        // Whatever came before the dragged object is not a table: undo it.
        for (DSManagedObject *object : objects)
            context->deleteObject(object);
        if (error.localizedDescription.isEmpty())
            error = ds_make_error(1, QStringLiteral("The dragged data holds no table."));
    }
    // Done while the group is still open, so that whatever the pending changes register for undo
    // falls into the same step.
    context->processPendingChanges();
    if (undo)
        undo->endUndoGrouping();
    // The error is shown only after the group is closed. The rows are left alone, as no table was
    // added.
    if (!table) {
        m_lastError = error.localizedDescription;
        m_document->presentError(error);
        return false;
    }
    reload();
    activateItem(table);
    return true;
}

QList<DSColumn *> DSTableOutlineDelegate::droppedColumns(const QMimeData *data) const
{
    // Columns keep the order of the drag, and a position that yields no column is left out without
    // failing the rest.
    QList<DSColumn *> columns;
    DSTable *active = active_table();
    for (qint64 i : numbers(data, DSSidebarTypes::columnsIndex))
        if (DSColumn *column = active ? active->columnAtIndex(i) : nullptr)
            columns.append(column);
    return columns;
}

bool DSTableOutlineDelegate::includeColumns(const QMimeData *data, DSRegressionModel *model)
{
    DSTable *active = active_table();
    if (!model || !active)
        return false;
    // Columns are not sidebar rows, so a rebuild of the panels is enough and reload() is not
    // called.
    model->ensureColumnsAreIncluded(droppedColumns(data));
    m_document->activeModelNeedsPanelsRebuilt(this);
    return true;
}

bool DSTableOutlineDelegate::predictRecords(const QMimeData *data, DSRegressionModel *model)
{
    // For "5-2-7" only record 5 is used. In a table of 10 records the numbers 0 to 9 pass the
    // check, which comes before the undo group so that a refused drop leaves no empty step.
    DSTable *table = model ? model->table() : nullptr;
    // The first record dragged is the one predicted; a number that names
    // no record of the table makes no prediction.
    const QList<qint64> records = numbers(data, DSSidebarTypes::recordsIndex);
    if (!table || records.isEmpty() || records.first() < 0 || records.first() >= table->num_records())
        return false;
    DSManagedObjectContext *context = m_document->managedObjectContext();
    DSUndoManager *undo = context->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    // If no prediction is made, the code still goes on, so that the undo group is closed.
    if (DSPrediction *prediction = model->insertNewPrediction())
        prediction->createPredictionAssumptionsFromRecord(records.first());
    context->processPendingChanges();
    if (undo)
        undo->endUndoGrouping();
    // The row shows even under a table the user had collapsed; the model
    // side shows the active model, so the one that took the prediction
    // becomes it.
    if (DSTableOutlineView *sidebar = m_document->tables_table())
        sidebar->expand(indexOfItem(table));
    activateItem(model);
    return true;
}

bool DSTableOutlineDelegate::copyResiduals(const QMimeData *data)
{
    const QList<DSColumn *> made = ds_copy_outcome_result_columns(m_document, DSModelResultColumns::Residuals,
                                                                  numbers(data, DSSidebarTypes::outcomesIndex));
    if (made.isEmpty())
        m_document->refreshView(this);
    return true;
}

bool DSTableOutlineDelegate::joinColumns(const QMimeData *data, DSTable *local)
{
    DSTable *active = active_table();
    if (!local || !active)
        return false;
    // True means that the sheet was asked for, not that columns were added.
    DSJoinedColumnSheetDelegate::showForNewColumns(m_document, droppedColumns(data), active, local);
    return true;
}

bool DSTableOutlineDelegate::importFiles(const QMimeData *data, int row)
{
    // The importer and the gap's row go to the document. Unlike copyTables(), this neither reloads
    // nor activates, so imported tables get rows only at a later reload().
    m_document->beginImport(std::make_shared<DSDataImporterMultiple>(data->urls()), row);
    return true;
}

void DSTableOutlineDelegate::activateItem(DSManagedObject *item)
{
    // The flag keeps a nested call, set off by the changes below, from running while the first is
    // still at work.
    if (!m_document || m_document->is_updating())
        return;
    DSTable *next = nullptr;
    m_document->setIs_updating(true);
    DSDataRoot *root = m_document->data_root();
    if (auto *table = ds_object_cast<DSTable>(item)) {
        // Choosing a table marks the models of all tables, not just its own, for a new regression
        // and new panels.
        for (DSTable *each : root->tables())
            for (auto *model : ds_objects_cast<DSRegressionModel>(each->sortedRegressionModels())) {
                model->setNeeds_regression(true);
                model->setNeeds_panels_rebuilt(true);
            }
        table->setShowTable(true);
        next = table;
    } else if (auto *model = ds_object_cast<DSRegressionModel>(item); model && model->table()) {
        // A model without an active outcome gets its first one, before it becomes its table's
        // active model.
        if (!model->active_outcome())
            model->setActive_outcome(model->outcomeVariableAtIndex(0));
        model->table()->setActive_model(model);
        model->table()->setShowModel(true);
        next = model->table();
    } else {
        // With no item, or a model without a table, the active table stays as it is, but the
        // refreshes below still run.
        next = m_document->active_table();
    }
    // Has to come before setActive_table(), after which the previous table could no longer be
    // reached this way. It also runs when the table stays the same.
    if (DSTable *previous = m_document->active_table())
        if (DSRegressionModel *model = previous->active_model())
            model->unloadDataMatrix();
    m_document->setActive_table(next);
    // Cleared before the refreshes, so that a selection they bring about is not turned away by the
    // test at the top.
    m_document->setIs_updating(false);
    // With no table left to show, the records pane and the filters are skipped and only the view
    // is refreshed.
    if (!next) {
        m_document->refreshView(this);
        return;
    }
    // The model pane rebuilds its results in its own refresh.
    if (next->showTable())
        if (DSStatDocumentViewDelegate *records = m_document->pane(DSPaneIds::records))
            records->columnsDidChange();
    m_document->refreshFiltersWithButtons(this);
    m_document->refreshView(this);
}
