/*
 * Turns a list of Item values into menu actions, each of which triggers its item's own callback.
 * refreshAfterCopy is the closing step of a copy and updates the columns' summaries before the
 * view.
 */
#include "ui/menus/DSCopySubmenuDelegate.h"

#include "ui/document/DSDocumentContext.h"

#include <QAction>
#include <QMenu>

DSCopySubmenuDelegate::DSCopySubmenuDelegate(DSDocumentContext *document, QString title, QString name,
                                             QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent), m_title(std::move(title)), m_name(std::move(name))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSCopySubmenuDelegate::menuLayout()
{
    return {m_title, m_name, {}};
}

void DSCopySubmenuDelegate::appendItems(QMenu *menu, const QList<Item> &items)
{
    for (const Item &item : items) {
        QAction *action = menu->addAction(item.title);
        if (item.data.isValid())
            action->setData(item.data);
        action->setEnabled(item.enabled);
        // The callback is copied into the connection because the list may be gone when the item is
        // chosen. The action is passed as the sender.
        if (item.choose)
            connect(action, &QAction::triggered, this, [action, choose = item.choose] { choose(action); });
    }
}

void DSCopySubmenuDelegate::refreshAfterCopy(const QList<DSColumn *> &columns, QObject *sender)
{
    if (DSDocumentContext *document = this->document()) {
        document->refreshSummaryViewForColumns(columns);
        document->refreshView(sender);
    }
}

QString DSCopySubmenuDelegate::titleWithCount(const QString &name, qsizetype count, const char *one, const char *many)
{
    // All arguments go into one arg call, so a percent sequence inside the name is not taken for a
    // placeholder. A count of 0 takes the plural word.
    return count == 1 ? QStringLiteral("%1 (1 %2)").arg(name, QLatin1String(one))
                      : QStringLiteral("%1 (%2 %3)").arg(name, QString::number(count), QLatin1String(many));
}
