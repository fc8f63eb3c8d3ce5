#include "window_test_support.h"

#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "ui/window/DSDocumentController.h"
#include "ui/document/DSPaneInfo.h"
#include "ui/document/ds_pane_ids.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QToolBar>

#include <bit>
#include <vector>

namespace {

// The registry alone: what the window, the toolbars and the table's view
// flags tell panes apart by is each pane's own.
TEST(DSPaneInfo, EachPaneHasItsOwnIdPlaceholderAndFlag)
{
    ensureWindowTestApplication();
    const std::vector<DSPaneInfo> &panes = DSPaneInfo::registered();
    ASSERT_FALSE(panes.empty());
    QSet<QString> ids, views, titles;
    QSet<std::pair<int, quint64>> flags;
    for (const DSPaneInfo &pane : panes) {
        SCOPED_TRACE(pane.id.toStdString());
        EXPECT_FALSE(pane.id.isEmpty() || pane.title.isEmpty() || pane.toolbarLabel.isEmpty());
        EXPECT_TRUE(pane.make);
        // One pane a byte: its flag is one bit of it.
        EXPECT_TRUE(pane.flag > 0 && pane.flag <= 0xFF && std::has_single_bit(pane.flag));
        EXPECT_FALSE(ids.contains(pane.id));
        EXPECT_FALSE(views.contains(pane.view));
        EXPECT_FALSE(titles.contains(pane.title));
        EXPECT_FALSE(flags.contains({int(pane.side), pane.flag}));
        ids << pane.id;
        views << pane.view;
        titles << pane.title;
        flags << std::pair{int(pane.side), pane.flag};
        EXPECT_EQ(DSPaneInfo::find(pane.id), &pane);
        // A pane held by another sits on that pane's side.
        if (!pane.host.isEmpty()) {
            const DSPaneInfo *host = DSPaneInfo::find(pane.host);
            ASSERT_TRUE(host);
            EXPECT_EQ(host->side, pane.side);
        }
    }
    EXPECT_EQ(DSPaneInfo::find(QStringLiteral("no such pane")), nullptr);
}

// A window of the application's (menus and toolbars) over a table of x and
// y; buildModel() adds a model of y on x, built in the summary as a user
// builds one.
class PaneRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        controller = std::make_unique<DSDocumentController>(&host);
        document = controller->openUntitledDocument();
        ASSERT_TRUE(document);
        window = document->document_window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        table = document->active_table();
        ds_object_cast<DSDataTable>(table)->setNum_records(12);
        std::vector<double> x, y;
        for (int i = 0; i < 12; ++i) {
            x.push_back(i);
            y.push_back(2.0 * i + (i % 3));
        }
        xColumn = addNumericColumn(table, QStringLiteral("x"), x);
        yColumn = addNumericColumn(table, QStringLiteral("y"), y);
        document->refreshView(nullptr);
    }

    void buildModel()
    {
        buildModelInSummary(document, yColumn, {xColumn});
        ASSERT_FALSE(table->sortedRegressionModels().isEmpty());
    }

    void TearDown() override
    {
        if (document)
            document->close();
        controller.reset();
    }

    // The View menu, opened as a click opens it (its items checked).
    QMenu *viewMenu() const
    {
        for (QAction *action : window->menuBar()->actions())
            if (action->menu() && action->text() == QLatin1String("&View")) {
                Q_EMIT action->menu()->aboutToShow();
                return action->menu();
            }
        return nullptr;
    }

    static QAction *itemTitled(QMenu *menu, const QString &title)
    {
        for (QAction *item : menu->actions())
            if (item->text() == title)
                return item;
        return nullptr;
    }

    // Whether the pane shows as the only one chosen: its view up (and its
    // host's), the other panes' views down, its toolbar item alone checked
    // and its View menu item alone marked.
    void expectShown(const DSPaneInfo &shown) const
    {
        EXPECT_TRUE(shown.isChosenBy(table));
        EXPECT_TRUE(document->pane(shown.id));
        QToolBar *toolbar = document->installedToolbar();
        ASSERT_TRUE(toolbar);
        const QString number = QString::number(document->toolbars().indexOf(toolbar) + 1);
        QMenu *menu = viewMenu();
        ASSERT_TRUE(menu);
        for (const DSPaneInfo &pane : DSPaneInfo::registered()) {
            SCOPED_TRACE("beside " + pane.id.toStdString());
            const bool chosen = &pane == &shown;
            auto *view = window->findChild<QWidget *>(pane.view);
            ASSERT_TRUE(view);
            EXPECT_EQ(view->isVisible(), chosen || pane.id == shown.host);
            QAction *item = toolbar->findChild<QAction *>(pane.id + number);
            ASSERT_TRUE(item) << "the toolbar offers every pane while the table has models";
            EXPECT_TRUE(item->isEnabled());
            EXPECT_EQ(item->isChecked(), chosen);
            QAction *menuItem = itemTitled(menu, pane.title);
            ASSERT_TRUE(menuItem) << "the View menu offers every pane";
            EXPECT_TRUE(menuItem->isEnabled());
            EXPECT_EQ(menuItem->isChecked(), chosen);
        }
    }

    FakeHost host;
    std::unique_ptr<DSDocumentController> controller;
    DSStatDocumentWindow *document = nullptr;
    QMainWindow *window = nullptr;
    DSTable *table = nullptr;
    DSColumn *xColumn = nullptr, *yColumn = nullptr;
};

// Every registered pane, by each way a user or a controller asks for it:
// showPane(), its toolbar item and its View menu item, each time from the
// pane registered after it. A pane registered but left out of the toolbars,
// the menu or the window's placeholders fails here.
TEST_F(PaneRegistryTest, EveryRegisteredPaneShowsThroughShowPaneItsToolbarItemAndTheViewMenu)
{
    ASSERT_NO_FATAL_FAILURE(buildModel());
    const std::vector<DSPaneInfo> &panes = DSPaneInfo::registered();
    ASSERT_GE(panes.size(), 2u);
    for (size_t i = 0; i < panes.size(); ++i) {
        const DSPaneInfo &pane = panes[i];
        const DSPaneInfo &other = panes[(i + 1) % panes.size()];
        SCOPED_TRACE(pane.id.toStdString());

        document->showPane(pane.id, nullptr);
        expectShown(pane);
        keepPicture(window, QStringLiteral("document_window_pane_%1.png").arg(pane.id));

        document->showPane(other.id, nullptr);
        expectShown(other);
        clickToolbarItem(document, pane.id);
        expectShown(pane);

        document->showPane(other.id, nullptr);
        QAction *item = itemTitled(viewMenu(), pane.title);
        ASSERT_TRUE(item);
        item->trigger();
        QCoreApplication::processEvents();
        expectShown(pane);
    }
}

// The ids that the folders below the panes reach a pane by name the panes
// of their classes that the window made: a renamed pane is still found.
TEST_F(PaneRegistryTest, TheSharedPaneIdsNameThePanesTheWindowMade)
{
    const struct
    {
        const QString &id;
        DSStatDocumentViewDelegate *pane;
    } cases[] = {
        {DSPaneIds::records, document->paneOf<DSRecordsViewDelegate>()},
        {DSPaneIds::summary, document->paneOf<DSSummaryViewDelegate>()},
        {DSPaneIds::model, document->paneOf<DSModelViewDelegate>()},
        {DSPaneIds::pivot, document->paneOf<DSPivotViewDelegate>()},
        {DSPaneIds::predict, document->paneOf<DSPredictorViewDelegate>()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_TRUE(c.pane);
        EXPECT_EQ(document->pane(c.id), c.pane);
        EXPECT_TRUE(DSPaneInfo::find(c.id));
    }
}

// Without models the panes that need them are offered but disabled, and
// the second toolbar leaves out those that say so.
TEST_F(PaneRegistryTest, PanesThatNeedModelsWaitForThem)
{
    document->showPane(DSPaneInfo::registered().front().id, nullptr);
    QToolBar *toolbar = document->installedToolbar();
    ASSERT_EQ(toolbar, document->toolbars().value(1));
    QMenu *menu = viewMenu();
    for (const DSPaneInfo &pane : DSPaneInfo::registered()) {
        SCOPED_TRACE(pane.id.toStdString());
        const bool available = pane.needs == DSPaneInfo::Needs::ActiveTable;
        QAction *item = toolbar->findChild<QAction *>(pane.id + QStringLiteral("2"));
        EXPECT_EQ(item != nullptr, pane.onToolbarWithoutModels);
        if (item) {
            EXPECT_EQ(item->isEnabled(), available);
        }
        QAction *menuItem = itemTitled(menu, pane.title);
        ASSERT_TRUE(menuItem);
        EXPECT_EQ(menuItem->isEnabled(), available);
    }
}

// The View menu and the three toolbars list the panes in the order users
// know: the data side's panes, then the model side's, each side in
// registration order, whatever order the panes are made in.
TEST_F(PaneRegistryTest, TheViewMenuAndTheToolbarsListThePanesInTheirFixedOrder)
{
    ASSERT_NO_FATAL_FAILURE(buildModel());
    QMenu *menu = viewMenu();
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            break;
        titles << item->text();
    }
    EXPECT_EQ(titles, QStringList({"Raw Data", "Summary", "Pivot", "Model", "Predict"}));

    const QList<QStringList> items{
        {"raw_data1", "summary1", "pivot1", "filters1", "model1", "predict1", "import_data1"},
        {"raw_data2", "summary2", "pivot2", "filters2", "model2", "import_data2"},
        {"raw_data3", "summary3", "pivot3", "model3", "predict3", "filters3", "import_data3"}};
    ASSERT_EQ(document->toolbars().size(), items.size());
    for (qsizetype number = 0; number < items.size(); ++number) {
        QStringList names;
        for (QAction *item : document->toolbars()[number]->actions())
            names << item->objectName();
        EXPECT_EQ(names, items[number]) << "toolbar " << number + 1;
    }
}

} // namespace
