#pragma once

// A document context without a window: a new document's data (one empty
// table, as File ▸ New makes it) and a row mask the test tells; every rung,
// service and pane request is written down by name and otherwise does
// nothing, so a pane's test reads what the pane asked of its document.

#include "model/DSStatDocument.h"
#include "ui/document/DSDocumentContext.h"

#include <QStringList>

class FakeDocumentContext : public DSDocumentContext
{
public:
    FakeDocumentContext() { document.initWithType(DSStatDocument::nativeType); }

    DSStatDocument *statDocument() override { return &document; }
    DSManagedObjectContext *managedObjectContext() const override { return document.managedObjectContext(); }
    DSDataRoot *data_root() override { return document.data_root(); }
    DSTable *active_table() override { return document.active_table(); }
    void setActive_table(DSTable *table) override { document.setActive_table(table); }
    DSPlatformNumberFormatter *decimal_formatter() const override { return document.decimal_formatter(); }
    bool isReadOnly() const override { return document.isReadOnly(); }
    void presentError(const DSError &) override { asked("presentError"); }
    DSDocumentWindowHost *host() const override { return nullptr; }
    bool is_closed() const override { return false; }
    void close() override { asked("close"); }
    bool is_refreshing() const override { return false; }
    bool is_updating() const override { return false; }
    void setIs_updating(bool) override {}

    DSRowMaskRef getMask() override { return mask; }
    DSRowMaskRef getMask(QObject *) override { return mask; }
    DSRowMaskRef getMask(QObject *, uint32_t) override { return mask; }
    DSRowMaskRef getZoomMask() override { return nullptr; }
    QString activeConditionString() const override { return {}; }

    void refreshView(QObject *) override { asked("refreshView"); }
    void refreshViewNoTable(QObject *) override { asked("refreshViewNoTable"); }
    void allModelsNeedRegression(QObject *) override { asked("allModelsNeedRegression"); }
    void activeModelNeedsRegression(QObject *) override { asked("activeModelNeedsRegression"); }
    void activeModelNeedsUnload(QObject *) override { asked("activeModelNeedsUnload"); }
    void activeModelNeedsPanelsRebuilt(QObject *) override { asked("activeModelNeedsPanelsRebuilt"); }
    void activeOutcomeNeedsSecondaryBuffersRebuilt(QObject *) override
    {
        asked("activeOutcomeNeedsSecondaryBuffersRebuilt");
    }
    void refreshSummaryViewForColumns(const QList<DSColumn *> &) override { asked("refreshSummaryViewForColumns"); }
    void refreshSummaryViewActiveColumnOnly() override { asked("refreshSummaryViewActiveColumnOnly"); }
    void refreshFiltersNoButtons(QObject *) override { asked("refreshFiltersNoButtons"); }
    void refreshFiltersWithButtons(QObject *) override { asked("refreshFiltersWithButtons"); }
    void updateFilterSelections() override { asked("updateFilterSelections"); }

    DSColumn *columnAtIndex(qint64) override { return nullptr; }
    QList<DSColumn *> clickedOrSelectedColumns() override { return {}; }
    QList<DSColumn *> selectedColumns() override { return {}; }
    void selectExistingColumns(const QList<DSColumn *> &) override { asked("selectExistingColumns"); }
    void selectNewColumns(const QList<DSColumn *> &) override { asked("selectNewColumns"); }
    void toggleTreatAsCategoriesForColumns(const QList<DSColumn *> &) override { asked("toggleTreatAsCategories"); }
    void toggleTreatAsSurvivalTimesForColumns(const QList<DSColumn *> &) override { asked("toggleTreatAsSurvivalTimes"); }
    void activateTable(DSTable *, qint64) override { asked("activateTable"); }
    void activateModel(DSRegressionModel *, qint64) override { asked("activateModel"); }
    void purgeImagesForColumsDisplayingLabel(const QString &) override { asked("purgeImages"); }

    // Written down with the pane's id: "showPane model".
    void showPane(const QString &id, QObject *) override { calls << QStringLiteral("showPane ") + id; }
    void showHideFilters(QObject *) override { asked("showHideFilters"); }
    void hideFiltersPane() override { asked("hideFiltersPane"); }
    void closePopovers(QObject *) override { asked("closePopovers"); }
    void showPopoverForPartition(DSManagedObject *, bool, QWidget *, int) override { asked("showPopoverForPartition"); }
    // No pane is installed beside the one under test.
    DSStatDocumentViewDelegate *pane(const QString &) const override { return nullptr; }
    DSStatDocumentPopoverViewDelegate *filter_set_delegate() const override { return nullptr; }
    DSFilterViewDelegate *filterDelegateAtIndex(int) const override { return nullptr; }
    int numberOfFilters() const override { return 0; }

    QMainWindow *document_window() const override { return nullptr; }
    QWidget *windowForSheet() const override { return nullptr; }
    DSTableOutlineView *tables_table() const override { return nullptr; }
    void reloadSidebar() override {}
    void updateSidebar() override {}
    bool deleteSidebarItem(DSManagedObject *) override { return false; }
    const DSStatDocumentOutlets &outlets() const override { return noOutlets; }
    DSStatDocumentSheetDelegate *sheetDelegate(const QString &) const override { return nullptr; }
    DSStatDocumentSheetDelegate *attached_sheet() const override { return nullptr; }
    void setAttached_sheet(DSStatDocumentSheetDelegate *) override {}
    void beep() override { asked("beep"); }

    bool beginImport(std::shared_ptr<DSDataImporter>, qint64) override
    {
        asked("beginImport");
        return false;
    }
    void importData(QObject *) override { asked("importData"); }
    void refreshImportAccessory() override { asked("refreshImportAccessory"); }

    // What the pane asked, in order.
    QStringList calls;
    // The row mask every getMask() answers; null is every row.
    DSRowMaskRef mask;
    DSStatDocument document;
    // No window: no fixed parts.
    DSStatDocumentOutlets noOutlets{};

private:
    void asked(const char *name) { calls << QString::fromLatin1(name); }
};
