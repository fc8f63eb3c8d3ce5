#pragma once
// The fixture of the filter tests in a document window: the filter slots,
// sets and partition popovers registered before the window is made and
// unregistered after it is closed, and the toolbar pressed as a user
// presses it.
#include "../ui/sheets/shown_document_support.h"

#include "ui/filter/DSTableFilterViewDelegate.h"
#include "model/DSTableRowMasks.h"
#include "tests/model/ds_test_time.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QToolBar>

#include <cmath>
#include <cstdint>

// What R keeps in a filter test's fixture: the number of rows and the mean
// and standard deviation of a column over them, from the line under the
// header "count,mean,sd"; a count of -1 when the file cannot be read.
struct KeptRowsOracle
{
    int64_t count = -1;
    double mean = NAN, sd = NAN;
};

inline KeptRowsOracle readKeptRowsOracle(const QString &path)
{
    KeptRowsOracle oracle;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return oracle;
    file.readLine();
    const QList<QByteArray> fields = file.readLine().trimmed().split(',');
    if (fields.size() == 3)
        oracle = {fields[0].toLongLong(), fields[1].toDouble(), fields[2].toDouble()};
    return oracle;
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
