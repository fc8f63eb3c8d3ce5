#include "ui/sheets/DSStackedTableSheetDelegate.h"

#include "derived/DSNumericSourceIndexColumn.h"
#include "derived/DSStackedTable.h"
#include "derived/DSTextSourceNameColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/sheets/ds_column_popups.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableWidget>

namespace {

enum FixedColumn { NameColumn, EnabledColumn, FirstLongColumn };

const char *const k_longColumnIdentifier = "column%1";

bool isSourceColumn(const DSColumn *column)
{
    return dynamic_cast<const DSTextSourceNameColumn *>(column) ||
           dynamic_cast<const DSNumericSourceIndexColumn *>(column);
}

QList<DSColumn *> longColumnsOf(DSStackedTable *stacked)
{
    QList<DSColumn *> columns;
    if (stacked)
        for (DSColumn *column : stacked->sortedColumns())
            if (!isSourceColumn(column))
                columns << column;
    return columns;
}

} // namespace

bool DSStackedTableSheetDelegate::inputIsCompatible(DSColumn *column, DSColumn *stackedColumn)
{
    if (!column || !stackedColumn || isSourceColumn(stackedColumn))
        return false;
    // The stacked column's own kind is the kind of the entity it was made as.
    if (auto *time = ds_kind_cast<DSTimeColumn>(stackedColumn)) {
        auto *input = ds_kind_cast<DSTimeColumn>(column);
        return input && input->relativeTimeUnit() == time->relativeTimeUnit();
    }
    if (ds_kind_cast<DSIndicatorColumn>(stackedColumn))
        return ds_kind_cast<DSIndicatorColumn>(column);
    if (ds_kind_cast<DSTextColumn>(stackedColumn))
        return ds_kind_cast<DSTextColumn>(column);
    if (ds_kind_cast<DSNumericColumn>(stackedColumn))
        return ds_kind_cast<DSNumericColumn>(column);
    return false;
}

QTableWidget *DSStackedTableSheetDelegate::tables_table() const
{
    return m_ui.tablesTable;
}

void DSStackedTableSheetDelegate::didLoadNib()
{
    DSColumnDefinitionSheetDelegate::didLoadNib();
    m_ui = bind(top_level_objects());
    QAbstractButton *all = m_ui.selectAllButton;
    QAbstractButton *none = m_ui.deselectAllButton;
    QObject::connect(all, &QAbstractButton::clicked, this, [this, all] { selectAll(all); });
    QObject::connect(none, &QAbstractButton::clicked, this, [this, none] { deselectAll(none); });
    QObject::connect(m_ui.tablesTable, &QTableWidget::itemChanged, this,
                     [this](QTableWidgetItem *item) { enabledChanged(item); });
}

void DSStackedTableSheetDelegate::showForTable(DSDocumentContext *document, DSStackedTable *table)
{
    auto *sheet = sheetToShow<DSStackedTableSheetDelegate>(document, QStringLiteral("stacked_table_sheet_delegate"));
    if (!sheet)
        return;
    sheet->setStacked_table(table);
    sheet->showSheet(document->windowForSheet());
}

QList<DSTable *> DSStackedTableSheetDelegate::inputTables() const
{
    QList<DSTable *> tables;
    if (DSDataRoot *root = document() ? document()->data_root() : nullptr)
        for (DSTable *table : root->sortedTables())
            if (!table->is_stacked())
                tables << table;
    return tables;
}

DSTable *DSStackedTableSheetDelegate::inputTableAtIndex(int row) const
{
    return inputTables().value(row);
}

DSColumn *DSStackedTableSheetDelegate::longColumnForTableColumn(int column) const
{
    QTableWidget *view = tables_table();
    QTableWidgetItem *header = view && column >= 0 ? view->horizontalHeaderItem(column) : nullptr;
    const QString identifier = header ? header->data(Qt::UserRole).toString() : QString();
    if (!m_stackedTable || !identifier.startsWith(QStringLiteral("column")))
        return nullptr;
    bool ok = false;
    const qint64 index = identifier.mid(6).toLongLong(&ok);
    return ok ? m_stackedTable->columnAtIndex(index) : nullptr;
}

QComboBox *DSStackedTableSheetDelegate::popupAt(int row, int column) const
{
    QTableWidget *view = tables_table();
    return view ? qobject_cast<QComboBox *>(view->cellWidget(row, column)) : nullptr;
}

QComboBox *DSStackedTableSheetDelegate::makePopup(DSTable *table, DSColumn *longColumn)
{
    auto *popup = new QComboBox;
    ds_add_tagged_item(popup, QString(), -1);
    auto *items = qobject_cast<QStandardItemModel *>(popup->model());
    for (DSColumn *column : table->sortedColumns()) {
        ds_add_tagged_item(popup, column->name(), column->index());
        // An incompatible column cannot be chosen.
        if (items && !inputIsCompatible(column, longColumn))
            items->item(popup->count() - 1)->setEnabled(false);
    }
    DSColumn *input = longColumn->inputColumnForTable(table);
    ds_select_tag(popup, input ? input->index() : -1);
    // Only an input table's columns feed the stacked table.
    popup->setEnabled(m_stackedTable->containsInputTable(table));
    QObject::connect(popup, &QComboBox::activated, this, [this, table, longColumn, popup] {
        const qint64 tag = ds_selected_tag(popup);
        setInputColumn(tag >= 0 ? table->columnAtIndex(tag) : nullptr, table, longColumn);
        // The pop-ups are rebuilt once this signal has been handled.
        QMetaObject::invokeMethod(this, [this] { rebuildColumnsTable(); }, Qt::QueuedConnection);
    });
    return popup;
}

void DSStackedTableSheetDelegate::rebuildColumnsTable()
{
    QTableWidget *view = tables_table();
    if (!view || !m_stackedTable)
        return;
    m_rebuilding = true;
    const QList<DSColumn *> longColumns = longColumnsOf(m_stackedTable);
    const QList<DSTable *> tables = inputTables();
    view->clear();
    view->setColumnCount(int(FirstLongColumn + longColumns.size()));
    view->setRowCount(int(tables.size()));
    QStringList headers{QStringLiteral("Table"), QStringLiteral("Stack")};
    for (DSColumn *column : longColumns)
        headers << column->name();
    view->setHorizontalHeaderLabels(headers);
    view->horizontalHeaderItem(NameColumn)->setData(Qt::UserRole, QStringLiteral("name"));
    view->horizontalHeaderItem(EnabledColumn)->setData(Qt::UserRole, QStringLiteral("enabled"));
    for (int c = 0; c < longColumns.size(); ++c)
        view->horizontalHeaderItem(FirstLongColumn + c)
            ->setData(Qt::UserRole, QString::fromLatin1(k_longColumnIdentifier).arg(longColumns[c]->index()));
    for (int row = 0; row < tables.size(); ++row) {
        DSTable *table = tables[row];
        auto *name = new QTableWidgetItem(table->name());
        name->setFlags(Qt::ItemIsEnabled);
        view->setItem(row, NameColumn, name);
        auto *enabled = new QTableWidgetItem;
        enabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        enabled->setCheckState(m_stackedTable->containsInputTable(table) ? Qt::Checked : Qt::Unchecked);
        view->setItem(row, EnabledColumn, enabled);
        for (int c = 0; c < longColumns.size(); ++c)
            view->setCellWidget(row, FirstLongColumn + c, makePopup(table, longColumns[c]));
    }
    view->resizeColumnsToContents();
    m_rebuilding = false;
}

void DSStackedTableSheetDelegate::enabledChanged(QTableWidgetItem *item)
{
    if (m_rebuilding || !isShown() || !m_stackedTable || item->column() != EnabledColumn)
        return;
    DSTable *table = inputTableAtIndex(item->row());
    if (!table)
        return;
    if (item->checkState() == Qt::Checked)
        addInputTable(table);
    else
        m_stackedTable->removeInputTable(table);
    QMetaObject::invokeMethod(this, [this] { rebuildColumnsTable(); }, Qt::QueuedConnection);
}

void DSStackedTableSheetDelegate::addInputTable(DSTable *table)
{
    if (!m_stackedTable || !table || m_stackedTable->containsInputTable(table))
        return;
    m_stackedTable->addInputTable(table);
    // For equal names the later column wins.
    QHash<QString, DSColumn *> byName;
    for (DSColumn *column : table->sortedColumns())
        if (!column->name().isEmpty())
            byName.insert(column->name(), column);
    for (DSColumn *longColumn : longColumnsOf(m_stackedTable)) {
        DSColumn *column = longColumn->name().isEmpty() ? nullptr : byName.value(longColumn->name());
        if (inputIsCompatible(column, longColumn)) {
            longColumn->addInputColumn(column);
            longColumn->recursivePurge();
        }
    }
}

void DSStackedTableSheetDelegate::setInputColumn(DSColumn *column, DSTable *table, DSColumn *longColumn)
{
    if (!m_stackedTable || !table || !longColumn)
        return;
    if (DSColumn *old = longColumn->inputColumnForTable(table))
        longColumn->removeInputColumn(old);
    if (column && inputIsCompatible(column, longColumn)) {
        longColumn->addInputColumn(column);
        for (DSTable *other : m_stackedTable->sortedInputTables()) {
            if (other == table || longColumn->inputColumnForTable(other))
                continue;
            for (DSColumn *candidate : other->sortedColumns())
                if (candidate->name() == column->name() && inputIsCompatible(candidate, longColumn)) {
                    longColumn->addInputColumn(candidate);
                    break;
                }
        }
    }
    longColumn->recursivePurge();
}

void DSStackedTableSheetDelegate::selectAll(QObject *)
{
    if (!isShown() || !m_stackedTable)
        return;
    for (DSTable *table : inputTables()) {
        addInputTable(table);
        document()->managedObjectContext()->processPendingChanges();
    }
    rebuildColumnsTable();
}

void DSStackedTableSheetDelegate::deselectAll(QObject *)
{
    if (!isShown() || !m_stackedTable)
        return;
    for (DSTable *table : m_stackedTable->sortedInputTables()) {
        m_stackedTable->removeInputTable(table);
        document()->managedObjectContext()->processPendingChanges();
    }
    rebuildColumnsTable();
}

DSStackedTable *DSStackedTableSheetDelegate::makeStackedTable(DSTable *active)
{
    DSManagedObjectContext *context = document()->managedObjectContext();
    auto *stacked = context->insertNewObject<DSStackedTable>(QStringLiteral("DSStackedTable"));
    if (!stacked)
        return nullptr;
    // One stacked column per column of the active table, in its order.
    for (DSColumn *column : active->sortedColumns()) {
        const QString entity = column->stackedColumnEntityName();
        auto *longColumn = entity.isEmpty() ? nullptr : context->insertNewObject<DSColumn>(entity);
        if (!longColumn)
            continue;
        longColumn->decodeAttributes(column->encodedManagedObject());
        // A derived column stores no name (it shows the one its definition
        // suggests): the stacked column takes the name shown.
        longColumn->setName(column->name());
        longColumn->addInputColumn(column);
        stacked->insertNewColumns({longColumn}, stacked->columns().size());
    }
    stacked->tearDownColumnArray();
    stacked->makeDependencies();
    stacked->addInputTable(active);
    context->processPendingChanges();
    return stacked;
}

void DSStackedTableSheetDelegate::showSheet(QWidget *window)
{
    DSDocumentContext *document = this->document();
    const bool refused = !document || isShown() || document->attached_sheet();
    // The base opens the undo group first, so that a new table is inside it.
    DSColumnDefinitionSheetDelegate::showSheet(window);
    if (refused || !isShown())
        return;
    m_tableIsNew = !m_stackedTable;
    if (m_tableIsNew) {
        DSTable *active = document->active_table();
        m_stackedTable = active ? makeStackedTable(active) : nullptr;
    }
    rebuildColumnsTable();
}

void DSStackedTableSheetDelegate::saveSheet(QObject *sender)
{
    DSDocumentContext *document = this->document();
    if (!isShown() || !document || !m_stackedTable)
        return;
    DSStackedTable *stacked = m_stackedTable;
    if (m_tableIsNew) {
        DSManagedObjectContext *context = document->managedObjectContext();
        auto *source = context->insertNewObject<DSColumn>(QStringLiteral("DSTextSourceNameColumn"));
        auto *index = context->insertNewObject<DSColumn>(QStringLiteral("DSNumericSourceIndexColumn"));
        stacked->insertNewColumns({source, index}, 0);
        stacked->setName(QStringLiteral("New Stacked Table"));
        DSDataRoot *root = document->data_root();
        const qint64 count = root->tables().size();
        stacked->setData_root(root);
        document->activateTable(stacked, count);
    }
    DSStatDocumentSheetDelegate::saveSheet(sender);
    document->refreshView(sender);
}

void DSStackedTableSheetDelegate::didEndSheet(QDialog *sheet, int returnCode)
{
    m_stackedTable = nullptr;
    m_tableIsNew = false;
    DSColumnDefinitionSheetDelegate::didEndSheet(sheet, returnCode);
}
