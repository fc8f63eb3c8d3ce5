#pragma once

#include "ui/menus/DSColumnParameterMenuDelegate.h"

// The Raise to Power submenu. A tag t is the exponent t, or t / 100 when
// |t| exceeds 10 (50 is 0.5); tag 0 is the custom item, which opens the
// power sheet and is on for a power column of any other exponent.
//
// Main thread only.
class DSColumnRaiseToPowerMenuDelegate : public DSColumnParameterMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnRaiseToPowerMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

    // The exponent of a tag other than 0.
    static double exponentForTag(int tag);
    // Tag 0 shows the power sheet; others apply their exponent.
    void chooseTag(int tag) override;

protected:
    QList<Item> items() const override;
    bool isOfMenuClass(const DSColumn *column) const override;
    bool matchesTag(const DSColumn *column, int tag) const override;
    void setParameter(DSColumn *column, int tag) override;
    DSColumn *newColumn(DSColumn *input, int tag) override;
};
