/*
 * Supplies the power-column parts of a shared number sheet: how to read an exponent, how to store
 * it in an existing power column, and how to make a new one from an input column.
 */
#include "ui/sheets/DSPowerColumnSheetDelegate.h"

#include "derived/DSComputePowerColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

void DSPowerColumnSheetDelegate::showSheet(QWidget *window)
{
    showSheetWithNumber(
        window,
        [](DSColumn *column) -> std::optional<double> {
            if (auto *power = dynamic_cast<DSComputePowerColumn *>(column))
                return power->exponent();
            // No value means the column is not a power column and has no exponent to show.
            return std::nullopt;
        },
        2);
}

void DSPowerColumnSheetDelegate::saveSheet(QObject *sender)
{
    saveNumberIntoColumns(
        sender,
        [](DSColumn *column, double exponent) {
            auto *power = dynamic_cast<DSComputePowerColumn *>(column);
            if (power)
                power->setExponent(exponent);
            // The result tells the caller whether the column took the number; false marks it as
            // not a power column.
            return power != nullptr;
        },
        [this](DSColumn *input, double exponent) -> DSColumn * {
            auto *power =
                ds_insert_derived_column<DSComputePowerColumn>(document(), QStringLiteral("DSComputePowerColumn"));
            if (power) {
                power->setInput(input);
                power->setExponent(exponent);
            }
            // Null when the insertion failed, in which case nothing was configured.
            return power;
        });
}
