/*
 * Supplies the product-column half of a constant-or-column submenu: the base class asks
 * offersOperand() while it lists the table's columns and calls newOperandColumn() for each numeric
 * column acted on.
 */
#include "ui/menus/DSColumnMultiplyByMenuDelegate.h"

#include "derived/DSComputeProductColumn.h"
#include "model/DSTextColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

DSColumnMultiplyByMenuDelegate::DSColumnMultiplyByMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSColumnOperandMenuDelegate(document, tr("Multiply By"), QStringLiteral("multiply_by_menu"), parent)
{
}

bool DSColumnMultiplyByMenuDelegate::offersOperand(const DSColumn *column) const
{
    return !ds_kind_cast<DSTextColumn>(column);
}

DSColumn *DSColumnMultiplyByMenuDelegate::newOperandColumn(DSColumn *input, DSColumn *operand)
{
    auto *product =
        ds_insert_derived_column<DSComputeProductColumn>(document(), QStringLiteral("DSComputeProductColumn"));
    if (product) {
        product->replaceInputColumnAtIndex(0, input);
        product->replaceInputColumnAtIndex(1, operand);
    }
    // Null when no column could be made; the base class then skips this input.
    return product;
}
