// With two document windows of the real application object, offscreen: the
// estimation-command window and the column-format inspector follow the
// document window in front, and picking a package in the estimation-command
// window reads the front document again, not the document that refreshed
// last.
#include "aux_window_test_support.h"

#include "app/DSAppDelegate.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "stats/DSBottomLineReporter.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/windows/DSEstimationCommandDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/menus/DSColumnFormatDelegate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>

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

    // The document behind refreshes last; the estimation window shows its
    // command, as every refresh of a bottom line does, and stays up: only
    // the user orders it out.
    first->refreshView(nullptr);
    ASSERT_TRUE(shownCommand().contains(QStringLiteral("height")));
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
    // to the front.
    second->close();
    EXPECT_EQ(app->active_document(), nullptr);
    bringToFront(first->document_window());
    EXPECT_EQ(app->active_document(), first);
    EXPECT_TRUE(shownCommand().contains(QStringLiteral("height"))) << shownCommand().toStdString();
}

} // namespace
