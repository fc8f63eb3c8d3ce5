#pragma once

#include "ui/menus/DSColumnExtractComponentMenuDelegate.h"

// The Extract Time Component submenu. Tags by magnitude: 1 hour of day, 2
// hour of week, 3 minute of hour, 4 minute of day, 5 time of day; a
// negative tag adds the finer clock fields as a fraction. Every item is
// disabled while a clicked or selected column is not a time column with a
// unit. A time of day counts as coarser than every unit, so a selection
// holding one offers none of the components. Otherwise the hour components
// need hour precision and the minute components minute precision.
//
// Main thread only.
class DSColumnExtractTimeComponentMenuDelegate : public DSColumnExtractComponentMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnExtractTimeComponentMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

protected:
    QList<Item> items() const override;
    bool enablesTag(int tag, const QList<DSColumn *> &columns) const override;
    QString entityForTag(int tag) const override;
    void prepareColumn(DSColumn *column, int tag) const override;
};
