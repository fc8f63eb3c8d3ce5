#pragma once
// The fixture of the filter tests in a document window: the filter slots,
// sets and partition popovers registered before the window is made and
// unregistered after it is closed, and the toolbar pressed as a user
// presses it; and the times the tests' records carry.
#include "../ui/sheets/shown_document_support.h"

#include "filter/DSTableFilterViewDelegate.h"
#include "model/DSTableRowMasks.h"
#include "platform/calendar/ds_gmt_calendar.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

// The GMT time of that hour of that day.
inline double timeOf(int year, int month, int day, int hour)
{
    ds_gmt_date_s date;
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    return ds_gmt_absolute_time(date);
}

class FilterWindowTest : public ShownDocumentTest<>
{
protected:
    void SetUp() override
    {
        DSTableFilterViewDelegate::registerFilterClass();
        ShownDocumentTest::SetUp();
    }

    void TearDown() override
    {
        ShownDocumentTest::TearDown();
        DSFilterViewDelegate::registerClass(nullptr);
        DSFilterViewDelegate::registerFilterSetClass(nullptr);
        DSFilterViewDelegate::registerPartitionPopover(nullptr);
        DSTableRowMasks::registerFilterSource(nullptr);
    }

    // Triggers the toolbar item whose name starts with base; a failure when
    // there is none.
    void pressToolbarItem(const QString &base)
    {
        QToolBar *bar = document->installedToolbar();
        ASSERT_TRUE(bar);
        for (QAction *action : bar->actions())
            if (action->objectName().startsWith(base)) {
                action->trigger();
                QApplication::processEvents();
                return;
            }
        FAIL() << "no toolbar item " << base.toStdString();
    }
};
