#pragma once

#include "../sheets/time_column_test_support.h"

#include "platform/predicate/DSPredicate.h"

#include <QStringList>

class DSIndicatorLocalColumn;
class DSNumericDataColumn;
class DSTextDataColumn;
class DSTimeDataColumn;

// The derived-column window with one column of each kind in its table
// "Data" (8 rows), each with its treatment set explicitly:
//   num    numeric, plain              1 .. 8
//   cat    numeric, categorical        1 2 1 2 ...
//   txt    text, categorical           a b c d a b c d
//   when   date                        days from 2020-01-01
//   clock  time of day                 hours from 01:00
//   q      quartiles of num            (categorical)
//   flag   indicator "num > 4", plain  (an editable definition)
// The indicator condition "column > value" as the indicator sheet makes it.
DSPredicatePtr columnAbove(const char *column, double value);

class MenuWindowTest : public TimeColumnWindowTest
{
protected:
    void SetUp() override;
    // Closes the window and opens a fresh one with the columns.
    void reopen();
    // The columns of that names ("num", "cat", ...), in that order.
    QList<DSColumn *> columnsNamed(const QStringList &names) const;
    // The submenu of that title of the menu bar's menu, opened as a user
    // opens both; null when there is none.
    QMenu *submenuOf(const QString &menuTitle, const QString &title) const;
    // The titles of the menu's enabled items (submenus included) after it
    // opened.
    static QStringList enabledTitles(QMenu *menu);

    DSNumericDataColumn *num = nullptr;
    DSNumericDataColumn *cat = nullptr;
    DSTextDataColumn *txt = nullptr;
    DSIndicatorLocalColumn *flag = nullptr;
    DSTimeDataColumn *when = nullptr;
    DSTimeDataColumn *clock = nullptr;
    DSColumn *q = nullptr;

private:
    void addColumns();
};
