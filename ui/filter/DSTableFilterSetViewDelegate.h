#pragma once

#include "ui/document/DSStatDocumentPopoverViewDelegate.h"

#include <QList>
#include <QObjectList>

#include <memory>

class DSFilterSetTableDelegate;
class DSPopover;
class QPushButton;
class QTableView;

// The filter-set popover: the active table's filter sets, in which the
// user chooses the active one (the table's selection), renames one (an
// empty name brings back the suggested one), drags them into another order,
// makes a new one after the active one and deletes the active one (never
// the last one left).
//
// Main thread only. The document keeps it as its filter_set_delegate.
class DSTableFilterSetViewDelegate : public DSStatDocumentPopoverViewDelegate
{
public:
    DSTableFilterSetViewDelegate();
    ~DSTableFilterSetViewDelegate() override;

    QString nibName() const override { return QStringLiteral("DSStatDocumentFilterSet"); }
    // Registers the interface file "DSStatDocumentFilterSet".
    static void registerNib();

    // The file's widgets; all null before it is built and after teardown.
    struct Outlets
    {
        DSPopover *filterSetPopover;
        QTableView *filterSetTable;
        QPushButton *addButton;
        QPushButton *deleteButton;
    };
    // The file's widgets among the objects it built; a widget missing is
    // fatal.
    static Outlets bind(const QObjectList &topLevelObjects);
    const Outlets &outlets() const { return m_ui; }

    // Reloads the sets, selects the active one, and enables deleting only
    // while more than one set exists.
    void refreshView(QObject *sender) override;
    // A new set after the active one (first without one) becomes active.
    void createFilterSet();
    // Deletes the active set; the next (else the previous) becomes active.
    void deleteFilterSet();
    // The set of the table's selected row becomes active (none without).
    void tableViewSelectionDidChange();

    QTableView *filter_set_table() const;
    QPushButton *add_button() const;
    QPushButton *delete_button() const;
    DSFilterSetTableDelegate *dataSource() const { return m_source.get(); }

    void teardown() override;

protected:
    void didLoadNib() override;

private:
    Outlets m_ui{};
    std::unique_ptr<DSFilterSetTableDelegate> m_source;
    QList<QMetaObject::Connection> m_connections;
};
