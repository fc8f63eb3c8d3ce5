#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <memory>

class DSTableCopyMenuDelegate;
class DSTableExportCommands;

// The Table menu of a document window: new, duplicate and delete tables, a
// raw copy of the filtered rows, new and edited stacked tables, frequency
// weights, new constant, date and time columns, the time between dates and
// the submenus copying category labels, missing values and label colours
// from another table, and the exports of the summary pane's covariate
// table, summary picture and covariate picture. Its items are validated by title each time the menu
// opens.
//
// Main thread only.
class DSTableMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    explicit DSTableMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);
    ~DSTableMenuDelegate() override;

    // The menu with its commands and submenus, named "table_menu"; the
    // caller owns it.
    QMenu *makeTableMenu(QWidget *parent);
    // Validates every item and marks "Apply Frequency Weights".
    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *item) const override;
    // Whether the item of that title (any case) is enabled now.
    bool validateTitle(const QString &title) const;

    // An empty stored table "New Table" at the end, shown on its records.
    void createEmptyTable(QObject *sender);
    // A copy of the active table just after it, shown.
    void duplicateTable(QObject *sender);
    // Deletes the active table (the sidebar's deletion).
    void deleteTable(QObject *sender);
    // A new stored table just after the active one, made active, holding
    // as plain data the rows the window's filters keep.
    void duplicateTableData(QObject *sender);
    // A new table "<name> Pivot" of the active pivot's rows, made active;
    // one undo step.
    void createTableFromPivot(QObject *sender);
    // The active table weights its rows by its row-count column, or stops;
    // a beep when it has none.
    void toggleFrequencyWeights(QObject *sender);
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

private:
    DSTableCopyMenuDelegate *m_copyCategoryLabels;
    DSTableCopyMenuDelegate *m_copyMissingValues;
    DSTableCopyMenuDelegate *m_copyLabelColors;
    std::unique_ptr<DSTableExportCommands> m_export;
};
