#pragma once

#include "ui/menus/DSStatDocumentMenuDelegate.h"

// The Table menu of a document window: new, duplicate and delete tables,
// new and edited stacked tables, new constant, date and time columns, and
// the time between dates.
// Its items are validated by title each time the menu opens.
//
// Main thread only.
class DSTableMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    using DSStatDocumentMenuDelegate::DSStatDocumentMenuDelegate;

    bool validateItem(const QAction *item) const override;
    // Whether the item of that title (any case) is enabled now.
    bool validateTitle(const QString &title) const;

    // An empty stored table "New Table" at the end, shown on its records.
    void createEmptyTable(QObject *sender);
    // A copy of the active table just after it, shown.
    void duplicateTable(QObject *sender);
    // Deletes the active table (the sidebar's deletion).
    void deleteTable(QObject *sender);
    // The stacked-table sheet on a new stacked table made from the active
    // table, or on the active stacked table.
    void createStackedTable(QObject *sender);
    void editStackedTable(QObject *sender);
    // Shows the constant-column sheet.
    void createConstantColumn(QObject *sender);
    // The compose-date (compose-time) sheet on a new column, offering the
    // selected columns first.
    void createDateCompositionColumn(QObject *sender);
    void createTimeCompositionColumn(QObject *sender);
    // The time-difference sheet on the active column when it is one, else
    // on a new one from Today to Today.
    void performDateCalculation(QObject *sender);

protected:
    MenuLayout menuLayout() override;
};
