/*
 * Adapts the dictionary sheet to SPSS and SAS command files by replacing the base's parsing steps
 * with the command-file functions and rewording step 2. The parsing overrides return the
 * functions' results unchanged, errors included.
 */
#include "ui/sheets/DSImportCommandsSheetDelegate.h"

#include "import/dictionary/ds_dictionary_file.h"

#include <QLabel>

QStringList DSImportCommandsSheetDelegate::pathExtensions() const
{
    return {QStringLiteral("sps"), QStringLiteral("SPS"), QStringLiteral("sas"), QStringLiteral("SAS")};
}

ds_stata_dct_s *DSImportCommandsSheetDelegate::parseDictionary(const QUrl &url, DSError *error) const
{
    return ds_parse_command_file(url, error);
}

bool DSImportCommandsSheetDelegate::parseValueLabels(const QUrl &url, ds_value_labels *labels, DSError *error) const
{
    return ds_command_file_value_labels(url, labels, error);
}

bool DSImportCommandsSheetDelegate::parseMissingValues(const QUrl &url, ds_missing_values *missing,
                                                       DSError *error) const
{
    return ds_command_file_missing_values(url, missing, error);
}

void DSImportCommandsSheetDelegate::refreshView(QObject *sender)
{
    if (QLabel *label = step2_label())
        label->setText(QStringLiteral("Step 2: %1 commands").arg(QStringList{"SPSS", "SAS"}.join(" or ")));
    // The "extension" is really a phrase that brings its own second dot: "sps or .sas" in ".%1"
    // reads "Choose a .sps or .sas file to describe the data:".
    if (QLabel *instructions = step2_instructions())
        instructions->setText(
            QStringLiteral("Choose a .%1 file to describe the data:").arg(defaultPathExtension()));
    DSImportDictionarySheetDelegate::refreshView(sender);
}
