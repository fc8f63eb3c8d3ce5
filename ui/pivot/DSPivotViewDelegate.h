#pragma once

#include "model/DSColumn.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/pivot/DSPivotNib.h"

#include <QList>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <vector>

struct DSPaneInfo;
class DSAggregation;
class DSColumnAggregation;
class DSPivot;
class DSPivotFunctionListMenuDelegate;
class DSPivotFunctionListTableDelegate;
class DSPivotFunctionListTableMenuDelegate;
class DSPivotFunctionSelectMultipleViewDelegate;
class DSPivotListTableDelegate;
class DSPivotSearchTableDelegate;
class DSPivotSelectViewDelegate;
class DSPivotTableDelegate;
class DSPivotTableHeaderMenuDelegate;
class DSTable;
class QAbstractButton;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QWidget;

// The pivot pane: the active table's pivots in a list, the active pivot's
// input selectors, the searchable list of the table's columns with the
// function pop-up of the selected columns' kind, the table's aggregations,
// and the grid of the active pivot. Every refresh recomputes the active
// pivot under the document's row mask and rebuilds the grid's result
// columns; the pane keeps no pivot state of its own (the table holds the
// active pivot, the input count, the search text and the function sets).
//
// The grid, the lists and the selectors are controllers of their own that
// call back into the pane. Main thread only.
class DSPivotViewDelegate : public DSStatDocumentViewDelegate
{
public:
    // Input slots of a pivot, and the count when there is no table.
    static constexpr int k_slots = 5;
    static constexpr int k_defaultInputCount = 3;

    DSPivotViewDelegate();
    ~DSPivotViewDelegate() override;
    // The pane's id and its description, registered by ds_register_panes().
    static const QString paneId;
    static DSPaneInfo paneInfo();

    QString nibName() const override;
    void teardown() override;

    // The full refresh; guarded by is_refreshing().
    void refreshView(QObject *sender) override;
    // The grid's columns: the input columns of the slots that take part,
    // then one per enabled aggregation (or per category of one with
    // several headings), identified "pivot%ld", "aggregation%ld" and
    // "aggregation%ld-%ld".
    void rebuildPivotTable();

    DSTable *active_table() const;
    // The active table's active pivot (made the first one when none is).
    DSPivot *active_pivot() const;
    // Number of input slots: the table's pivot_input_count, 3 without one.
    qint64 numberOfPivotInputs() const;

    // The function pop-up of a column's kind: categories, else time, text,
    // numeric (also for no column); the visible one is that of the last
    // selected column.
    QComboBox *functionButtonForColumn(DSColumn *column) const;
    QComboBox *visibleFunctionButton() const;
    // The table's function set of the visible pop-up's kind.
    DSIndexSet visiblePivotFunctions() const;
    void setVisiblePivotFunctions(const DSIndexSet &tags);
    // Copies of the function items of the aggregation's column's pop-up
    // (parented to parent): each sets the aggregation's function, and the
    // one of its function is checked.
    QList<QAction *> menuItemsForColumnAggregation(DSColumnAggregation *aggregation, QObject *parent);

    // The columns of the search list's selected rows; the clicked row alone
    // when a row was clicked outside the selection.
    QList<DSColumn *> selectedColumns() const override;
    QList<DSColumn *> clickedOrSelectedColumns() const override;
    // The menu bar's Column menu as the search list's context menu, with
    // the row (-1: none) as the clicked one until the menu has closed and
    // run its command; null without the menu.
    QMenu *columnMenuForSearchRow(int row);
    // The aggregations of the function list's selected rows.
    QList<DSAggregation *> active_aggregations() const;
    // The search list's rows: the matching columns' indexes.
    const QList<qint64> &filtered_column_indices() const { return m_filteredColumnIndices; }

    // Actions of the pane's controls; each ends with refreshView(sender)
    // unless it says otherwise.
    void newPivot(QObject *sender);
    void deletePivot(QObject *sender);
    void setNumberOfPivotInputs(qint64 count, QObject *sender);
    void updateFilter(const QString &text, QObject *sender);
    // A tag of -1 opens the several-functions popover at the pop-up.
    void selectPivotFunction(qint64 tag, QWidget *popUp);
    void newAggregations(QObject *sender);
    void deleteAggregations(QObject *sender);
    // The menu item's tag becomes the function of the aggregation whose
    // index is the item's data.
    void setAggregationTagFromTable(QAction *item);
    // The function list's format button: the column-format inspector, which
    // formats the selected aggregations, shows or goes (no refresh).
    void showHideFormattingOptions(QObject *sender);
    void checkAll(QObject *sender);
    void uncheckAll(QObject *sender);
    void setFixedInputCount(bool on, QObject *sender);
    void showHidePivots(QObject *sender);
    // A new table of the active pivot's rows, as Table ▸ New Table From
    // Pivot makes it.
    void exportPivotTable(QObject *sender);
    void showPivotsPane();
    void hidePivotsPane();
    bool pivotsPaneCollapsed() const;
    double lastPivotsPaneHeight() const { return m_lastPivotsPaneHeight; }

    // The pane's parts, for its controllers and tests; all null before its
    // file is built and after teardown.
    const DSPivotNib::Outlets &outlets() const { return m_ui; }
    QTableView *pivot_table() const;
    QTableView *pivot_function_list_table() const;
    QTableView *column_search_table() const;
    QTableView *pivot_list_table() const;
    QLineEdit *column_search_text_field() const;
    QComboBox *pivot_input_count_button() const;
    DSPivotTableDelegate *pivot_table_delegate() const { return m_tableDelegate.get(); }
    DSPivotTableHeaderMenuDelegate *header_menu_delegate() const { return m_headerMenu.get(); }
    DSPivotFunctionListTableDelegate *function_list_delegate() const { return m_functionListDelegate.get(); }
    DSPivotFunctionListTableMenuDelegate *function_list_menu_delegate() const { return m_functionListMenu.get(); }
    DSPivotFunctionListMenuDelegate *function_menu_delegate() const { return m_functionMenu.get(); }
    DSPivotFunctionSelectMultipleViewDelegate *pivot_function_select_multiple_delegate() const
    {
        return m_selectMultiple.get();
    }
    DSPivotListTableDelegate *pivot_list_delegate() const { return m_pivotListDelegate.get(); }
    DSPivotSearchTableDelegate *search_delegate() const { return m_searchDelegate.get(); }
    const std::vector<std::unique_ptr<DSPivotSelectViewDelegate>> &pivot_select_delegates() const
    {
        return m_selectDelegates;
    }

protected:
    void didLoadNib() override;
    void unregisterObservers() override;

private:
    void connectControls();
    // The lists and the grid let go of their models.
    void detachModels();
    void refreshFunctionControls(DSTable *table);
    void refreshPivotList(DSTable *table, DSPivot *pivot);
    void refreshSortDescriptor(DSPivot *pivot);
    // Every aggregation of the table shows (or hides) in the grid.
    void setAllEnabled(bool on, QObject *sender);
    void moveDivider(int position);
    // A new enabled column aggregation of the tag at the end of the list.
    void insertColumnAggregation(DSTable *table, DSColumn *column, qint64 tag);

    DSPivotNib::Outlets m_ui{};
    QList<qint64> m_filteredColumnIndices;
    int m_clickedSearchRow = -1;
    std::vector<std::unique_ptr<DSPivotSelectViewDelegate>> m_selectDelegates;
    double m_lastPivotsPaneHeight = 150;
    std::unique_ptr<DSPivotTableDelegate> m_tableDelegate;
    std::unique_ptr<DSPivotTableHeaderMenuDelegate> m_headerMenu;
    std::unique_ptr<DSPivotFunctionListTableDelegate> m_functionListDelegate;
    std::unique_ptr<DSPivotFunctionListTableMenuDelegate> m_functionListMenu;
    std::unique_ptr<DSPivotFunctionListMenuDelegate> m_functionMenu;
    std::unique_ptr<DSPivotFunctionSelectMultipleViewDelegate> m_selectMultiple;
    std::unique_ptr<DSPivotListTableDelegate> m_pivotListDelegate;
    std::unique_ptr<DSPivotSearchTableDelegate> m_searchDelegate;
    QMetaObject::Connection m_splitterObserver;
};
