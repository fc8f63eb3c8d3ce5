#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QList>
#include <QString>

class DSColumn;
class QAction;

// The base of the submenus that set one parameter of a one-input column
// (raise to power, take logarithm, round to integer, compute quantiles).
// Each item carries a tag that encodes the parameter. As the menu opens,
// each item is checked: off when any clicked or selected column is not of
// the menu's class, else on when every one matches the item, mixed when
// some do. Choosing an item gives the parameter to every clicked or
// selected column of the menu's class and a new column of that class, with
// the parameter, to every other numeric one (inserted right after it);
// other columns are left alone. The changed and new columns end selected.
//
// Main thread only. The document is not owned.
class DSColumnParameterMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    // The submenu's title and object name.
    DSColumnParameterMenuDelegate(DSDocumentContext *document, QString title, QString name, QObject *parent = nullptr);

    // The tag of an item of this kind of menu.
    static int tagOfItem(const QAction *item);

    // A new submenu of the items, each tagged and checkable; the caller
    // owns it.
    QMenu *makeTaggedMenu(QWidget *parent);
    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }

    // The state of the item of that tag for the clicked or selected columns.
    ItemState stateForTag(int tag);
    // The item's action: applies the tag to the clicked or selected columns.
    virtual void chooseTag(int tag);

protected:
    struct Item
    {
        QString title;
        int tag;
    };
    // The menu's items in order.
    virtual QList<Item> items() const = 0;
    virtual bool isOfMenuClass(const DSColumn *column) const = 0;
    // Whether a column of the menu's class matches the item.
    virtual bool matchesTag(const DSColumn *column, int tag) const = 0;
    // Gives a column of the menu's class the item's parameter.
    virtual void setParameter(DSColumn *column, int tag) = 0;
    // A new column of the menu's class over the input with the item's
    // parameter, in the document's context and in no table yet; null when
    // it cannot be made.
    virtual DSColumn *newColumn(DSColumn *input, int tag) = 0;

    MenuLayout menuLayout() override;
    // Applies the tag to the columns (the action of chooseTag()).
    void applyTag(int tag);

private:
    QString m_title, m_name;
};
