/*
 * Builds a submenu whose first items are fixed powers of ten and whose remaining items mirror the
 * active table's columns. The constant items are made once, while the column items are thrown away
 * and rebuilt at each menuNeedsUpdate(). A choice ends in chooseTag() or chooseColumn(), and both
 * pass a small factory to makeForEachColumn(), which places the new columns and selects them.
 * Subclasses decide which operands are offered, how the two-column result is built and whether
 * scaling divides.
 */
#include "ui/menus/DSColumnOperandMenuDelegate.h"

#include "derived/DSComputeScaledColumn.h"
#include "model/DSTable.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAction>
#include <QMenu>

#include <cmath>

namespace {

const char *const k_operandColumnIndex = "ds_column_index";
const char *const k_operandTag = "ds_item_tag";

} // namespace

QList<DSColumnOperandMenuDelegate::Item> DSColumnOperandMenuDelegate::constantItems()
{
    // The order and the count matter: makeOperandMenu() pairs tags with actions by position, and
    // menuNeedsUpdate() treats every action past this count as a column item.
    return {{QStringLiteral("100"), 2}, {QStringLiteral("1,000"), 3}, {QStringLiteral("Constant…"), 0}};
}

qint64 DSColumnOperandMenuDelegate::columnIndexOfItem(const QAction *item)
{
    const QVariant index = item->property(k_operandColumnIndex);
    // A missing property must be told apart here, since an invalid QVariant converts to 0, which
    // could pass for a column index.
    return index.isValid() ? index.toLongLong() : -1;
}

DSColumnOperandMenuDelegate::DSColumnOperandMenuDelegate(DSDocumentContext *document, QString title, QString name,
                                       QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent), m_title(std::move(title)), m_name(std::move(name))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSColumnOperandMenuDelegate::menuLayout()
{
    MenuLayout layout{m_title, m_name, {}};
    for (const Item &item : constantItems())
        layout.items.append({item.title, [this, tag = item.tag] { chooseTag(tag); }});
    return layout;
}

QMenu *DSColumnOperandMenuDelegate::makeOperandMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    const QList<Item> items = constantItems();
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size() && i < items.size(); ++i)
        actions[i]->setProperty(k_operandTag, items[i].tag);
    return menu;
}

void DSColumnOperandMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    const qsizetype fixed = constantItems().size();
    // The loop walks this copy of the list, so removing actions from the menu does not shift the
    // positions still to be visited.
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = fixed; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        delete actions[i];
    }
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    // Without an active table the menu keeps just its constant items, with no separator.
    if (!table)
        return;
    menu->addSeparator();
    for (DSColumn *column : table->sortedColumns()) {
        if (!offersOperand(column))
            continue;
        // The action holds the column's index rather than a pointer, so chooseColumn() looks the
        // column up again and does nothing if none is found.
        QAction *item = menu->addAction(column->name(), this, [this, index = column->index()] { chooseColumn(index); });
        item->setProperty(k_operandColumnIndex, column->index());
    }
}

template <class Make>
void DSColumnOperandMenuDelegate::makeForEachColumn(Make make)
{
    DSDocumentContext *document = this->document();
    QList<DSColumn *> made;
    for (DSColumn *column : ds_acted_on_columns(document)) {
        if (!ds_kind_cast<DSNumericColumn>(column))
            continue;
        // A factory that returns null costs only this column; the others are still made.
        if (DSColumn *derived = make(column)) {
            ds_insert_after(derived, column);
            made << derived;
        }
    }
    if (document && !made.isEmpty())
        document->selectNewColumns(made);
}

void DSColumnOperandMenuDelegate::chooseColumn(qint64 index)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    DSColumn *operand = table ? table->columnAtIndex(index) : nullptr;
    if (!operand)
        return;
    makeForEachColumn([this, operand](DSColumn *column) { return newOperandColumn(column, operand); });
}

void DSColumnOperandMenuDelegate::chooseTag(int tag)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    // Tag 0 cannot be a scale here: it opens the subclass's sheet, and no column is made at this
    // point.
    if (tag == 0) {
        if (DSStatDocumentSheetDelegate *sheet = document->sheetDelegate(sheetProperty()))
            sheet->showSheet(document->windowForSheet());
        return;
    }
    // The return type is spelled out because the body returns both nullptr and a derived pointer,
    // from which no single type can be deduced.
    makeForEachColumn([this, document, tag](DSColumn *column) -> DSColumn * {
        auto *scaled =
            ds_insert_derived_column<DSComputeScaledColumn>(document, QStringLiteral("DSComputeScaledColumn"));
        if (!scaled)
            return nullptr;
        ds_copy_number_format(scaled, column);
        scaled->setInput(column);
        // Tag 2 gives 100 and tag 3 gives 1000; dividing uses the same positive tags and differs
        // only in the invert flag.
        scaled->setScalar(std::pow(10.0, tag));
        scaled->setInvert(invert());
        return scaled;
    });
}
