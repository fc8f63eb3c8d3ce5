/*
 * Fills in the parameter submenu's hooks for logarithm columns. The items carry tags, and the
 * other methods take a tag apart with baseOfTag and incrementOfTag: matchesTag compares the two
 * parts with a column's settings and setParameter writes them. newColumn sets the input and then
 * goes through setParameter, so a new column and a changed one read a tag the same way.
 */
#include "ui/menus/DSColumnTakeLogarithmMenuDelegate.h"

#include "derived/DSComputeLogarithmColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

namespace {

// Integer division drops the last digit: 11 / 10 * 10 is 10, and 1 / 10 * 10 is 0.
int baseOfTag(int tag)
{
    return tag / 10 * 10;
}

int incrementOfTag(int tag)
{
    return tag % 10;
}

} // namespace

DSColumnTakeLogarithmMenuDelegate::DSColumnTakeLogarithmMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSColumnParameterMenuDelegate(document, tr("Take Logarithm"), QStringLiteral("take_logarithm_menu"), parent)
{
}

QList<DSColumnParameterMenuDelegate::Item> DSColumnTakeLogarithmMenuDelegate::items() const
{
    return {{QStringLiteral("Natural Logarithm ln(x)"), 0},
            {QStringLiteral("ln(1+x)"), 1},
            {QStringLiteral("Base 10 log10(x)"), 10},
            {QStringLiteral("log10(1+x)"), 11}};
}

bool DSColumnTakeLogarithmMenuDelegate::isOfMenuClass(const DSColumn *column) const
{
    return dynamic_cast<const DSComputeLogarithmColumn *>(column);
}

bool DSColumnTakeLogarithmMenuDelegate::matchesTag(const DSColumn *column, int tag) const
{
    // The cast is unchecked, so the column must be one that isOfMenuClass accepts; setParameter
    // needs the same.
    const auto *log = static_cast<const DSComputeLogarithmColumn *>(column);
    return qint64(log->base()) == baseOfTag(tag) && int(log->increment()) == incrementOfTag(tag);
}

void DSColumnTakeLogarithmMenuDelegate::setParameter(DSColumn *column, int tag)
{
    auto *log = static_cast<DSComputeLogarithmColumn *>(column);
    log->setBase(baseOfTag(tag));
    log->setIncrement(incrementOfTag(tag) != 0);
}

DSColumn *DSColumnTakeLogarithmMenuDelegate::newColumn(DSColumn *input, int tag)
{
    auto *log =
        ds_insert_derived_column<DSComputeLogarithmColumn>(document(), QStringLiteral("DSComputeLogarithmColumn"));
    // When no column was inserted, null goes back to the caller.
    if (log) {
        log->setInput(input);
        setParameter(log, tag);
    }
    return log;
}
