#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QList>
#include <QString>

class DSColumn;
class DSNumericColumn;
class QAction;

// The base of the Divide By and Multiply By submenus: a few constant items
// (a tag t scales by 10^t; tag 0 opens the sheet of any constant), a
// separator, then, rebuilt as the menu opens, one item per column of the
// active table the operation takes as operand (by index). Choosing an item
// makes one new column for each clicked or selected numeric column, right
// after it, and selects them.
//
// Main thread only. The document is not owned.
class DSColumnOperandMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    // The submenu's title and object name.
    DSColumnOperandMenuDelegate(DSDocumentContext *document, QString title, QString name, QObject *parent = nullptr);

    // A new submenu of the constant items; the caller owns it.
    QMenu *makeOperandMenu(QWidget *parent);
    // Removes every item past the constant ones and adds the separator and
    // the column items.
    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *) const override { return true; }

    // The action of a column item (the operand's index in the active table).
    void chooseColumn(qint64 index);
    // The action of a constant item: 10^tag, or the sheet for tag 0.
    void chooseTag(int tag);

    // The column index an item stands for, or -1 for a constant item.
    static qint64 columnIndexOfItem(const QAction *item);

protected:
    struct Item
    {
        QString title;
        int tag;
    };
    // 100, 1,000, then any constant.
    static QList<Item> constantItems();
    // Whether the active table's column is offered as operand.
    virtual bool offersOperand(const DSColumn *column) const = 0;
    // A new column of the input and the operand, in no table yet.
    virtual DSColumn *newOperandColumn(DSColumn *input, DSColumn *operand) = 0;
    // Whether scaled columns divide (YES) or multiply.
    virtual bool invert() const = 0;
    // The document's property of the sheet of any constant.
    virtual QString sheetProperty() const = 0;

    MenuLayout menuLayout() override;

private:
    QString m_title, m_name;

    // The new column of each clicked or selected numeric column, inserted
    // after it, then selected.
    template <class Make>
    void makeForEachColumn(Make make);
};
