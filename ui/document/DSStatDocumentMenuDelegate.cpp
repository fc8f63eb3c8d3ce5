/*
 * Builds menus from the titled commands a subclass lists in menuLayout() and keeps their items'
 * enabled state current. Both makeMenu() and copyMenu() start from newMenu(), which ties the
 * menu's opening to menuNeedsUpdate(), and that asks the subclass's validateItem() about the
 * items. Titles serve as the items' identity, so they are compared in a normalised form; check
 * states, including a mixed one, travel as a property on the action.
 */
#include "ui/document/DSStatDocumentMenuDelegate.h"

#include "ui/document/DSDocumentContext.h"
#include "ui/ds_text_colour.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

const char *const k_itemState = "ds_item_state";

// The mixed mark: a dash where the check would be.
QIcon mixedIcon()
{
    QPixmap dash(16, 16);
    dash.fill(Qt::transparent);
    QPainter painter(&dash);
    painter.setPen(QPen(ds_text_colour(nullptr), 2));
    painter.drawLine(4, 8, 12, 8);
    return QIcon(dash);
}

} // namespace

DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate(DSDocumentContext *document, QObject *parent)
    : QObject(parent), m_document(document)
{
}

DSDocumentContext *DSStatDocumentMenuDelegate::document() const
{
    return m_document;
}

QMenu *DSStatDocumentMenuDelegate::newMenu(const QString &title, const QString &name, QWidget *parent)
{
    auto *menu = new QMenu(title, parent);
    menu->setObjectName(name);
    // The controller is the connection's context, so the menu stops calling it once it is
    // destroyed.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
    return menu;
}

QMenu *DSStatDocumentMenuDelegate::makeMenu(QWidget *parent)
{
    const MenuLayout layout = menuLayout();
    QMenu *menu = newMenu(layout.title, layout.name, parent);
    for (const auto &[title, command] : layout.items) {
        // An empty title stands for a separator.
        if (title.isEmpty())
            menu->addSeparator();
        else
            menu->addAction(title, this, command);
    }
    return menu;
}

QMenu *DSStatDocumentMenuDelegate::copyMenu(const QMenu *source, QWidget *parent)
{
    const MenuLayout layout = menuLayout();
    QMenu *menu = newMenu(source->title(), source->objectName(), parent);
    for (const QAction *item : source->actions()) {
        if (item->isSeparator()) {
            menu->addSeparator();
            continue;
        }
        // Entries with an empty title are passed over so that an untitled source item cannot pick
        // up a separator's command.
        const auto command = std::find_if(layout.items.begin(), layout.items.end(), [item](const auto &entry) {
            return !entry.first.isEmpty() && titleKey(entry.first) == titleKey(item->text());
        });
        if (command != layout.items.end())
            menu->addAction(item->text(), this, command->second);
    }
    return menu;
}

void DSStatDocumentMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    for (QAction *item : menu->actions())
        if (!item->isSeparator())
            item->setEnabled(validateItem(item));
}

void DSStatDocumentMenuDelegate::clearMenu(QMenu *menu)
{
    // Submenus go first, while their items can still be listed: clear() drops the items but does
    // not delete the submenus. One with another parent is left alone.
    for (QAction *item : menu->actions())
        if (QMenu *submenu = item->menu(); submenu && submenu->parent() == menu)
            submenu->deleteLater();
    menu->clear();
}

QString DSStatDocumentMenuDelegate::titleKey(const QString &title)
{
    // For example, "&Add…" gives "add...".
    QString key = title.toLower();
    key.remove(QLatin1Char('&'));
    key.replace(QChar(0x2026), QStringLiteral("..."));
    return key;
}

bool DSStatDocumentMenuDelegate::hasTitle(const QAction *item, const char *key)
{
    return titleKey(item->text()) == QLatin1String(key);
}

void DSStatDocumentMenuDelegate::setItemState(QAction *item, ItemState state)
{
    // Drawn on first use, as a pixmap needs the running application.
    static const QIcon dash = mixedIcon();
    item->setProperty(k_itemState, int(state));
    item->setCheckable(true);
    item->setChecked(state == On);
    item->setIcon(state == Mixed ? dash : QIcon());
}

DSStatDocumentMenuDelegate::ItemState DSStatDocumentMenuDelegate::stateOfItem(const QAction *item)
{
    // A missing property reads as 0, which is Off.
    return ItemState(item->property(k_itemState).toInt());
}

DSStatDocumentMenuDelegate::ItemState DSStatDocumentMenuDelegate::stateOfCount(qsizetype matching, qsizetype count)
{
    // Tested first so that 0 of 0 is Off rather than On; 2 of 3 is Mixed.
    if (matching == 0)
        return Off;
    return matching == count ? On : Mixed;
}
