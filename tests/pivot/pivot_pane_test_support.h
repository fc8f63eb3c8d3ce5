#pragma once

#include "../ui/sheets/derived_column_test_support.h"
#include "pivot_pane_driver.h"

#include "model/DSDataTable.h"
#include "model/DSTable.h"
#include "pivot/DSPivot.h"
#include "ui/pivot/DSPivotFunctionSelectMultipleViewDelegate.h"
#include "ui/pivot/DSPivotSelectViewDelegate.h"
#include "ui/pivot/DSPivotTableDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

// A document window driven as a user drives its pivot pane: View ▸ Pivot,
// the input selectors' check boxes and pop-ups, the column search list, the
// function pop-up (and its several-functions popover) and the add button.
class PivotPaneTest : public DerivedColumnWindowTest
{
protected:
    DSPivotViewDelegate *pane() const { return document->paneOf<DSPivotViewDelegate>(); }

    // View ▸ Pivot, as the menu bar offers it.
    void showPivot() const
    {
        QMenu *view = menuBarMenu(QStringLiteral("&View"));
        ASSERT_TRUE(view);
        open(view);
        QAction *pivot = item(view, QStringLiteral("Pivot"));
        ASSERT_TRUE(pivot && pivot->isEnabled());
        pivot->trigger();
    }

    // Chooses the number of input slots in its pop-up.
    void chooseInputCount(int count) const
    {
        QComboBox *popUp = pane()->pivot_input_count_button();
        const int i = popUp->findData(count);
        ASSERT_GE(i, 0);
        popUp->setCurrentIndex(i);
        Q_EMIT popUp->activated(i);
    }

    // Ticks the slot's check box (when it is not) and picks the column in
    // its pop-up; the slot must be showing.
    void chooseInput(qint64 slot, DSColumn *column) const { ds_pivot_choose_input(pane(), slot, column); }

    // Selects the search list's rows of the columns, as clicks leave them.
    void selectSearchColumns(const QList<DSColumn *> &columns) const
    {
        ds_pivot_select_search_columns(pane(), columns);
    }

    // Chooses the item of the tag in the visible function pop-up.
    void chooseFunction(qint64 tag) const { ds_pivot_choose_function(pane(), tag); }

    // "Select Multiple...", then ticks the tags' rows of the popover.
    void chooseFunctions(const QList<qint64> &tags) const
    {
        chooseFunction(-1);
        DSPivotFunctionSelectMultipleViewDelegate *popover = pane()->pivot_function_select_multiple_delegate();
        ASSERT_TRUE(popover->popover() && popover->popover()->isVisible());
        QAbstractItemModel *model = popover->function_table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const bool wanted = tags.contains(popover->tagAtRow(row));
            if (wanted != (model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked))
                model->setData(model->index(row, 0), wanted ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }
        popover->closePopover(nullptr);
    }

    void clickButton(QAbstractButton *button) const
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The grid's text and identifier of a cell, and its column headers.
    QString gridText(int row, int section) const
    {
        QTableView *grid = pane()->pivot_table();
        return grid->model()->index(row, section).data().toString();
    }
    QStringList gridHeaders() const
    {
        QStringList titles;
        QAbstractItemModel *model = pane()->pivot_table()->model();
        for (int i = 0; i < model->columnCount(); ++i)
            titles << model->headerData(i, Qt::Horizontal).toString();
        return titles;
    }
    // Clicks the grid's header section with the mouse.
    void clickHeader(int section) const
    {
        QHeaderView *header = pane()->pivot_table()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};
