#pragma once

#include "ui/menus/DSColumnExtractComponentMenuDelegate.h"

// The Extract Date Component submenu. Tags: 0 year, 1 ISO week-numbering
// year, 2 quarter, 3 month, 4 day of month, 5 day of year, 6 week, 7 day of
// week. Every item is disabled while a clicked or selected column is not a
// date (a time of day, another kind, or a time column without a unit);
// otherwise an item is enabled while the coarsest column (never finer than
// a day) is no coarser than its component: a year column gives only the
// year, a week column the week and ISO year too.
//
// Main thread only.
class DSColumnExtractDateComponentMenuDelegate : public DSColumnExtractComponentMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnExtractDateComponentMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

protected:
    QList<Item> items() const override;
    bool enablesTag(int tag, const QList<DSColumn *> &columns) const override;
    QString entityForTag(int tag) const override;
};
