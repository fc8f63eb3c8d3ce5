/*
 * Runs submenus in which an item's integer tag stands for one parameter value. The tag travels
 * with the item twice: in the closure that calls chooseTag() and as a property that
 * menuNeedsUpdate() reads back to work out the check mark. applyTag() then edits columns already
 * of the subclass's kind in place and derives new ones from other numeric columns. Subclasses
 * supply the items, the kind test and the conversion from tag to parameter.
 */
#include "ui/menus/DSColumnParameterMenuDelegate.h"

#include "model/DSNumericColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAction>
#include <QMenu>

namespace {

const char *const k_parameterTag = "ds_item_tag";

} // namespace

int DSColumnParameterMenuDelegate::tagOfItem(const QAction *item)
{
    return item->property(k_parameterTag).toInt();
}

DSColumnParameterMenuDelegate::DSColumnParameterMenuDelegate(DSDocumentContext *document, QString title, QString name,
                                       QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent), m_title(std::move(title)), m_name(std::move(name))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSColumnParameterMenuDelegate::menuLayout()
{
    MenuLayout layout{m_title, m_name, {}};
    // The closure calls the virtual chooseTag(), so a subclass can divert a tag, for instance to
    // open a sheet, and still use applyTag() for the rest.
    for (const Item &item : items())
        layout.items.append({item.title, [this, tag = item.tag] { chooseTag(tag); }});
    return layout;
}

QMenu *DSColumnParameterMenuDelegate::makeTaggedMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    const QList<Item> tagged = items();
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size() && i < tagged.size(); ++i) {
        actions[i]->setProperty(k_parameterTag, tagged[i].tag);
        // Qt ignores the checked state of an action that is not checkable, so this must be set
        // before the states are shown.
        actions[i]->setCheckable(true);
    }
    return menu;
}

DSColumnParameterMenuDelegate::ItemState DSColumnParameterMenuDelegate::stateForTag(int tag)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    qsizetype matching = 0;
    for (const DSColumn *column : columns) {
        // This test also guards matchesTag(), whose overrides may cast the column to the menu's
        // class unchecked.
        if (!isOfMenuClass(column))
            return Off;
        matching += matchesTag(column, tag) ? 1 : 0;
    }
    return stateOfCount(matching, columns.size());
}

void DSColumnParameterMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            setItemState(item, stateForTag(tagOfItem(item)));
}

void DSColumnParameterMenuDelegate::chooseTag(int tag)
{
    applyTag(tag);
}

void DSColumnParameterMenuDelegate::applyTag(int tag)
{
    DSDocumentContext *document = this->document();
    QList<DSColumn *> touched;
    // The kind test comes first, so a column that is already of the menu's class is changed rather
    // than wrapped in a second derived column.
    for (DSColumn *column : ds_acted_on_columns(document)) {
        if (isOfMenuClass(column)) {
            setParameter(column, tag);
            touched << column;
        } else if (ds_kind_cast<DSNumericColumn>(column)) {
            if (DSColumn *made = newColumn(column, tag)) {
                ds_insert_after(made, column);
                touched << made;
            }
        }
    }
    if (document && !touched.isEmpty())
        document->selectNewColumns(touched);
}
