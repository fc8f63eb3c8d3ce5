/*
 * Turns a fixed table of property and class names into live sheet controllers for one document.
 * Setting up looks each class up among the registered makers, builds and wakes the controller and
 * keeps it under its property name, where the lookups find it. Tearing down empties the registry
 * before it ends the controllers. The attached sheet is tracked apart from them and is not owned
 * through that pointer.
 */
#include "ui/window/DSSheetRegistry.h"

#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

DSSheetRegistry::DSSheetRegistry(DSStatDocumentWindow *document) : m_document(document) {}

DSSheetRegistry::~DSSheetRegistry()
{
    teardown();
}

const QList<std::pair<QString, QString>> &DSSheetRegistry::sheetDelegateInfo()
{
    // The order here is the order in which controllers are made, listed and torn down. The two
    // names of a pair need not match: import_spss_dictionary_sheet_delegate stands for
    // DSImportCommandsSheetDelegate.
    static const QList<std::pair<QString, QString>> info{
        {QStringLiteral("indicator_variable_sheet_delegate"), QStringLiteral("DSIndicatorVariableSheetDelegate")},
        {QStringLiteral("joined_column_sheet_delegate"), QStringLiteral("DSJoinedColumnSheetDelegate")},
        {QStringLiteral("data_importer_sheet_delegate"), QStringLiteral("DSDataImporterSheetDelegate")},
        {QStringLiteral("exporter_sheet_delegate"), QStringLiteral("DSExporterSheetDelegate")},
        {QStringLiteral("stacked_table_sheet_delegate"), QStringLiteral("DSStackedTableSheetDelegate")},
        {QStringLiteral("recode_variable_sheet_delegate"), QStringLiteral("DSRecodeVariableSheetDelegate")},
        {QStringLiteral("constant_column_sheet_delegate"), QStringLiteral("DSConstantColumnSheetDelegate")},
        {QStringLiteral("power_column_sheet_delegate"), QStringLiteral("DSPowerColumnSheetDelegate")},
        {QStringLiteral("missing_values_sheet_delegate"), QStringLiteral("DSMissingValuesSheetDelegate")},
        {QStringLiteral("scale_up_column_sheet_delegate"), QStringLiteral("DSScaleUpColumnSheetDelegate")},
        {QStringLiteral("scale_down_column_sheet_delegate"), QStringLiteral("DSScaleDownColumnSheetDelegate")},
        {QStringLiteral("compose_date_column_sheet_delegate"), QStringLiteral("DSComposeDateColumnSheetDelegate")},
        {QStringLiteral("compose_time_column_sheet_delegate"), QStringLiteral("DSComposeTimeColumnSheetDelegate")},
        {QStringLiteral("compute_time_difference_column_sheet_delegate"),
         QStringLiteral("DSComputeTimeDifferenceColumnSheetDelegate")},
        {QStringLiteral("import_stata_dictionary_sheet_delegate"),
         QStringLiteral("DSImportStataDictionarySheetDelegate")},
        {QStringLiteral("import_spss_dictionary_sheet_delegate"), QStringLiteral("DSImportCommandsSheetDelegate")},
        {QStringLiteral("import_sas_binary_sheet_delegate"), QStringLiteral("DSImportSASBinarySheetDelegate")},
        {QStringLiteral("import_database_sheet_delegate"), QStringLiteral("DSImportDatabaseSheetDelegate")},
    };
    return info;
}

void DSSheetRegistry::setup()
{
    // Without this a second set-up would append a second controller under each name, and
    // sheetDelegate() would go on returning the first, older one.
    teardown();
    for (const auto &[property, className] : sheetDelegateInfo()) {
        // An unregistered class gives an empty maker; its property gets no entry, so
        // sheetDelegate() answers null for it.
        const DSStatDocumentSheetDelegate::Maker make = DSStatDocumentSheetDelegate::registeredClass(className);
        if (!make)
            continue;
        std::unique_ptr<DSStatDocumentSheetDelegate> sheet = make();
        // The document is set before awakeFromNib(), so the controller can use it there. The
        // controller joins m_sheets only afterwards: a lookup made while it wakes finds just those
        // earlier in the table.
        sheet->setDocument(m_document);
        sheet->awakeFromNib();
        m_sheets.emplace_back(property, std::move(sheet));
    }
}

// The exchange leaves m_sheets empty before the first controller is told, so a lookup or a nested
// teardown() from within finds nothing. The moved-out list lives until the loop ends: every
// controller is torn down before the first one is destroyed.
void DSSheetRegistry::teardown()
{
    // A sheet still up ends as cancelled (an import's ending aborts it).
    for (auto &[property, sheet] : std::exchange(m_sheets, {}))
        sheet->teardown();
}

DSStatDocumentSheetDelegate *DSSheetRegistry::sheetDelegate(const QString &property) const
{
    for (const auto &[name, sheet] : m_sheets)
        if (name == property)
            return sheet.get();
    return nullptr;
}

QList<DSStatDocumentSheetDelegate *> DSSheetRegistry::sheet_delegates() const
{
    // Borrowed pointers: they are good until the next teardown() or setup().
    QList<DSStatDocumentSheetDelegate *> sheets;
    for (const auto &[name, sheet] : m_sheets)
        sheets.append(sheet.get());
    return sheets;
}

DSStatDocumentSheetDelegate *DSSheetRegistry::attached_sheet() const
{
    // Held through a QPointer, so it reads null once the sheet is destroyed, even if nobody reset
    // it.
    return m_attachedSheet;
}

void DSSheetRegistry::setAttached_sheet(DSStatDocumentSheetDelegate *sheet)
{
    m_attachedSheet = sheet;
}
