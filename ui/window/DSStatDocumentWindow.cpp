#include "ui/window/DSStatDocumentWindow.h"

#include "filter/DSTableFilterSet.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSError.h"
#include "model/DSTable.h"
#include "model/DSUserDefaultsChanges.h"
#include "model/util/ds_memory.h"
#include "pivot/DSPivot.h"
#include "platform/dispatch/DSCommandWait.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSExplanatoryVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/DSApplication.h"
#include "ui/DSNib.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSFilterViewDelegate.h"
#include "ui/document/DSMainWindowTracker.h"
#include "ui/document/DSSplitViewDelegate.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSStatDocumentPaneView.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/window/DSFilterViewHost.h"
#include "ui/window/DSTableOutlineView.h"
#include "ui/window/DSWindowCloseFilter.h"
#include "ui/window/DSWindowFrames.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSFilterViewDelegate.h"
#include "ui/document/DSStatDocumentPaneView.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/window/DSFilterViewHost.h"
#include "ui/document/DSPaneInfo.h"
#include "ui/window/ds_change_ladder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <new>

#include <algorithm>

namespace {

bool isFault(const DSManagedObject *object)
{
    return object && object->isFault();
}

// Lets go of the model's active prediction and variables that gone() says
// are no longer there (faulted by an undo, or about to be destroyed).
template <typename Gone>
void forgetActiveParts(DSRegressionModel *model, Gone gone)
{
    if (gone(model->active_prediction()))
        model->setActive_prediction(nullptr);
    if (gone(model->active_outcome()))
        model->setActive_outcome(nullptr);
    if (gone(model->active_instrument()))
        model->setActive_instrument(nullptr);
    if (gone(model->active_explanatory_variable()))
        model->setActive_explanatory_variable(nullptr);
}

// A fixed part of the window shows or hides; none without a window.
void setFixedPartVisible(QWidget *part, bool visible)
{
    if (part)
        part->setVisible(visible);
}

// Qt hears of a view shown or hidden one level of widgets per turn of the
// event loop: the parent's layout is told at once, the grandparent's only
// once that layout has run, and so on up. After a refresh that swaps views
// (a pane for another, a model's options for another model's), the window
// would take its least size from layouts that have not heard yet, adding up
// views no longer shown, and grow to that size past the edge of a small
// screen; it does not shrink back when the least size falls again. Every
// layout that shows recomputes together instead, at the window's next
// layout pass.
void relayoutShownViews(QWidget *window)
{
    for (QWidget *view : window->findChildren<QWidget *>())
        if (QLayout *layout = view->layout(); layout && view->isVisible())
            layout->invalidate();
    if (QLayout *layout = window->layout())
        layout->invalidate();
}

} // namespace

DSStatDocumentWindow::DSStatDocumentWindow(DSDocumentWindowHost *host, QObject *parent)
    : DSStatDocument(parent), m_host(host), m_filterHost(std::make_unique<DSFilterViewHost>(this)),
      m_panes(std::make_unique<DSPaneSwitcher>(this)), m_sheets(std::make_unique<DSSheetRegistry>(this)),
      m_runner(std::make_unique<DSImportExportRunner>(this))
{
}

DSStatDocumentWindow::~DSStatDocumentWindow()
{
    close();
    // A run still parsing has been told to stop; its completion, queued to
    // this object, goes with it.
    waitForBackgroundRuns();
}

bool DSStatDocumentWindow::makeWindowControllers()
{
    if (m_window)
        return true;
    QObjectList built;
    if (!DSNib::instantiateWithOwner(windowNibName(), this, &built)) {
        qWarning("WARNING - failed locate NIB named %s", qPrintable(windowNibName()));
        return false;
    }
    for (QObject *object : built)
        if (auto *window = qobject_cast<QMainWindow *>(object); window && !m_window)
            m_window = window;
        else
            delete object;
    if (!m_window)
        return false;
    m_ui = DSStatDocumentNib::bind({m_window.data()});
    windowControllerDidLoadNib();
    return true;
}

QWidget *DSStatDocumentWindow::outlet(const QString &name) const
{
    return m_window ? m_window->findChild<QWidget *>(name) : nullptr;
}

const DSStatDocumentNib::Outlets &DSStatDocumentWindow::outlets() const
{
    static const DSStatDocumentNib::Outlets none{};
    return m_window ? m_ui : none;
}

void DSStatDocumentWindow::windowControllerDidLoadNib()
{
    m_isRefreshing = true;
    DSDataRoot *root = data_root();
    if (root)
        root->setActive_table(nullptr);
    if (m_host)
        m_host->orderOutSplashWindow();
    m_window->setProperty("ds_document", QVariant::fromValue<QObject *>(this));
    DSApplication::setDocumentMessagePresenter([](QWidget *window, const QString &message) {
        DSDocumentContext *document = DSMainWindowTracker::documentOfWindow(window);
        if (document)
            document->presentError(ds_make_error(1, message));
        return document != nullptr;
    });
    m_window->setWindowTitle(displayName() + QStringLiteral("[*]"));
    for (DSStatDocumentPaneView *pane : {m_ui.statPane, m_ui.filtersPane})
        pane->setDocument(this);
    m_ui.sidebar->setDocument(this);
    auto *splitRules = new DSSplitViewDelegate(m_window);
    splitRules->setDocument(this);
    // A pane's split views come with their own rules.
    for (auto *splitter : m_window->findChildren<DSSplitter *>())
        if (!splitter->splitDelegate())
            splitter->setSplitDelegate(splitRules);

    m_window->setMouseTracking(true);
    m_observers << m_panes->setupFiltersPane();

    if (root) {
        root->setActive_table(root->tableAtIndex(0));
        // A column without formatters or partitions answers stand-ins for
        // them (DSColumn::dependency()): nothing is made for it here.
        for (DSTable *table : root->tables())
            DSFilterViewHost::restoreFilters(table);
    }
    if (DSTable *table = active_table()) {
        table->setShowTable(true);
        table->setShowRecords(true);
        table->setShowModeler(true);
    }

    DSManagedObjectContext *context = managedObjectContext();
    m_observers << connect(context, &DSManagedObjectContext::objectsDidChange, this,
                           &DSStatDocumentWindow::managedObjectsDidChange);
    m_observers << connect(context, &DSManagedObjectContext::objectsWillBeFreed, this,
                           &DSStatDocumentWindow::objectsWillBeFreed);
    if (DSUndoManager *undo = context->undoManager()) {
        m_observers << connect(undo, &DSUndoManager::didUndo, this, &DSStatDocumentWindow::undoRedoHandler);
        m_observers << connect(undo, &DSUndoManager::didRedo, this, &DSStatDocumentWindow::undoRedoHandler);
    }
    m_panes->setupToolbars();
    rebuildToolbar();
    rebuildFilterViews();
    m_observers << m_filterHost->connectButtons();
    setupSheetDelegates();
    m_panes->setupPanes();

    if (root)
        root->setActiveModelObserver([this](DSRegressionModel *previous) { activeModelObserver(previous); });
    m_observers << connect(this, &DSStatDocument::documentEditedChanged, this,
                           &DSStatDocumentWindow::updateWindowModified);
    // A preference changed: what it decides shows at once. Where a window
    // was left decides nothing shown.
    m_observers << connect(&DSUserDefaultsChanges::instance(), &DSUserDefaultsChanges::didChange, this,
                           [this](const QString &key) {
                               if (key != DSWindowFrames::defaultsKey)
                                   queueRefresh();
                           });
    watchWindow();

    m_observersRegistered = true;
    m_isRefreshing = false;
    refreshView(nullptr);
}

void DSStatDocumentWindow::beep()
{
    if (m_host)
        m_host->beep();
    else
        QApplication::beep();
}

void DSStatDocumentWindow::startFromImportedTables(const QUrl &source)
{
    m_importedFrom = source;
    if (DSUndoManager *undo = managedObjectContext()->undoManager())
        undo->removeAllActions();
    markClean();
}

void DSStatDocumentWindow::watchWindow()
{
    m_runner->importWhenShown(m_window);
    m_window->installEventFilter(new DSWindowCloseFilter(m_window, [this] {
        if (m_closed || m_closeConfirmed || !isDocumentEdited()) {
            // Once the window has really closed, the window side goes.
            DSCommandWait::invokeAfter(this, [this] { close(); });
            return true;
        }
        canCloseDocument([this](bool ok) {
            if (!ok || !m_window)
                return;
            m_closeConfirmed = true;
            m_window->close();
        });
        return false;
    }));
}

void DSStatDocumentWindow::updateWindowModified()
{
    if (m_window)
        m_window->setWindowModified(isDocumentEdited());
}

QString DSStatDocumentWindow::displayName() const
{
    if (!fileURL().isEmpty())
        return QFileInfo(fileURL().toLocalFile()).fileName();
    return m_untitledNumber > 1 ? QStringLiteral("Untitled %1").arg(m_untitledNumber) : QStringLiteral("Untitled");
}

void DSStatDocumentWindow::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_observersRegistered) {
        for (const QMetaObject::Connection &c : std::exchange(m_observers, {}))
            disconnect(c);
        if (DSDataRoot *root = data_root())
            root->setActiveModelObserver(nullptr);
        m_observersRegistered = false;
    }
    m_panes->teardownPanes();
    m_filterHost->teardownFilterViews();
    teardownSheetDelegates();
    m_runner->abortImports();
    if (m_window) {
        // A saved document reopens where its window was left.
        DSWindowFrames::noteFrame(fileURL(), m_window->geometry());
        // The window lingers until deleted later: it names no document then,
        // and its sidebar holds no row, so that a timer of the view (the
        // scroll to a row just clicked) finds none of the objects that go
        // with the document.
        m_ui.sidebar->setDocument(nullptr);
        m_window->setProperty("ds_document", QVariant());
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
        m_ui = {};
    }
    Q_EMIT closed();
}

void DSStatDocumentWindow::managedObjectsDidChange(const DSObjectsDidChange &change)
{
    DSTable *table = active_table();
    if (!table)
        return;
    // The tutorial's own steps are no user's actions.
    if (m_host && !m_host->tutorialRunsOn(this))
        m_host->incrementActionCount();
    const DSLadderDecision decision = ds_change_ladder(change, table);
    if (ds_apply_ladder_action(decision.action, table))
        queueRefresh();
}

void DSStatDocumentWindow::objectsWillBeFreed(const DSObjectList &objects)
{
    DSDataRoot *root = data_root();
    if (!root)
        return;
    const QSet<const DSManagedObject *> freed(objects.begin(), objects.end());
    const auto isFreed = [&freed](const DSManagedObject *object) { return object && freed.contains(object); };
    for (DSTable *table : root->tables()) {
        for (DSRegressionModel *model : ds_objects_cast<DSRegressionModel>(table->sortedRegressionModels()))
            forgetActiveParts(model, isFreed);
        if (isFreed(table->active_model()))
            table->setActive_model(nullptr);
        if (isFreed(table->active_filter_set()))
            table->setActive_filter_set(nullptr);
        if (isFreed(table->active_pivot()))
            table->setActive_pivot(nullptr);
    }
    m_filterHost->forgetFreedObjects(freed);
    // The sidebar's items are the objects themselves: it lets go of them
    // while they can still be read. The panes' data sources let go of
    // theirs on their own.
    reloadSidebar();
    queueRefresh();
}

void DSStatDocumentWindow::queueRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    DSCommandWait::invokeAfter(this, [this] {
        m_refreshQueued = false;
        if (!m_closed)
            refreshView(nullptr);
    });
}

void DSStatDocumentWindow::undoRedoHandler()
{
    DSDataRoot *root = data_root();
    if (!root)
        return;
    if (DSTable *table = active_table()) {
        if (DSRegressionModel *model = table->active_model()) {
            forgetActiveParts(model, isFault);
            if (isFault(model))
                table->setActive_model(nullptr);
        }
        if (isFault(table->active_filter_set()))
            table->setActive_filter_set(nullptr);
        table->column_selection()->removeFaultedColumns();
        table->covariate_selection()->removeFaultedColumns();
        if (isFault(table->active_pivot()))
            table->setActive_pivot(nullptr);
    }
    if (isFault(active_table()))
        root->setActive_table(nullptr);
    if (!active_table())
        root->setActive_table(root->tableAtIndex(0));
    if (DSTable *table = active_table())
        table->removeFaultedColumnsFromCovariateSet();

    m_isUpdating = true;
    for (DSTable *table : root->tables()) {
        table->tearDownColumnArray();
        for (DSRegressionModel *model : ds_objects_cast<DSRegressionModel>(table->sortedRegressionModels())) {
            model->setNeeds_regression(true);
            model->setNeeds_panels_rebuilt(true);
        }
        for (DSColumn *column : table->columns())
            if (DSDataColumn *data = column->storedData())
                data->teardown();
    }
    // The predict view, the records grid and the results table rebuild in
    // their own refresh.
    refreshView(nullptr);
    m_isUpdating = false;
}

void DSStatDocumentWindow::activeModelObserver(DSRegressionModel *previous)
{
    if (m_isUpdating)
        return;
    const QScopedValueRollback<bool> updating(m_isUpdating, true);
    if (previous && !previous->isFault())
        previous->unloadDataMatrix();
}

void DSStatDocumentWindow::activeOutcomeNeedsSecondaryBuffersRebuilt(QObject *sender)
{
    if (DSTable *table = active_table())
        if (DSRegressionModel *model = table->active_model())
            if (auto *outcome = ds_object_cast<DSOutcomeVariable>(model->active_outcome()))
                outcome->unloadBuffers();
    activeModelNeedsRegression(sender);
}

void DSStatDocumentWindow::activeModelNeedsUnload(QObject *sender)
{
    if (DSTable *table = active_table())
        if (DSRegressionModel *model = table->active_model())
            model->unloadDataMatrix();
    activeModelNeedsRegression(sender);
}

void DSStatDocumentWindow::activeModelNeedsPanelsRebuilt(QObject *sender)
{
    if (DSTable *table = active_table())
        if (DSRegressionModel *model = table->active_model())
            model->setNeeds_panels_rebuilt(true);
    activeModelNeedsRegression(sender);
}

void DSStatDocumentWindow::activeModelNeedsRegression(QObject *sender)
{
    if (DSTable *table = active_table())
        if (DSRegressionModel *model = table->active_model())
            model->setNeeds_regression(true);
    refreshView(sender);
}

void DSStatDocumentWindow::allModelsNeedRegression(QObject *sender)
{
    if (DSTable *table = active_table())
        for (DSRegressionModel *model : ds_objects_cast<DSRegressionModel>(table->sortedRegressionModels()))
            model->setNeeds_regression(true);
    refreshView(sender);
}

void DSStatDocumentWindow::reloadSidebar()
{
    if (DSTableOutlineView *sidebar = tables_table())
        sidebar->reloadData();
}

void DSStatDocumentWindow::updateSidebar()
{
    if (DSTableOutlineView *sidebar = tables_table())
        sidebar->update();
}

bool DSStatDocumentWindow::deleteSidebarItem(DSManagedObject *item)
{
    DSTableOutlineView *sidebar = tables_table();
    return sidebar && sidebar->deleteItem(item);
}

void DSStatDocumentWindow::selectSidebarItem(DSManagedObject *object)
{
    if (DSTableOutlineView *sidebar = tables_table())
        sidebar->selectItem(object);
}

void DSStatDocumentWindow::refreshView(QObject *sender)
{
    reloadSidebar();
    if (DSTable *table = active_table()) {
        if (table->showModel() && !table->active_model()) {
            // The first model shows with an outcome and a variable chosen,
            // as one clicked in the sidebar does: a reopened document's
            // model shows its fit rather than empty views.
            auto *first = ds_object_cast<DSRegressionModel>(table->regressionModelAtIndex(0));
            if (first && !first->active_outcome())
                first->setActive_outcome(first->outcomeVariableAtIndex(0));
            if (first && !first->active_explanatory_variable())
                first->setActive_explanatory_variable(first->explanatoryVariableAtIndex(0));
            table->setActive_model(first);
        }
        if (table->showModel()) {
            if (table->active_model())
                selectSidebarItem(table->active_model());
            else
                table->setShowTable(true);
        }
        if (table->showTable())
            selectSidebarItem(table);
    } else {
        selectSidebarItem(nullptr);
    }
    refreshViewNoTable(sender);
}

void DSStatDocumentWindow::refreshViewNoTable(QObject *sender)
{
    if (m_isRefreshing || !m_window)
        return;
    try {
        refreshPanes(sender);
    } catch (const std::bad_alloc &) {
        // The panes show what they had; the document is as it was, and the
        // next refresh tries again.
        const DSTable *table = active_table();
        presentError(ds_make_error(
            1, ds_not_enough_memory(table ? QStringLiteral("show “%1”").arg(table->name())
                                          : QStringLiteral("finish this step"))));
    }
    Q_EMIT refreshed();
}

void DSStatDocumentWindow::refreshPanes(QObject *sender)
{
    {
        const QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
        if (DSTable *table = active_table())
            table->row_masks().invalidate();
        rebuildToolbar();
        DSTable *table = active_table();
        setFixedPartVisible(outlets().statView, table != nullptr);
        if (!table) {
            setFixedPartVisible(outlets().importDataMessage, true);
            closePopovers(sender);
        } else {
            if (table->show_filters)
                showFiltersPane();
            else
                hideFiltersPane();
            if (DSStatDocumentViewDelegate *filterSet = filter_set_delegate())
                filterSet->refreshView(sender);
            refreshFiltersNoButtons(sender);
            if (table->showTable()) {
                // The estimation-command window stays: it shows the data
                // side's test as well, and goes only when the user closes it.
                setFixedPartVisible(outlets().modelPane, false);
                setFixedPartVisible(outlets().importDataMessage, false);
                refreshSummaryViewForColumns(m_statisticsBasis.columnsToPurge(table));
            } else if (table->showModel()) {
                refreshModelSide(table);
            }
        }
        m_statisticsBasis.settle();
    }
    // The estimation-command window follows what the window now shows,
    // whichever pane is up: the bottom line's and the model pane's own
    // refreshes tell it, the records', the pivot's and the Predict view's
    // do not, and it would keep a text of what is no longer shown.
    if (host())
        host()->refreshEstimationCommandForDocument(statDocument());
    relayoutShownViews(m_window);
}

void DSStatDocumentWindow::refreshModelSide(DSTable *table)
{
    for (const DSPaneInfo *info : DSPaneInfo::ofSide(DSPaneInfo::Side::Data))
        setPaneVisible(info->view, false);
    // A failed fit stays with the model, whose pane shows it.
    if (DSRegressionModel *model = table->active_model())
        ensureFitted(model);
    setFixedPartVisible(outlets().modelPane, true);
    setFixedPartVisible(outlets().importDataMessage, false);
    const DSPaneInfo *shown = DSPaneInfo::shownPane(table, DSPaneInfo::Side::Model);
    // A pane that holds another's place (the model pane holds the Predict
    // view's, over the predictions table both show) stays up; only its own
    // parts follow the choice.
    for (const DSPaneInfo *info : DSPaneInfo::ofSide(DSPaneInfo::Side::Model)) {
        setPaneVisible(info->view, !info->ownParts.isEmpty() || info == shown);
        for (const QString &part : info->ownParts)
            setPaneVisible(part, info == shown);
    }
    if (DSStatDocumentViewDelegate *pane = shown ? this->pane(shown->id) : nullptr)
        pane->refreshView(nullptr);
}

void DSStatDocumentWindow::refreshSummaryViewForColumns(const QList<DSColumn *> &columns)
{
    DSTable *table = active_table();
    if (!table)
        return;
    // The other panes go before the chosen one shows, so the focus of a
    // pane that hides never lands in the one that shows.
    const DSPaneInfo *shown = DSPaneInfo::flaggedPane(table, DSPaneInfo::Side::Data);
    for (const DSPaneInfo *info : DSPaneInfo::ofSide(DSPaneInfo::Side::Data))
        if (info != shown)
            setPaneVisible(info->view, false);
    if (shown)
        setPaneVisible(shown->view, true);
    for (DSColumn *column : columns)
        column->purgeStats();
    if (DSStatDocumentViewDelegate *pane = m_panes->visibleDataPane(table))
        pane->refreshView(nullptr);
}

void DSStatDocumentWindow::refreshSummaryViewActiveColumnOnly()
{
    if (DSTable *table = active_table()) {
        QList<DSColumn *> columns;
        if (DSColumn *column = table->active_column())
            columns.append(column);
        refreshSummaryViewForColumns(columns);
    }
}

void DSStatDocumentWindow::canCloseDocument(std::function<void(bool)> done)
{
    if (!isDocumentEdited() || !m_window) {
        done(true);
        return;
    }
    QMessageBox *alert =
        windowModalAlert(QStringLiteral("save_changes_alert"),
                         QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(displayName()),
                         QStringLiteral("Your changes will be lost if you don’t save them."));
    QPushButton *save = alert->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *discard = alert->addButton(QStringLiteral("Don’t Save"), QMessageBox::DestructiveRole);
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    save->setObjectName(QStringLiteral("save_button"));
    discard->setObjectName(QStringLiteral("dont_save_button"));
    cancel->setObjectName(QStringLiteral("cancel_button"));
    alert->setDefaultButton(save);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, save, discard, done = std::move(done)] {
        QAbstractButton *answer = alert->clickedButton();
        if (answer == save)
            done(saveDocument());
        else
            done(answer == discard);
    });
    alert->open();
}

bool DSStatDocumentWindow::saveDocument()
{
    if (fileURL().isEmpty())
        return saveDocumentAs();
    return saveToURL(fileURL(), DSSaveOperation::Save);
}

bool DSStatDocumentWindow::saveDocumentAs()
{
    const QUrl url = chooseSaveLocation();
    return !url.isEmpty() && saveToURL(url, DSSaveOperation::SaveAs);
}

QUrl DSStatDocumentWindow::chooseSaveLocation()
{
    auto panel = std::make_unique<QFileDialog>(m_window, QString());
    panel->setObjectName(QStringLiteral("save_panel"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setNameFilter(QStringLiteral("Ostrel documents (*.%1)").arg(packageExtension));
    panel->setDefaultSuffix(packageExtension);
    // A document made by opening a data file is proposed beside that file,
    // under its name ("study.csv" as "study.ostrel").
    const bool imported = fileURL().isEmpty() && !m_importedFrom.isEmpty();
    const QFileInfo current((imported ? m_importedFrom : fileURL()).toLocalFile());
    // A read-only document (the tutorial's sample) lives where nothing is
    // written: the panel starts where it last was instead.
    if ((imported || !fileURL().isEmpty()) && !isReadOnly() && current.absoluteDir().exists())
        panel->setDirectory(current.absolutePath());
    const QString name = fileURL().isEmpty() && !imported ? displayName() : current.completeBaseName();
    panel->selectFile(name + QLatin1Char('.') + packageExtension);
    if (panel->exec() != QDialog::Accepted || panel->selectedFiles().isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(panel->selectedFiles().first());
}

bool DSStatDocumentWindow::saveToURL(const QUrl &url, DSSaveOperation operation)
{
    recordViewState();
    DSError error;
    if (!writeSafelyToURL(url, nativeType, operation, &error)) {
        presentError(error);
        return false;
    }
    if (m_window) {
        m_window->setWindowTitle(displayName() + QStringLiteral("[*]"));
        DSWindowFrames::noteFrame(fileURL(), m_window->geometry());
    }
    updateWindowModified();
    return true;
}

void DSStatDocumentWindow::recordViewState()
{
    DSDataRoot *root = data_root();
    DSManagedObjectContext *context = managedObjectContext();
    if (!root || !context)
        return;
    // What the document shows is saved with it, but is no edit: nothing to
    // undo, and the document is no more edited for it than the save leaves
    // it.
    DSUndoManager *undo = context->undoManager();
    if (undo) {
        context->processPendingChanges();
        undo->disableUndoRegistration();
    }
    for (DSTable *table : root->tables())
        DSFilterViewHost::recordFilters(table);
    if (undo) {
        context->processPendingChanges();
        undo->enableUndoRegistration();
    }
}

bool DSStatDocumentWindow::revertDocumentToSaved()
{
    if (fileURL().isEmpty())
        return false;
    DSError error;
    if (!revertToContentsOfURL(fileURL(), fileType(), &error)) {
        presentError(error);
        return false;
    }
    if (DSDataRoot *root = data_root()) {
        root->setActiveModelObserver([this](DSRegressionModel *previous) { activeModelObserver(previous); });
        root->setActive_table(root->tableAtIndex(0));
    }
    updateWindowModified();
    refreshView(nullptr);
    return true;
}

QMessageBox *DSStatDocumentWindow::windowModalAlert(const QString &name, const QString &text,
                                                   const QString &informative) const
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::NoButton, m_window);
    alert->setObjectName(name);
    alert->setInformativeText(informative);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    return alert;
}

void DSStatDocumentWindow::askToRevertToSaved()
{
    if (fileURL().isEmpty() || !m_window)
        return;
    QMessageBox *alert = windowModalAlert(
        QStringLiteral("revert_alert"),
        QStringLiteral("Do you want to revert to the most recently saved version of the document “%1”?")
            .arg(displayName()),
        QStringLiteral("Your current changes will be lost."));
    QPushButton *revert = alert->addButton(QStringLiteral("Revert"), QMessageBox::DestructiveRole);
    QPushButton *cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    revert->setObjectName(QStringLiteral("revert_button"));
    cancel->setObjectName(QStringLiteral("cancel_button"));
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, revert] {
        if (alert->clickedButton() == revert)
            revertDocumentToSaved();
    });
    alert->open();
}

void DSStatDocumentWindow::undo()
{
    if (DSUndoManager *manager = managedObjectContext()->undoManager(); manager && manager->canUndo())
        manager->undo();
}

void DSStatDocumentWindow::redo()
{
    if (DSUndoManager *manager = managedObjectContext()->undoManager(); manager && manager->canRedo())
        manager->redo();
}

DSColumn *DSStatDocumentWindow::columnAtIndex(qint64 index)
{
    DSTable *table = active_table();
    return table ? table->columnAtIndex(index) : nullptr;
}

QList<DSColumn *> DSStatDocumentWindow::clickedOrSelectedColumns()
{
    DSTable *table = active_table();
    if (!table || !table->showTable())
        return {};
    DSStatDocumentViewDelegate *pane = m_panes->visibleDataPane(table);
    return pane ? pane->clickedOrSelectedColumns() : QList<DSColumn *>{};
}

QList<DSColumn *> DSStatDocumentWindow::selectedColumns()
{
    DSTable *table = active_table();
    if (!table || !table->showTable())
        return {};
    const DSPaneInfo *shown = DSPaneInfo::flaggedPane(table, DSPaneInfo::Side::Data);
    DSStatDocumentViewDelegate *pane = shown && shown->offersSelectedColumns ? this->pane(shown->id) : nullptr;
    return pane ? pane->selectedColumns() : QList<DSColumn *>{};
}

void DSStatDocumentWindow::toggleTreatAsCategoriesForColumns(const QList<DSColumn *> &columns)
{
    DSColumn::toggleTreatAsCategories(columns);
    refreshSummaryViewForColumns(columns);
}

void DSStatDocumentWindow::toggleTreatAsSurvivalTimesForColumns(const QList<DSColumn *> &columns)
{
    DSColumn::toggleTreatAsSurvivalTimes(columns);
    refreshSummaryViewForColumns(columns);
}

void DSStatDocumentWindow::selectExistingColumns(const QList<DSColumn *> &columns)
{
    DSTable *table = active_table();
    if (!table)
        return;
    table->column_selection()->removeAllColumns();
    for (DSColumn *column : columns)
        table->column_selection()->addColumn(column);
}

void DSStatDocumentWindow::selectNewColumns(const QList<DSColumn *> &columns)
{
    DSTable *table = active_table();
    if (!table || columns.isEmpty())
        return;
    table->column_filter_summary.clear();
    table->column_filter_records.clear();
    for (DSStatDocumentViewDelegate *pane : m_panes->installedPanes())
        pane->columnsDidChange();
    refreshFiltersWithButtons(nullptr);
    refreshView(nullptr);
    if (!table->showTable())
        return;
    if (DSStatDocumentViewDelegate *pane = m_panes->visibleDataPane(table))
        pane->revealColumns(columns);
}

void DSStatDocumentWindow::activateTable(DSTable *table, qint64 index)
{
    DSDataRoot *root = data_root();
    if (!root || !table)
        return;
    root->insertTable(table, index);
    reloadSidebar();
    root->setActive_table(table);
    refreshView(nullptr);
}

void DSStatDocumentWindow::activateModel(DSRegressionModel *model, qint64 index)
{
    DSTable *table = model ? model->table() : nullptr;
    if (!table)
        return;
    for (DSManagedObject *object : table->sortedRegressionModels())
        if (auto *other = ds_object_cast<DSRegressionModel>(object); other && other != model && other->index() >= index)
            other->setIndex(other->index() + 1);
    model->setIndex(index);
    if (!model->active_explanatory_variable())
        model->setActive_explanatory_variable(model->explanatoryVariableAtIndex(0));
    reloadSidebar();
    selectSidebarItem(model);
}

void DSStatDocumentWindow::purgeImagesForColumsDisplayingLabel(const QString &label)
{
    if (DSTable *table = active_table())
        table->purgeImagesForColumnsDisplayingLabel(label);
}
