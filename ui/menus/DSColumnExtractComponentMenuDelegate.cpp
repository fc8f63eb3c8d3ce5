/*
 * Builds a submenu of tagged items and inserts a component column for each acted-on time column
 * when one is chosen. Subclasses supply the items, the enabling rule, the entity and any settings.
 * The tag travels by two routes: captured in the item's closure for the action, and as a property
 * on the QAction for enabling.
 */
#include "ui/menus/DSColumnExtractComponentMenuDelegate.h"

#include "model/DSTimeColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAction>
#include <QMenu>

namespace {

const char *const k_componentTag = "ds_component_tag";

} // namespace

DSColumnExtractComponentMenuDelegate::DSColumnExtractComponentMenuDelegate(DSDocumentContext *document,
                                                                           QString title, QString name,
                                                                           QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent), m_title(std::move(title)), m_name(std::move(name))
{
}

int DSColumnExtractComponentMenuDelegate::tagOfItem(const QAction *item)
{
    // An action without the property reads as tag 0, since an invalid QVariant converts to 0.
    return item->property(k_componentTag).toInt();
}

DSStatDocumentMenuDelegate::MenuLayout DSColumnExtractComponentMenuDelegate::menuLayout()
{
    MenuLayout layout{m_title, m_name, {}};
    for (const Item &item : items())
        layout.items.append({item.title, [this, tag = item.tag] { createComponentColumns(tag); }});
    return layout;
}

QMenu *DSColumnExtractComponentMenuDelegate::makeComponentMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    const QList<Item> tagged = items();
    const QList<QAction *> actions = menu->actions();
    // Tags are paired with actions by position, so the menu must keep the order of items().
    for (qsizetype i = 0; i < actions.size() && i < tagged.size(); ++i)
        actions[i]->setProperty(k_componentTag, tagged[i].tag);
    return menu;
}

void DSColumnExtractComponentMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            item->setEnabled(isTagEnabled(tagOfItem(item)));
}

bool DSColumnExtractComponentMenuDelegate::isTagEnabled(int tag)
{
    return enablesTag(tag, ds_acted_on_columns(document()));
}

void DSColumnExtractComponentMenuDelegate::createComponentColumns(int tag)
{
    DSDocumentContext *document = this->document();
    const QString entity = entityForTag(tag);
    if (!document || entity.isEmpty())
        return;
    QList<DSColumn *> made;
    for (DSColumn *column : ds_acted_on_columns(document)) {
        if (!ds_kind_cast<DSTimeColumn>(column))
            continue;
        auto *component = ds_insert_derived_column<DSColumn>(document, entity);
        if (!component)
            continue;
        // The tag's settings are in place before the column gets its input.
        prepareColumn(component, tag);
        component->setInput(column);
        ds_insert_after(component, column);
        made << component;
    }
    // If no column could be made, the present selection stays.
    if (!made.isEmpty())
        document->selectNewColumns(made);
}
