/*
 * Builds the View menu and keeps its titles, marks and enabled states in step with the document.
 * Pane items carry a pane id as a property and ask DSPaneInfo about their state; the others are
 * matched by title to a row of k_rules, whose functions read a ViewFlags snapshot made by
 * flagsFor(). At each opening menuNeedsUpdate() applies both, and a show/hide item is retitled to
 * the action it would perform. Two commands later read that title back to choose a direction. The
 * controller also filters the window's events so that Escape leaves full screen.
 */
#include "ui/menus/DSViewMenuDelegate.h"

#include "model/DSTable.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSResultTableColumnMenus.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSPaneInfo.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QVariant>

namespace {

// The property naming the pane a pane item shows (DSPaneInfo::id).
constexpr char k_paneProperty[] = "ds_pane";

// The flags of the active table that the items read; all NO without one.
struct ViewFlags
{
    // With everything false by default, a rule can read any flag without asking whether a document
    // or table exists, and its item comes out disabled.
    bool document = false, table = false, showTable = false, summary = false, dataSummary = false,
         model = false, modeler = false, charts = false, filters = false, zoomable = false, zoomed = false,
         buildModelUnlocked = false, tutorial = false, fullScreen = false, predictor = false, formatting = false,
         results = false, estimationCommand = false;
};

ViewFlags flagsFor(DSDocumentContext *document)
{
    ViewFlags f;
    if (!document)
        return f;
    // Flags of the window and document are set before the table is looked up, so full screen
    // remains available when no table is active.
    f.document = true;
    f.fullScreen = document->document_window() && document->document_window()->isFullScreen();
    f.tutorial = document->isTutorialRunning();
    f.formatting = document->host() && document->host()->isFormattingOptionsVisible();
    f.estimationCommand = document->host() && document->host()->isEstimationCommandVisible();
    DSTable *table = document->active_table();
    if (!table)
        return f;
    f.table = true;
    f.showTable = table->showTable();
    // Flags build on one another: summary implies showTable, and modeler below implies model, so a
    // rule needs to test only the narrowest one.
    f.summary = f.showTable && table->showSummary();
    f.dataSummary = f.summary;
    f.model = table->active_model() && table->showModel();
    f.modeler = f.model && table->showModeler();
    // Unlike model, this does not ask for an active model, only for the model side with its
    // predictor showing.
    f.predictor = table->showModel() && table->showPredictor();
    f.results = table->show_results;
    f.charts = table->showSummaryCharts();
    f.filters = table->show_filters;
    // Zooming needs the filters shown and a pane with graphics to zoom. With filters on and a
    // pivot showing on the table side it is true; hiding the filters makes it false whatever pane
    // is showing.
    f.zoomable = f.filters && ((f.showTable && (table->showSummary() || table->showPivot())) ||
                               (table->showModel() && table->showPredictor()));
    // The stored setting, kept apart from zoomable: the item can lose its mark while zooming is
    // unavailable and regain it later without the setting having changed.
    f.zoomed = table->boolForKey(QStringLiteral("zoom_to_filtered_values"));
    f.buildModelUnlocked = table->build_model_unlocked();
    return f;
}

// One item: its title (the first of a show/hide pair), its second title
// with the condition choosing it, when it is enabled and when it is marked
// (checkable items only).
struct ViewRule
{
    // A null second title means the title never changes, and showsOther is then null too.
    const char *title, *other;
    bool (*showsOther)(const ViewFlags &);
    // Required in every rule, as it is called without a null test; marked may be null.
    bool (*enabled)(const ViewFlags &);
    bool (*marked)(const ViewFlags &);
};

// Titles have to be unique across both columns, since ruleFor() takes the first row that matches.
// A command added to the menu needs a row here, or its state is never updated.
const ViewRule k_rules[] = {
    // The filter pane stands above every pane of a table, the model and
    // predict panes too.
    {"Show Data Filters", "Hide Data Filters", [](const ViewFlags &f) { return f.filters; },
     [](const ViewFlags &f) { return f.table; }, nullptr},
    {"Show Formatting Options", "Hide Formatting Options", [](const ViewFlags &f) { return f.formatting; },
     [](const ViewFlags &f) { return f.showTable || f.predictor; }, nullptr},
    {"Zoom Graphics To Filtered Values", nullptr, nullptr, [](const ViewFlags &f) { return f.zoomable; },
     [](const ViewFlags &f) { return f.zoomable && f.zoomed; }},
    {"Summary Table", nullptr, nullptr, [](const ViewFlags &f) { return f.dataSummary; }, nullptr},
    {"Covariate Table", nullptr, nullptr, [](const ViewFlags &f) { return f.dataSummary && f.charts; }, nullptr},
    {"Unlock Build Model Button", "Lock Build Model Button", [](const ViewFlags &f) { return f.buildModelUnlocked; },
     [](const ViewFlags &f) { return f.dataSummary && f.charts; }, nullptr},
    {"Show Summary Charts", "Hide Summary Charts", [](const ViewFlags &f) { return f.charts; },
     [](const ViewFlags &f) { return f.dataSummary && !f.tutorial; }, nullptr},
    {"Show Predictions", "Hide Predictions", [](const ViewFlags &f) { return f.results; },
     [](const ViewFlags &f) { return f.model; }, nullptr},
    {"Outcome Variable Table", nullptr, nullptr, [](const ViewFlags &f) { return f.modeler; }, nullptr},
    {"Explanatory Variable Table", nullptr, nullptr, [](const ViewFlags &f) { return f.modeler; }, nullptr},
    {"Show Estimation Command", "Hide Estimation Command", [](const ViewFlags &f) { return f.estimationCommand; },
     [](const ViewFlags &f) { return f.dataSummary || f.model; }, nullptr},
    {"Enter Full Screen", "Exit Full Screen", [](const ViewFlags &f) { return f.fullScreen; },
     [](const ViewFlags &f) { return f.document; }, nullptr},
};

// The registered pane an item of the menu shows, or null.
const DSPaneInfo *paneOf(const QAction *item)
{
    // An item that was not made for a pane lacks the property, which reads as an invalid QVariant.
    const QVariant id = item->property(k_paneProperty);
    return id.isValid() ? DSPaneInfo::find(id.toString()) : nullptr;
}

// The rule of the item: its first title, or the second of its pair.
const ViewRule *ruleFor(const QAction *item)
{
    // The item's key is worked out once and compared with both titles of each rule; a null second
    // title matches nothing.
    const auto is = [key = DSStatDocumentMenuDelegate::titleKey(item->text())](const char *title) {
        return title && key == DSStatDocumentMenuDelegate::titleKey(QString::fromLatin1(title));
    };
    for (const ViewRule &rule : k_rules)
        if (is(rule.title) || is(rule.other))
            return &rule;
    return nullptr;
}

} // namespace

// The column menu controllers are children of this object, so they live as long as the menu
// entries that use them.
DSViewMenuDelegate::DSViewMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent),
      m_summaryTable(new DSSummaryTableColumnMenuDelegate(document, this)),
      m_covariateTable(new DSCovariateTableColumnMenuDelegate(document, this)),
      m_outcomeTable(new DSOutcomeTableColumnMenuDelegate(document, this)),
      m_explanatoryTable(new DSExplanatoryTableColumnMenuDelegate(document, this))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSViewMenuDelegate::menuLayout()
{
    // No commands are listed here, because a layout command takes no argument and cannot pass on
    // its own item; makeViewMenu() adds them instead.
    return {tr("&View"), QStringLiteral("view_menu"), {}};
}

QMenu *DSViewMenuDelegate::makeViewMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    // Adds an item whose method receives the item itself as sender, which the commands that read
    // its title or mark depend on. The action parameter is generic because some methods take a
    // QObject and others a QAction.
    const auto command = [this, menu](const QString &title, auto action) {
        QAction *item = menu->addAction(title);
        connect(item, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
        return item;
    };
    for (DSPaneInfo::Side side : {DSPaneInfo::Side::Data, DSPaneInfo::Side::Model})
        for (const DSPaneInfo *pane : DSPaneInfo::ofSide(side)) {
            QAction *item = menu->addAction(pane->title);
            item->setCheckable(true);
            // Lets paneOf() recognise the item later without relying on its title.
            item->setProperty(k_paneProperty, pane->id);
            connect(item, &QAction::triggered, this, [this, item, id = pane->id] { showPane(id, item); });
        }
    menu->addSeparator();
    command(QStringLiteral("Show Data Filters"), &DSViewMenuDelegate::showHideDataFilters);
    command(QStringLiteral("Show Formatting Options"), &DSViewMenuDelegate::showHideFormattingOptions);
    command(QStringLiteral("Zoom Graphics To Filtered Values"), &DSViewMenuDelegate::toggleZoomGraphicsToFilteredValues)
        ->setCheckable(true);
    menu->addSeparator();
    menu->addMenu(m_summaryTable->makeMenu(menu));
    menu->addMenu(m_covariateTable->makeMenu(menu));
    command(QStringLiteral("Show Summary Charts"), &DSViewMenuDelegate::showHideSummaryGraphics);
    command(QStringLiteral("Unlock Build Model Button"), &DSViewMenuDelegate::toggleBuildModelLocked);
    menu->addSeparator();
    command(QStringLiteral("Show Predictions"), &DSViewMenuDelegate::showHidePredictions);
    menu->addMenu(m_outcomeTable->makeMenu(menu));
    menu->addMenu(m_explanatoryTable->makeMenu(menu));
    command(QStringLiteral("Show Estimation Command"), &DSViewMenuDelegate::showHideEstimationCommand);
    menu->addSeparator();
    QAction *fullScreen = command(QStringLiteral("Enter Full Screen"), &DSViewMenuDelegate::toggleFullScreen);
    fullScreen->setObjectName(QStringLiteral("full_screen_item"));
    // F11 is offered everywhere, followed by the platform's own shortcuts. Where the platform also
    // uses F11 the test keeps it from being listed twice, which would make the list {F11, F11}.
    QList<QKeySequence> keys{QKeySequence(Qt::Key_F11)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::FullScreen))
        if (!keys.contains(key))
            keys << key;
    fullScreen->setShortcuts(keys);
    // Needed for eventFilter() to see the Escape key. The window has to exist when the menu is
    // built, as the filter is installed nowhere else.
    if (DSDocumentContext *document = this->document(); document && document->document_window())
        document->document_window()->installEventFilter(this);
    return menu;
}

void DSViewMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // One snapshot serves all items of this opening, so they cannot disagree with one another.
    const ViewFlags flags = flagsFor(document());
    const DSTable *table = document() ? document()->active_table() : nullptr;
    for (QAction *item : menu->actions()) {
        if (const DSPaneInfo *pane = paneOf(item)) {
            item->setEnabled(pane->isAvailableFor(table));
            // Setting the mark does not emit triggered, so this does not run showPane(). It also
            // corrects the mark a click has flipped on a pane that was already showing.
            item->setChecked(pane->isChosenBy(table));
            continue;
        }
        const ViewRule *rule = item->isSeparator() ? nullptr : ruleFor(item);
        // Separators and items without a rule keep the state they have.
        if (!rule)
            continue;
        item->setEnabled(rule->enabled(flags));
        // The rule was found before the text changes, and it knows both titles, so the next
        // opening finds it again.
        if (rule->other)
            item->setText(QString::fromLatin1(rule->showsOther(flags) ? rule->other : rule->title));
        if (rule->marked)
            item->setChecked(rule->marked(flags));
    }
}

// Judges a single item with a fresh set of flags and changes nothing. An item without a rule
// counts as disabled here, while menuNeedsUpdate() leaves such an item alone.
bool DSViewMenuDelegate::validateItem(const QAction *item) const
{
    if (const DSPaneInfo *pane = paneOf(item))
        return pane->isAvailableFor(document() ? document()->active_table() : nullptr);
    const ViewRule *rule = ruleFor(item);
    return rule && rule->enabled(flagsFor(document()));
}

void DSViewMenuDelegate::showPane(const QString &id, QObject *sender)
{
    if (DSDocumentContext *document = this->document(); document && document->active_table())
        document->showPane(id, sender);
}

void DSViewMenuDelegate::showHidePredictions(QObject *sender)
{
    DSDocumentContext *document = this->document();
    // The model pane does the switching; without a document or that pane nothing happens.
    if (auto *model = document ? document->paneOf<DSModelViewDelegate>() : nullptr)
        model->showHideResults(sender);
}

void DSViewMenuDelegate::showHideDataFilters(QObject *sender)
{
    if (DSDocumentContext *document = this->document(); document && document->active_table())
        document->showHideFilters(sender);
}

void DSViewMenuDelegate::showHideFormattingOptions(QAction *sender)
{
    DSDocumentContext *document = this->document();
    DSDocumentWindowHost *host = document ? document->host() : nullptr;
    if (!host)
        return;
    // The item's title, as the menu last opened, names the command.
    if (titleKey(sender->text()) == titleKey(QStringLiteral("Hide Formatting Options")))
        host->hideFormattingOptions(sender);
    else
        host->showFormattingOptions(sender);
}

void DSViewMenuDelegate::showHideEstimationCommand(QAction *sender)
{
    DSDocumentContext *document = this->document();
    DSDocumentWindowHost *host = document ? document->host() : nullptr;
    if (!host)
        return;
    // The item's title, as the menu last opened, names the command.
    if (titleKey(sender->text()) == titleKey(QStringLiteral("Hide Estimation Command"))) {
        // Hiding needs no current text, so it returns before the refresh below.
        host->hideEstimationCommand(sender);
        return;
    }
    // Refreshed before it is shown, so the command appears with the text for this document and not
    // that of an earlier state.
    host->refreshEstimationCommandForDocument(document->statDocument());
    host->showEstimationCommand(sender);
}

void DSViewMenuDelegate::showHideSummaryGraphics(QObject *sender)
{
    DSDocumentContext *document = this->document();
    if (auto *summary = document ? document->paneOf<DSSummaryViewDelegate>() : nullptr)
        summary->showHideSummaryGraphics(sender);
}

void DSViewMenuDelegate::toggleBuildModelLocked(QObject *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table)
        return;
    // The flag belongs to the table, so each table keeps its own lock; the next opening reads it
    // to choose between Lock and Unlock.
    table->setBuild_model_unlocked(!table->build_model_unlocked());
    document->refreshViewNoTable(sender);
}

// Expects the checkable item that has just been triggered, because the new value comes from its
// mark and not from the table.
void DSViewMenuDelegate::toggleZoomGraphicsToFilteredValues(QAction *sender)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table)
        return;
    // The mark before the click: a checkable item has toggled already.
    const bool wasMarked = !sender->isChecked();
    // For an unmarked item the click has set isChecked() to true, so wasMarked is false and true
    // is stored. flagsFor() reads the same key back at the next opening.
    table->setValue(!wasMarked, QStringLiteral("zoom_to_filtered_values"));
    document->refreshViewNoTable(sender);
}

bool DSViewMenuDelegate::eventFilter(QObject *watched, QEvent *event)
{
    DSDocumentContext *document = this->document();
    QMainWindow *window = document ? document->document_window() : nullptr;
    // The window comparison comes first: a watched object is never null, so a null window fails it
    // and is not dereferenced by the later tests.
    if (watched == window && event->type() == QEvent::KeyPress && window->isFullScreen()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Clears the full-screen bit alone, so a window that was maximized before returns to being
        // maximized.
        window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
        // Consumes the key. Outside full screen Escape is passed on, so it keeps its usual meaning
        // in the window.
        return true;
    }
    return DSStatDocumentMenuDelegate::eventFilter(watched, event);
}

void DSViewMenuDelegate::toggleFullScreen(QObject *)
{
    DSDocumentContext *document = this->document();
    QMainWindow *window = document ? document->document_window() : nullptr;
    if (!window)
        return;
    // Exclusive or flips one bit and keeps the rest: maximized becomes maximized plus full screen,
    // and a second call gives maximized again.
    window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}
