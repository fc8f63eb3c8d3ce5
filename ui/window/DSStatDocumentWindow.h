#pragma once

#include "model/DSRowMask.h"
#include "model/DSStatDocument.h"
#include "model/DSStatisticsBasis.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/window/DSFilterViewHost.h"
#include "ui/window/DSImportExportRunner.h"
#include "ui/window/DSPaneSwitcher.h"
#include "ui/window/DSSheetRegistry.h"
#include "ui/window/DSStatDocumentNib.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DSColumn;
class DSManagedObject;
class DSDocumentWindowHost;
class DSFilterViewDelegate;
class DSRegressionModel;
class DSTable;
class QMessageBox;
class DSTableOutlineView;
class QWidget;
struct DSObjectsDidChange;

// The window side of a document: the spine of the user interface. It builds
// the window from the interface file "DSStatDocument", keeps the window in
// step with every change of the store (choosing the pane a change should
// bring forward), re-validates the active objects after undo and redo, owns
// the invalidation ladder through which panes ask for a model to be re-run,
// and performs the guarded refresh that redraws what is visible. Every pane
// ends its work with a rung of the ladder or refreshView().
//
// The rest it hands to parts of its own, whose services it forwards: the
// pane and toolbar switcher (DSPaneSwitcher, with the registered panes),
// the sheet registry (DSSheetRegistry), the import and export runner
// (DSImportExportRunner) and the filter pane (DSFilterViewHost; the row
// masks themselves are the table's).
//
// A refresh is synchronous and guarded: a refreshView() issued from inside
// a pane's refresh reloads the sidebar but refreshes no pane again. The
// store's notification arrives after the code that changed the store has
// refreshed, so a rung of the change ladder that switches a pane queues one
// coalesced refresh instead.
//
// Main thread only. Outlets are not owned: the window owns its views.
class DSStatDocumentWindow : public DSStatDocument, public DSDocumentContext
{
    Q_OBJECT

public:
    // The host (not owned) must outlive the document; null runs without one
    // (no action count, no fitting context).
    explicit DSStatDocumentWindow(DSDocumentWindowHost *host = nullptr, QObject *parent = nullptr);
    ~DSStatDocumentWindow() override;

    // The document's data, as the controllers see it (DSDocumentContext).
    DSStatDocument *statDocument() override { return this; }
    DSManagedObjectContext *managedObjectContext() const override { return DSStatDocument::managedObjectContext(); }
    DSDataRoot *data_root() override { return DSStatDocument::data_root(); }
    DSTable *active_table() override { return DSStatDocument::active_table(); }
    void setActive_table(DSTable *table) override { DSStatDocument::setActive_table(table); }
    DSPlatformNumberFormatter *decimal_formatter() const override { return DSStatDocument::decimal_formatter(); }
    bool isReadOnly() const override { return DSStatDocument::isReadOnly(); }
    void presentError(const DSError &error) override { DSStatDocument::presentError(error); }

    // Builds the window from its interface file and sets it up once; false,
    // with nothing built, when the file cannot be found.
    bool makeWindowControllers();
    // The one-time set-up after the window has loaded.
    void windowControllerDidLoadNib();
    // Tears the window side down (observers, controllers) and closes the
    // window; the document may be deleted afterwards. Idempotent.
    void close() override;

    // The change ladder (the store's objects-did-change notification).
    void managedObjectsDidChange(const DSObjectsDidChange &change);
    // Objects the context is about to destroy: each table's active model,
    // pivot and filter set, and each model's active variables, let go of
    // them.
    void objectsWillBeFreed(const DSObjectList &objects);

    // The invalidation ladder; each rung ends in refreshView(sender).
    void allModelsNeedRegression(QObject *sender) override;
    void activeModelNeedsRegression(QObject *sender) override;
    void activeModelNeedsUnload(QObject *sender) override;
    void activeModelNeedsPanelsRebuilt(QObject *sender) override;
    void activeOutcomeNeedsSecondaryBuffersRebuilt(QObject *sender) override;

    // Full refresh: the sidebar and its selection, then refreshViewNoTable().
    void refreshView(QObject *sender) override;
    // The guarded refresh of the visible panes. A refresh that runs out of
    // memory stops there and presents "There is not enough memory to show
    // “table”.": the panes keep what they showed.
    void refreshViewNoTable(QObject *sender) override;
    // Purges the columns' statistics and refreshes the visible data pane.
    // The data-side refresh passes every column of the table unless only
    // cell edits happened since its last one (DSStatisticsBasis).
    void refreshSummaryViewForColumns(const QList<DSColumn *> &columns) override;
    void refreshSummaryViewActiveColumnOnly() override;

    // Column and selection services: menus and sheets ask the document, the
    // document asks the visible data pane. Each answers none (null, an empty
    // list) when its condition fails.
    // The active table's column at the position.
    DSColumn *columnAtIndex(qint64 index) override;
    // The summary pane's answer when it is chosen, else the records pane's,
    // else the pivot pane's; none on the model side.
    QList<DSColumn *> clickedOrSelectedColumns() override;
    // As clickedOrSelectedColumns(), but none on the pivot pane.
    QList<DSColumn *> selectedColumns() override;
    // Every column that can be is treated as categories, unless all already
    // were: then none is. The columns' statistics are purged and the data
    // pane refreshed.
    void toggleTreatAsCategoriesForColumns(const QList<DSColumn *> &columns) override;
    // The same rule for survival times.
    void toggleTreatAsSurvivalTimesForColumns(const QList<DSColumn *> &columns) override;
    // The table's column selection becomes exactly these columns.
    void selectExistingColumns(const QList<DSColumn *> &columns) override;
    // After a sheet or menu made columns: the search texts are cleared, the
    // window refreshed and the new columns selected in the visible pane.
    void selectNewColumns(const QList<DSColumn *> &columns) override;
    // Inserts the table into the root at the index and shows it.
    void activateTable(DSTable *table, qint64 index) override;
    // Gives the model the index (its table's models at or above it move up
    // one), makes its first explanatory variable active when none is, and
    // shows it in the sidebar.
    void activateModel(DSRegressionModel *model, qint64 index) override;
    // After a label's colour changed: the active table's columns whose
    // summary shows the label drop their mini chart (kept as last_image).
    void purgeImagesForColumsDisplayingLabel(const QString &label) override;
    // Enables or disables each view of the list: controls directly (text
    // fields also black or grey), other views through their subviews.
    static void setEnabledForControls(bool enabled, const QList<QWidget *> &views)
    {
        DSStatDocumentViewDelegate::setEnabledForControls(enabled, views);
    }

    // Pane switching (DSPaneSwitcher); each but the filter toggle ends with
    // closePopovers() and refreshView(sender).
    void showPane(const QString &id, QObject *sender) override { m_panes->showPane(id, sender); }
    void showHideFilters(QObject *sender) override { m_panes->showHideFilters(sender); }
    void showFiltersPane() { m_panes->showFiltersPane(); }
    void hideFiltersPane() override { m_panes->hideFiltersPane(); }
    void closePopovers(QObject *sender) override { m_panes->closePopovers(sender); }
    // Toggles the filter-set popover at the anchor (the button pressed),
    // above it.
    void showFilterSetPopover(QWidget *anchor) { m_panes->showFilterSetPopover(anchor); }
    // The toolbar: chooses the window's toolbar and its selected item.
    void rebuildToolbar() { m_panes->rebuildToolbar(); }
    bool validateToolbarItem(const QAction *item) { return m_panes->validateToolbarItem(item); }
    QToolBar *installedToolbar() const { return m_panes->installedToolbar(); }

    // Row masks of the active table under its filters, asked of the table
    // through the filter pane (DSFilterViewHost): null means every row. A
    // reader keeps its snapshot as long as it reads.
    DSRowMaskRef getMask() override { return m_filterHost->tableMask(); }
    // The table mask narrowed by the outcome (a DSOutcomeVariable, or none)
    // to the rows its model uses.
    DSRowMaskRef getMask(QObject *outcome) override { return m_filterHost->outcomeMask(outcome); }
    // The leave-one-out mask: the filter whose view owns the button (or
    // none) leaves out the parts the flags name; never cached.
    DSRowMaskRef getMask(QObject *button, uint32_t flags) override { return m_filterHost->maskExcluding(button, flags); }
    bool isIncludeMaskNullWhenExcludingButton(QObject *button, uint32_t flags)
    {
        return m_filterHost->isEveryRowExcluding(button, flags);
    }
    DSRowMaskRef getZoomMask() override { return m_filterHost->zoomMask(); }
    // Whether the active table's next mask is built afresh.
    bool table_mask_needs_update() { return m_filterHost->tableMaskNeedsUpdate(); }

    // The filter pane.
    void rebuildFilterViews() { m_filterHost->rebuildFilterViews(); }
    DSFilterViewDelegate *filterDelegateAtIndex(int index) const override { return m_filterHost->filterDelegateAtIndex(index); }
    int numberOfFilters() const override { return m_filterHost->numberOfFilters(); }
    // One more filter shown, up to six; then a refresh.
    void createFilter(QObject *sender)
    {
        if (m_filterHost->createFilter())
            refreshView(sender);
    }
    // The table's zoom flag follows the button's check state; then a refresh.
    void setZoomToFilteredValues(QObject *button) { m_filterHost->setZoomToFilteredValues(button); }
    void refreshFiltersNoButtons(QObject *sender) override { m_filterHost->refreshFilterViews(sender); }
    void refreshFiltersWithButtons(QObject *sender) override
    {
        m_filterHost->refreshFilterButtons();
        m_filterHost->refreshFilterViews(sender);
    }
    void updateFilterSelections() override { m_filterHost->updateFilterSelections(); }
    // Toggles the popover that edits the partition (a column's DSPartition)
    // at the view's edge, counting the filtered records or all of them.
    void showPopoverForPartition(DSManagedObject *partition, bool filtered, QWidget *view, int edge) override
    {
        m_filterHost->showPopoverForPartition(partition, filtered, view, edge);
    }
    QString activeConditionString() const override { return m_filterHost->activeConditionString(); }

    // The document machinery's questions.
    // Calls done(true) when the document may close: at once when there is
    // nothing to save (a read-only document never asks), else after a
    // window-modal "Save" / "Don't Save" / "Cancel" alert (Save saves first;
    // a failed save, like Cancel, answers false).
    void canCloseDocument(std::function<void(bool)> done);
    // Saves in place, or asks for a place when untitled; false on failure
    // (the error is presented) or when no place was given.
    bool saveDocument();
    // Asks for a new place with the save panel and saves the document there
    // as a native document; the window then refers to the new package and
    // the old one keeps its last saved state. False on failure (presented)
    // or when no place was given.
    bool saveDocumentAs();
    // Reads the saved package again, dropping every change since; false
    // (the error presented) when there is no saved package or it cannot be
    // read.
    bool revertDocumentToSaved();
    // File ▸ Revert to Saved: asks first with a window-modal alert
    // ("revert_alert": Revert / Cancel), since the changes cannot be undone
    // afterwards; reverts on Revert.
    void askToRevertToSaved();
    void undo();
    void redo();

    bool is_refreshing() const override { return m_isRefreshing; }
    bool is_updating() const override { return m_isUpdating; }
    void setIs_updating(bool updating) override { m_isUpdating = updating; }
    bool observers_registered() const { return m_observersRegistered; }
    double lastFiltersPaneHeight() const { return m_panes->lastFiltersPaneHeight(); }
    const QList<QToolBar *> &toolbars() const { return m_panes->toolbars(); }
    // Whether the window side has been torn down.
    bool is_closed() const override { return m_closed; }
    DSDocumentWindowHost *host() const override { return m_host; }

    // Outlets of the interface file; none once the window is gone.
    QMainWindow *document_window() const override { return m_window; }
    DSTableOutlineView *tables_table() const override { return outlets().sidebar; }
    void reloadSidebar() override;
    void updateSidebar() override;
    bool deleteSidebarItem(DSManagedObject *item) override;
    const DSStatDocumentNib::Outlets &outlets() const override;
    // A pane's view, or its placeholder until the pane is installed, by
    // its name in the interface file ("summary_view", "model_view", ...);
    // or null.
    QWidget *outlet(const QString &name) const;

    // Pane controllers (DSPaneSwitcher) by id; a missing one makes its steps
    // do nothing.
    DSStatDocumentViewDelegate *pane(const QString &id) const override { return m_panes->pane(id); }
    // Hands in a pane (not owned; null for none) in the place of the one
    // made under that id.
    void setPane(const QString &id, DSStatDocumentViewDelegate *pane) { m_panes->setPane(id, pane); }
    DSStatDocumentPopoverViewDelegate *filter_set_delegate() const override { return m_panes->filter_set_delegate(); }
    void setFilter_set_delegate(DSStatDocumentPopoverViewDelegate *d) { m_panes->setFilter_set_delegate(d); }

    // The sheet registry (DSSheetRegistry): one controller of each
    // registered sheet class, made at window set-up and torn down at close.
    static const QList<std::pair<QString, QString>> &sheetDelegateInfo() { return DSSheetRegistry::sheetDelegateInfo(); }
    // The controller kept under the property name, or null when its class
    // is not registered.
    DSStatDocumentSheetDelegate *sheetDelegate(const QString &property) const override { return m_sheets->sheetDelegate(property); }
    DSStatDocumentSheetDelegate *data_importer_sheet_delegate() const
    {
        return sheetDelegate(QStringLiteral("data_importer_sheet_delegate"));
    }
    DSStatDocumentSheetDelegate *exporter_sheet_delegate() const
    {
        return sheetDelegate(QStringLiteral("exporter_sheet_delegate"));
    }
    DSStatDocumentSheetDelegate *missing_values_sheet_delegate() const
    {
        return sheetDelegate(QStringLiteral("missing_values_sheet_delegate"));
    }
    QList<DSStatDocumentSheetDelegate *> sheet_delegates() const { return m_sheets->sheet_delegates(); }
    // The window sheets are shown on.
    QWidget *windowForSheet() const override { return m_window; }
    // The one sheet up on the window, or null.
    DSStatDocumentSheetDelegate *attached_sheet() const override { return m_sheets->attached_sheet(); }
    void setAttached_sheet(DSStatDocumentSheetDelegate *sheet) override { m_sheets->setAttached_sheet(sheet); }
    // The system beep, through the host when there is one.
    void beep() override;

    // Background runs (DSImportExportRunner): see there.
    bool beginImport(std::shared_ptr<DSDataImporter> importer, qint64 index) override
    {
        return m_runner->beginImport(std::move(importer), index);
    }
    void finishImport(const std::shared_ptr<DSImportRun> &run) { m_runner->finishImport(run); }
    bool exportToURL(std::shared_ptr<DSExporter> exporter, const QUrl &url)
    {
        return m_runner->exportToURL(std::move(exporter), url);
    }
    void finishExport(const std::shared_ptr<DSExporter> &exporter) { m_runner->finishExport(exporter); }
    void importData(QObject *) override { m_runner->importData(); }
    void refreshImportAccessory() override { m_runner->refreshImportAccessory(); }
    void waitForBackgroundRuns() { m_runner->waitForBackgroundRuns(); }
    // The window has been shown for the first time: a file opened from the
    // desktop or the command line starts its import (at the top of the
    // table list), once. Its tables are where the document starts: the
    // document is clean when they land, and the import is no undo step.
    void windowDidShow() { m_runner->beginInitialImport(); }
    // True from the opening of a file to import until that import and every
    // other one started since has landed, failed or been ended.
    bool isImporting() const { return initial_importer() || m_runner->isImporting(); }
    // The initial import's tables landed from the file at source: they are
    // where the document starts, so no undo step leads back and nothing is
    // left to save; a save proposes the file's folder and name.
    void startFromImportedTables(const QUrl &source);

    // The window's title: the package's name, or "Untitled" followed by the
    // document's number when it is not the first untitled one ("Untitled 2").
    QString displayName() const;
    // The number an untitled document is called by (1 for plain "Untitled");
    // set by the controller before the window is made.
    int untitledNumber() const { return m_untitledNumber; }
    void setUntitledNumber(int number) { m_untitledNumber = std::max(1, number); }

Q_SIGNALS:
    // A pane refresh ran (refreshViewNoTable() past its guard).
    void refreshed();
    // The window side has been torn down.
    void closed();

private:
    // A warning alert of that name, window-modal on the window, without
    // buttons yet; it deletes itself when closed.
    QMessageBox *windowModalAlert(const QString &name, const QString &text, const QString &informative) const;
    void setupSheetDelegates() { m_sheets->setup(); }
    void teardownSheetDelegates() { m_sheets->teardown(); }
    // refreshViewNoTable() past its guard.
    void refreshPanes(QObject *sender);
    void undoRedoHandler();
    void activeModelObserver(DSRegressionModel *previous);
    void queueRefresh();
    void selectSidebarItem(DSManagedObject *object);
    void refreshModelSide(DSTable *table);
    void setPaneVisible(const QString &name, bool visible) { m_panes->setPaneVisible(name, visible); }
    void watchWindow();
    void updateWindowModified();
    // The save panel ("save_panel", window-modal on the document window,
    // proposing the package's own name); the package chosen, or an empty
    // URL when cancelled.
    QUrl chooseSaveLocation();
    // Saves as a native document, then retitles the window; a failure is
    // presented.
    bool saveToURL(const QUrl &url, DSSaveOperation operation);
    // Writes what each table shows of its filters into the store before a
    // save (DSFilterViewHost::recordFilters).
    void recordViewState();

    DSDocumentWindowHost *m_host;
    QPointer<QMainWindow> m_window;
    DSStatDocumentNib::Outlets m_ui{};
    QList<QMetaObject::Connection> m_observers;
    bool m_isRefreshing = false;
    bool m_isUpdating = false;
    bool m_observersRegistered = false;
    std::unique_ptr<DSFilterViewHost> m_filterHost;
    std::unique_ptr<DSPaneSwitcher> m_panes;
    std::unique_ptr<DSSheetRegistry> m_sheets;
    std::unique_ptr<DSImportExportRunner> m_runner;
    // Which columns a data-side refresh purges: all, or after cell edits
    // alone only those the edits purged themselves.
    DSStatisticsBasis m_statisticsBasis;
    bool m_refreshQueued = false;
    bool m_closed = false;
    int m_untitledNumber = 1;
    // The file the initial import read, where a first save is proposed.
    QUrl m_importedFrom;
    bool m_closeConfirmed = false;
};
