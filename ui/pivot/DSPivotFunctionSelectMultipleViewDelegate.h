#pragma once

#include "ui/document/DSStatDocumentPopoverViewDelegate.h"

#include <QObjectList>
#include <QPointer>
#include <QTableView>

class DSPivotViewDelegate;
class DSPopover;
class QAbstractButton;
class QAbstractTableModel;

// The popover that checks several functions at once for the visible
// function pop-up: one row per function of the pop-up (tags of 0 and
// above, no separators), checked when the table's function set for that
// kind holds it, with Check All and Uncheck All.
//
// Main thread only. The owner is the pivot pane.
class DSPivotFunctionSelectMultipleViewDelegate : public DSStatDocumentPopoverViewDelegate
{
public:
    static void registerNib();

    // The widgets of the file; all null before it is built and after
    // teardown.
    struct Outlets
    {
        DSPopover *functionSelectMultiplePopover;
        QTableView *functionTable;
        QAbstractButton *checkAllButton;
        QAbstractButton *uncheckButton;
    };
    // The file's widgets among the objects it built; a widget missing is
    // fatal.
    static Outlets bind(const QObjectList &topLevelObjects);

    explicit DSPivotFunctionSelectMultipleViewDelegate(DSPivotViewDelegate *pane);
    ~DSPivotFunctionSelectMultipleViewDelegate() override;

    QString nibName() const override;
    DSPivotViewDelegate *pivot_delegate() const;

    void refreshView(QObject *sender) override;
    int numberOfRows() const;
    // The function tag and title of the row; tag -1 past the end.
    qint64 tagAtRow(int row) const;
    QString titleAtRow(int row) const;
    bool isChecked(int row) const;
    // Adds the row's tag to the set or takes it out; the pane refreshes.
    void setChecked(int row, bool on);
    void checkAll(QObject *sender);
    void uncheck(QObject *sender);

    const Outlets &outlets() const { return m_ui; }
    QTableView *function_table() const { return m_ui.functionTable; }

    void teardown() override;

protected:
    void didLoadNib() override;

private:
    int itemOfRow(int row) const;

    Outlets m_ui{};
    QAbstractTableModel *m_model = nullptr;
};
