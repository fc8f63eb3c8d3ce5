/*
 * Shows a document's tables and models as a tree and carries out what the user does to them. The
 * delegate is the tree's model and decides about activation and drops; the view turns points, keys
 * and drag sources into questions for it. Selection runs both ways: a user's choice goes through
 * selectionChanged to the delegate, while reloadData and selectItem raise m_mirroring so that
 * their own selection changes activate nothing. Deleting and duplicating change the store first,
 * have the context process that, and then refresh the document's view.
 */
#include "ui/window/DSTableOutlineView.h"

#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSRegressionModel.h"
#include "ui/DSApplication.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/document/ds_pane_ids.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>

namespace {

using Operation = DSTableOutlineDelegate::Operation;
using Source = DSTableOutlineDelegate::Source;

// A move is offered only for Operation::Every dragged within this sidebar; the same operation from
// another sidebar is a copy.
Qt::DropAction dropAction(Operation operation, Source source)
{
    if (operation == Operation::None)
        return Qt::IgnoreAction;
    return operation == Operation::Every && source == Source::ThisSidebar ? Qt::MoveAction : Qt::CopyAction;
}

} // namespace

DSDocumentContext *DSTableOutlineView::document() const
{
    return m_document;
}

DSTableOutlineView::DSTableOutlineView(QWidget *parent) : QTreeView(parent), m_delegate(new DSTableOutlineDelegate(this))
{
    setModel(m_delegate);
    // Its rows show the tables' and models' names and kinds, never a
    // column's values: it repaints while a statistic is computed.
    DSApplication::markPaintsFromCaches(this);
    header()->hide();
    // Names keep their starts and ends ("Birth…Weights"), which tell tables
    // of one family apart.
    setTextElideMode(Qt::ElideMiddle);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Keyed by the item's address rather than by the index, which does not outlast a reload.
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { m_collapsed.insert(DSTableOutlineDelegate::itemAtIndex(index)); });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { m_collapsed.remove(DSTableOutlineDelegate::itemAtIndex(index)); });
}

void DSTableOutlineView::setDocument(DSDocumentContext *document)
{
    m_document = document;
    m_delegate->setDocument(document);
    // The set holds addresses of the former document's items, so it is emptied before reloadData
    // reads it.
    m_collapsed.clear();
    reloadData();
}

void DSTableOutlineView::reloadData()
{
    // Held for the whole reload: selectItem sets the flag again, and its rollback restores true,
    // so the guard lasts until this method returns.
    const QScopedValueRollback<bool> mirroring(m_mirroring, true);
    DSManagedObject *selected = selectedItem();
    // A copy, because the expand() calls below send signals whose handler edits m_collapsed.
    const QSet<const void *> collapsed = m_collapsed;
    m_delegate->reload();
    for (int row = 0; row < m_delegate->rowCount(); ++row) {
        const QModelIndex index = m_delegate->index(row, 0);
        if (!collapsed.contains(DSTableOutlineDelegate::itemAtIndex(index)))
            expand(index);
    }
    m_collapsed = collapsed;
    selectItem(selected);
}

void DSTableOutlineView::selectItem(DSManagedObject *item)
{
    const QScopedValueRollback<bool> mirroring(m_mirroring, true);
    const QModelIndex index = m_delegate->indexOfItem(item);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
}

DSManagedObject *DSTableOutlineView::selectedItem() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : DSTableOutlineDelegate::itemAtIndex(rows.first());
}

void DSTableOutlineView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The base class must see mirrored changes too, to repaint the rows; only the activation is
    // held back.
    QTreeView::selectionChanged(selected, deselected);
    if (!m_mirroring)
        m_delegate->activateItem(selectedItem());
}

void DSTableOutlineView::deleteSelected()
{
    DSManagedObject *item = selectedItem();
    if (!item) {
        // Nothing to delete: the active table stays as it was.
        if (m_document)
            m_document->beep();
        return;
    }
    deleteItem(item);
}

bool DSTableOutlineView::deleteItem(DSManagedObject *item)
{
    auto *table = ds_object_cast<DSTable>(item);
    auto *model = ds_object_cast<DSRegressionModel>(item);
    // An item that is neither a table nor a model is turned away before its index is asked for.
    // Without a document the refusal is silent.
    if (!m_document || (!table && !model) || item->integerForKey(QStringLiteral("index")) < 0) {
        if (m_document)
            m_document->beep();
        return false;
    }
    DSDataRoot *root = m_document->data_root();
    DSManagedObjectContext *context = m_document->managedObjectContext();
    // Set while the item goes and its successor is chosen; a return added before the matching call
    // would leave it set.
    m_document->setIs_updating(true);
    // The index, the owner and whether the model was active are read now, because the object is
    // deleted below.
    const qint64 i = item->integerForKey(QStringLiteral("index"));
    DSTable *active = m_document->active_table();
    DSTable *owner = model ? model->table() : nullptr;
    const bool wasActiveModel = owner && owner->active_model() == model;
    context->deleteObject(item);
    context->processPendingChanges();
    // Here table is only an address to compare. With tables 0, 1 and 2, deleting 1 shows the table
    // that is now at 1; deleting 2 finds nothing there and falls back to 1.
    if (table == active)
        active = root->tableAtIndex(i) ? root->tableAtIndex(i) : root->tableAtIndex(i - 1);
    // This applies to an owner that is not the active table as well: its active model must not go
    // on pointing to the deleted one.
    if (wasActiveModel) {
        DSManagedObject *next = owner->regressionModelAtIndex(i) ? owner->regressionModelAtIndex(i)
                                                                 : owner->regressionModelAtIndex(i - 1);
        owner->setActive_model(ds_object_cast<DSRegressionModel>(next));
        if (!next)
            owner->setShowTable(true);
    }
    m_document->setActive_table(active);
    m_document->setIs_updating(false);
    if (active) {
        // The records grid lays out the new table's columns.
        if (DSStatDocumentViewDelegate *records = m_document->pane(DSPaneIds::records))
            records->columnsDidChange();
        m_document->refreshFiltersWithButtons(this);
    }
    m_document->refreshView(this);
    return true;
}

bool DSTableOutlineView::duplicateItem(DSManagedObject *item)
{
    auto *table = ds_object_cast<DSTable>(item);
    auto *model = ds_object_cast<DSRegressionModel>(item);
    if (!m_document || (!table && !model))
        return false;
    DSDataRoot *root = m_document->data_root();
    DSError error;
    DSManagedObject *copy = root->duplicateManagedObject(item, &error);
    if (!copy) {
        m_document->presentError(error);
        return false;
    }
    if (table) {
        root->insertTable(ds_object_cast<DSTable>(copy), table->index() + 1);
        ds_object_cast<DSTable>(copy)->setData_root(root);
    } else if (DSTable *owner = model->table()) {
        owner->insertRegressionModel(copy, model->index() + 1);
        copy->setObject(owner, QStringLiteral("table"));
    }
    // The refresh must find the copy in its place, so the changes are processed first.
    m_document->managedObjectContext()->processPendingChanges();
    m_document->refreshView(this);
    return true;
}

QMenu *DSTableOutlineView::contextMenuForRow(const QModelIndex &index)
{
    DSManagedObject *item = DSTableOutlineDelegate::itemAtIndex(index);
    const bool isModel = ds_object_cast<DSRegressionModel>(item);
    auto *menu = new QMenu(this);
    QAction *duplicate = menu->addAction(isModel ? tr("Duplicate Model") : tr("Duplicate Table"));
    QAction *remove = menu->addAction(isModel ? tr("Delete Model") : tr("Delete Table"));
    duplicate->setEnabled(item);
    remove->setEnabled(item);
    connect(duplicate, &QAction::triggered, this, [this, item] { duplicateItem(item); });
    connect(remove, &QAction::triggered, this, [this, item] { deleteItem(item); });
    return menu;
}

void DSTableOutlineView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && state() != EditingState) {
        deleteSelected();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void DSTableOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = contextMenuForRow(indexAt(event->pos()));
    // Each call builds a new menu whose parent is the view; without this attribute they would pile
    // up until the view goes. popup() returns at once, so the menu cannot be deleted here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

Source DSTableOutlineView::sourceKind(const QObject *source) const
{
    if (!source)
        return Source::Other;
    // Must come before the cast below, which this view would pass too.
    if (source == this)
        return Source::ThisSidebar;
    if (qobject_cast<const DSTableOutlineView *>(source))
        return Source::OtherSidebar;
    // inherits() compares class names, so the headers are not needed here, but renaming one of
    // these classes breaks its match without a compiler error.
    if (source->inherits("DSRecordsTableView"))
        return Source::RecordsGrid;
    if (source->inherits("DSStatsOutlineView"))
        return Source::StatsOutline;
    if (source->inherits("DSOutcomeOutlineView"))
        return Source::OutcomeOutline;
    return Source::Other;
}

std::pair<QModelIndex, int> DSTableOutlineView::dropTarget(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {QModelIndex(), m_delegate->rowCount()};
    const QRect rect = visualRect(index);
    // A quarter of the row at each edge, at least 2 pixels, stands for the gap beside it. A
    // 20-pixel row from y = 100 to 119 has a margin of 5: 100 to 104 is before it, 105 to 114 on
    // it, 115 to 119 after it.
    const int margin = std::max(2, rect.height() / 4);
    if (point.y() < rect.top() + margin)
        return {index.parent(), index.row()};
    if (point.y() > rect.bottom() - margin)
        return {index.parent(), index.row() + 1};
    return {index, -1};
}

Operation DSTableOutlineView::validate(QDropEvent *event) const
{
    const auto [parent, row] = dropTarget(event->position().toPoint());
    return m_delegate->validateDrop(event->mimeData(), sourceKind(event->source()), parent, row);
}

void DSTableOutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    // Every drag is let in, because Qt sends move events only after an accepted enter;
    // dragMoveEvent then decides point by point.
    event->acceptProposedAction();
}

void DSTableOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class scrolls at the edges and gives the event its own answer, so it runs first and
    // the lines below overrule it.
    QTreeView::dragMoveEvent(event);
    const Qt::DropAction action = dropAction(validate(event), sourceKind(event->source()));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void DSTableOutlineView::dropEvent(QDropEvent *event)
{
    const auto [parent, row] = dropTarget(event->position().toPoint());
    const Source source = sourceKind(event->source());
    if (m_delegate->acceptDrop(event->mimeData(), source, parent, row)) {
        // A move inside this sidebar is done: the drag must not remove the
        // row again at its source.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // QTreeView::dropEvent is not called, so the scrolling and drag state it would end are reset
    // here, after a refused drop too.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}
