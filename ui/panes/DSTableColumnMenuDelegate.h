#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QList>

class DSManagedObject;

// The base of the column-visibility menus of the result tables (the
// summary and covariate outlines, the outcome and explanatory tables): each
// item shows or hides one column of the table by a bit of a display mask
// kept with the document (on the active table or on its active model), and
// "Make Settings Default" makes the mask the one new tables or models start
// with. The menu is rebuilt from menuItemInfo() every time it opens.
//
// Main thread only.
class DSTableColumnMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    // One item: a title, the identifier of the table column it controls
    // ("save" for "Make Settings Default") and its bit; an empty title is a
    // separator.
    struct ItemInfo
    {
        QString title, identifier;
        qint64 mask = 0;
    };

    // The submenu's title and object name, and the attribute of the mask's
    // owner that holds the mask, which is also its user-default key.
    DSTableColumnMenuDelegate(DSDocumentContext *document, QString title, QString name, QString maskKey,
                              QObject *parent = nullptr);

    // The items in order.
    virtual QList<ItemInfo> menuItemInfo() const = 0;
    // The mask, 0 without an owner; storing it does nothing without one.
    qint64 columnDisplayMask() const;
    void setColumnDisplayMask(qint64 mask);
    // The bit of the first item of that identifier, 0 when there is none.
    qint64 maskForIdentifier(const QString &identifier) const;
    // Toggles the item's bit (its state before the click decides), then
    // the pane shows the columns by the new mask.
    virtual void setColumnVisibility(QAction *item);
    // Stores the current mask as the default of new tables or models.
    void saveToDefaults(QObject *sender);
    // "Formatting...": the preferences window, where results' decimals are set.
    void showFormattingOptions(QObject *sender);

    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }

protected:
    // The object the mask is kept on (the active table or its active model),
    // or null.
    virtual DSManagedObject *maskOwner() const = 0;
    // Whether the item is on for the mask.
    virtual bool isItemOn(const ItemInfo &info, qint64 mask) const;
    // The pane of the table shows its columns afresh.
    virtual void refreshPane(QObject *sender);
    MenuLayout menuLayout() override;

private:
    QString m_title, m_name, m_maskKey;
};
