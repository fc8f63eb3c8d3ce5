// With two document windows of the real application object, offscreen: the
// estimation-command window and the column-format inspector follow the
// document window in front, and picking a package in the estimation-command
// window reads the front document again, not the document that refreshed
// last. Two files opened as a user opens them (fixtures/two_documents/
// make_two_documents.R), a model built in each: the estimation-command
// window shows and copies the front document's model through Build Model, a
// change of front window, a model picked in the sidebar, an import landing
// in the window behind and the close of each document.
#include "aux_window_test_support.h"

#include "app/DSAppDelegate.h"
#include "model/DSColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "stats/DSBottomLineReporter.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/windows/DSEstimationCommandDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/menus/DSColumnFormatDelegate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <string_view>

namespace {

class MainWindowTest : public AuxWindowTest
{
protected:
    // A document window whose summary shows the bottom line of one numeric
    // column.
    DSStatDocumentWindow *openWithColumn(const QString &name, const std::vector<double> &values)
    {
        DSStatDocumentWindow *document = openDocument();
        EXPECT_TRUE(document);
        if (!document)
            return nullptr;
        auto *table = static_cast<DSDataTable *>(document->active_table());
        table->setNum_records(qint64(values.size()));
        DSNumericDataColumn *column = addNumericColumn(table, name, values);
        document->managedObjectContext()->processPendingChanges();
        table->column_selection()->resetWithColumn(column);
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        return document;
    }
    static void bringToFront(QWidget *window)
    {
        window->raise();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QString shownCommand() const { return app->estimation_command_delegate()->outlets().textField->toPlainText(); }
    QAbstractButton *packageButton(const QString &title) const
    {
        for (auto *button : app->estimation_command_delegate()->outlets().proSyntaxMatrix->findChildren<QAbstractButton *>())
            if (button->text() == title && button->isVisible())
                return button;
        return nullptr;
    }
    // Picks the package in the estimation-command window with a click on
    // its button, as a user does.
    void pickPackage(const QString &title) const
    {
        QAbstractButton *button = packageButton(title);
        ASSERT_TRUE(button) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QCoreApplication::processEvents();
    }
    // The window shows the text, Copy is enabled and a click on it puts
    // that text on the clipboard.
    void expectShownAndCopied(const QString &expected, const char *step) const
    {
        SCOPED_TRACE(step);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(shownCommand(), expected);
        QPushButton *copy = app->estimation_command_delegate()->outlets().clipboardCopyButton;
        ASSERT_TRUE(copy->isEnabled());
        QApplication::clipboard()->clear();
        QTest::mouseClick(copy, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), expected);
    }
    // The same with the model's R command, the package picked last.
    void expectShownAndCopied(DSRegressionModel *model, const char *step) const
    {
        ASSERT_EQ(app->estimation_command_delegate()->syntax(), DSBottomLineReporter::syntaxR);
        expectShownAndCopied(model->REstimationCommandForOutcome(model->active_outcome()), step);
    }
    // The window says there is no model: no text, Copy disabled, and the
    // empty field's words say why.
    void expectNoModel(const char *step) const
    {
        SCOPED_TRACE(step);
        const auto &ui = app->estimation_command_delegate()->outlets();
        EXPECT_EQ(shownCommand(), QString());
        EXPECT_FALSE(ui.clipboardCopyButton->isEnabled());
        EXPECT_TRUE(ui.textField->placeholderText().startsWith(QStringLiteral("No model")))
            << ui.textField->placeholderText().toStdString();
    }
    static DSColumn *columnNamed(DSTable *table, const char *name)
    {
        for (DSColumn *column : table->sortedColumns())
            if (column->name() == QString::fromLatin1(name))
                return column;
        ADD_FAILURE() << "no column " << name;
        return nullptr;
    }
    // Closes the document's window as a user does, unsaved: its close
    // button, then Don't Save in the alert that asks.
    static void closeWithoutSaving(DSStatDocumentWindow *document)
    {
        QPointer<DSStatDocumentWindow> alive = document;
        QMainWindow *window = document->document_window();
        window->close();
        QMessageBox *alert = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            alert = window->findChild<QMessageBox *>(QStringLiteral("save_changes_alert"));
            return alert && alert->isVisible();
        }));
        auto *dontSave = alert->findChild<QPushButton *>(QStringLiteral("dont_save_button"));
        ASSERT_TRUE(dontSave);
        QTest::mouseClick(dontSave, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }));
    }
};

TEST_F(MainWindowTest, TheEstimationWindowAndTheInspectorFollowTheFrontDocument)
{
    DSStatDocumentWindow *first = openWithColumn(QStringLiteral("height"), {1.5, 2.5, 2.0, 4.0, 3.5, 9.0});
    DSStatDocumentWindow *second = openWithColumn(QStringLiteral("weight"), {61, 70, 58, 90, 77, 66, 81});
    ASSERT_TRUE(first && second);
    choose(second, QStringLiteral("&View"), QStringLiteral("Show Estimation Command"));
    ASSERT_TRUE(app->isEstimationCommandVisible());
    app->showFormattingOptions();

    const struct
    {
        DSStatDocumentWindow *front;
        const char *column;
    } turns[] = {{first, "height"}, {second, "weight"}, {first, "height"}, {second, "weight"}};
    for (const auto &turn : turns) {
        SCOPED_TRACE(turn.column);
        bringToFront(turn.front->document_window());
        EXPECT_EQ(app->active_document(), turn.front);
        EXPECT_TRUE(shownCommand().contains(QString::fromLatin1(turn.column))) << shownCommand().toStdString();
        EXPECT_EQ(app->format_delegate()->window()->windowTitle(), QStringLiteral("%1 Format").arg(turn.column));
    }

    // The document behind refreshes last: the estimation window keeps the
    // command of the document in front, and stays up: only the user orders
    // it out.
    first->refreshView(nullptr);
    ASSERT_TRUE(shownCommand().contains(QStringLiteral("weight"))) << shownCommand().toStdString();
    ASSERT_TRUE(app->isEstimationCommandVisible());
    // The user goes to the estimation window and picks Stata: the main
    // window is still the second document's, and its command is what shows.
    QWidget *commands = app->estimation_command_delegate()->window();
    bringToFront(commands);
    EXPECT_EQ(app->active_document(), second) << "a panel in front leaves the main window as it was";
    QAbstractButton *stata = packageButton(QStringLiteral("Stata"));
    ASSERT_TRUE(stata);
    QTest::mouseClick(stata, Qt::LeftButton, {}, QPoint(6, stata->height() / 2));
    EXPECT_EQ(app->estimation_command_delegate()->syntax(), DSBottomLineReporter::syntaxStata);
    EXPECT_TRUE(shownCommand().contains(QStringLiteral("weight"))) << shownCommand().toStdString();
    EXPECT_FALSE(shownCommand().contains(QStringLiteral("height"))) << shownCommand().toStdString();
    EXPECT_EQ(shownCommand(), app->estimation_command_delegate()->commandForDocument(second));
    keepPicture(commands, QStringLiteral("estimation_command_second_document.png"));

    // Once the main window closes, no document is main until another comes
    // to the front, and the window shows no command meanwhile.
    second->close();
    EXPECT_EQ(app->active_document(), nullptr);
    EXPECT_EQ(shownCommand(), QString());
    bringToFront(first->document_window());
    EXPECT_EQ(app->active_document(), first);
    EXPECT_TRUE(shownCommand().contains(QStringLiteral("height"))) << shownCommand().toStdString();
}

// MASS::cabbages from an SPSS file and the deaths of survival::colon from a
// workbook, each opened as the application opens a file, a model built in
// each with Build Model: the estimation-command window shows and copies the
// text of the model that the front document's pane shows, in every
// package, after Build Model, after another window came to the front,
// after another model was picked in the sidebar and after the front
// document closed.
TEST_F(MainWindowTest, TheEstimationWindowShowsTheModelOfTheFrontDocument)
{
    const QString fixtures = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/two_documents/");
    DSStatDocumentWindow *cabbages = openTestDocument(*documents, fixtures + QStringLiteral("cabbages.sav"));
    ASSERT_TRUE(cabbages);
    DSTable *cabbageTable = cabbages->active_table();
    ASSERT_TRUE(cabbageTable && cabbageTable->num_records() == 60);
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(cabbages, columnNamed(cabbageTable, "HeadWt"),
                                                {columnNamed(cabbageTable, "Cult"), columnNamed(cabbageTable, "VitC")}));
    DSRegressionModel *headWeight = cabbageTable->active_model();
    ASSERT_TRUE(headWeight && headWeight->active_outcome());
    choose(cabbages, QStringLiteral("&View"), QStringLiteral("Show Estimation Command"));
    ASSERT_TRUE(app->isEstimationCommandVisible());
    expectShownAndCopied(headWeight, "the first document's model");
    EXPECT_TRUE(shownCommand().contains(QStringLiteral("lm(HeadWt ~"))) << shownCommand().toStdString();

    // A second file opened and a Cox model built there: its text, in every
    // package.
    DSStatDocumentWindow *colon = openThroughFileOpen(*documents, cabbages, fixtures + QStringLiteral("colon.xlsx"));
    ASSERT_TRUE(colon);
    DSTable *colonTable = colon->active_table();
    ASSERT_TRUE(colonTable && colonTable->num_records() == 929);
    // Its import landed and every window refreshed: the window shows what
    // the new front document shows, with no word of the first one's model.
    EXPECT_EQ(app->active_document(), colon);
    EXPECT_FALSE(shownCommand().contains(QStringLiteral("HeadWt"))) << shownCommand().toStdString();
    EXPECT_EQ(shownCommand(), app->estimation_command_delegate()->commandForDocument(colon));
    // Survival times censored where the status is 0, as the summary's
    // censoring popover sets them.
    DSColumn *time = columnNamed(colonTable, "time");
    censorSurvivalTimes(time, QStringLiteral("status"), 0);
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(
        colon, time, {columnNamed(colonTable, "age"), columnNamed(colonTable, "sex"), columnNamed(colonTable, "nodes")}));
    DSRegressionModel *survival = colonTable->active_model();
    ASSERT_TRUE(survival && survival->active_outcome());
    ASSERT_EQ(survival->active_outcome()->cardinal_model(), DSOutcomeModelCox);
    EXPECT_EQ(app->active_document(), colon);
    expectShownAndCopied(survival, "Build Model in the second document");
    EXPECT_TRUE(shownCommand().contains(QStringLiteral("coxph("))) << shownCommand().toStdString();
    QWidget *commands = app->estimation_command_delegate()->window();
    const struct
    {
        const char *package;
        QString (DSRegressionModel::*command)(DSOutcomeVariable *) const;
        const char *fit;
    } packages[] = {{"Stata", &DSRegressionModel::StataEstimationCommandForOutcome, "stcox "},
                    {"SPSS", &DSRegressionModel::SPSSEstimationCommandForOutcome, "coxreg "},
                    {"SAS", &DSRegressionModel::SASEstimationCommandForOutcome, "proc phreg"},
                    {"R", &DSRegressionModel::REstimationCommandForOutcome, "coxph("}};
    for (const auto &p : packages) {
        ASSERT_NO_FATAL_FAILURE(pickPackage(QString::fromLatin1(p.package)));
        expectShownAndCopied((survival->*p.command)(survival->active_outcome()), p.package);
        EXPECT_TRUE(shownCommand().contains(QString::fromLatin1(p.fit), Qt::CaseInsensitive)) << p.package;
        EXPECT_FALSE(shownCommand().contains(QStringLiteral("HeadWt"))) << p.package;
        if (std::string_view(p.package) == "SPSS")
            keepPicture(commands, QStringLiteral("estimation_command_cox_spss.png"));
    }

    // The first document's window clicked to the front: its model.
    bringToFront(cabbages->document_window());
    EXPECT_EQ(app->active_document(), cabbages);
    expectShownAndCopied(headWeight, "the first document in front again");
    // A second model built there, of the vitamin C content, then the first
    // picked in the sidebar.
    ASSERT_NO_FATAL_FAILURE(
        buildModelInSummary(cabbages, columnNamed(cabbageTable, "VitC"), {columnNamed(cabbageTable, "Date")}));
    DSRegressionModel *vitaminC = cabbageTable->active_model();
    ASSERT_TRUE(vitaminC && vitaminC != headWeight && vitaminC->active_outcome());
    expectShownAndCopied(vitaminC, "a second model built");
    EXPECT_TRUE(shownCommand().contains(QStringLiteral("lm(VitC ~"))) << shownCommand().toStdString();
    clickSidebarRow(cabbages, headWeight);
    ASSERT_EQ(cabbageTable->active_model(), headWeight);
    expectShownAndCopied(headWeight, "the first model picked in the sidebar");
    EXPECT_TRUE(shownCommand().contains(QStringLiteral("lm(HeadWt ~"))) << shownCommand().toStdString();
    clickSidebarRow(cabbages, vitaminC);
    expectShownAndCopied(vitaminC, "the second model picked in the sidebar");
    keepPicture(commands, QStringLiteral("estimation_command_cabbages_r.png"));

    // A file dropped from a file manager on the second document's window,
    // behind: its import lands there, and the window keeps the text of the
    // model in front.
    ASSERT_TRUE(dropFiles(colon->document_window()->centralWidget(),
                          {QUrl::fromLocalFile(fixtures + QStringLiteral("cabbages.sav"))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !colon->isImporting(); }, 20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(colon->data_root()->sortedTables().size(), 2);
    EXPECT_EQ(app->active_document(), cabbages);
    expectShownAndCopied(vitaminC, "an import landed in the document behind");

    // The front document closed: the window shows the document that the
    // window manager brings to the front (the table the drop made, on its
    // records: no command), or, until one comes (offscreen none does), that
    // there is no model.
    ASSERT_NO_FATAL_FAILURE(closeWithoutSaving(cabbages));
    if (app->active_document() == colon)
        EXPECT_EQ(shownCommand(), QString());
    else
        expectNoModel("the front document closed");
    bringToFront(colon->document_window());
    EXPECT_EQ(app->active_document(), colon);
    clickSidebarRow(colon, survival);
    expectShownAndCopied(survival, "the other document's model picked in its sidebar");
    ASSERT_NO_FATAL_FAILURE(closeWithoutSaving(colon));
    EXPECT_EQ(app->active_document(), nullptr);
    expectNoModel("the last document closed");
    ASSERT_TRUE(app->isEstimationCommandVisible());
    keepPicture(commands, QStringLiteral("estimation_command_no_model.png"));
}

} // namespace
