// The document window in a session as a user has it: on a real X display,
// with a window manager (openbox) and without one, the application itself
// launched with files, handed files by a later launch, and a document
// reopened as it was saved.

#include "window_test_support.h"
#include "x_display.h"

#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "ui/sheets/DSAsyncTask.h"
#include "ui/sheets/DSProgressSheetDelegate.h"
#include "ui/windows/DSFittingPreparation.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <iostream>
#include <optional>

namespace {

class WindowSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        for (DSStatDocumentWindow *document : controller.documents())
            document->close();
    }

    // The file NAME of the scratch folder holding TEXT; its path.
    QString writeFile(const QString &name, const QByteArray &text)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        return file.fileName();
    }

    // Ten people's measures, a group and a score: the summary shows an
    // outline and a picture.
    QString writeStudy(const QString &name)
    {
        QByteArray text = "height,weight,group,score\n";
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("%1,%2,%3,%4\n")
                        .arg(1.5 + 0.01 * i)
                        .arg(50 + (i * 7) % 30)
                        .arg(QLatin1Char(char('a' + i % 3)))
                        .arg((i * 13) % 11)
                        .toLatin1();
        return writeFile(name, text);
    }

    // The application launched on the display with the arguments, its
    // settings and its running-application socket in the test's folder.
    QProcessEnvironment launchEnvironment(const TestXDisplay &x) const
    {
        QProcessEnvironment environment = x.environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("POCL_CACHE_DIR"), QStringLiteral(OSTREL_TEST_POCL_CACHE_DIR));
        return environment;
    }

    QTemporaryDir dir;
    QTemporaryDir runtime;
    RegisteredFilterPane filterPane;
    FakeHost host;
    DSDocumentController controller{&host};
};

// The frames the application reported ("frame: x,y wxh"), in order.
QList<QRect> reportedFrames(const QString &output)
{
    QList<QRect> frames;
    const QRegularExpression line(QStringLiteral("^frame: (-?\\d+),(-?\\d+) (\\d+)x(\\d+)$"),
                                  QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(output); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        frames << QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    return frames;
}

// Output of a process read until it ends or the time runs out; false (and
// the process killed) when it did not end.
bool finishes(QProcess &process, int milliseconds, QString *output)
{
    const bool ended = process.waitForFinished(milliseconds);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    *output += QString::fromUtf8(process.readAllStandardOutput());
    return ended;
}

// A background run that never ends by itself: it stops when told to.
class EndlessRun : public DSAsyncTask
{
public:
    double asyncProgress() const override { return 0.25; }
    bool asyncProgressIsIndeterminate() const override { return false; }
    bool asyncAbort() const override { return m_abort; }
    void setAsyncAbort(bool abort) override { m_abort = abort; }
    const std::optional<DSError> &asyncError() const override { return m_error; }

private:
    std::atomic<bool> m_abort{false};
    std::optional<DSError> m_error;
};

// xprop's answer about a window of this process's display.
QString xpropOf(const QWidget *window, const QString &property)
{
    QProcess run;
    run.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QStringLiteral("0x%1").arg(qulonglong(window->winId()), 0, 16),
                                        property});
    run.waitForFinished(5000);
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

// Whether the window manager draws a frame around the window: any frame
// extent not zero (none noted: no manager draws one).
bool framedByTheManager(const QWidget *window)
{
    const QString extents = xpropOf(window, QStringLiteral("_NET_FRAME_EXTENTS"));
    const QRegularExpression numbers(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    const QRegularExpressionMatch match = numbers.match(extents);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (match.captured(i).toInt() != 0)
            return true;
    return false;
}

// Run by the test below in a child on its display, at the scale it names:
// a data file opened and its filter pane shown, its window moved and
// resized, saved; the document reopened in a fresh window comes back where
// its window was left and as large, shows the filter pane as saved, no
// taller than it was, and the summary picture at least as tall as it was
// in the freshly opened window with the filter pane shown. Pictures of
// both windows go to the binary folder.
TEST_F(WindowSessionTest, DISABLED_AReopenedFilterPaneLeavesThePictureItsHeight)
{
    const QString tag = qEnvironmentVariable("OSTREL_SESSION_TAG");
    ASSERT_FALSE(tag.isEmpty()) << "run by OnAnXDisplayImportsLandWindowsCascadeAndPanesReopen";
    const auto pictureHeight = [](DSStatDocumentWindow *document) {
        settleLayouts();
        QTest::qWait(150);
        settleLayouts();
        const auto *picture = document->document_window()->findChild<QWidget *>(QStringLiteral("stat_picture"));
        return picture && picture->isVisible() ? picture->height() : -1;
    };
    const auto filterPaneHeight = [](DSStatDocumentWindow *document) {
        return document->outlets().filtersSplitter->sizes().value(0);
    };
    const QString csv = writeStudy(QStringLiteral("study.csv"));
    DSStatDocumentWindow *fresh = controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(csv));
    ASSERT_NE(fresh, nullptr);
    // No activation asked for: the import lands with or without one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh->isImporting(); }, 20000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh->document_window()));
    clickToolbarItem(fresh, QStringLiteral("summary"));
    const int freshPicture = pictureHeight(fresh);
    ASSERT_GT(freshPicture, 0);
    clickToolbarItem(fresh, QStringLiteral("filters"));
    const int freshWithFilters = pictureHeight(fresh);
    const int savedFilterPane = filterPaneHeight(fresh);
    ASSERT_GT(savedFilterPane, 0);
    ASSERT_TRUE(fresh->active_table()->show_filters);
    keepPicture(fresh->document_window(), QStringLiteral("session_%1_fresh_with_filters.png").arg(tag));
    // Where the user leaves the window: moved and made larger where a
    // window manager gives it a frame to drag; without one it fills the
    // screen, the only size it can have there.
    QMainWindow *freshWindow = fresh->document_window();
    const QRect available = freshWindow->screen()->availableGeometry();
    if (framedByTheManager(freshWindow)) {
        const QRect moved(available.topLeft() + QPoint(40, 60), QSize(1000, 640));
        freshWindow->setGeometry(moved);
        EXPECT_TRUE(QTest::qWaitFor([&] { return freshWindow->geometry() == moved; }, 3000))
            << ::testing::PrintToString(freshWindow->geometry());
    } else {
        EXPECT_EQ(freshWindow->geometry(), available);
    }
    const QRect left = freshWindow->geometry();
    const QString package = dir.filePath(QStringLiteral("study.ostrel"));
    whenSavePanelShowsChoose(fresh->document_window(), package, QStringLiteral("save_panel"));
    pressShortcut(fresh->document_window(), QKeySequence::Save);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh->fileURL() == QUrl::fromLocalFile(package); }, 5000));
    fresh->document_window()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 5000));

    DSStatDocumentWindow *reopened = controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(package));
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reopened->document_window()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reopened->document_window()->geometry() == left; }, 3000))
        << "left at " << ::testing::PrintToString(left) << ", reopened at "
        << ::testing::PrintToString(reopened->document_window()->geometry());
    clickToolbarItem(reopened, QStringLiteral("summary"));
    const int reopenedPicture = pictureHeight(reopened);
    const int reopenedFilterPane = filterPaneHeight(reopened);
    keepPicture(reopened->document_window(), QStringLiteral("session_%1_reopened.png").arg(tag));
    std::cout << tag.toStdString() << ": summary picture " << freshPicture << " px at a fresh open, "
              << freshWithFilters << " with the filter pane shown (" << savedFilterPane << " px), " << reopenedPicture
              << " reopened with the filter pane (" << reopenedFilterPane << " px)" << std::endl;
    EXPECT_TRUE(reopened->active_table()->show_filters) << "the filter pane reopens as saved";
    EXPECT_GT(reopenedFilterPane, 0);
    EXPECT_LE(reopenedFilterPane, savedFilterPane) << "the window's room goes to the pictures";
    EXPECT_GE(reopenedPicture, freshWithFilters);
}

// Run by the test below in a child on its display, with the window
// manager it names (openbox or none): a new document's window fills the
// screen where nothing frames it (no frame to drag it larger by), and
// under a manager keeps its size with its frame on the screen; the import progress sheet and the fitting
// message show over it with no title bar, so no button to minimise,
// maximise or close them; the sheet's Cancel, Escape and the window
// manager's close key (Alt+F4) each cancel it as its Cancel does.
TEST_F(WindowSessionTest, DISABLED_ProgressWindowsShowAsSheets)
{
    const QString tag = qEnvironmentVariable("OSTREL_SESSION_TAG");
    ASSERT_FALSE(tag.isEmpty()) << "run by OnAnXDisplayProgressWindowsShowAsSheets";
    const bool managed = tag == QLatin1String("openbox");
    DSStatDocumentWindow *document = controller.openUntitledDocument();
    ASSERT_NE(document, nullptr);
    QMainWindow *window = document->document_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect available = window->screen()->availableGeometry();
    if (managed) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return framedByTheManager(window); }, 3000));
        // Its title bar within reach, though the first window is placed
        // before any frame is known.
        EXPECT_TRUE(QTest::qWaitFor([&] { return available.contains(window->frameGeometry()); }, 3000))
            << ::testing::PrintToString(window->frameGeometry()) << " on " << ::testing::PrintToString(available);
        EXPECT_EQ(window->size(), QSize(900, 600));
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == available; }, 3000))
            << ::testing::PrintToString(window->geometry()) << " on " << ::testing::PrintToString(available);
    }
    window->activateWindow();

    auto *sheet = dynamic_cast<DSProgressSheetDelegate *>(
        document->sheetDelegate(QStringLiteral("data_importer_sheet_delegate")));
    ASSERT_TRUE(sheet);
    const struct
    {
        const char *how;
        std::function<void(QWidget *)> cancel;
    } cancels[] = {
        {"its Cancel button",
         [&](QWidget *) { QTest::mouseClick(sheet->outlets().cancelButton, Qt::LeftButton); }},
        {"Escape", [](QWidget *shown) { QTest::keyClick(shown, Qt::Key_Escape); }},
        {"the window manager's close key",
         [](QWidget *) { QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")}); }},
    };
    for (const auto &c : cancels) {
        if (!managed && std::string(c.how) == "the window manager's close key")
            continue;
        SCOPED_TRACE(c.how);
        auto run = std::make_shared<EndlessRun>();
        sheet->setTask(run);
        sheet->showSheet(window);
        QWidget *shown = sheet->sheet();
        ASSERT_TRUE(shown && QTest::qWaitForWindowExposed(shown));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == shown || !managed; }, 3000));
        QTest::qWait(300);
        EXPECT_FALSE(framedByTheManager(shown)) << "no title bar: " << xpropOf(shown, QStringLiteral("_NET_FRAME_EXTENTS")).toStdString();
        EXPECT_TRUE(window->frameGeometry().contains(shown->frameGeometry().center()));
        keepPicture(shown, QStringLiteral("session_%1_progress_sheet.png").arg(tag));
        c.cancel(shown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }, 3000));
        EXPECT_TRUE(run->asyncAbort()) << "cancelled as its Cancel does";
        EXPECT_EQ(document->attached_sheet(), nullptr);
    }

    // The fitting message, shown at once for a preparation of a second.
    const int kept = DSFittingPreparation::messageDelay();
    DSFittingPreparation::setMessageDelay(0);
    bool framed = true, seen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *message = DSFittingPreparation::window();
        if (seen || !message || !message->isVisible() || !message->windowHandle() || !message->windowHandle()->isExposed())
            return;
        seen = true;
        QTest::qWait(300);
        framed = framedByTheManager(message);
        keepPicture(message, QStringLiteral("session_%1_fitting_message.png").arg(tag));
    });
    look.start(20);
    DSFittingPreparation::run(1, [](int) {
        QThread::msleep(900);
        return 0;
    });
    look.stop();
    DSFittingPreparation::setMessageDelay(kept);
    EXPECT_TRUE(seen) << "the message showed";
    EXPECT_FALSE(framed) << "no title bar on the fitting message";
    keepPicture(window, QStringLiteral("session_%1_new_window.png").arg(tag));
}

// On a display of its own at 1366 × 768, without a window manager and with
// openbox (skipped, not passed, where Xvfb, openbox or xprop is missing):
// the application launched with a data file imports it though nothing
// activates its window; two files handed at once to the running
// application open in windows at two places, both imported; a document
// saved with its filter pane shown reopens with the summary picture at least
// as tall as a fresh open showed it, at a scale of 1 and of 2 (on
// 2732 × 1536).
TEST_F(WindowSessionTest, OnAnXDisplayImportsLandWindowsCascadeAndPanesReopen)
{
    QString missing;
    if (!TestXDisplay::programsInstalled({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop")},
                                         &missing))
        GTEST_SKIP() << missing.toStdString() << " is not installed: the X display checks are skipped";
    const QString study = writeStudy(QStringLiteral("study.csv"));
    const QString first = writeStudy(QStringLiteral("first.csv"));
    const QString second = writeFile(QStringLiteral("second.tsv"), "x\ty\n1\t2\n3\t4\n5\t7\n");
    for (const TestXDisplay::Manager manager : {TestXDisplay::NoWindowManager, TestXDisplay::Openbox}) {
        const TestXDisplay x(QSize(1366, 768), manager);
        ASSERT_TRUE(x.ready()) << x.managerName().toStdString() << " did not start: " << x.whyNotReady().toStdString();
        const std::string where = x.managerName().toStdString();
        const QString tag = manager == TestXDisplay::Openbox ? QStringLiteral("openbox") : QStringLiteral("bare");

        // Launched with a file: the import lands, no activation asked.
        {
            const QString picture = QDir(QCoreApplication::applicationDirPath())
                                        .filePath(QStringLiteral("session_%1_launch.png").arg(tag));
            QProcess ostrel;
            ostrel.setProcessEnvironment(launchEnvironment(x));
            ostrel.start(QStringLiteral(OSTREL_TEST_EXECUTABLE),
                         {QStringLiteral("--quit-after-launch"), QStringLiteral("--window-picture"), picture, study});
            QString output;
            EXPECT_TRUE(finishes(ostrel, 60000, &output)) << where << ": the import never landed\n"
                                                          << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("table: study records 40 columns 4 active\n")))
                << where << "\n" << output.toStdString();
            std::cout << "window picture: " << picture.toStdString() << std::endl;
        }

        // Two files handed at once to the running application.
        {
            QProcess running;
            running.setProcessEnvironment(launchEnvironment(x));
            running.start(QStringLiteral(OSTREL_TEST_EXECUTABLE), {QStringLiteral("--quit-after-hand-off")});
            QString output;
            while (!output.contains(QStringLiteral("ready\n")) && running.waitForReadyRead(60000))
                output += QString::fromUtf8(running.readAllStandardOutput());
            ASSERT_TRUE(output.contains(QStringLiteral("ready\n"))) << where << output.toStdString();
            QProcess later;
            later.setProcessEnvironment(launchEnvironment(x));
            later.start(QStringLiteral(OSTREL_TEST_EXECUTABLE), {first, second});
            QString laterOutput;
            EXPECT_TRUE(finishes(later, 30000, &laterOutput)) << where << ": the later launch stayed";
            EXPECT_TRUE(finishes(running, 60000, &output)) << where << ": the imports never landed\n"
                                                           << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("table: first records 40 columns 4 active\n")))
                << where << "\n" << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("table: second records 3 columns 2 active\n")))
                << where << "\n" << output.toStdString();
            const QList<QRect> frames = reportedFrames(output);
            ASSERT_EQ(frames.size(), 2) << where << "\n" << output.toStdString();
            EXPECT_NE(frames[0].topLeft(), frames[1].topLeft()) << where << ": one window hides the other";
        }

        // The reopened layout, at a scale of 1 here and of 2 on a screen
        // twice as large.
        for (const int scale : {1, 2}) {
            std::unique_ptr<TestXDisplay> large;
            if (scale == 2) {
                large = std::make_unique<TestXDisplay>(QSize(2732, 1536), manager);
                ASSERT_TRUE(large->ready())
                    << where << " at a scale of 2 did not start: " << large->whyNotReady().toStdString();
            }
            const TestXDisplay &display = large ? *large : x;
            QProcessEnvironment environment = launchEnvironment(display);
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            environment.insert(QStringLiteral("OSTREL_SESSION_TAG"), QStringLiteral("%1_scale%2").arg(tag).arg(scale));
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=WindowSessionTest.DISABLED_AReopenedFilterPaneLeavesThePictureItsHeight"),
                         QStringLiteral("--gtest_also_run_disabled_tests")});
            QString output;
            EXPECT_TRUE(finishes(child, 120000, &output)) << where << " scale " << scale;
            std::cout << output.toStdString();
            EXPECT_EQ(child.exitCode(), 0) << where << " scale " << scale;
            EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << where << " scale " << scale;
        }
    }
}

// The progress windows and a new window, on a display of its own at 1366 ×
// 768 without a window manager and with openbox (skipped, not passed,
// where Xvfb, openbox, xprop or xdotool is missing): some 4 s.
TEST_F(WindowSessionTest, OnAnXDisplayProgressWindowsShowAsSheets)
{
    QString missing;
    if (!TestXDisplay::programsInstalled({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop"),
                                          QStringLiteral("xdotool")},
                                         &missing))
        GTEST_SKIP() << missing.toStdString() << " is not installed: the X display checks are skipped";
    for (const TestXDisplay::Manager manager : {TestXDisplay::NoWindowManager, TestXDisplay::Openbox}) {
        const TestXDisplay x(QSize(1366, 768), manager);
        ASSERT_TRUE(x.ready()) << x.managerName().toStdString() << " did not start: " << x.whyNotReady().toStdString();
        QProcessEnvironment environment = launchEnvironment(x);
        environment.insert(QStringLiteral("OSTREL_SESSION_TAG"),
                           manager == TestXDisplay::Openbox ? QStringLiteral("openbox") : QStringLiteral("bare"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WindowSessionTest.DISABLED_ProgressWindowsShowAsSheets"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        QString output;
        EXPECT_TRUE(finishes(child, 120000, &output)) << x.managerName().toStdString();
        std::cout << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << x.managerName().toStdString();
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << x.managerName().toStdString();
    }
}

} // namespace
