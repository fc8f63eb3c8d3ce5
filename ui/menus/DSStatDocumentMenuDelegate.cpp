/*
 * Turns the layout a subclass supplies into a QMenu and keeps its items' enabled state current.
 * makeMenu() reads menuLayout() once, while aboutToShow goes through the virtual menuNeedsUpdate()
 * on each opening, so validateItem() judges the document as it is then.
 */
#include "ui/menus/DSStatDocumentMenuDelegate.h"

#include "ui/window/DSStatDocumentWindow.h"

#include <QMenu>

DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate(DSStatDocumentWindow *document, QObject *parent)
    : QObject(parent), m_document(document)
{
}

DSStatDocumentWindow *DSStatDocumentMenuDelegate::document() const
{
    // Null once the window is destroyed, as m_document is a QPointer.
    return m_document;
}

QMenu *DSStatDocumentMenuDelegate::makeMenu(QWidget *parent)
{
    const MenuLayout layout = menuLayout();
    auto *menu = new QMenu(layout.title, parent);
    menu->setObjectName(layout.name);
    for (const auto &[title, command] : layout.items)
        menu->addAction(title, this, command);
    // With this object as context, the connection ends when it is destroyed.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    return menu;
}

void DSStatDocumentMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            item->setEnabled(validateItem(item));
}
