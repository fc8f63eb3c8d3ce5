/*
 * Maps menu tags to exponents and applies them to power columns. Integer tags cannot hold 0.5, so
 * larger tags count hundredths, and exponentForTag() is the one place that decodes them for
 * matching, editing and creating. Tag 0 never reaches applyTag() from chooseTag(), which opens a
 * sheet instead.
 */
#include "ui/menus/DSColumnRaiseToPowerMenuDelegate.h"

#include "derived/DSComputePowerColumn.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <cmath>
#include <cstdlib>

namespace {

// These must stay equal to the exponents of the fixed items in items(), or the custom item's check
// mark would disagree with them.
const double k_listedExponents[] = {3, 2, 0.5, -0.5, -1};

} // namespace

double DSColumnRaiseToPowerMenuDelegate::exponentForTag(int tag)
{
    // Tag 50 gives 0.5 and -50 gives -0.5, while 3 and -1 stand for themselves; dividing by 100.0
    // keeps the fraction that integer division would drop.
    return std::abs(tag) > 10 ? tag / 100.0 : tag;
}

DSColumnRaiseToPowerMenuDelegate::DSColumnRaiseToPowerMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSColumnParameterMenuDelegate(document, tr("Raise to Power"), QStringLiteral("raise_to_power_menu"), parent)
{
}

QList<DSColumnParameterMenuDelegate::Item> DSColumnRaiseToPowerMenuDelegate::items() const
{
    return {{QStringLiteral("Cube (x³)"), 3},
            {QStringLiteral("Square (x²)"), 2},
            {QStringLiteral("Square Root (√x)"), 50},
            {QStringLiteral("Reciprocal Square Root (1/√x)"), -50},
            {QStringLiteral("Reciprocal (1/x)"), -1},
            {QStringLiteral("Other Exponent…"), 0}};
}

bool DSColumnRaiseToPowerMenuDelegate::isOfMenuClass(const DSColumn *column) const
{
    return dynamic_cast<const DSComputePowerColumn *>(column);
}

bool DSColumnRaiseToPowerMenuDelegate::matchesTag(const DSColumn *column, int tag) const
{
    // The cast relies on the caller having checked isOfMenuClass() first, as stateForTag() does.
    const double exponent = static_cast<const DSComputePowerColumn *>(column)->exponent();
    if (std::abs(tag) > 10)
        return exponent == exponentForTag(tag);
    if (tag != 0)
        return std::trunc(exponent) == tag;
    // The custom item matches by exclusion: an exponent of 4 is not in the list and gives true,
    // while 0.5 is found and gives false.
    for (double listed : k_listedExponents)
        if (exponent == listed)
            return false;
    return true;
}

void DSColumnRaiseToPowerMenuDelegate::setParameter(DSColumn *column, int tag)
{
    static_cast<DSComputePowerColumn *>(column)->setExponent(exponentForTag(tag));
}

DSColumn *DSColumnRaiseToPowerMenuDelegate::newColumn(DSColumn *input, int tag)
{
    auto *power = ds_insert_derived_column<DSComputePowerColumn>(document(), QStringLiteral("DSComputePowerColumn"));
    if (power) {
        power->setInput(input);
        power->setExponent(exponentForTag(tag));
    }
    return power;
}

void DSColumnRaiseToPowerMenuDelegate::chooseTag(int tag)
{
    DSDocumentContext *document = this->document();
    // Tag 0 has to be caught here, because applyTag() would pass it on as an exponent of 0.
    if (tag != 0) {
        applyTag(tag);
    } else if (DSStatDocumentSheetDelegate *sheet =
                   document ? document->sheetDelegate(QStringLiteral("power_column_sheet_delegate")) : nullptr) {
        sheet->showSheet(document->windowForSheet());
    }
}
