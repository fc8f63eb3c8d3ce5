/*
 * Offers numeric columns as divisors and builds the ratio column, with the column acted on as its
 * dividend and the picked one as its divisor.
 */
#include "ui/menus/DSColumnDivideByMenuDelegate.h"

#include "derived/DSComputeDivisionColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

DSColumnDivideByMenuDelegate::DSColumnDivideByMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSColumnOperandMenuDelegate(document, tr("Divide By"), QStringLiteral("divide_by_menu"), parent)
{
}

bool DSColumnDivideByMenuDelegate::offersOperand(const DSColumn *column) const
{
    return ds_kind_cast<DSNumericColumn>(column);
}

DSColumn *DSColumnDivideByMenuDelegate::newOperandColumn(DSColumn *input, DSColumn *operand)
{
    auto *ratio =
        ds_insert_derived_column<DSComputeDivisionColumn>(document(), QStringLiteral("DSComputeDivisionColumn"));
    if (ratio) {
        ratio->setDivisor(operand);
        ratio->setDividend(input);
        // The ratio takes its number format from the dividend, not the divisor. A failed insertion
        // skips the setup and returns null.
        ds_copy_number_format(ratio, input);
    }
    return ratio;
}
