#pragma once

#include "model/DSRowMask.h"
#include "ui/document/DSStatDocumentOutlets.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class DSColumn;
class DSDataImporter;
class DSDataRoot;
class DSDocumentWindowHost;
class DSFilterViewDelegate;
class DSManagedObject;
class DSManagedObjectContext;
class DSPlatformNumberFormatter;
class DSRegressionModel;
class DSStatDocument;
class DSStatDocumentPopoverViewDelegate;
class DSStatDocumentSheetDelegate;
class DSStatDocumentViewDelegate;
class DSTable;
class DSTableOutlineView;
class QMainWindow;
class QObject;
class QWidget;
struct DSError;

// What the controllers of a document (panes, sheets, menus, popovers) use
// of its window: the document's data, row-mask snapshots, the rungs of the
// refresh ladder, the selection services, the panes and sheets they hand
// work to, and a place to present an error. The document window
// (DSStatDocumentWindow) is the one implementation the application has; a
// test gives a pane a small fake instead, so a pane is tested without a
// window and a new pane never edits the window.
//
// Each member means what the window's member of that name does (the window
// says it in full). Main thread only.
class DSDocumentContext
{
public:
    // The document whose data the controllers show; its destruction ends
    // the context (controllers keep it guarded: DSDocumentContextPointer).
    virtual DSStatDocument *statDocument() = 0;

    // The document's data.
    virtual DSManagedObjectContext *managedObjectContext() const = 0;
    virtual DSDataRoot *data_root() = 0;
    virtual DSTable *active_table() = 0;
    virtual void setActive_table(DSTable *table) = 0;
    virtual DSPlatformNumberFormatter *decimal_formatter() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual void presentError(const DSError &error) = 0;
    // The application's side, or null when the document runs without one.
    virtual DSDocumentWindowHost *host() const = 0;
    virtual bool is_closed() const = 0;
    // Tears the window side down and closes the window; idempotent.
    virtual void close() = 0;
    virtual bool is_refreshing() const = 0;
    virtual bool is_updating() const = 0;
    virtual void setIs_updating(bool updating) = 0;
    // Whether the application's tutorial runs on this document.
    bool isTutorialRunning();

    // Row-mask snapshots of the active table (null: every row).
    virtual DSRowMaskRef getMask() = 0;
    virtual DSRowMaskRef getMask(QObject *outcome) = 0;
    virtual DSRowMaskRef getMask(QObject *button, uint32_t flags) = 0;
    virtual DSRowMaskRef getZoomMask() = 0;
    virtual QString activeConditionString() const = 0;

    // Fits the model over the active table's mask with the application's
    // fitting context when it needs a run: true when nothing was needed or
    // the run succeeded; false with the first failed outcome's error in
    // *error (when given), which the model keeps too. The one place that
    // puts mask, fitting context and run together.
    bool ensureFitted(DSRegressionModel *model, DSError *error = nullptr);

    // The refresh ladder's rungs; each ends in a refresh.
    virtual void refreshView(QObject *sender) = 0;
    virtual void refreshViewNoTable(QObject *sender) = 0;
    virtual void allModelsNeedRegression(QObject *sender) = 0;
    virtual void activeModelNeedsRegression(QObject *sender) = 0;
    virtual void activeModelNeedsUnload(QObject *sender) = 0;
    virtual void activeModelNeedsPanelsRebuilt(QObject *sender) = 0;
    virtual void activeOutcomeNeedsSecondaryBuffersRebuilt(QObject *sender) = 0;
    virtual void refreshSummaryViewForColumns(const QList<DSColumn *> &columns) = 0;
    virtual void refreshSummaryViewActiveColumnOnly() = 0;
    virtual void refreshFiltersNoButtons(QObject *sender) = 0;
    virtual void refreshFiltersWithButtons(QObject *sender) = 0;
    virtual void updateFilterSelections() = 0;

    // The selection services.
    virtual DSColumn *columnAtIndex(qint64 index) = 0;
    virtual QList<DSColumn *> clickedOrSelectedColumns() = 0;
    virtual QList<DSColumn *> selectedColumns() = 0;
    virtual void selectExistingColumns(const QList<DSColumn *> &columns) = 0;
    virtual void selectNewColumns(const QList<DSColumn *> &columns) = 0;
    virtual void toggleTreatAsCategoriesForColumns(const QList<DSColumn *> &columns) = 0;
    virtual void toggleTreatAsSurvivalTimesForColumns(const QList<DSColumn *> &columns) = 0;
    virtual void activateTable(DSTable *table, qint64 index) = 0;
    virtual void activateModel(DSRegressionModel *model, qint64 index) = 0;
    virtual void purgeImagesForColumsDisplayingLabel(const QString &label) = 0;

    // The panes, by their registered id (DSPaneInfo).
    virtual void showPane(const QString &id, QObject *sender) = 0;
    virtual void showHideFilters(QObject *sender) = 0;
    virtual void hideFiltersPane() = 0;
    virtual void closePopovers(QObject *sender) = 0;
    virtual void showPopoverForPartition(DSManagedObject *partition, bool filtered, QWidget *view, int edge) = 0;
    // The installed pane of that id (DSPaneInfo::id), or null.
    virtual DSStatDocumentViewDelegate *pane(const QString &id) const = 0;
    // The installed pane of that class (by its paneId), or null; for a
    // controller that hands work to a pane of a given kind.
    template <class Pane>
    Pane *paneOf() const
    {
        return dynamic_cast<Pane *>(pane(Pane::paneId));
    }
    virtual DSStatDocumentPopoverViewDelegate *filter_set_delegate() const = 0;
    virtual DSFilterViewDelegate *filterDelegateAtIndex(int index) const = 0;
    virtual int numberOfFilters() const = 0;

    // The window and its sheets.
    virtual QMainWindow *document_window() const = 0;
    virtual QWidget *windowForSheet() const = 0;
    // The sidebar of tables and models; the services below reach it for a
    // controller that includes no window header.
    virtual DSTableOutlineView *tables_table() const = 0;
    virtual void reloadSidebar() = 0;
    virtual void updateSidebar() = 0;
    // Deletes a table or a model through the sidebar, as its Delete does;
    // false when it does not (no sidebar, or the user kept it).
    virtual bool deleteSidebarItem(DSManagedObject *item) = 0;
    // The window's fixed parts (the model pane, the filter pane's view, the
    // open panels' accessories); all null when there is no window.
    virtual const DSStatDocumentOutlets &outlets() const = 0;
    virtual DSStatDocumentSheetDelegate *sheetDelegate(const QString &property) const = 0;
    virtual DSStatDocumentSheetDelegate *attached_sheet() const = 0;
    virtual void setAttached_sheet(DSStatDocumentSheetDelegate *sheet) = 0;
    virtual void beep() = 0;

    // Imports.
    virtual bool beginImport(std::shared_ptr<DSDataImporter> importer, qint64 index) = 0;
    virtual void importData(QObject *sender) = 0;
    virtual void refreshImportAccessory() = 0;

protected:
    ~DSDocumentContext() = default;
};
