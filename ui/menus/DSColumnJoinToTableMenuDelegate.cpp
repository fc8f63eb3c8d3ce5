/*
 * Builds one item for each table other than the active one and opens the joined-column sheet on a
 * choice. The acted-on columns are read only when an item is triggered. The active table goes to
 * the sheet as their source, the chosen one as the receiver.
 */
#include "ui/menus/DSColumnJoinToTableMenuDelegate.h"

#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "ui/sheets/DSJoinedColumnSheetDelegate.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QMenu>

DSStatDocumentMenuDelegate::MenuLayout DSColumnJoinToTableMenuDelegate::menuLayout()
{
    return {tr("Join to Table"), QStringLiteral("join_to_table_menu"), {}};
}

void DSColumnJoinToTableMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    menu->clear();
    DSDocumentContext *document = this->document();
    if (!document || !document->data_root())
        return;
    for (DSTable *table : document->data_root()->sortedTables()) {
        if (table == document->active_table())
            continue;
        // The item captures the index, not the table pointer, so the choice is looked up afresh.
        const qint64 index = table->index();
        menu->addAction(table->name() + QStringLiteral("..."), this, [this, index] { createJoinedColumn(index); });
    }
}

void DSColumnJoinToTableMenuDelegate::createJoinedColumn(qint64 tableIndex)
{
    DSDocumentContext *document = this->document();
    DSTable *local = document && document->data_root() ? document->data_root()->tableAtIndex(tableIndex) : nullptr;
    if (!local)
        return;
    DSJoinedColumnSheetDelegate::showForNewColumns(document, ds_acted_on_columns(document), document->active_table(),
                                                   local);
}
