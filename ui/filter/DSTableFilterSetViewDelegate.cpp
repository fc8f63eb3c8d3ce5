#include "ui/filter/DSTableFilterSetViewDelegate.h"

#include "filter/DSTableFilterSet.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/DSNib.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/filter/DSFilterSetTableDelegate.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QObjectList buildFilterSetPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("filter_set_popover"));
    auto *layout = new QVBoxLayout(popover);
    layout->addWidget(new QLabel(QStringLiteral("Filter Sets")));
    auto *table = named(new QTableView, QStringLiteral("filter_set_table"));
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDragEnabled(true);
    table->setDropIndicatorShown(true);
    table->setMinimumSize(240, 160);
    layout->addWidget(table);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(named(new QPushButton(QStringLiteral("+")), QStringLiteral("add_button")));
    buttons->addWidget(named(new QPushButton(QStringLiteral("\u2212")), QStringLiteral("delete_button")));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return {popover};
}

} // namespace

DSTableFilterSetViewDelegate::DSTableFilterSetViewDelegate() = default;

DSTableFilterSetViewDelegate::~DSTableFilterSetViewDelegate()
{
    DSTableFilterSetViewDelegate::teardown();
}

DSTableFilterSetViewDelegate::Outlets DSTableFilterSetViewDelegate::bind(const QObjectList &objects)
{
    return {
        .filterSetPopover = ds_bind_outlet<DSPopover>(objects, "filter_set_popover"),
        .filterSetTable = ds_bind_outlet<QTableView>(objects, "filter_set_table"),
        .addButton = ds_bind_outlet<QPushButton>(objects, "add_button"),
        .deleteButton = ds_bind_outlet<QPushButton>(objects, "delete_button"),
    };
}

void DSTableFilterSetViewDelegate::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentFilterSet"), buildFilterSetPopover);
}

QTableView *DSTableFilterSetViewDelegate::filter_set_table() const
{
    return m_ui.filterSetTable;
}

QPushButton *DSTableFilterSetViewDelegate::add_button() const
{
    return m_ui.addButton;
}

QPushButton *DSTableFilterSetViewDelegate::delete_button() const
{
    return m_ui.deleteButton;
}

void DSTableFilterSetViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    QTableView *table = m_ui.filterSetTable;
    setPopover(m_ui.filterSetPopover);
    m_source = std::make_unique<DSFilterSetTableDelegate>(this);
    m_source->setTable(table);
    m_connections << QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                      [this] { tableViewSelectionDidChange(); });
    m_connections << QObject::connect(m_ui.addButton, &QPushButton::clicked, this, [this] { createFilterSet(); });
    m_connections << QObject::connect(m_ui.deleteButton, &QPushButton::clicked, this, [this] { deleteFilterSet(); });
    // Delete follows the delete button: refused while it is disabled.
    auto *remove = new QAction(table);
    remove->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    remove->setShortcutContext(Qt::WidgetShortcut);
    table->addAction(remove);
    m_connections << QObject::connect(remove, &QAction::triggered, this, [this] { m_ui.deleteButton->click(); });
    DSStatDocumentPopoverViewDelegate::didLoadNib();
}

void DSTableFilterSetViewDelegate::teardown()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    m_source.reset();
    m_ui = {};
    if (QWidget *shown = popover())
        delete shown;
    DSStatDocumentPopoverViewDelegate::teardown();
}

void DSTableFilterSetViewDelegate::refreshView(QObject *)
{
    QTableView *table = filter_set_table();
    if (m_isRefreshing || !table || !m_source)
        return;
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    m_source->reload();
    DSDocumentContext *window = document();
    DSTable *active = window ? window->active_table() : nullptr;
    DSTableFilterSet *set = active ? active->active_filter_set() : nullptr;
    if (set)
        table->selectRow(int(set->index()));
    else
        table->clearSelection();
    delete_button()->setEnabled(m_source->rowCount() > 1);
}

void DSTableFilterSetViewDelegate::createFilterSet()
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    if (!table)
        return;
    DSTableFilterSet *active = table->active_filter_set();
    auto *set = window->managedObjectContext()->insertNewObject<DSTableFilterSet>(QStringLiteral("DSTableFilterSet"));
    if (!set)
        return;
    table->insertFilterSet(set, active ? active->index() + 1 : 0);
    set->setObject(table, QStringLiteral("owner"));
    table->setActive_filter_set(set);
    window->refreshView(add_button());
}

void DSTableFilterSetViewDelegate::deleteFilterSet()
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    DSTableFilterSet *set = table ? table->active_filter_set() : nullptr;
    if (!set || table->objectsForKey(QStringLiteral("filter_sets")).size() <= 1)
        return;
    window->managedObjectContext()->deleteObject(set);
    window->managedObjectContext()->processPendingChanges();
    window->refreshView(delete_button());
}

void DSTableFilterSetViewDelegate::tableViewSelectionDidChange()
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    QTableView *view = filter_set_table();
    if (m_isRefreshing || !table || !view)
        return;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    table->setActive_filter_set(rows.isEmpty() ? nullptr
                                               : ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(rows.first().row())));
    window->refreshView(view);
}
