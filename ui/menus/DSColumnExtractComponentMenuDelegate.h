#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QList>
#include <QString>

class DSColumn;
class QAction;

// The base of the two submenus that extract a calendar or clock component
// from time columns. Each item carries a tag naming its component; as the
// menu opens every item is enabled by what the clicked or selected columns
// can give (a value known only to the month has no day). Choosing an item
// puts a new component column right after each clicked or selected time
// column (other kinds are skipped) and selects the new columns.
//
// Main thread only. The document is not owned.
class DSColumnExtractComponentMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    // The submenu's title and object name.
    DSColumnExtractComponentMenuDelegate(DSDocumentContext *document, QString title, QString name,
                                         QObject *parent = nullptr);

    // The tag an item of such a menu carries.
    static int tagOfItem(const QAction *item);

    // A new submenu of the tagged items; the caller owns it.
    QMenu *makeComponentMenu(QWidget *parent);
    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }

    // Whether the item of the tag is enabled for the clicked or selected
    // columns.
    bool isTagEnabled(int tag);
    // The item's action: the new component columns, selected. Nothing
    // happens for a tag of no component.
    void createComponentColumns(int tag);

protected:
    struct Item
    {
        QString title;
        int tag;
    };
    virtual QList<Item> items() const = 0;
    // Whether the tag's component can be taken from every one of the columns.
    virtual bool enablesTag(int tag, const QList<DSColumn *> &columns) const = 0;
    // The entity of the tag's component column; empty for none.
    virtual QString entityForTag(int tag) const = 0;
    // Gives a new component column the tag's settings before it is inserted.
    virtual void prepareColumn(DSColumn *, int) const {}

    MenuLayout menuLayout() override;

private:
    QString m_title, m_name;
};
