#include "ui/sheets/DSScaleColumnSheetDelegate.h"

#include "derived/DSComputeScaledColumn.h"
#include "ui/sheets/ds_derived_column_actions.h"

void DSScaleColumnSheetDelegate::showSheet(QWidget *window)
{
    showSheetWithNumber(
        window,
        [this](DSColumn *column) -> std::optional<double> {
            auto *scaled = dynamic_cast<DSComputeScaledColumn *>(column);
            if (scaled && scaled->invert() == invert())
                return scaled->scalar();
            return std::nullopt;
        },
        100);
}

void DSScaleColumnSheetDelegate::saveSheet(QObject *sender)
{
    saveNumberIntoColumns(
        sender,
        [this](DSColumn *column, double scalar) {
            // A scaled column of the other kind gets a new one instead.
            auto *scaled = dynamic_cast<DSComputeScaledColumn *>(column);
            if (!scaled || scaled->invert() != invert())
                return false;
            scaled->setScalar(scalar);
            return true;
        },
        [this](DSColumn *input, double scalar) -> DSColumn * {
            auto *scaled =
                ds_insert_derived_column<DSComputeScaledColumn>(document(), QStringLiteral("DSComputeScaledColumn"));
            if (scaled) {
                ds_copy_number_format(scaled, input);
                scaled->setScalar(scalar);
                scaled->setInvert(invert());
                scaled->setInput(input);
            }
            return scaled;
        });
}
