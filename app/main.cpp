#include "app/DSAppDelegate.h"
#include "app/DSApplicationInstance.h"
#include "app/MainMenu.h"
#include "app/ds_register_model_classes.h"
#include "ui/panes/ds_register_panes.h"
#include "app/ds_register_sheet_classes.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
#include "migration/ds_register_migration_policies.h"
#include "model/DSDataRoot.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "model/util/ds_memory.h"
#include "platform/dispatch/ds_blas_threads.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSSummaryNib.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/DSApplication.h"
#include "ui/ds_application_icon.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include "ds_version.h"

namespace {

// Whether the welcome window shows, with the menus of its menu bar.
void reportWelcomeWindow(const DSAppDelegate &delegate)
{
    const QWidget *welcome = delegate.splash_window;
    QStringList menus;
    if (const auto *bar = welcome ? welcome->findChild<QMenuBar *>() : nullptr)
        for (const QAction *menu : bar->actions())
            menus << QString(menu->text()).remove(QLatin1Char('&'));
    std::printf("welcome: %s, menus: %s\n", welcome && welcome->isVisible() ? "shown" : "hidden",
                qPrintable(menus.join(QLatin1Char(' '))));
}

// Builds a model of the document's active table as a user does in the
// summary: its first column the outcome, the others its covariates, the
// pane's model building unlocked, then Build Model. The fit runs as the
// model pane shows; what it gave is reported: "model: KIND of OUTCOME:
// fitted on N rows", or the message the pane shows instead of coefficients.
void buildModelAndReport(DSStatDocumentWindow *document)
{
    DSTable *table = document->active_table();
    const QList<DSColumn *> columns = table ? table->sortedColumns() : QList<DSColumn *>();
    if (columns.size() < 2) {
        std::printf("model: none, the table has too few columns\n");
        return;
    }
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    table->column_selection()->resetWithColumn(columns.first());
    for (DSColumn *covariate : columns.mid(1))
        table->addColumnToCovariateSet(covariate);
    table->setBuild_model_unlocked(true);
    document->refreshView(nullptr);
    const auto *summary = document->paneOf<DSSummaryViewDelegate>();
    QPushButton *build = summary ? summary->outlets().buildModelButton : nullptr;
    if (!build || !build->isEnabled()) {
        std::printf("model: none, Build Model is not offered\n");
        return;
    }
    build->click();
    const DSRegressionModel *model = table->active_model();
    const DSOutcomeVariable *outcome = model ? model->active_outcome() : nullptr;
    const DSRegression *fit = outcome ? outcome->temp_regression() : nullptr;
    if (!fit) {
        std::printf("model: none was fitted\n");
        return;
    }
    const QString what = QStringLiteral("%1 of %2").arg(fit->name(), outcome->name());
    if (fit->error_code() == 0)
        std::printf("model: %s: fitted on %lld rows\n", qPrintable(what),
                    static_cast<long long>(fit->observation_count()));
    else
        std::printf("model: %s: %s\n", qPrintable(what), qPrintable(fit->error_message()));
}

// What opened, for the tests that launch the application: the welcome
// window, each document window with its frame, its tables and whether it
// is edited,
// every error a document presented, and the threads the linear algebra
// library has started. Waits for the imports of the files
// given, then quits.
void reportWhenImported(const DSAppDelegate &delegate, const DSDocumentController &documents,
                        const QStringList &errors, const QStringList &notices, const QString &picture,
                        bool buildModel)
{
    const QList<DSStatDocumentWindow *> open = documents.documents();
    if (std::any_of(open.begin(), open.end(), [](const DSStatDocumentWindow *d) { return d->isImporting(); })) {
        QTimer::singleShot(20, [&delegate, &documents, &errors, &notices, picture, buildModel] {
            reportWhenImported(delegate, documents, errors, notices, picture, buildModel);
        });
        return;
    }
    reportWelcomeWindow(delegate);
    for (DSStatDocumentWindow *document : open) {
        std::printf("window: %s\n", qPrintable(document->displayName()));
        const QRect frame = document->document_window()->frameGeometry();
        std::printf("frame: %d,%d %dx%d\n", frame.x(), frame.y(), frame.width(), frame.height());
        if (DSDataRoot *root = document->data_root())
            for (const DSTable *table : root->sortedTables())
                std::printf("table: %s records %lld columns %lld%s\n", qPrintable(table->name()),
                            static_cast<long long>(table->num_records()),
                            static_cast<long long>(table->columns().size()),
                            table == document->active_table() ? " active" : "");
        std::printf("edited: %s\n", document->isDocumentEdited() ? "yes" : "no");
    }
    if (buildModel && !open.isEmpty())
        buildModelAndReport(open.last());
    for (const QString &error : errors)
        std::printf("error: %s\n", qPrintable(error));
    for (const QString &notice : notices)
        std::printf("notice: %s\n", qPrintable(notice));
    std::printf("linear algebra threads: %d\n", ds_blas_thread_count());
    std::fflush(stdout);
    if (!picture.isEmpty() && !open.isEmpty())
        open.last()->document_window()->grab().save(picture);
    // A model built edited the document: it closes unsaved, where the quit
    // would ask to save it.
    if (buildModel)
        for (DSStatDocumentWindow *document : open)
            document->close();
    QTimer::singleShot(0, qApp, &QApplication::quit);
}

// What a user may pass on the command line, and the tests' own options,
// which --help leaves out.
struct CommandLine
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and quit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and quit.")};
    QCommandLineOption quit{QStringLiteral("quit-after-launch"),
                            QStringLiteral("Finish launching and the imports of the files given, report what opened, "
                                           "then quit (used by the tests). Such a launch neither hands its files "
                                           "to a running application nor takes any.")};
    QCommandLineOption quitAfterHandOff{QStringLiteral("quit-after-hand-off"),
                                        QStringLiteral("Launch as any launch does, say \"ready\" once launched, "
                                                       "then report what the first later launch opened here and "
                                                       "quit (used by the tests).")};
    QCommandLineOption picture{QStringLiteral("window-picture"),
                               QStringLiteral("With --quit-after-launch: save a picture of the last window opened "
                                              "to <png> (used by the tests)."),
                               QStringLiteral("png")};
    QCommandLineOption buildModel{QStringLiteral("build-model"),
                                  QStringLiteral("With --quit-after-launch: once the files are imported, build a "
                                                 "model of the last window's table, its first column on the "
                                                 "others, and report its fit (used by the tests).")};

    CommandLine()
    {
        parser.setApplicationDescription(
            QStringLiteral("Ostrel %1: explore tabular data, test and model it.").arg(QStringLiteral(OSTREL_VERSION)));
        parser.addOption(help);
        parser.addOption(version);
        for (QCommandLineOption *testOption : {&quit, &quitAfterHandOff, &picture, &buildModel}) {
            testOption->setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(*testOption);
        }
        parser.addPositionalArgument(QStringLiteral("files"),
                                     QStringLiteral("Ostrel documents to open, or files to import: delimited "
                                                    "text, Excel, Numbers, SQLite, Access, dBase, Stata, SPSS "
                                                    "and SAS files, R workspaces."),
                                     QStringLiteral("[files...]"));
    }

    // Answers --help and --version on standard output: true when one was
    // asked for, and the process is to end with status 0.
    bool answered() const
    {
        if (parser.isSet(help)) {
            // The program's name as a user types it, not the path it ran
            // from.
            QString text = parser.helpText();
            text = QStringLiteral("Usage: ostrel") + text.mid(text.indexOf(QStringLiteral(" [options]")));
            std::fputs(qPrintable(text), stdout);
            return true;
        }
        if (parser.isSet(version)) {
            std::printf("Ostrel %s\n", OSTREL_VERSION);
            return true;
        }
        return false;
    }
};

// A later launch without files brings the application forward, as
// reopening it does: the last document window, else the welcome window.
void bringForward(DSAppDelegate &delegate, const DSDocumentController &documents)
{
    const QList<DSStatDocumentWindow *> open = documents.documents();
    if (open.isEmpty()) {
        delegate.applicationShouldHandleReopen(false);
        return;
    }
    QMainWindow *window = open.last()->document_window();
    window->show();
    window->raise();
    window->activateWindow();
}

// The files given, as absolute paths from the folder the launch ran in.
QStringList absoluteFiles(const QStringList &files)
{
    QStringList paths;
    for (const QString &file : files)
        paths << QFileInfo(file).absoluteFilePath();
    return paths;
}

// Whether every option named is one Qt's application object takes
// (QGuiApplication's and QApplication's command-line options).
bool isQtOption(const QStringList &names)
{
    static const QStringList qt{
        QStringLiteral("platform"),    QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),      QStringLiteral("qmljsdebugger"),      QStringLiteral("qwindowgeometry"),
        QStringLiteral("geometry"),    QStringLiteral("qwindowicon"),        QStringLiteral("icon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("title"),             QStringLiteral("reverse"),
        QStringLiteral("session"),     QStringLiteral("style"),              QStringLiteral("stylesheet"),
        QStringLiteral("widgetcount"), QStringLiteral("display"),            QStringLiteral("name"),
        QStringLiteral("nograb"),      QStringLiteral("dograb"),             QStringLiteral("sync"),
        QStringLiteral("qdevicepixelratio"), QStringLiteral("qwindowcontainer")};
    return !names.isEmpty() && std::all_of(names.begin(), names.end(), [](const QString &name) {
        return qt.contains(name);
    });
}

// The application from its start to its end: main() without its last
// edge.
int launch(int argc, char *argv[])
{
    srandom(std::random_device()());

    // --help and --version answer before the application connects to a
    // display, so they work in any terminal. Qt's own options (-platform,
    // -style) are known only to the application, so an option unknown here
    // is judged once it has taken them.
    {
        CommandLine early;
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        // Qt's options are written with one dash ("-platform"): read as
        // words, so that what is neither ours nor Qt's is known here, before
        // a display is needed.
        early.parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        const bool parsed = early.parser.parse(arguments);
        if (parsed && early.answered())
            return 0;
        if (!parsed && !isQtOption(early.parser.unknownOptionNames())) {
            std::fprintf(stderr, "ostrel: %s Try 'ostrel --help'.\n", qPrintable(early.parser.errorText()));
            return 2;
        }
    }

    // A launch the threads cannot carry says so where it was started: no
    // window could show the message.
    if (const QString shortage = DSApplication::threadShortage(); !shortage.isEmpty()) {
        std::fprintf(stderr, "ostrel: %s\n", qPrintable(shortage));
        return 1;
    }
    DSApplication app(argc, argv);
    // The panes' long statistics are computed off the window's thread (on
    // it, when no thread is left to start).
    DSStatisticsQueue::setAsynchronous(true);
    QApplication::setApplicationName("Ostrel");
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    QApplication::setOrganizationName("Quillmoth");
    QApplication::setOrganizationDomain("quillmoth.org");
    QApplication::setDesktopFileName(QStringLiteral("org.quillmoth.ostrel"));
    QApplication::setWindowIcon(ds_application_icon());

    CommandLine commandLine;
    QCommandLineParser &parser = commandLine.parser;
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "ostrel: %s Try 'ostrel --help'.\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (commandLine.answered())
        return 0;
    const QStringList files = absoluteFiles(parser.positionalArguments());
    const bool testLaunch = parser.isSet(commandLine.quit);
    const bool reportsHandOff = parser.isSet(commandLine.quitAfterHandOff);
    if (!testLaunch && DSApplicationInstance::handOff(files))
        return 0;

    // Defaults first: everything after may read them.
    DSAppDelegate::initialize();
    ds_register_model_classes();
    ds_register_migration_policies();
    DSTableFilterViewDelegate::registerFilterClass();
    ds_register_sheet_classes();
    ds_register_panes();

    DSAppDelegate delegate;
    DSDocumentController documents(&delegate);
    MainMenu::connectDocuments(delegate, documents);
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, &DSAppDelegate::applicationWillTerminate);
    QObject::connect(&documents, &DSDocumentController::didTerminate, &app, &QApplication::quit);
    QStringList errors, notices;
    const auto open = [&](const QStringList &paths) {
        for (const QString &file : paths)
            if (DSStatDocumentWindow *document = documents.openDocumentWithContentsOfURL(QUrl::fromLocalFile(file))) {
                QObject::connect(document, &DSStatDocument::errorPresented, &delegate,
                                 [&errors](const DSError &error) { errors << error.localizedDescription; });
                // A launch for the tests reports an import's notes with its errors.
                QObject::connect(document, &DSStatDocument::noticePresented, &delegate,
                                 [&notices](const QString &text) { notices << text; });
            }
    };

    // Later launches hand their files to this process.
    DSApplicationInstance instance;
    if (!testLaunch) {
        instance.listen();
        QObject::connect(&instance, &DSApplicationInstance::openRequested, &delegate,
                         [&](const QStringList &paths) {
                             open(paths);
                             if (paths.isEmpty())
                                 bringForward(delegate, documents);
                             if (reportsHandOff)
                                 reportWhenImported(delegate, documents, errors, notices, QString(), false);
                         });
    }
    QTimer::singleShot(0, &delegate, [&] {
        open(files);
        delegate.applicationDidFinishLaunching();
        if (testLaunch)
            reportWhenImported(delegate, documents, errors, notices, parser.value(commandLine.picture),
                               parser.isSet(commandLine.buildModel));
        if (reportsHandOff) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        return launch(argc, argv);
    } catch (const std::bad_alloc &) {
        // Memory ran out before the event loop, whose edge says so in a
        // window (DSApplication::notify), could: the objects made so far
        // are gone, and the terminal the launch came from hears why.
        std::fprintf(stderr, "ostrel: %s\n", qPrintable(ds_not_enough_memory(QStringLiteral("start Ostrel"))));
        return 1;
    }
}
