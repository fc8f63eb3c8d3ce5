// Every click a user can make in the document window, made offscreen on
// three documents (numbers and categories; censored survival times and
// dates; a fitted model and a pivot): each pane's enabled buttons, check
// boxes, combo-box entries, sliders and text fields, the popovers and
// sheets they open, and every enabled menu item. The window must survive
// each (under AddressSanitizer in CI), answer it without a Qt warning other
// than the errors it presents, delete no control while its own event is
// delivered, and every enabled control must be received by something.
// Every window, sheet, popover, menu and alert the walk opens lies wholly
// on the screen (a desktop's 1600 × 1000).

#include "window_walker.h"

#include "ui/window/DSStatDocumentWindow.h"

#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <iostream>

namespace {

TEST_F(WalkedDocumentsTest, EveryControlOfEveryPaneIsReceivedAndSurvives)
{
    QtMessageRecorder messages;
    WindowWalkReport report;
    QStringList offScreen;
    int windowsSeen = 0;
    walkDocuments(&report, [&](QWidget *opened, const QString &where) {
        if (!opened->isWindow() || !opened->isVisible())
            return;
        ++windowsSeen;
        const QRect available = opened->screen()->availableGeometry();
        EXPECT_EQ(available, QRect(QPoint(0, 0), k_testScreenSize));
        const QRect frame = opened->frameGeometry();
        if (!available.contains(frame))
            offScreen << QStringLiteral("%1: %2 “%3” at (%4, %5) %6 × %7")
                             .arg(where, opened->objectName(), opened->windowTitle())
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height());
    });
    std::cout << windowsSeen << " windows seen on screen\n";
    EXPECT_GT(windowsSeen, 100);
    EXPECT_TRUE(offScreen.isEmpty()) << "not wholly on the screen:\n" << offScreen.join(QLatin1Char('\n')).toStdString();

    qsizetype total = 0;
    for (const auto &[pane, driven] : report.driven) {
        std::cout << pane.toStdString() << ": " << driven.size() << " controls and menu items driven\n";
        if (qEnvironmentVariableIsSet("OSTREL_WALK_LIST"))
            for (const QString &what : driven)
                std::cout << "  " << what.toStdString() << "\n";
        total += driven.size();
        EXPECT_FALSE(driven.isEmpty()) << pane.toStdString();
    }
    std::cout << total << " in all\n";
    EXPECT_EQ(report.driven.size(), 3u + 3u + 5u) << "records, summary and pivot of each; model and predict of the model";
    EXPECT_TRUE(report.dead.isEmpty()) << "received by nothing:\n" << report.dead.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(report.deletedUnderItsEvent.isEmpty())
        << "deleted while their own event was delivered:\n"
        << report.deletedUnderItsEvent.join(QLatin1Char('\n')).toStdString();
    const QStringList unexpected = messages.unexpected(report.alerts);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(QLatin1Char('\n')).toStdString();
}

// The walk names a button that nothing receives.
TEST_F(WalkedDocumentsTest, ADeadButtonIsNamed)
{
    DSStatDocumentWindow *document = openDocument(QStringLiteral("measures"));
    ASSERT_TRUE(document);
    auto *dead = new QPushButton(QStringLiteral("Does Nothing"));
    dead->setObjectName(QStringLiteral("dead_button"));
    document->document_window()->statusBar()->addWidget(dead);
    dead->show();
    WindowWalkReport report;
    WindowWalker walker(document, &report);
    ASSERT_TRUE(walker.walkPane(QStringLiteral("measures"), WindowWalker::Pane::Records));
    EXPECT_EQ(report.dead, QStringList{QStringLiteral("measures/records: dead_button “Does Nothing”")});
    EXPECT_TRUE(report.driven[QStringLiteral("measures/records")].contains(QStringLiteral("dead_button “Does Nothing”")));
}

} // namespace
