#include "ui/window/DSPaneSwitcher.h"

#include "filter/DSTableFilterSet.h"
#include "model/DSTable.h"
#include "platform/dispatch/DSCommandWait.h"
#include "platform/store/DSManagedObject.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSOnWindowEvent.h"
#include "ui/document/DSStatDocumentPopoverViewDelegate.h"
#include "ui/ds_nib_outlets.h"
#include "ui/document/DSPaneInfo.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>

#include <functional>
#include <utility>

DSPaneSwitcher::DSPaneSwitcher(DSStatDocumentWindow *document) : m_document(document) {}

DSPaneSwitcher::~DSPaneSwitcher() = default;

bool DSPaneSwitcher::installPane(std::unique_ptr<DSStatDocumentViewDelegate> pane, const QString &viewName)
{
    pane->setDocument(m_document);
    pane->awakeFromNib();
    auto *view = ds_find_outlet<QWidget>(pane->top_level_objects(), viewName);
    QWidget *placeholder = m_document->outlet(viewName);
    if (!view || !placeholder || !placeholder->parentWidget() || !placeholder->parentWidget()->layout()) {
        pane->teardown();
        return false;
    }
    view->setVisible(placeholder->isVisible());
    delete placeholder->parentWidget()->layout()->replaceWidget(placeholder, view);
    delete placeholder;
    m_ownedPanes.push_back(std::move(pane));
    return true;
}

void DSPaneSwitcher::setupPanes()
{
    for (const DSPaneInfo &info : DSPaneInfo::registered()) {
        std::unique_ptr<DSStatDocumentViewDelegate> pane = info.make();
        DSStatDocumentViewDelegate *made = pane.get();
        if (!installPane(std::move(pane), info.view))
            continue;
        m_installed.emplace_back(info.id, made);
    }
}

void DSPaneSwitcher::teardownPanes()
{
    for (const auto &[id, pane] : std::exchange(m_installed, {}))
        if (pane)
            pane->teardown();
    if (m_filterSet)
        m_filterSet->teardown();
    m_filterSet = nullptr;
}

DSStatDocumentViewDelegate *DSPaneSwitcher::pane(const QString &id) const
{
    for (const auto &[installed, pane] : m_installed)
        if (installed == id)
            return pane;
    return nullptr;
}

void DSPaneSwitcher::setPane(const QString &id, DSStatDocumentViewDelegate *pane)
{
    for (auto &[installed, slot] : m_installed)
        if (installed == id) {
            slot = pane;
            return;
        }
    m_installed.emplace_back(id, pane);
}

QList<DSStatDocumentViewDelegate *> DSPaneSwitcher::installedPanes() const
{
    QList<DSStatDocumentViewDelegate *> panes;
    for (const auto &[id, pane] : m_installed)
        if (pane)
            panes.append(pane);
    return panes;
}

DSStatDocumentViewDelegate *DSPaneSwitcher::visibleDataPane(const DSTable *table) const
{
    const DSPaneInfo *info = DSPaneInfo::flaggedPane(table, DSPaneInfo::Side::Data);
    return info ? pane(info->id) : nullptr;
}

DSTutorialDelegate *DSPaneSwitcher::tutorial() const
{
    return DSTutorialDelegate::tutorialOf(m_document);
}

void DSPaneSwitcher::showPane(const QString &id, QObject *sender)
{
    const DSPaneInfo *info = DSPaneInfo::find(id);
    if (!info)
        return;
    if (DSTutorialDelegate *tutorial = this->tutorial(); tutorial && info->tutorialWillShow)
        info->tutorialWillShow(tutorial);
    if (DSTable *table = m_document->active_table())
        info->choose(table);
    closePopovers(sender);
    m_document->refreshView(sender);
}

void DSPaneSwitcher::closePopovers(QObject *sender)
{
    if (m_filterSet)
        m_filterSet->closePopover(sender);
}

void DSPaneSwitcher::showFilterSetPopover(QWidget *anchor)
{
    if (m_filterSet && anchor)
        m_filterSet->showPopoverRelativeToView(anchor, DSStatDocumentPopoverViewDelegate::MaxYEdge);
}

void DSPaneSwitcher::setPaneVisible(const QString &name, bool visible)
{
    if (QWidget *pane = m_document->outlet(name))
        pane->setVisible(visible);
}

QSplitter *DSPaneSwitcher::filtersSplitter() const
{
    return m_document->outlets().filtersSplitter;
}

bool DSPaneSwitcher::filtersPaneCollapsed() const
{
    QSplitter *splitter = filtersSplitter();
    return !splitter || splitter->sizes().value(0) <= 0;
}

void DSPaneSwitcher::moveFiltersDivider(int position)
{
    QSplitter *splitter = filtersSplitter();
    if (!splitter)
        return;
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int size : sizes)
        total += size;
    if (total <= 0)
        total = splitter->height();
    if (position > 0)
        showFiltersContent(true);
    splitter->setSizes({position, std::max(1, total - position)});
    showFiltersContent(position > 0);
    if (position > 0)
        moveFiltersDividerOnceShown();
}

void DSPaneSwitcher::moveFiltersDividerOnceShown()
{
    // A window not shown yet (a document reopened with its filter pane
    // open) has no height of its own: its growth to its size at the show
    // would all go to the filter pane, which takes a resize while the panes
    // below are short. Once the window is laid out, the pane gets its own
    // height back and the rest of the room goes to the panes.
    QMainWindow *window = m_document->document_window();
    if (!window || window->isVisible() || m_dividerAwaitsShow)
        return;
    m_dividerAwaitsShow = true;
    QPointer<DSStatDocumentWindow> document(m_document);
    new DSOnWindowEvent(window, QEvent::Show, [this, document] {
        if (document)
            DSCommandWait::invokeAfter(document, [this] {
                m_dividerAwaitsShow = false;
                if (!filtersPaneCollapsed())
                    moveFiltersDivider(int(m_lastFiltersPaneHeight));
            });
    });
}

void DSPaneSwitcher::showFiltersContent(bool shown)
{
    // A pane shut keeps no controls: they would widen the window, and Tab
    // and a screen reader would still reach them.
    if (QWidget *content = m_document->outlets().filtersContent; content && content->isVisibleTo(content->parentWidget()) != shown)
        content->setVisible(shown);
}

QList<QMetaObject::Connection> DSPaneSwitcher::setupFiltersPane()
{
    moveFiltersDivider(0);
    m_lastFiltersPaneHeight = 180;
    QSplitter *splitter = filtersSplitter();
    if (!splitter)
        return {};
    return {QObject::connect(splitter, &QSplitter::splitterMoved, m_document, [this](int position) {
        if (position > 0)
            m_lastFiltersPaneHeight = position;
        showFiltersContent(position > 0);
    })};
}

void DSPaneSwitcher::showHideFilters(QObject *sender)
{
    const bool show = filtersPaneCollapsed();
    if (show)
        showFiltersPane();
    else
        hideFiltersPane();
    // Moving the divider in code is no drag: the table's flag follows here,
    // and the rows every statistic and model sees change with it.
    if (DSTable *table = m_document->active_table(); table && table->show_filters != show) {
        table->show_filters = show;
        m_document->allModelsNeedRegression(sender);
    }
    // The tutorial waits at step 3 for the filters to open, at 5 to close.
    if (DSTutorialDelegate *tutorial = this->tutorial();
        tutorial && tutorial->current_step() == (show ? 3 : 5))
        tutorial->stepForward(sender);
}

void DSPaneSwitcher::showFiltersPane()
{
    DSTable *table = m_document->active_table();
    if (table && !table->active_filter_set())
        table->setActive_filter_set(ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0)));
    if (filtersPaneCollapsed()) {
        moveFiltersDivider(int(m_lastFiltersPaneHeight));
        closePopovers(nullptr);
    }
}

void DSPaneSwitcher::hideFiltersPane()
{
    // A collapsed pane has no height to remember: recording its 0 would
    // leave the pane collapsed at the next show.
    if (!filtersPaneCollapsed()) {
        m_lastFiltersPaneHeight = filtersSplitter()->sizes().value(0);
        moveFiltersDivider(0);
        closePopovers(nullptr);
    }
}

void DSPaneSwitcher::setupToolbars()
{
    QMainWindow *window = m_document->document_window();
    for (QToolBar *toolbar : m_document->outlets().toolbars)
        if (toolbar) {
            m_toolbars.append(toolbar);
            window->removeToolBar(toolbar);
        }
    DSStatDocumentWindow *document = m_document;
    QList<std::pair<QString, std::function<void(QObject *)>>> actions{
        {QStringLiteral("filters"), [this](QObject *sender) { showHideFilters(sender); }},
        {QStringLiteral("import_data"), [document](QObject *sender) { document->importData(sender); }},
    };
    for (const DSPaneInfo &info : DSPaneInfo::registered())
        actions.append({info.id, [this, id = info.id](QObject *sender) { showPane(id, sender); }});
    for (qsizetype i = 0; i < m_toolbars.size(); ++i)
        for (QAction *action : m_toolbars[i]->actions())
            for (const auto &[base, slot] : actions)
                if (action->objectName() == base + QString::number(i + 1))
                    QObject::connect(action, &QAction::triggered, m_document, [action, slot = slot] { slot(action); });
}

void DSPaneSwitcher::installToolbar(QToolBar *toolbar)
{
    if (!toolbar || toolbar == m_installedToolbar)
        return;
    QMainWindow *window = m_document->document_window();
    if (m_installedToolbar)
        window->removeToolBar(m_installedToolbar);
    window->addToolBar(Qt::TopToolBarArea, toolbar);
    toolbar->show();
    m_installedToolbar = toolbar;
}

void DSPaneSwitcher::rebuildToolbar()
{
    if (m_toolbars.size() < 3)
        return;
    DSTable *table = m_document->active_table();
    QToolBar *toolbar = nullptr;
    QString selected;
    if (!table) {
        toolbar = m_toolbars[1];
    } else if (table->showModel()) {
        toolbar = m_toolbars[2];
        if (table->active_model())
            if (const DSPaneInfo *shown = DSPaneInfo::shownPane(table, DSPaneInfo::Side::Model))
                selected = shown->id;
    } else if (table->showTable()) {
        toolbar = m_toolbars[table->sortedRegressionModels().isEmpty() ? 1 : 0];
        if (const DSPaneInfo *shown = DSPaneInfo::shownPane(table, DSPaneInfo::Side::Data))
            selected = shown->id;
    } else {
        toolbar = m_installedToolbar;
    }
    if (!toolbar)
        return;
    installToolbar(toolbar);
    const QString identifier = selected.isEmpty() ? QString() : selected + QString::number(m_toolbars.indexOf(toolbar) + 1);
    for (QAction *action : toolbar->actions()) {
        action->setEnabled(validateToolbarItem(action));
        if (action->isCheckable())
            action->setChecked(action->objectName() == identifier);
    }
}

bool DSPaneSwitcher::validateToolbarItem(const QAction *item)
{
    const QString identifier = item->objectName();
    DSTable *table = m_document->active_table();
    // A pane's item is its id and the toolbar's number: "model" names
    // "model3", never the item of a pane whose id begins with it.
    QString base = identifier;
    while (!base.isEmpty() && base.back().isDigit())
        base.chop(1);
    if (const DSPaneInfo *info = DSPaneInfo::find(base))
        return info->isAvailableFor(table);
    if (identifier.startsWith(QStringLiteral("filters")))
        return table;
    if (identifier.startsWith(QStringLiteral("instruments")))
        return table && table->showModel() && table->active_model();
    return true;
}
