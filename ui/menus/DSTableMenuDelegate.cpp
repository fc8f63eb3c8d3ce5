/*
 * Carries out the Table menu's commands on the document's active table and decides which of them
 * are enabled. Items are recognised by title: menuLayout() names them and validateTitle() compares
 * the same titles in lower case. The commands look up the document and table anew when they run,
 * and several repeat the menu's condition, so calling them directly with nothing suitable active
 * does nothing. Those that add a table set it up, make it active, rebuild the records pane and
 * refresh the view last. Sheets, exports and the copy submenus are left to their own classes.
 */
#include "ui/menus/DSTableMenuDelegate.h"

#include "derived/DSComputeTimeDifferenceColumn.h"
#include "derived/DSStackedTable.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSTimeColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/menus/DSTableCopyMenuDelegate.h"
#include "ui/menus/ds_raw_table_copy.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSTableExportCommands.h"
#include "ui/pivot/ds_table_from_pivot.h"
#include "ui/sheets/DSComposeDateColumnSheetDelegate.h"
#include "ui/sheets/DSComposeTimeColumnSheetDelegate.h"
#include "ui/sheets/DSComputeTimeDifferenceColumnSheetDelegate.h"
#include "ui/sheets/DSStackedTableSheetDelegate.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/document/DSDocumentContext.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// Called after a new table has become active, so that the records pane is built from that table;
// does nothing when the document has no such pane.
void rebuildRecords(DSDocumentContext *document)
{
    if (auto *records = document->paneOf<DSRecordsViewDelegate>())
        records->rebuildRecordsTable();
}

bool hasDateColumn(const DSTable *table)
{
    const QList<DSColumn *> columns = table->columns();
    return std::any_of(columns.begin(), columns.end(), [](DSColumn *column) {
        // The cast gives null for a column of another kind. A time-of-day column is a DSTimeColumn
        // too but holds no date, so it does not count.
        auto *time = ds_kind_cast<DSTimeColumn>(column);
        return time && !time->isTimeOfDay();
    });
}

} // namespace

// Defined here, where DSTableExportCommands is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
DSTableMenuDelegate::~DSTableMenuDelegate() = default;

// The three copy controllers are children of this object and are deleted with it; the export
// commands are owned by the unique_ptr.
DSTableMenuDelegate::DSTableMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent),
      m_copyCategoryLabels(new DSTableCopyMenuDelegate(document, DSTableCopyMenuDelegate::categoryLabels, this)),
      m_copyMissingValues(new DSTableCopyMenuDelegate(document, DSTableCopyMenuDelegate::missingValues, this)),
      m_copyLabelColors(new DSTableCopyMenuDelegate(document, DSTableCopyMenuDelegate::labelColors, this)),
      m_export(std::make_unique<DSTableExportCommands>(document))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSTableMenuDelegate::menuLayout()
{
    // The titles are also the keys of validateTitle(). If one is changed here but not there, its
    // rule no longer matches and the item is enabled whenever a table is active. The commands run
    // without a sender.
    return {tr("&Table"),
            QStringLiteral("table_menu"),
            {{QStringLiteral("New Empty Table"), [this] { createEmptyTable(nullptr); }},
             {QStringLiteral("Duplicate Table"), [this] { duplicateTable(nullptr); }},
             {QStringLiteral("Duplicate Table Data"), [this] { duplicateTableData(nullptr); }},
             {QStringLiteral("New Table From Pivot"), [this] { createTableFromPivot(nullptr); }},
             {QStringLiteral("Delete Table"), [this] { deleteTable(nullptr); }},
             {QString(), {}},
             {QStringLiteral("New Stacked Table..."), [this] { createStackedTable(nullptr); }},
             {QStringLiteral("Edit Stacked Table..."), [this] { editStackedTable(nullptr); }},
             {QStringLiteral("Apply Frequency Weights"), [this] { toggleFrequencyWeights(nullptr); }},
             {QString(), {}},
             {QStringLiteral("New Constant Column..."), [this] { createConstantColumn(nullptr); }},
             {QStringLiteral("New Date Column..."), [this] { createDateCompositionColumn(nullptr); }},
             {QStringLiteral("New Time Column..."), [this] { createTimeCompositionColumn(nullptr); }},
             {QStringLiteral("Date Calculation..."), [this] { performDateCalculation(nullptr); }},
             {QString(), {}},
             {QStringLiteral("Export Covariate Table"), [this] { m_export->exportCovariateTable(); }},
             {QStringLiteral("Export Summary Image"), [this] { m_export->exportSummaryImage(); }},
             {QStringLiteral("Export Covariate Image"), [this] { m_export->exportCovariateImage(); }},
             {QString(), {}}}};
}

QMenu *DSTableMenuDelegate::makeTableMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    // MenuLayout cannot say that an item is checkable, so this is set once the menu exists.
    for (QAction *item : menu->actions())
        if (hasTitle(item, "apply frequency weights"))
            item->setCheckable(true);
    menu->addMenu(m_copyCategoryLabels->makeMenu(menu));
    menu->addMenu(m_copyMissingValues->makeMenu(menu));
    menu->addMenu(m_copyLabelColors->makeMenu(menu));
    return menu;
}

void DSTableMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    DSStatDocumentMenuDelegate::menuNeedsUpdate(menu);
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    // Read from the table at each opening, because a click flips the mark of a checkable item by
    // itself, even when toggleFrequencyWeights() refuses with a beep and changes nothing.
    for (QAction *item : menu->actions())
        if (hasTitle(item, "apply frequency weights"))
            item->setChecked(table && table->apply_frequency_weights());
}

bool DSTableMenuDelegate::validateItem(const QAction *item) const
{
    return validateTitle(item->text());
}

// Tests the most basic condition first: without an active table one command remains, and the rules
// after that may use the table freely. Each rule returns at once, so a title is judged by the
// first one it matches.
bool DSTableMenuDelegate::validateTitle(const QString &title) const
{
    DSDocumentContext *document = this->document();
    const QString key = titleKey(title);
    DSTable *table = document ? document->active_table() : nullptr;
    // An empty table needs only a document to go into; every other title is disabled here.
    if (!table)
        return document && key == QStringLiteral("new empty table");
    if (key == QStringLiteral("new table from pivot"))
        return !table->sortedPivots().isEmpty();
    if (key == QStringLiteral("new stacked table..."))
        return !table->is_stacked();
    if (key == QStringLiteral("edit stacked table..."))
        return table->is_stacked();
    // Matches the cast in toggleFrequencyWeights(). A data table without a weights column still
    // has the item enabled, and the command answers with a beep.
    if (key == QStringLiteral("apply frequency weights"))
        return ds_object_cast<DSDataTable>(table) != nullptr;
    // The prefix covers the copy submenus together. The active table is in the count, so one table
    // gives 1 > 1, disabled, and two give 2 > 1, enabled.
    if (key.startsWith(QStringLiteral("copy other table's ")))
        return document->data_root()->tables().size() > 1;
    if (key == QStringLiteral("new date column..."))
        return !table->columns().isEmpty();
    if (key == QStringLiteral("date calculation..."))
        return hasDateColumn(table);
    if (key == QStringLiteral("export covariate table") || key == QStringLiteral("export summary image"))
        return m_export->canExportSummary();
    if (key == QStringLiteral("export covariate image"))
        return m_export->canExportCovariateImage();
    // Titles without a rule, such as Duplicate Table or Delete Table, need just the active table
    // already found above.
    return true;
}

void DSTableMenuDelegate::createEmptyTable(QObject *sender)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    DSDataRoot *root = document->data_root();
    auto *table = document->managedObjectContext()->insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
    table->setEdit_data_unlocked(true);
    // The count is taken before the table joins the root, so it is the position after the last
    // one: with three tables at 0 to 2 the new one gets 3.
    table->setIndex(root->tables().size());
    table->setData_root(root);
    table->makeDependencies();
    table->setName(QStringLiteral("New Table"));
    // Made active before the records are shown and rebuilt, since the pane works on the document's
    // active table.
    document->setActive_table(table);
    table->setShowRecords(true);
    rebuildRecords(document);
    document->refreshView(sender);
}

void DSTableMenuDelegate::duplicateTable(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table)
        return;
    DSDataRoot *root = document->data_root();
    DSError error;
    auto *copy = ds_object_cast<DSTable>(root->duplicateManagedObject(table, &error));
    // A failed duplication ends here with the error shown, before the table order or the active
    // table has been touched.
    if (!copy) {
        document->presentError(error);
        return;
    }
    // Placed directly after its source: a table at index 2 gets its copy at 3.
    root->insertTable(copy, table->index() + 1);
    copy->setData_root(root);
    document->managedObjectContext()->processPendingChanges();
    document->setActive_table(copy);
    copy->setShowTable(true);
    rebuildRecords(document);
    document->refreshView(sender);
}

void DSTableMenuDelegate::deleteTable(QObject *)
{
    DSDocumentContext *document = this->document();
    // The active table itself, even while the sidebar selects its model.
    if (DSTable *table = document ? document->active_table() : nullptr)
        document->deleteSidebarItem(table);
}

void DSTableMenuDelegate::duplicateTableData(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table)
        return;
    // The mask is the window's current row filter, so the copy holds the rows visible now and does
    // not follow later filter changes.
    DSDataTable *copy = ds_raw_table_copy(table, document->getMask(), document->managedObjectContext());
    copy->setData_root(document->data_root());
    copy->makeDependencies();
    // Takes the table and its position in one call, where duplicateTable() inserts and activates
    // in separate steps.
    document->activateTable(copy, table->index() + 1);
    rebuildRecords(document);
    document->refreshView(sender);
}

void DSTableMenuDelegate::createTableFromPivot(QObject *)
{
    ds_table_from_pivot(document());
}

void DSTableMenuDelegate::toggleFrequencyWeights(QObject *sender)
{
    DSDocumentContext *document = this->document();
    auto *table = document ? ds_object_cast<DSDataTable>(document->active_table()) : nullptr;
    if (!table)
        return;
    // Tested before the flag is flipped, so a table without a weights column is left as it is,
    // whichever way the flag stands.
    if (!table->frequency_weights_column()) {
        document->beep();
        return;
    }
    table->setApply_frequency_weights(!table->apply_frequency_weights());
    document->refreshView(sender);
}

void DSTableMenuDelegate::createConstantColumn(QObject *)
{
    DSDocumentContext *document = this->document();
    // The sheet is found by its registered name; an unknown name or a missing document leaves it
    // null and nothing is shown.
    DSStatDocumentSheetDelegate *sheet =
        document ? document->sheetDelegate(QStringLiteral("constant_column_sheet_delegate")) : nullptr;
    if (sheet && document->active_table())
        sheet->showSheet(document->windowForSheet());
}

void DSTableMenuDelegate::createStackedTable(QObject *)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    // Passing null in place of a stacked table asks for a new one. An already stacked table is
    // refused, as in validateTitle().
    if (table && !table->is_stacked())
        DSStackedTableSheetDelegate::showForTable(document, nullptr);
}

void DSTableMenuDelegate::editStackedTable(QObject *)
{
    DSDocumentContext *document = this->document();
    // The cast is null for a plain table as well as for no active table, so the sheet opens only
    // on an existing stacked table.
    if (auto *stacked = document ? dynamic_cast<DSStackedTable *>(document->active_table()) : nullptr)
        DSStackedTableSheetDelegate::showForTable(document, stacked);
}

void DSTableMenuDelegate::createDateCompositionColumn(QObject *)
{
    DSDocumentContext *document = this->document();
    // The null column means a new one; the selection is handed over as the sheet's first
    // suggestions.
    if (document && document->active_table())
        DSComposeDateColumnSheetDelegate::showForColumn(document, nullptr, document->selectedColumns());
}

void DSTableMenuDelegate::createTimeCompositionColumn(QObject *)
{
    DSDocumentContext *document = this->document();
    if (document && document->active_table())
        DSComposeTimeColumnSheetDelegate::showForColumn(document, nullptr, document->selectedColumns());
}

void DSTableMenuDelegate::performDateCalculation(QObject *)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    // The cast yields the active column's definition if it is a time difference, which the sheet
    // then edits, and otherwise null, which starts a new column.
    if (table)
        DSComputeTimeDifferenceColumnSheetDelegate::showForColumn(
            document, ds_definition_cast<DSComputeTimeDifferenceColumn>(table->active_column()));
}
