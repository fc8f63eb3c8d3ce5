// Every item of the Table menu, from the menu bar of a real window whose
// table has one column of each kind, in each situation: enabled exactly as
// its rule says; an enabled item does what it says (a table made or
// deleted, a sheet or a save panel opened, a refusal's beep), a disabled
// one does nothing when triggered.
#include "menu_test_support.h"

#include "model/DSColumnSelection.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// What an item leaves behind: the document's tables, the active table's
// name, the sheet or save panel that opened (by name and title), beeps.
struct Outcome
{
    qsizetype tables = 0;
    QString active, sheet, panel;
    int beeps = 0;
};

class TableMenuTest : public MenuWindowTest
{
protected:
    // The item of the Table menu after it opened as a click opens it.
    QAction *tableItem(const QString &title) const
    {
        QMenu *menu = menuBarMenu(QStringLiteral("&Table"));
        open(menu);
        return item(menu, title);
    }

    // The state an item is judged by; the panel's title as it showed.
    Outcome outcome(const QString &panelTitle) const
    {
        DSTable *active = document->active_table();
        DSStatDocumentSheetDelegate *sheet = document->attached_sheet();
        return {document->data_root()->tables().size(), active ? active->name() : QString(),
                sheet ? sheet->nibName() : QString(), panelTitle, host.beeps};
    }

    // Triggers the item; the save panel it is to open is cancelled after
    // its title is read, a sheet it opens after the outcome is read.
    Outcome trigger(QAction *action, bool panelExpected)
    {
        auto panelTitle = std::make_shared<QString>();
        if (panelExpected)
            whenPanelShows(
                document->document_window(),
                [panelTitle](QFileDialog *panel) {
                    *panelTitle = panel->windowTitle();
                    panel->reject();
                },
                QStringLiteral("export_panel"));
        action->trigger();
        QCoreApplication::sendPostedEvents();
        const Outcome after = outcome(*panelTitle);
        // Whatever sheet the item opened goes by its Cancel button.
        if (DSStatDocumentSheetDelegate *sheet = document->attached_sheet(); sheet && sheet->sheet())
            if (auto *cancel = sheet->sheet()->findChild<QAbstractButton *>(QStringLiteral("cancel_button")))
                QTest::mouseClick(cancel, Qt::LeftButton);
        return after;
    }
};

TEST_F(TableMenuTest, EachItemIsEnabledByItsRuleAndDoesWhatItSays)
{
    using Effect = std::function<void(Outcome &)>;
    const auto sheet = [](const char *nib) { return [nib](Outcome &o) { o.sheet = QString::fromLatin1(nib); }; };
    const auto panel = [](const char *title) { return [title](Outcome &o) { o.panel = QString::fromLatin1(title); }; };
    const std::map<QString, Effect> effects = {
        {QStringLiteral("New Empty Table"), [](Outcome &o) { ++o.tables, o.active = QStringLiteral("New Table"); }},
        {QStringLiteral("Duplicate Table"), [](Outcome &o) { ++o.tables; }},
        {QStringLiteral("Duplicate Table Data"), [](Outcome &o) { ++o.tables, o.active += QStringLiteral(" (raw)"); }},
        {QStringLiteral("New Table From Pivot"), [](Outcome &o) { ++o.tables, o.active += QStringLiteral(" Pivot"); }},
        // The table after it becomes active, else the one before, else none.
        {QStringLiteral("Delete Table"),
         [&](Outcome &o) {
             const QList<DSTable *> tables = document->data_root()->sortedTables();
             const qsizetype i = tables.indexOf(document->active_table());
             --o.tables;
             o.active = i + 1 < tables.size() ? tables[i + 1]->name() : i > 0 ? tables[i - 1]->name() : QString();
         }},
        {QStringLiteral("New Stacked Table..."), sheet("StackedTableSheet")},
        {QStringLiteral("Edit Stacked Table..."), sheet("StackedTableSheet")},
        // The table has no row-count column: a beep, and no weights.
        {QStringLiteral("Apply Frequency Weights"), [](Outcome &o) { ++o.beeps; }},
        {QStringLiteral("New Constant Column..."), sheet("ConstantColumnSheet")},
        {QStringLiteral("New Date Column..."), sheet("ComposeDateColumnSheet")},
        {QStringLiteral("New Time Column..."), sheet("ComposeTimeColumnSheet")},
        {QStringLiteral("Date Calculation..."), sheet("ComputeTimeDifferenceColumnSheet")},
        {QStringLiteral("Export Covariate Table"), panel("Export Covariate Table")},
        {QStringLiteral("Export Summary Image"), panel("Export Summary Image")},
        {QStringLiteral("Export Covariate Image"), panel("Export Covariate Image")},
    };
    const QStringList submenus{QStringLiteral("Copy Other Table's Category Labels"),
                               QStringLiteral("Copy Other Table's Missing Values"),
                               QStringLiteral("Copy Other Table's Label Colors")};

    // The items enabled on a table with columns, a pivot and no other table.
    const QStringList always{"New Empty Table",       "Duplicate Table",       "Duplicate Table Data",
                             "New Table From Pivot",  "Delete Table",          "New Stacked Table...",
                             "Apply Frequency Weights", "New Constant Column...", "New Date Column...",
                             "New Time Column...",    "Date Calculation..."};
    const QStringList exports{"Export Covariate Table", "Export Summary Image", "Export Covariate Image"};
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QStringList enabled;  // every other item is disabled
    };
    const Case cases[] = {
        {"the records of a table of every kind of column, no column selected",
         [&] {
             select({});
             document->showPane(DSRecordsViewDelegate::paneId, nullptr);
         },
         always},
        {"the summary charts of one selected column",
         [&] {
             select({num});
             table->setShowSummaryCharts(true);
             document->showPane(DSSummaryViewDelegate::paneId, nullptr);
         },
         always + exports},
        {"the summary of one column without its charts",
         [&] {
             select({num});
             table->setShowSummaryCharts(false);
             document->showPane(DSSummaryViewDelegate::paneId, nullptr);
         },
         always},
        {"two tables",
         [&] {
             DSTable *other = addTestTable(*document, QStringLiteral("Other"));
             document->data_root()->insertTable(other, 0);
             document->managedObjectContext()->processPendingChanges();
             document->refreshView(nullptr);
         },
         always + submenus},
        {"a new empty table",
         [&] {
             tableItem(QStringLiteral("New Empty Table"))->trigger();
             ASSERT_EQ(document->active_table()->name(), QStringLiteral("New Table"));
         },
         {"New Empty Table", "Duplicate Table", "Duplicate Table Data", "New Table From Pivot", "Delete Table",
          "New Stacked Table...", "Apply Frequency Weights", "New Constant Column...", "New Time Column...",
          "Copy Other Table's Category Labels", "Copy Other Table's Missing Values",
          "Copy Other Table's Label Colors"}},
        {"no table",
         [&] {
             document->managedObjectContext()->deleteObject(table);
             document->managedObjectContext()->processPendingChanges();
             document->data_root()->setActive_table(nullptr);
             document->refreshView(nullptr);
         },
         {"New Empty Table"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(menuBarMenu(QStringLiteral("&Table")));
        const QStringList items = titles(menuBarMenu(QStringLiteral("&Table")));
        for (const QString &title : items) {
            SCOPED_TRACE(title.toStdString());
            reopen();
            c.arrange();
            QAction *action = tableItem(title);
            ASSERT_TRUE(action);
            const bool enabled = c.enabled.contains(title);
            EXPECT_EQ(action->isEnabled(), enabled);
            if (submenus.contains(title)) {
                ASSERT_TRUE(action->menu());
                continue;
            }
            ASSERT_TRUE(effects.count(title)) << "an item this test does not know";
            Outcome wanted = outcome(QString());
            if (enabled)
                effects.at(title)(wanted);
            const Outcome got = trigger(action, enabled && !wanted.panel.isEmpty());
            EXPECT_EQ(got.tables, wanted.tables);
            EXPECT_EQ(got.active, wanted.active);
            EXPECT_EQ(got.sheet, wanted.sheet);
            EXPECT_EQ(got.panel, wanted.panel);
            EXPECT_EQ(got.beeps, wanted.beeps);
        }
    }
}

} // namespace
