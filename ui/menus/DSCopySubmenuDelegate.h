#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class DSColumn;

// The base of the Table and Column menus' copy submenus: a submenu that,
// as it opens, lists one item per source of a setting (another table, a
// column) from a table of items, and whose chosen item copies the setting
// onto the active table's columns, then refreshes them.
//
// Main thread only.
class DSCopySubmenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    // The submenu's title and object name.
    DSCopySubmenuDelegate(DSDocumentContext *document, QString title, QString name, QObject *parent = nullptr);

    bool validateItem(const QAction *) const override { return true; }

    // A source's title with a count of what it holds: "name (1 one)", or
    // "name (count many)" for any other count.
    static QString titleWithCount(const QString &name, qsizetype count, const char *one, const char *many);

protected:
    // A source's item: its title, whether it is enabled, the data it
    // carries and what choosing it does (given the item); an item without
    // a choice does nothing.
    struct Item
    {
        QString title;
        bool enabled = true;
        QVariant data;
        std::function<void(QObject *sender)> choose;
    };
    // Appends the items to the menu, in order.
    void appendItems(QMenu *menu, const QList<Item> &items);
    // After a copy onto the columns: their summaries, then the document's
    // view. Nothing without a document.
    void refreshAfterCopy(const QList<DSColumn *> &columns, QObject *sender);
    const QString &name() const { return m_name; }
    MenuLayout menuLayout() override;

private:
    QString m_title, m_name;
};
