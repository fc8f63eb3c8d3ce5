#pragma once

#include "model/DSColumn.h"
#include "ui/pivot/DSPivotSelectViewDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

// The pivot pane's controls driven as a user drives them, for any test
// that holds the pane of a real document window.

// Ticks the slot's check box (when it is not) and picks the column in its
// pop-up; the slot must be showing.
inline void ds_pivot_choose_input(DSPivotViewDelegate *pane, qint64 slot, DSColumn *column)
{
    DSPivotSelectViewDelegate *selector = pane->pivot_select_delegates().at(size_t(slot)).get();
    ASSERT_TRUE(selector->select_view()->isVisible()) << "slot " << slot;
    if (!selector->pivot_checkbox()->isChecked())
        QTest::mouseClick(selector->pivot_checkbox(), Qt::LeftButton, {},
                          QPoint(6, selector->pivot_checkbox()->height() / 2));
    ASSERT_TRUE(selector->pivot_checkbox()->isChecked());
    QComboBox *popUp = selector->pivot_button();
    const int i = popUp->findData(qlonglong(column ? column->index() : -1));
    ASSERT_GE(i, 0);
    popUp->setCurrentIndex(i);
    Q_EMIT popUp->activated(i);
}

// Selects the search list's rows of the columns, as clicks leave them.
inline void ds_pivot_select_search_columns(DSPivotViewDelegate *pane, const QList<DSColumn *> &columns)
{
    QTableView *list = pane->column_search_table();
    QItemSelection selection;
    for (DSColumn *column : columns) {
        const int row = int(pane->filtered_column_indices().indexOf(column->index()));
        ASSERT_GE(row, 0);
        selection.select(list->model()->index(row, 0), list->model()->index(row, 0));
    }
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Chooses the item of the tag in the visible function pop-up.
inline void ds_pivot_choose_function(DSPivotViewDelegate *pane, qint64 tag)
{
    QComboBox *popUp = pane->visibleFunctionButton();
    const int i = popUp->findData(int(tag));
    ASSERT_GE(i, 0) << tag;
    popUp->setCurrentIndex(i);
    Q_EMIT popUp->activated(i);
}
