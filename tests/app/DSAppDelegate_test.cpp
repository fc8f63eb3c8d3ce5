#include "app/DSAppDelegate.h"
#include "app/ds_register_model_classes.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/ds_load_vrw_programs.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/windows/DSEstimationCommandDelegate.h"
#include "ui/windows/DSFittingPreparation.h"
#include "ui/panes/ds_register_panes.h"
#include "ui/window/DSStatDocumentNib.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "model/DSUserDefaults.h"
#include "tests/support/ds_test_sizes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include "ds_version.h"

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "ostrel_app_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// An application object whose user defaults live in a scratch file.
class DSAppDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        ASSERT_TRUE(dir.isValid());
        DSUserDefaults::setStandardUserDefaults(
            std::make_unique<DSUserDefaults>(dir.filePath(QStringLiteral("Ostrel.conf"))));
        DSAppDelegate::initialize();
        ds_register_model_classes();
    }
    void TearDown() override { DSUserDefaults::setStandardUserDefaults(std::make_unique<DSUserDefaults>()); }

    QTemporaryDir dir;
};

TEST_F(DSAppDelegateTest, SplashToolTipAndLaunchCount)
{
    DSAppDelegate delegate;
    EXPECT_EQ(DSStatDocument::app_delegate(), &delegate);
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.open_existing_file_button);
    EXPECT_EQ(delegate.open_existing_file_button->toolTip(),
              QStringLiteral("Open an existing Ostrel document, Excel/Numbers spreadsheet, CSV file, tab-delimited "
                             "file, SQLite/Access/DBF database, Stata/SPSS/SAS file, or R workspace"));
    EXPECT_EQ(DSUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("launch_count")), 1);
    ASSERT_TRUE(delegate.splash_window);
    EXPECT_TRUE(delegate.splash_window->isVisible());
    EXPECT_TRUE(delegate.rate_in_app_store_text_field->text().contains(DSAppDelegate::ratingURL.toString()));
    EXPECT_GT(delegate.application_launch_time(), 5e8);
    EXPECT_GE(delegate.intervalSinceApplicationLaunch(), 0.0);
    EXPECT_FALSE(delegate.applicationShouldOpenUntitledFile());
    EXPECT_EQ(DSAppDelegate::welcomeMessage(), QStringLiteral("Welcome to Ostrel"));
    EXPECT_EQ(DSAppDelegate::exclamatoryWelcomeMessage(), QStringLiteral("Welcome to Ostrel!"));
    EXPECT_EQ(DSAppDelegate::quitMessage(), QStringLiteral("Quit Ostrel"));
}

// Turned off, the splash still ends a launch that opens no document, as a
// reopen without visible windows: else the application would run with no
// window and no menu. Reopening brings it back only without visible windows.
TEST_F(DSAppDelegateTest, TurnedOffTheSplashStillEndsALaunchWithoutADocument)
{
    DSUserDefaults::standardUserDefaults().setBool(false, QStringLiteral("always_open_splash"));
    DSAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.splash_window->isVisible());
    delegate.splash_window->hide();
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(true));
    EXPECT_FALSE(delegate.splash_window->isVisible());
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(false));
    EXPECT_TRUE(delegate.splash_window->isVisible());
}

TEST_F(DSAppDelegateTest, NoSplashWhenADocumentWindowIsOpen)
{
    DSStatDocument document;
    document.initWithType(DSStatDocument::nativeType);
    QWidget window;
    window.setProperty("ds_document", QVariant::fromValue<QObject *>(&document));
    window.show();
    qint64 launches = 0;
    for (bool splash : {true, false}) {
        DSUserDefaults::standardUserDefaults().setBool(splash, QStringLiteral("always_open_splash"));
        DSAppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        EXPECT_FALSE(delegate.splash_window->isVisible()) << splash;
        EXPECT_EQ(DSUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("launch_count")), ++launches);
    }
}

TEST_F(DSAppDelegateTest, ActionCountIsLoadedAtLaunchAndStoredAtTermination)
{
    DSUserDefaults::standardUserDefaults().setInteger(40, QStringLiteral("action_count"));
    {
        DSAppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(delegate.action_count(), 40);
        delegate.incrementActionCount();
        delegate.incrementActionCount();
        delegate.applicationWillTerminate();
    }
    QSettings file(dir.filePath(QStringLiteral("Ostrel.conf")), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("action_count")).toLongLong(), 42);
}

TEST_F(DSAppDelegateTest, EstimationWindowShowsAndPendingTutorialSaysSo)
{
    DSAppDelegate delegate;
    delegate.showEstimationCommand();
    EXPECT_TRUE(delegate.isEstimationCommandVisible());
    delegate.hideEstimationCommand();
    EXPECT_FALSE(delegate.isEstimationCommandVisible());
    DSError error;
    EXPECT_FALSE(delegate.beginTutorial(nullptr, &error));
    EXPECT_FALSE(error.localizedDescription.isEmpty());
}

// The summary's bottom line reaches the estimation-command window through
// the application: the window shows the command of the test the pane of the
// document in front shows.
TEST_F(DSAppDelegateTest, EstimationWindowFollowsTheBottomLine)
{
    DSAppDelegate delegate;
    DSStatDocumentNib::registerNib();
    ds_register_panes();
    DSStatDocumentWindow document(&delegate);
    ASSERT_TRUE(document.initWithType(DSStatDocument::nativeType));
    ASSERT_TRUE(document.makeWindowControllers());
    // Shown, the window comes to the front as the document controller's
    // windows do.
    document.document_window()->show();
    document.document_window()->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate.active_document(), &document);
    DSTable *table = document.active_table();
    static_cast<DSDataTable *>(table)->setNum_records(6);
    auto *column = document.managedObjectContext()->insertNewObject<DSNumericDataColumn>(
        QStringLiteral("DSNumericDataColumn"));
    column->setName(QStringLiteral("height"));
    table->insertNewColumns({column}, 0);
    for (double x : {1.5, 2.5, 2.0, 4.0, 3.5, 9.0})
        column->appendValue(x);
    column->saveAfterImport();
    document.managedObjectContext()->processPendingChanges();
    table->column_selection()->resetWithColumn(column);
    document.showPane(DSSummaryViewDelegate::paneId, nullptr);

    DSEstimationCommandDelegate *commands = delegate.estimation_command_delegate();
    const QString command = commands->commandForDocument(&document);
    EXPECT_TRUE(command.contains(QStringLiteral("height"))) << command.toStdString();
    EXPECT_EQ(commands->outlets().textField->toPlainText(), command);
    document.close();
}

// The fourteen formatters: their set-up, and their digits from the
// registered options, from stored options that lack entries (each takes
// its fallback set) and from options that are not a dictionary at all.
TEST_F(DSAppDelegateTest, ResultFormatters)
{
    using F = DSPlatformNumberFormatter;
    struct Setup {
        const char *name;
        int style;
        bool scientific, unrepresentable;
        double center;
    };
    const Setup setups[] = {
        {"percentages", F::PercentStyle, false, false, 0},   {"mean_values", F::DecimalStyle, true, false, 0},
        {"standard_deviations", F::DecimalStyle, true, false, 0}, {"p_values", F::DecimalStyle, false, true, 0},
        {"r_squared", F::DecimalStyle, false, true, 0},      {"correlations", F::DecimalStyle, false, true, 0},
        {"covariances", F::DecimalStyle, false, false, 0},   {"test_statistics", F::DecimalStyle, false, false, 0},
        {"critical_values", F::DecimalStyle, false, false, 0}, {"coefficients", F::DecimalStyle, true, false, 0},
        {"odds_ratios", F::DecimalStyle, true, false, 1.0},  {"standard_errors", F::DecimalStyle, true, false, 0},
        {"log_likelihoods", F::DecimalStyle, false, false, 0}, {"predicted_values", F::DecimalStyle, true, false, 0},
    };
    DSAppDelegate delegate;
    for (const Setup &c : setups) {
        const DSSmallNumberFormatter *f = delegate.formatterNamed(QString::fromLatin1(c.name));
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->numberStyle(), c.style) << c.name;
        EXPECT_EQ(f->usesScientificFormatter(), c.scientific) << c.name;
        EXPECT_EQ(f->showsUnrepresentableNumber(), c.unrepresentable) << c.name;
        EXPECT_EQ(f->centralValue(), c.center) << c.name;
    }
    EXPECT_EQ(delegate.predicted_values_formatter(), delegate.formatterNamed(QStringLiteral("predicted_values")));
    EXPECT_EQ(delegate.percentages_formatter(), delegate.formatterNamed(QStringLiteral("percentages")));

    const QVariantMap entry{{QStringLiteral("maximum_decimal_digits"), 5},
                            {QStringLiteral("minimum_decimal_digits"), 4},
                            {QStringLiteral("apply_minimum_decimal_digits"), false}};
    struct Digits {
        const char *what;
        QVariant stored;  // "number_format_options"; none: the registered value
        const char *name;
        int minimum, maximum;
    };
    const QVariantMap withoutTwo{{QStringLiteral("p_values"), entry}};
    const Digits cases[] = {
        {"registered", QVariant(), "predicted_values", 2, 2},
        {"registered", QVariant(), "log_likelihoods", 0, 3},
        {"registered", QVariant(), "p_values", 3, 3},
        {"registered", QVariant(), "percentages", 0, 1},
        {"no predicted_values entry", withoutTwo, "predicted_values", 0, 3},
        {"no log_likelihoods entry", withoutTwo, "log_likelihoods", 3, 3},
        {"apply NO", withoutTwo, "p_values", 0, 5},
        {"not a dictionary", QStringLiteral("junk"), "p_values", 3, 3},
        {"not a dictionary", QStringLiteral("junk"), "mean_values", 0, 3},
    };
    DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    for (const Digits &c : cases) {
        defaults.setObject(c.stored, QStringLiteral("number_format_options"));
        delegate.configureNumberFormatters();
        const DSSmallNumberFormatter *f = delegate.formatterNamed(QString::fromLatin1(c.name));
        EXPECT_EQ(f->minimumFractionDigits(), c.minimum) << c.what << " " << c.name;
        EXPECT_EQ(f->maximumFractionDigits(), c.maximum) << c.what << " " << c.name;
    }
}

// The launches under limits start the same application whichever build
// runs the tests: the build without a sanitizer runs them once.
constexpr const char *k_launchesRunUnsanitized = "the build without a sanitizer runs the launches under limits";

// The environment of a launch under the offscreen platform, with its
// settings and its running-application socket in folders of the test's.
QProcessEnvironment launchEnvironment(const QString &config, const QString &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("POCL_CACHE_DIR"), QStringLiteral(OSTREL_TEST_POCL_CACHE_DIR));
    return env;
}

// The file NAME holding TEXT in the folder; its path.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) << path.toStdString();
    return path;
}

// Whether the process has the OpenCL CPU driver loaded.
bool computeDriverLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libpocl");
}

// The application starts without the compute driver: the first fit makes
// the fitting context, once; a context that could not be made is not tried
// again.
TEST_F(DSAppDelegateTest, TheFittingContextIsMadeByTheFirstFit)
{
    qputenv("POCL_CACHE_DIR", OSTREL_TEST_POCL_CACHE_DIR);
    const bool loadedBefore = computeDriverLoaded();
    DSAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    if (!loadedBefore) {
        EXPECT_FALSE(computeDriverLoaded()) << "the launch loaded the compute driver";
    }
    VRWContext_s *context = delegate.varrow_context();
    ASSERT_TRUE(context) << "no OpenCL CPU device";
    EXPECT_TRUE(computeDriverLoaded());
    EXPECT_EQ(delegate.varrow_context(), context);
    // Kernels are the fits' own business.
    EXPECT_EQ(context->loaded_family_mask, 0u);
    EXPECT_EQ(ds_load_vrw_programs(0x88, context, nullptr), 0);
    EXPECT_EQ(context->loaded_family_mask, 0x88u);
}

// A preparation of the fitting library runs its steps in order on a thread
// of its own; one that takes long shows "Preparing the model-fitting
// kernels…" with a bar of the steps while the window's thread handles its
// events, and the window goes at the next turn of the event loop. A short
// one handles no event (it runs inside the fit's command). The first
// failing step ends it with its status. A preparation asked for by an event
// handled meanwhile waits for the running one, then runs its steps at once.
TEST_F(DSAppDelegateTest, PreparingTheFittingLibraryKeepsTheWindowAnswering)
{
    // The message shows sooner than in the application, so that the case
    // stays short.
    struct MessageDelay
    {
        const int kept = DSFittingPreparation::messageDelay();
        MessageDelay() { DSFittingPreparation::setMessageDelay(300); }
        ~MessageDelay() { DSFittingPreparation::setMessageDelay(kept); }
    } const delay;
    const Qt::HANDLE windowThread = QThread::currentThreadId();
    QList<int> ran;
    bool offThread = true;
    int timerTicks = 0;
    int barValueSeen = -1;
    QString messageSeen;
    int nestedStatus = -1;
    QList<int> nestedRan;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++timerTicks;
        if (QWidget *window = DSFittingPreparation::window(); window && window->isVisible()) {
            if (const auto *label = window->findChild<QLabel *>())
                messageSeen = label->text();
            if (const auto *bar = window->findChild<QProgressBar *>())
                barValueSeen = bar->value();
        }
        // A fit asked for from an event while the message shows waits for
        // the running preparation, then prepares on this thread.
        if (timerTicks > 10 && !messageSeen.isEmpty() && nestedStatus < 0)
            nestedStatus = DSFittingPreparation::run(2, [&](int step) {
                nestedRan << step;
                EXPECT_EQ(QThread::currentThreadId(), windowThread);
                return 0;
            });
    });
    ticker.start(10);
    const int status = DSFittingPreparation::run(3, [&](int step) {
        offThread = offThread && QThread::currentThreadId() != windowThread;
        ran << step;
        QThread::msleep(step == 1 ? 900 : 20);
        return 0;
    });
    ticker.stop();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ran, (QList<int>{0, 1, 2}));
    EXPECT_TRUE(offThread);
    EXPECT_GT(timerTicks, 10) << "the window's thread did not handle its events meanwhile";
    EXPECT_EQ(messageSeen, QStringLiteral("Preparing the model-fitting kernels\u2026"));
    EXPECT_EQ(barValueSeen, 1);
    EXPECT_EQ(nestedStatus, 0);
    EXPECT_EQ(nestedRan, (QList<int>{0, 1}));
    ASSERT_TRUE(DSFittingPreparation::window());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(DSFittingPreparation::window() && DSFittingPreparation::window()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ran.clear();
    const int ticksBefore = timerTicks;
    ticker.start(1);
    EXPECT_EQ(DSFittingPreparation::run(3, [&](int step) {
                  ran << step;
                  QThread::msleep(30);
                  return step == 1 ? 7 : 0;
              }),
              7);
    ticker.stop();
    EXPECT_EQ(ran, (QList<int>{0, 1}));
    EXPECT_FALSE(DSFittingPreparation::window()) << "a short preparation showed its window";
    EXPECT_EQ(timerTicks, ticksBefore) << "a short preparation handled events inside the fit";
}

// The application itself, in new processes under the offscreen platform: it
// registers its defaults, counts its launch and quits cleanly, with and
// without an OpenCL driver (an ICD loader that finds no vendor), loading
// neither.
TEST(OstrelLaunch, StartsAndQuitsWithAndWithoutOpenCL)
{
    QTemporaryDir config;
    QTemporaryDir noVendors;
    struct Case {
        const char *what;
        bool withDriver;
    };
    const Case cases[] = {{"with the CPU driver", true}, {"without any OpenCL driver", false}};
    int launches = 0;
    for (const Case &c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("POCL_CACHE_DIR"), QStringLiteral(OSTREL_TEST_POCL_CACHE_DIR));
        if (!c.withDriver)
            env.insert(QStringLiteral("OCL_ICD_VENDORS"), noVendors.path());
        // The loader names every library it loads.
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        QProcess ostrel;
        ostrel.setProcessEnvironment(env);
        ostrel.setProcessChannelMode(QProcess::MergedChannels);
        ostrel.start(QStringLiteral(OSTREL_TEST_EXECUTABLE), {QStringLiteral("--quit-after-launch")});
        ASSERT_TRUE(ostrel.waitForFinished(60000)) << c.what;
        const QString output = QString::fromUtf8(ostrel.readAll());
        EXPECT_EQ(ostrel.exitStatus(), QProcess::NormalExit) << c.what << output.toStdString();
        EXPECT_EQ(ostrel.exitCode(), 0) << c.what << output.toStdString();
        // The fitting context is made by the first fit: a launch loads no
        // compute driver and says nothing of a missing one.
        EXPECT_FALSE(output.contains(QStringLiteral("No OpenCL CPU device"))) << c.what;
        EXPECT_FALSE(output.contains(QStringLiteral("libpocl"))) << c.what << output.toStdString();
        ++launches;
        QSettings settings(QDir(config.path()).filePath(QStringLiteral("Quillmoth/Ostrel.conf")), QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("launch_count")).toLongLong(), launches) << c.what;
        EXPECT_EQ(settings.value(QStringLiteral("action_count")).toLongLong(), 0) << c.what;
    }
}

// The application launched on a CSV file under address-space limits from
// where the OpenCL CPU driver can no longer start its threads to where it
// has just room for its compiler but the window then has none: it never
// ends inside the driver nor for want of memory in its window. It goes
// without the driver where the limit leaves too little room, saying so,
// opens the file, and quits cleanly (a limit on core files keeps a crash
// from leaving one here).
TEST(OstrelLaunch, UnderAnAddressSpaceLimitItOpensTheFileWithoutAborting)
{
    DS_SKIP_UNDER_SANITIZER(k_launchesRunUnsanitized);
    QTemporaryDir config;
    QByteArray rows = "y,x\n";
    for (int row = 0; row < 200; ++row)
        rows += QStringLiteral("%1,%2\n").arg(row % 2).arg(row * 0.25).toLatin1();
    const QString csv = writeFile(config, QStringLiteral("survey.csv"), rows);
    for (const int megabytes : {1000, 1100, 1200, 1250, 1300}) {
        QProcess ostrel;
        ostrel.setProcessEnvironment(launchEnvironment(config.path(), config.path()));
        ostrel.setProcessChannelMode(QProcess::MergedChannels);
        ostrel.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("ulimit -c 0 && ulimit -v \"$1\" && exec \"$0\" --quit-after-launch \"$2\""),
                      QStringLiteral(OSTREL_TEST_EXECUTABLE), QString::number(megabytes * 1024), csv});
        ASSERT_TRUE(ostrel.waitForFinished(120000)) << megabytes << " MB";
        const std::string output = QString::fromUtf8(ostrel.readAll()).toStdString();
        EXPECT_EQ(ostrel.exitStatus(), QProcess::NormalExit) << megabytes << " MB\n" << output;
        EXPECT_EQ(ostrel.exitCode(), 0) << megabytes << " MB\n" << output;
        EXPECT_NE(output.find("table: survey records 200 columns 2 active\n"), std::string::npos)
            << megabytes << " MB\n" << output;
        // A driver half made (its programs not built) leaves the windows
        // without memory: the driver is there whole or not at all.
        EXPECT_EQ(output.find("Error compiling Varrow code"), std::string::npos) << megabytes << " MB\n" << output;
        EXPECT_EQ(output.find("error: "), std::string::npos) << megabytes << " MB\n" << output;
    }
}

// A launched application that has fitted nothing holds the linear algebra
// library to its caller's thread (its idle threads spin after their start),
// unless the user's environment gives the library a thread count.
TEST(OstrelLaunch, AnIdleApplicationHoldsNoThreadOfTheLinearAlgebra)
{
    QTemporaryDir config;
    const QString csv = writeFile(config, QStringLiteral("small.csv"), "y,x\n1,2\n3,4\n");
    const auto threads = [&](const QString &blasThreads) {
        QProcessEnvironment env = launchEnvironment(config.path(), config.path());
        for (const char *name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"})
            env.remove(QString::fromLatin1(name));
        if (!blasThreads.isEmpty())
            env.insert(QStringLiteral("OPENBLAS_NUM_THREADS"), blasThreads);
        QProcess ostrel;
        ostrel.setProcessEnvironment(env);
        ostrel.start(QStringLiteral(OSTREL_TEST_EXECUTABLE), {QStringLiteral("--quit-after-launch"), csv});
        EXPECT_TRUE(ostrel.waitForFinished(60000));
        const QString output = QString::fromUtf8(ostrel.readAllStandardOutput());
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^linear algebra threads: (\\d+)$"), QRegularExpression::MultilineOption)
                .match(output);
        EXPECT_TRUE(match.hasMatch()) << output.toStdString();
        return match.captured(1).toInt();
    };
    EXPECT_EQ(threads(QString()), 1);
    // The library starts no more threads than the processors the process
    // may run on (two on a CI machine, or under taskset).
    cpu_set_t processors;
    CPU_ZERO(&processors);
    ASSERT_EQ(sched_getaffinity(0, sizeof processors, &processors), 0);
    EXPECT_EQ(threads(QStringLiteral("3")), std::min(3, CPU_COUNT(&processors)));
}

// Launched with no file, the application shows its welcome window with the
// application's menus, also when the user turned the welcome window off.
TEST(OstrelLaunch, WithoutAFileTheWelcomeWindowCarriesTheMenus)
{
    for (const bool turnedOff : {false, true}) {
        QTemporaryDir config;
        if (turnedOff) {
            QSettings settings(QDir(config.path()).filePath(QStringLiteral("Quillmoth/Ostrel.conf")),
                               QSettings::IniFormat);
            settings.setValue(QStringLiteral("always_open_splash"), false);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("POCL_CACHE_DIR"), QStringLiteral(OSTREL_TEST_POCL_CACHE_DIR));
        QProcess ostrel;
        ostrel.setProcessEnvironment(env);
        ostrel.start(QStringLiteral(OSTREL_TEST_EXECUTABLE), {QStringLiteral("--quit-after-launch")});
        ASSERT_TRUE(ostrel.waitForFinished(60000)) << turnedOff;
        EXPECT_EQ(ostrel.exitCode(), 0) << turnedOff;
        const QString output = QString::fromUtf8(ostrel.readAllStandardOutput());
        EXPECT_TRUE(output.contains(QStringLiteral("welcome: shown, menus: File Edit Help\n")))
            << turnedOff << output.toStdString();
    }
}

// What a user may ask on the command line: --version and --help answer
// even without a display (and leave the tests' own options out), and an
// unknown option is a one-line error with status 2.
TEST(OstrelLaunch, CommandLineOptions)
{
    QTemporaryDir config;
    QTemporaryDir runtime;
    const QString version = QStringLiteral("Ostrel %1\n").arg(QStringLiteral(OSTREL_VERSION));
    struct Case {
        QStringList arguments;
        bool display;
        int status;
        QStringList printed;    // on standard output, each
        QStringList notPrinted; // on standard output, none
        QString error;          // the whole standard error
    };
    const QStringList hidden{QStringLiteral("quit-after-launch"), QStringLiteral("quit-after-hand-off"),
                             QStringLiteral("window-picture"), QStringLiteral("build-model")};
    const QStringList helpLines{QStringLiteral("Usage: ostrel [options] [files...]"), QStringLiteral("--version"),
                                QStringLiteral("--help"), QStringLiteral("delimited text")};
    const Case cases[] = {
        {{QStringLiteral("--version")}, true, 0, {version}, {}, {}},
        {{QStringLiteral("-v")}, false, 0, {version}, {}, {}},
        {{QStringLiteral("--help")}, true, 0, helpLines, hidden, {}},
        {{QStringLiteral("-h")}, false, 0, helpLines, hidden, {}},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--help")}, true, 0, helpLines,
         hidden, {}},
        {{QStringLiteral("--bogus"), QStringLiteral("people.csv")}, true, 2, {}, {QStringLiteral("welcome")},
         QStringLiteral("ostrel: Unknown option 'bogus'. Try 'ostrel --help'.\n")},
    };
    for (const Case &c : cases) {
        const std::string what = c.arguments.join(QLatin1Char(' ')).toStdString();
        QProcessEnvironment env = launchEnvironment(config.path(), runtime.path());
        if (!c.display) {
            // The platform a terminal without a display has.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        QProcess ostrel;
        ostrel.setProcessEnvironment(env);
        ostrel.start(QStringLiteral(OSTREL_TEST_EXECUTABLE), c.arguments);
        ASSERT_TRUE(ostrel.waitForFinished(30000)) << what;
        const QString output = QString::fromUtf8(ostrel.readAllStandardOutput());
        EXPECT_EQ(ostrel.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(ostrel.exitCode(), c.status) << what;
        for (const QString &text : c.printed)
            EXPECT_TRUE(output.contains(text)) << what << ": " << text.toStdString() << " in " << output.toStdString();
        for (const QString &text : c.notPrinted)
            EXPECT_FALSE(output.contains(text)) << what << ": " << text.toStdString();
        EXPECT_EQ(QString::fromUtf8(ostrel.readAllStandardError()), c.error) << what;
    }
}

// A second launch with a file, from another folder, hands the file to the
// running application and ends; the running application imports it. Where
// the socket is left by a process that ended, or held by one that never
// answers, the launch gives up within a second or so and runs as the
// first itself.
TEST(OstrelLaunch, ASecondLaunchHandsItsFileToTheRunningApplication)
{
    enum Socket { None, Unanswered, Leftover };
    for (const Socket socket : {None, Unanswered, Leftover}) {
        QTemporaryDir config;
        QTemporaryDir runtime;
        QTemporaryDir elsewhere;
        const QString socketPath = QDir(runtime.path()).filePath(QStringLiteral("ostrel.socket"));
        QLocalServer silent;
        if (socket == Unanswered) {
            ASSERT_TRUE(silent.listen(socketPath));
        }
        if (socket == Leftover) {
            QFile leftover(socketPath);
            ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        }
        QFile csv(QDir(elsewhere.path()).filePath(QStringLiteral("people.csv")));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("height,weight\n1.62,58\n1.75,71.5\n1.80,80\n");
        csv.close();
        const QProcessEnvironment env = launchEnvironment(config.path(), runtime.path());

        QProcess first;
        first.setProcessEnvironment(env);
        QElapsedTimer started;
        started.start();
        first.start(QStringLiteral(OSTREL_TEST_EXECUTABLE), {QStringLiteral("--quit-after-hand-off")});
        QString firstOutput;
        while (!firstOutput.contains(QStringLiteral("ready\n")) && first.waitForReadyRead(60000))
            firstOutput += QString::fromUtf8(first.readAllStandardOutput());
        ASSERT_TRUE(firstOutput.contains(QStringLiteral("ready\n"))) << socket << firstOutput.toStdString();
        if (socket == Unanswered) {
            EXPECT_GE(started.elapsed(), 1000) << "the launch waited for the silent socket";
        }

        QProcess second;
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(elsewhere.path());
        second.start(QStringLiteral(OSTREL_TEST_EXECUTABLE), {QStringLiteral("people.csv")});
        const bool ended = second.waitForFinished(30000);
        if (!ended)
            second.kill();
        ASSERT_TRUE(ended) << socket << ": the second launch stayed";
        EXPECT_EQ(second.exitCode(), 0) << socket;
        EXPECT_EQ(second.readAllStandardOutput(), QByteArray()) << socket;

        ASSERT_TRUE(first.waitForFinished(60000)) << socket;
        firstOutput += QString::fromUtf8(first.readAllStandardOutput());
        EXPECT_EQ(first.exitCode(), 0) << socket;
        EXPECT_TRUE(firstOutput.contains(QStringLiteral("table: people records 3 columns 2 active\n")))
            << socket << firstOutput.toStdString();
        EXPECT_FALSE(firstOutput.contains(QStringLiteral("error:"))) << socket << firstOutput.toStdString();
    }
}

// The threads of every process of the user, as the kernel counts them
// against the user's limit (RLIMIT_NPROC): the Threads of each status file
// whose real user is the user.
qint64 threadsOfUser(uid_t uid)
{
    qint64 total = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!pid.front().isDigit() || !status.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(status.readAll());
        const auto uidMatch = QRegularExpression(QStringLiteral("^Uid:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(text);
        const auto threads = QRegularExpression(QStringLiteral("^Threads:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(text);
        if (uidMatch.hasMatch() && threads.hasMatch() && uidMatch.captured(1).toUInt() == uid)
            total += threads.captured(1).toLongLong();
    }
    return total;
}

// A user of its own for a child under a limit on the user's threads: the
// limit counts every thread of every process of the user, so the test's
// own (and the machine's other work, under the same user) would make it
// count what the test cannot know. As the superuser (whom the kernel never
// holds to the limit) the child runs as a user id that runs nothing else;
// 0 when the test is not the superuser.
uid_t idleUserId()
{
    if (getuid() != 0)
        return 0;
    for (uid_t candidate = 61000 + uid_t(getpid() % 1000);; ++candidate)
        if (threadsOfUser(candidate) == 0)
            return candidate;
}

// The application as a test starts it: its executable, the folder of its
// library where it is a copy (else empty), and the user it runs as (0: the
// test's own).
struct Application
{
    QString executable = QStringLiteral(OSTREL_TEST_EXECUTABLE);
    QString libraries;
    uid_t user = 0;
};

// Whether the command, run as the user, ends with status 0.
bool succeedsAs(uid_t user, const QStringList &command)
{
    QProcess process;
    process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(user),
                                                         QStringLiteral("--regid=%1").arg(user),
                                                         QStringLiteral("--clear-groups")}
                                                 + command);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

constexpr QFileDevice::Permissions k_readableByAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions k_runnableByAll =
    k_readableByAll | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// A copy of the file, or of the folder with everything in it, that every
// user can read (and run or enter where the original can be run).
bool copyForAll(const QFileInfo &from, const QString &to)
{
    if (!from.isDir())
        return QFile::copy(from.absoluteFilePath(), to)
               && QFile::setPermissions(to, from.isExecutable() ? k_runnableByAll : k_readableByAll);
    if (!QDir().mkpath(to) || !QFile::setPermissions(to, k_runnableByAll))
        return false;
    const QFileInfoList entries = QDir(from.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    return std::all_of(entries.begin(), entries.end(), [&to](const QFileInfo &entry) {
        return copyForAll(entry, QDir(to).filePath(entry.fileName()));
    });
}

// The application as the user can start it. The build's own may lie in a
// folder the user cannot enter (a checkout in a home folder of mode 0700,
// or in a mktemp -d folder), so another user runs a copy in FOLDER (which
// every user may enter), laid out as an installation is: bin/ostrel beside
// lib/ with its library and share/ostrel/ with its resources and kernel
// programs. An empty executable, with the reason in *unreachable, where
// the user cannot reach FOLDER either.
Application applicationForUser(uid_t user, const QString &folder, QString *unreachable)
{
    Application application;
    if (user == 0)
        return application;
    application.user = user;
    const QFileInfo built(application.executable);
    const QDir prefix(built.absolutePath() + QStringLiteral("/.."));
    const QDir copy(QDir(folder).filePath(QStringLiteral("ostrel")));
    application.executable = copy.filePath(QStringLiteral("bin/ostrel"));
    application.libraries = copy.filePath(QStringLiteral("lib"));
    bool copied = QDir().mkpath(copy.filePath(QStringLiteral("bin")))
                  && QFile::setPermissions(copy.path(), k_runnableByAll)
                  && copyForAll(built, application.executable)
                  && copyForAll(QFileInfo(prefix.filePath(QStringLiteral("share/ostrel"))),
                                copy.filePath(QStringLiteral("share/ostrel")))
                  && QDir().mkpath(application.libraries);
    for (const QFileInfo &library :
         QDir(prefix.filePath(QStringLiteral("lib"))).entryInfoList({QStringLiteral("libvarrow.so*")}, QDir::Files))
        copied = copied && copyForAll(library, QDir(application.libraries).filePath(library.fileName()));
    QFile::setPermissions(copy.filePath(QStringLiteral("bin")), k_runnableByAll);
    QFile::setPermissions(copy.filePath(QStringLiteral("share")), k_runnableByAll);
    QFile::setPermissions(application.libraries, k_runnableByAll);
    EXPECT_TRUE(copied) << "the application was not copied to " << copy.path().toStdString();
    if (!succeedsAs(user, {QStringLiteral("test"), QStringLiteral("-x"), application.executable})) {
        *unreachable = QStringLiteral("user %1 cannot enter %2 or a folder above it (the temporary folder: "
                                      "TMPDIR or /tmp), where the test copies the application for it")
                           .arg(user)
                           .arg(folder);
        application.executable.clear();
    }
    return application;
}

struct LimitedLaunch
{
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString output; // standard output and error
};

// The application started under prlimit's limits (no core file either) as
// its user, with the arguments, its settings and its socket in FOLDER and
// the variables of EXTRA in its environment.
std::unique_ptr<QProcess> startUnderLimits(const QStringList &limits, const Application &application,
                                           const QString &folder, const QStringList &arguments,
                                           const QProcessEnvironment &extra = {})
{
    QStringList command = QStringList{QStringLiteral("--core=0")} + limits;
    if (application.user != 0)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(application.user)
                << QStringLiteral("--regid=%1").arg(application.user) << QStringLiteral("--clear-groups");
    command << application.executable << arguments;
    QProcessEnvironment env = launchEnvironment(QDir(folder).filePath(QStringLiteral("config")), folder);
    if (!application.libraries.isEmpty())
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), application.libraries);
    for (const QString &name : extra.keys())
        env.insert(name, extra.value(name));
    auto ostrel = std::make_unique<QProcess>();
    ostrel->setProcessEnvironment(env);
    ostrel->setProcessChannelMode(QProcess::MergedChannels);
    ostrel->start(QStringLiteral("prlimit"), command);
    return ostrel;
}

// What the launch said, once it ended (killed when it runs past a minute).
LimitedLaunch finishLaunch(QProcess &ostrel)
{
    LimitedLaunch launch;
    launch.finished = ostrel.waitForFinished(60000);
    if (!launch.finished) {
        ostrel.kill();
        ostrel.waitForFinished();
    }
    launch.exitStatus = ostrel.exitStatus();
    launch.exitCode = ostrel.exitCode();
    launch.output = QString::fromUtf8(ostrel.readAll());
    return launch;
}

// The application launched as startUnderLimits() starts it, once it ended.
LimitedLaunch launchUnderLimits(const QStringList &limits, const Application &application, const QString &folder,
                                const QStringList &arguments, const QProcessEnvironment &extra = {})
{
    return finishLaunch(*startUnderLimits(limits, application, folder, arguments, extra));
}

// A folder any user may write in, with a CSV file of 40 records.
QString writeOpenStudy(const QTemporaryDir &folder)
{
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    QByteArray rows = "height,weight,group\n";
    for (int row = 0; row < 40; ++row)
        rows += QStringLiteral("%1,%2,%3\n").arg(1.5 + 0.01 * row).arg(50 + row % 30).arg(row % 3).toLatin1();
    const QString csv = writeFile(folder, QStringLiteral("study.csv"), rows);
    QFile::setPermissions(csv, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    return csv;
}

// The environment of launches whose fits compile and link the fitting
// kernels afresh, in a cache of their own in the folder (a first fit on a
// new machine).
QProcessEnvironment freshKernelCache(const QTemporaryDir &folder)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("POCL_CACHE_DIR"), QDir(folder.path()).filePath(QStringLiteral("pocl-cache")));
    return env;
}

// The report of a launch with --build-model whose fit of the study's model
// (height on weight and group) succeeded.
bool fittedTheStudy(const QString &output)
{
    return output.contains(QRegularExpression(QStringLiteral("^model: .* of height: fitted on 40 rows$"),
                                              QRegularExpression::MultilineOption));
}

// The application launched on a CSV file under limits on the user's threads
// from too few to start a window to more than it needs, then building a
// model of the file, whose first fit compiles and links the fitting
// kernels: it never ends by a signal (a pool's thread, the compute
// driver's or its linker's process that could not start) nor hangs (a
// paint waiting for a painting thread that never started). Where the
// threads do not suffice it says so, naming threads, never memory: at
// launch on the terminal (status 1), later as the import's error or as the
// model's ("This model cannot be fitted: the OpenCL driver needs more
// threads than ulimit -u leaves (…)"). From 6 threads on it imports the
// file, from 8 it fits the model. The child runs as a user that runs
// nothing else, so the limit counts its threads alone; a test that is not
// the superuser counts the user's threads first and sets the limit above
// them, which other work of the user's starting threads meanwhile would
// disturb.
TEST(OstrelLaunch, UnderALimitOnThreadsItSaysSoAndNeverAborts)
{
    DS_SKIP_UNDER_SANITIZER(k_launchesRunUnsanitized);
    QTemporaryDir folder;
    const QString csv = writeOpenStudy(folder);
    const uid_t user = idleUserId();
    QString unreachable;
    const Application ostrel = applicationForUser(user, folder.path(), &unreachable);
    if (ostrel.executable.isEmpty()) {
        GTEST_SKIP() << unreachable.toStdString();
    }
    const qint64 running = user != 0 ? 0 : threadsOfUser(getuid());
    const QProcessEnvironment kernels = freshKernelCache(folder);
    for (const int threads : {3, 5, 6, 8, 10, 11, 12, 14, 16, 17, 20, 24}) {
        const qint64 limit = running + threads;
        const LimitedLaunch launch =
            launchUnderLimits({QStringLiteral("--nproc=%1:%1").arg(limit)}, ostrel, folder.path(),
                              {QStringLiteral("--quit-after-launch"), QStringLiteral("--build-model"), csv}, kernels);
        const std::string what = std::to_string(threads) + " threads\n" + launch.output.toStdString();
        ASSERT_TRUE(launch.finished) << "hung under " << what;
        EXPECT_EQ(launch.exitStatus, QProcess::NormalExit) << what;
        EXPECT_FALSE(launch.output.contains(QStringLiteral("terminate called"))) << what;
        EXPECT_FALSE(launch.output.contains(QStringLiteral("not enough memory"))) << what;
        const bool imported = launch.output.contains(QStringLiteral("table: study records 40 columns 3 active\n"));
        if (launch.exitCode == 1) {
            EXPECT_TRUE(launch.output.contains(
                QStringLiteral("ostrel: There are not enough threads to start Ostrel: this user may run %1 processes "
                               "and threads at most (ulimit -u)")
                    .arg(limit)))
                << what;
        } else {
            EXPECT_EQ(launch.exitCode, 0) << what;
        }
        if (!imported && launch.exitCode == 0) {
            EXPECT_TRUE(launch.output.contains(QStringLiteral("error: There are not enough threads to import"))) << what;
        }
        if (imported) {
            EXPECT_TRUE(fittedTheStudy(launch.output)
                        || launch.output.contains(QStringLiteral("This model cannot be fitted: the OpenCL driver "
                                                                 "needs more threads than ulimit -u leaves (%1 for "
                                                                 "this user")
                                                      .arg(limit)))
                << what;
        }
        if (threads >= 6) {
            EXPECT_TRUE(imported) << what;
        }
        if (threads >= 8) {
            EXPECT_TRUE(fittedTheStudy(launch.output)) << what;
        }
    }
}

// A first fit where no folder of PATH holds the linker that the OpenCL
// driver's compiler spawns to link each kernel (a desktop or a service that
// starts the application with a short PATH): the driver is shown the
// system's linker, and the model is fitted.
TEST(OstrelLaunch, AFirstFitFindsTheLinkerOffThePath)
{
    DS_SKIP_UNDER_SANITIZER(k_launchesRunUnsanitized);
    QTemporaryDir folder;
    QTemporaryDir noPrograms;
    const QString csv = writeOpenStudy(folder);
    QProcessEnvironment env = freshKernelCache(folder);
    env.insert(QStringLiteral("PATH"), noPrograms.path());
    env.remove(QStringLiteral("COMPILER_PATH"));
    const LimitedLaunch launch =
        launchUnderLimits({}, Application(), folder.path(),
                          {QStringLiteral("--quit-after-launch"), QStringLiteral("--build-model"), csv}, env);
    const std::string what = launch.output.toStdString();
    ASSERT_TRUE(launch.finished) << what;
    EXPECT_EQ(launch.exitStatus, QProcess::NormalExit) << what;
    EXPECT_EQ(launch.exitCode, 0) << what;
    EXPECT_TRUE(fittedTheStudy(launch.output)) << what;
}

// Under address-space limits from 250 to 340 MB, and at 400 and 500 MB,
// the application opens the file or says that memory is short, on the
// terminal when it has no window to say it in; it never ends by a signal
// nor ends silently. In that range one launch in four ended so where the
// allocator's arenas, each reserving 64 MB as threads happened to allocate
// at once, left the window, a thread's start or the preferences short:
// each limit is launched twice, the launches of a round at once.
TEST(OstrelLaunch, UnderAFewHundredMegabytesOfAddressSpaceItOpensTheFileOrSaysMemoryIsShort)
{
    DS_SKIP_UNDER_SANITIZER(k_launchesRunUnsanitized);
    QTemporaryDir folder;
    const QString csv = writeOpenStudy(folder);
    const QList<int> limits{250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 400, 500};
    // Where memory is short: at the file's opening (status 0), or before
    // the event loop (status 1).
    const QString refusals[] = {QStringLiteral("ostrel: There is not enough memory to open “study.csv”"),
                                QStringLiteral("ostrel: There is not enough memory to start Ostrel")};
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<QProcess>> started;
        for (const int megabytes : limits) {
            // Each launch has its own settings and socket.
            const QString own = QDir(folder.path()).filePath(QStringLiteral("%1-%2").arg(megabytes).arg(round));
            ASSERT_TRUE(QDir().mkpath(own));
            started.push_back(startUnderLimits({QStringLiteral("--as=%1").arg(qint64(megabytes) * 1000 * 1000)},
                                               Application(), own, {QStringLiteral("--quit-after-launch"), csv}));
        }
        for (size_t i = 0; i < started.size(); ++i) {
            const LimitedLaunch launch = finishLaunch(*started[i]);
            const std::string what = std::to_string(limits[qsizetype(i)]) + " MB\n" + launch.output.toStdString();
            ASSERT_TRUE(launch.finished) << "hung under " << what;
            EXPECT_EQ(launch.exitStatus, QProcess::NormalExit) << what;
            const bool imported = launch.output.contains(QStringLiteral("table: study records 40 columns 3 active\n"));
            EXPECT_TRUE(launch.exitCode == 0 || launch.exitCode == 1) << what;
            EXPECT_TRUE((launch.exitCode == 0 && imported) || launch.output.contains(refusals[launch.exitCode == 1]))
                << what;
        }
    }
}

// The application launched on a CSV file under address-space limits from
// 800 MB to 2.5 GB, with the OpenCL driver's threads set for 8, 32 and 64
// processors, then building a model of the file, its first fit: it fits
// the model or says why it cannot, with figures, and never ends by a
// signal. Each thread of the driver takes a stack and two buffers (25 MB)
// besides its libraries (240 MB), and the driver ends the process when one
// does not fit: the first fit did so under 900 MB for 8 processors, from
// 900 MB to 1.5 GB for 32 and from 900 MB to 2.5 GB for 64, and under
// 800 MB said only that no OpenCL device was available. The driver now
// runs the threads the room leaves, saying so, and from 1 GB on the model
// is fitted. The first launch runs alone (a first fit on a new build
// compiles the kernels into the cache the others read), the others a
// thread setting at a time, at once: about 20 s of processor time.
TEST(OstrelLaunch, UnderAnAddressSpaceLimitTheFirstFitFitsOrSaysWhy)
{
    DS_SKIP_UNDER_SANITIZER(k_launchesRunUnsanitized);
    QTemporaryDir folder;
    const QString csv = writeOpenStudy(folder);
    struct Launch
    {
        int megabytes;
        int threads;
    };
    const QList<int> limits{800, 1000, 1500, 2500};
    QList<QList<Launch>> rounds{{{limits.last(), 8}}};
    for (const int threads : {8, 32, 64}) {
        rounds.append(QList<Launch>());
        for (const int megabytes : limits)
            if (megabytes != limits.last() || threads != 8)
                rounds.last().append({megabytes, threads});
    }
    static const QRegularExpression lowered(QStringLiteral("^The OpenCL driver runs (\\d+) of its (\\d+) threads: the "
                                                           "address-space limit \\(ulimit -v\\) leaves "),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression refused(
        QStringLiteral("^model: .* of height: (?:This model cannot be fitted: the OpenCL driver and the fit need "
                       "about (\\d+) MB of address space, and the limit \\(ulimit -v\\) leaves (\\d+) MB|There is not "
                       "enough memory to fit this model: it needs about (\\d+) MB, and (\\d+) MB is available)\\.$"),
        QRegularExpression::MultilineOption);
    for (const QList<Launch> &round : rounds) {
        std::vector<std::unique_ptr<QProcess>> started;
        for (const Launch &launch : round) {
            // Each launch has its own settings and socket.
            const QString own =
                QDir(folder.path()).filePath(QStringLiteral("%1-%2").arg(launch.megabytes).arg(launch.threads));
            ASSERT_TRUE(QDir().mkpath(own));
            QProcessEnvironment driver;
            driver.insert(QStringLiteral("POCL_MAX_PTHREAD_COUNT"), QString::number(launch.threads));
            started.push_back(startUnderLimits({QStringLiteral("--as=%1").arg(qint64(launch.megabytes) << 20)},
                                               Application(), own,
                                               {QStringLiteral("--quit-after-launch"), QStringLiteral("--build-model"),
                                                csv},
                                               driver));
        }
        for (size_t i = 0; i < started.size(); ++i) {
            const Launch &launch = round[qsizetype(i)];
            const LimitedLaunch ended = finishLaunch(*started[i]);
            const std::string what = std::to_string(launch.megabytes) + " MB, " + std::to_string(launch.threads)
                                     + " threads\n" + ended.output.toStdString();
            ASSERT_TRUE(ended.finished) << "hung under " << what;
            EXPECT_EQ(ended.exitStatus, QProcess::NormalExit) << what;
            EXPECT_EQ(ended.exitCode, 0) << what;
            EXPECT_TRUE(ended.output.contains(QStringLiteral("table: study records 40 columns 3 active\n"))) << what;
            const QRegularExpressionMatch match = lowered.match(ended.output);
            if (match.hasMatch()) {
                EXPECT_LT(match.captured(1).toInt(), launch.threads) << what;
                EXPECT_EQ(match.captured(2).toInt(), launch.threads) << what;
            }
            if (fittedTheStudy(ended.output)) {
                // 64 threads take 1.6 GB: no limit here leaves them room.
                EXPECT_TRUE(launch.threads < 64 || match.hasMatch()) << "fewer threads, without a word, under " << what;
                continue;
            }
            EXPECT_LT(launch.megabytes, 1000) << "not fitted under " << what;
            const QRegularExpressionMatch refusal = refused.match(ended.output);
            if (!refusal.hasMatch()) {
                ADD_FAILURE() << "neither fitted nor said why under " << what;
                continue;
            }
            const int needed = QString(refusal.captured(1) + refusal.captured(3)).toInt(),
                      available = QString(refusal.captured(2) + refusal.captured(4)).toInt();
            EXPECT_GT(needed, available) << what;
        }
    }
}

} // namespace
