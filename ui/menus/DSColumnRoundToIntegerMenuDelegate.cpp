/*
 * Ties each menu item to a rounding method by using the method's number directly as the tag, so
 * matching, editing and creating need no conversion. The base class drives all of it, from the
 * check marks to the insertion of new columns.
 */
#include "ui/menus/DSColumnRoundToIntegerMenuDelegate.h"

#include "derived/DSComputeRoundedColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

DSColumnRoundToIntegerMenuDelegate::DSColumnRoundToIntegerMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSColumnParameterMenuDelegate(document, tr("Round to Integer"), QStringLiteral("round_to_integer_menu"), parent)
{
}

QList<DSColumnParameterMenuDelegate::Item> DSColumnRoundToIntegerMenuDelegate::items() const
{
    // Tag 0 is an ordinary method here, not a custom item, so the inherited chooseTag() applies it
    // like the others.
    return {{QStringLiteral("Round"), 0},
            {QStringLiteral("Floor"), -1},
            {QStringLiteral("Ceiling"), 1},
            {QStringLiteral("Truncate"), -2}};
}

bool DSColumnRoundToIntegerMenuDelegate::isOfMenuClass(const DSColumn *column) const
{
    return dynamic_cast<const DSComputeRoundedColumn *>(column);
}

bool DSColumnRoundToIntegerMenuDelegate::matchesTag(const DSColumn *column, int tag) const
{
    return static_cast<const DSComputeRoundedColumn *>(column)->method() == tag;
}

void DSColumnRoundToIntegerMenuDelegate::setParameter(DSColumn *column, int tag)
{
    // The cast holds because applyTag() calls this only for columns that passed isOfMenuClass().
    static_cast<DSComputeRoundedColumn *>(column)->setMethod(tag);
}

DSColumn *DSColumnRoundToIntegerMenuDelegate::newColumn(DSColumn *input, int tag)
{
    auto *rounded =
        ds_insert_derived_column<DSComputeRoundedColumn>(document(), QStringLiteral("DSComputeRoundedColumn"));
    if (rounded) {
        rounded->setInput(input);
        rounded->setMethod(tag);
    }
    // The column is returned without a place in the table; applyTag() inserts it after its input,
    // or skips it when this is null.
    return rounded;
}
