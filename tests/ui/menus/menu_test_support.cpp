/*
 * Gives menu tests a window whose table holds known columns, and helpers that open its menus and
 * read them. SetUp and reopen both end in addColumns, which points the fixture's column members at
 * the new window's columns. The menu helpers open a menu before reading it, so they see its items
 * as they stand after opening.
 */
#include "menu_test_support.h"

#include "derived/DSComputeQuantileColumn.h"
#include "derived/DSIndicatorLocalColumn.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QMenu>

DSPredicatePtr columnAbove(const char *column, double value)
{
    // The column is given as a constant holding its name. The comparison is strict: with "num" and
    // 4, the rows holding 5 to 8 match and the one holding 4 does not.
    return DSComparisonPredicate::make(
        DSExpression::forConstantValue(DSPredicateValue::fromString(QString::fromUtf8(column))),
        DSPredicateOperatorType::GreaterThan, DSExpression::forConstantValue(DSPredicateValue::fromNumber(value)));
}

void MenuWindowTest::SetUp()
{
    TimeColumnWindowTest::SetUp();
    addColumns();
}

void MenuWindowTest::reopen()
{
    // Column pointers a test copied before this call belong to the closed window; read the members
    // again afterwards.
    TimeColumnWindowTest::TearDown();
    TimeColumnWindowTest::SetUp();
    addColumns();
}

void MenuWindowTest::addColumns()
{
    // A failure here leaves only addColumns, so the caller carries on with the column members
    // unchanged.
    ASSERT_TRUE(table);
    table->setNum_records(8);
    num = addNumericColumn(table, QStringLiteral("num"), {1, 2, 3, 4, 5, 6, 7, 8});
    cat = addNumericColumn(table, QStringLiteral("cat"), {1, 2, 1, 2, 1, 2, 1, 2});
    txt = addTextColumn(table, QStringLiteral("txt"), {"a", "b", "c", "d", "a", "b", "c", "d"});
    DSManagedObjectContext *context = document->managedObjectContext();
    std::vector<double> days, hours;
    for (int i = 0; i < 8; ++i) {
        days.push_back(since2001(2020, 1, 1 + i));
        // Seconds into the day: 3600 in the first row (01:00) up to 28800 in the eighth (08:00).
        hours.push_back(3600.0 * (i + 1));
    }
    when = addTimeColumn(table, QStringLiteral("when"), days, 86400);
    clock = addTimeColumn(table, QStringLiteral("clock"), hours, 3600, true);
    auto *quartiles = context->insertNewObject<DSComputeQuantileColumn>(QStringLiteral("DSComputeQuantileColumn"));
    quartiles->setQuantile_count(4);
    quartiles->setInput(num);
    quartiles->setName(QStringLiteral("q"));
    table->insertNewColumns({quartiles}, table->columns().size());
    q = quartiles;
    flag = context->insertNewObject<DSIndicatorLocalColumn>(QStringLiteral("DSIndicatorLocalColumn"));
    flag->setName(QStringLiteral("flag"));
    flag->setTable(table);
    flag->setPredicate(columnAbove("num", 4));
    table->insertNewColumns({flag}, table->columns().size());
    num->setTreat_as_categories(false);
    cat->setTreat_as_categories(true);
    txt->setTreat_as_categories(true);
    flag->setTreat_as_categories(false);
    q->setTreat_as_categories(true);
    context->processPendingChanges();
    document->refreshView(nullptr);
}

QList<DSColumn *> MenuWindowTest::columnsNamed(const QStringList &names) const
{
    QList<DSColumn *> columns;
    // A name without a column is skipped, so the list can be shorter than the names.
    for (const QString &name : names)
        if (DSColumn *column = columnNamed(name))
            columns << column;
    return columns;
}

QStringList MenuWindowTest::enabledTitles(QMenu *menu)
{
    open(menu);
    QStringList enabled;
    // A submenu counts by its own title; its items are not searched.
    for (QAction *action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled << action->text();
    return enabled;
}

QMenu *MenuWindowTest::submenuOf(const QString &menuTitle, const QString &title) const
{
    QMenu *menu = menuBarMenu(menuTitle);
    if (!menu)
        return nullptr;
    open(menu);
    QAction *action = item(menu, title);
    if (!action || !action->menu())
        return nullptr;
    open(action->menu());
    return action->menu();
}
