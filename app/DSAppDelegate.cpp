/*
 * Sets up the application's shared services and passes requests between the document windows and
 * the auxiliary windows. The constructor makes the formatters, then the six controllers, then the
 * welcome window, and only then publishes the object to the documents; the destructor undoes this
 * starting with the window tracker. A fit asks for the fitting context, which is made on first
 * demand and kept, along with flags that record failure and sizing. Launch code reads the stored
 * counters and decides whether the welcome window shows, and termination writes the action count
 * back. Most window requests go straight to one controller, with the tracker supplying the current
 * document.
 */
#include "app/DSAppDelegate.h"
#include "ui/window/DSOnScreenKeeper.h"

#include "app/MainMenu.h"
#include "model/DSSmallNumberFormatter.h"
#include "model/DSStatDocument.h"
#include "model/DSTable.h"
#include "model/DSUserDefaults.h"
#include "model/ds_application_defaults.h"
#include "model/ds_number_format_options.h"
#include "model/util/ds_resources.h"
#include "regression/ds_compute_driver.h"
#include "regression/ds_load_vrw_programs.h"
#include "ui/database/DSDatabaseServerListDelegate.h"
#include "ui/document/DSMainWindowTracker.h"
#include "ui/menus/DSColumnFormatDelegate.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/windows/DSEstimationCommandDelegate.h"
#include "ui/windows/DSFeedbackDelegate.h"
#include "ui/windows/DSFittingPreparation.h"
#include "ui/windows/DSPreferencesDelegate.h"
#include "ui/windows/DSTutorialDelegate.h"
#include "ui/document/DSMainWindowTracker.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "varrow/varrow.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

namespace {

// Used by the welcome, quit and tool tip texts below. The web addresses and the tutorial's file
// name do not follow it.
const QString k_productName = QStringLiteral("Ostrel");
// Keys in the user defaults. Under a changed key the count stored by earlier launches would no
// longer be found.
const QString k_launchCount = QStringLiteral("launch_count");
const QString k_actionCount = QStringLiteral("action_count");

// Seconds since 2001-01-01 00:00:00 GMT.
double absoluteTimeNow()
{
    // Built once, at the first call, and in UTC like the time it is compared with, so the local
    // time zone has no effect. The difference is in milliseconds: 1500 of them give 1.5.
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(epoch.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
}

// "Open " and the items, each but the last followed by ", ", with "or "
// before the last.
QString openSentence(const QStringList &items)
{
    QString text = QStringLiteral("Open ");
    for (qsizetype i = 0; i < items.size(); ++i) {
        // With two items the text is "Open A, or B", so the comma stays even then. One item gives
        // "Open A", and an empty list leaves just "Open " with its trailing space.
        if (i > 0)
            text += i + 1 == items.size() ? QStringLiteral(", or ") : QStringLiteral(", ");
        text += items[i];
    }
    return text;
}

} // namespace

const QUrl DSAppDelegate::userManualURL(QStringLiteral("https://www.quillmoth.org/ostrel/ostrel-user-guide.pdf"));
const QUrl DSAppDelegate::ratingURL(QStringLiteral("https://www.quillmoth.org/ostrel/rate"));
const QUrl DSAppDelegate::supportURL(QStringLiteral("https://www.quillmoth.org/ostrel/support"));

void DSAppDelegate::initialize()
{
    ds_register_application_defaults();
}

DSAppDelegate::DSAppDelegate(QObject *parent) : QObject(parent)
{
    // The fitting context and its kernels are made by the first fit that
    // needs them, with a message while they take long.
    DSFittingPreparation::install();

    // Every window the application opens stays on the screen.
    DSOnScreenKeeper::install();
    // The position of an entry is also the position of its formatter, and the named accessors in
    // the header use fixed positions from 0 to 13. The order of the entries therefore has to match
    // those accessors, and there may be no more of them than the array's 14 places.
    const auto &entries = ds_result_format_entries();
    for (size_t i = 0; i < entries.size(); ++i)
        m_formatters[i] = ds_make_result_formatter(entries[i]);
    // Has to follow the loop, since it goes through every formatter and would otherwise reach null
    // pointers.
    configureNumberFormatters();

    m_preferences = std::make_unique<DSPreferencesDelegate>();
    m_preferences->setConfigureNumberFormatters([this] { configureNumberFormatters(); });
    m_format = std::make_unique<DSColumnFormatDelegate>();
    m_tutorial = std::make_unique<DSTutorialDelegate>();
    // The opener is looked up when the tutorial asks, not now, because setDocumentOpener() can
    // only be called once this object exists. A request that comes before that is dropped.
    m_tutorial->setOpenFile([this](const QUrl &url) {
        if (m_openDocument)
            m_openDocument(url, nullptr);
    });
    m_estimationCommand = std::make_unique<DSEstimationCommandDelegate>();
    // The window shows what the main document window shows, and follows
    // the main window when another document window takes its place.
    m_mainWindow = std::make_unique<DSMainWindowTracker>(
        [this](DSDocumentContext *document) { m_estimationCommand->refreshViewForDocument(document->statDocument()); });
    // A lookup instead of a pointer, so each use gets the document that is main at that moment, or
    // null.
    m_estimationCommand->setMainDocumentLookup([this]() -> DSStatDocument * { return active_document(); });
    // Each step passes null on: a document that is not a DSStatDocumentWindow, or a window without
    // a summary pane, has no bottom line to offer.
    m_estimationCommand->setBottomLineLookup([](DSStatDocument *document) -> DSEstimationCommandDelegate::BottomLine * {
        auto *window = qobject_cast<DSStatDocumentWindow *>(document);
        auto *summary = window ? window->paneOf<DSSummaryViewDelegate>() : nullptr;
        return summary ? summary->the_bottom_line_delegate() : nullptr;
    });
    m_servers = std::make_unique<DSDatabaseServerListDelegate>();
    m_feedback = std::make_unique<DSFeedbackDelegate>();
    // Runs after all six are made, because controllers() hands out the pointers as they are and an
    // earlier call would include nulls.
    for (DSNibController *controller : controllers())
        controller->awakeFromNib();

    // The returned pointer owns the window, while the splash_window outlet only watches it and
    // turns null when it is destroyed.
    m_splashWindow = MainMenu::build(*this);
    // Done last, so a document that asks for the application object finds the controllers and
    // formatters in place.
    DSStatDocument::setApp_delegate(this);
}

DSAppDelegate::~DSAppDelegate()
{
    // The tracker's callback uses the estimation controller, so it goes before the controllers are
    // torn down. From here on active_document() returns null.
    m_mainWindow.reset();
    // Clears the registration only if it is still this object's own, so that another instance
    // registered since then keeps its place.
    if (DSStatDocument::app_delegate() == this)
        DSStatDocument::setApp_delegate(nullptr);
    vrw_context_free(m_varrowContext);
    // The controllers are torn down while all six still exist; their owning pointers delete them
    // after this body ends.
    for (DSNibController *controller : controllers())
        controller->teardown();
}

VRWContext_s *DSAppDelegate::varrow_context() const
{
    // Asked before every fit: a later one may find the threads or the
    // address space it lacked.
    m_fittingShortage = m_varrowContextFailed ? QString() : computeDriverShortage();
    // The text is computed anew at each call, so a shortage blocks this fit only. After a failed
    // attempt to make the context it stays empty, and the null result then means that there is no
    // device.
    if (!m_fittingShortage.isEmpty()) {
        qWarning("No fit: %s", qPrintable(m_fittingShortage));
        return nullptr;
    }
    // After a failed attempt both the pointer and the flag stay as they are, so later calls return
    // null at once.
    if (!m_varrowContext && !m_varrowContextFailed)
        makeVarrowContext();
    return m_varrowContext;
}

QString DSAppDelegate::computeDriverShortage() const
{
    // Sized once, before the driver starts (a fit asked for while it starts
    // would find the room it is taking), and before its threads are
    // counted against the limit on threads.
    if (!m_varrowContext && !m_computeDriverSized) {
        // Returns before the flag is set, so a fit refused for lack of address space leads to a
        // new sizing attempt at the next fit.
        if (QString shortage = ds_fit_compute_driver_to_address_space(); !shortage.isEmpty())
            return shortage;
        m_computeDriverSized = true;
    }
    // The argument tells whether the driver is already in use, judged by whether the context
    // exists.
    return ds_compute_driver_shortage(m_varrowContext != nullptr);
}

void DSAppDelegate::makeVarrowContext() const
{
    // The step writes this through a reference, so it has to stay alive until
    // ds_run_fitting_steps() returns. It is only used for the warning below.
    int32_t status = 0;
    // The step may run on another thread while this one waits; a fit asked
    // for meanwhile finds the context made when its own step runs.
    ds_run_fitting_steps(1, [this, &status](int) {
        // Tested again inside the step, because another request may have made the context since
        // the caller looked. Without the test a second context would replace the first, which
        // would then never be freed.
        if (!m_varrowContext)
            m_varrowContext = vrw_context_init(CL_DEVICE_TYPE_CPU, &status);
        return 0;
    });
    // Success is judged by the pointer, not by the status, which stays 0 when the step found a
    // context already made.
    if (!m_varrowContext) {
        m_varrowContextFailed = true;
        qWarning("No OpenCL CPU device (status %d): model fits will report an error", int(status));
    }
}

std::array<DSNibController *, 6> DSAppDelegate::controllers() const
{
    return {m_preferences.get(), m_format.get(), m_tutorial.get(),
            m_estimationCommand.get(), m_servers.get(), m_feedback.get()};
}

const DSSmallNumberFormatter *DSAppDelegate::formatterNamed(const QString &name) const
{
    // A negative index means that the name is unknown. It is tested before the cast, which would
    // turn it into a huge array position.
    const int i = ds_result_format_index(name);
    return i < 0 ? nullptr : m_formatters[size_t(i)].get();
}

void DSAppDelegate::configureNumberFormatters()
{
    const QVariantMap options = DSUserDefaults::standardUserDefaults()
                                    .dictionaryForKey(QStringLiteral("number_format_options"))
                                    .value_or(QVariantMap());
    // An entry missing from the stored dictionary yields an invalid value, and its digits then
    // come from the entry's fallback alone.
    const auto &entries = ds_result_format_entries();
    for (size_t i = 0; i < entries.size(); ++i)
        configureFormatter(m_formatters[i].get(), options.value(QString::fromLatin1(entries[i].name)),
                           entries[i].fallback());
}

void DSAppDelegate::configureFormatter(DSPlatformNumberFormatter *formatter, const QVariant &options,
                                       const QVariantMap &defaults)
{
    formatter->setMinimumFractionDigits(ds_minimum_digits_for_options(options, defaults));
    formatter->setMaximumFractionDigits(ds_maximum_digits_for_options(options, defaults));
}

// This and the next seven static methods only forward to the shared functions.
// configureFormatter() calls those functions directly, so a change made here would not reach the
// formatters.
QVariantMap DSAppDelegate::defaultPercentFormatOptions()
{
    return ds_default_percent_format_options();
}

QVariantMap DSAppDelegate::defaultFormatOptions()
{
    return ds_default_format_options();
}

QVariantMap DSAppDelegate::defaultFixedPlaceFormatOptions()
{
    return ds_default_fixed_place_format_options();
}

QVariantMap DSAppDelegate::defaultPredictedValuesFormatOptions()
{
    return ds_default_predicted_values_format_options();
}

int DSAppDelegate::minimumDigitsForOptions(const QVariant &options, const QVariantMap &defaults)
{
    return ds_minimum_digits_for_options(options, defaults);
}

int DSAppDelegate::maximumDigitsForOptions(const QVariant &options, const QVariantMap &defaults)
{
    return ds_maximum_digits_for_options(options, defaults);
}

int DSAppDelegate::minimumDigitsForOptionsNamed(const QString &name)
{
    return ds_minimum_digits_for_options_named(name);
}

int DSAppDelegate::maximumDigitsForOptionsNamed(const QString &name)
{
    return ds_maximum_digits_for_options_named(name);
}

void DSAppDelegate::applicationDidFinishLaunching()
{
    DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    if (rate_in_app_store_text_field) {
        // The label's plain text is read before it is replaced by the link and is escaped on the
        // way, so "A & B" becomes "A &amp; B" in the markup and still shows as "A & B". A second
        // run would escape the link itself and show its tags as text.
        const QString text = rate_in_app_store_text_field->text();
        rate_in_app_store_text_field->setTextFormat(Qt::RichText);
        rate_in_app_store_text_field->setOpenExternalLinks(true);
        rate_in_app_store_text_field->setText(
            QStringLiteral("<a href=\"%1\" style=\"color: blue; text-decoration: underline\">%2</a>")
                .arg(ratingURL.toString(), text.toHtmlEscaped()));
    }
    // Taken once, before any window is shown, and used for both decisions below.
    const bool hasDocument = anyWindowHasDocument();
    defaults.setInteger(defaults.integerForKey(k_launchCount) + 1, k_launchCount);
    defaults.synchronize();
    // Example without a document: with the setting on, the window shows here and the reopen below
    // is told that a window is visible, so it does nothing. With it off, the reopen is told false
    // and shows the window itself.
    if (!hasDocument && defaults.boolForKey(QStringLiteral("always_open_splash")))
        showSplashWindow();
    // Without a document window there would be no window at all, and here
    // no menu bar either: the launch then comes back as a reopen, whose
    // welcome window carries the application's menus.
    if (!hasDocument)
        applicationShouldHandleReopen(splash_window && splash_window->isVisible());
    if (open_existing_file_button)
        open_existing_file_button->setToolTip(openExistingFileToolTip());
    m_format->refreshViewForDocument(nullptr);
    m_preferences->refreshView(nullptr);
    // Set near the end, so intervals leave out the launch work. Before this line the field is 0
    // and an interval would count from 2001.
    m_launchTime = absoluteTimeNow();
    // Replaces the value in memory, so actions are to be counted only from here on.
    m_actionCount = defaults.integerForKey(k_actionCount);
}

bool DSAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        showSplashWindow();
    return false;
}

void DSAppDelegate::applicationWillTerminate()
{
    DSUserDefaults &defaults = DSUserDefaults::standardUserDefaults();
    // Stores the running total over all launches: 40 loaded at launch and 5 actions since then
    // give 45.
    defaults.setInteger(m_actionCount, k_actionCount);
    defaults.synchronize();
}

double DSAppDelegate::intervalSinceApplicationLaunch() const
{
    return absoluteTimeNow() - m_launchTime;
}

DSStatDocument *DSAppDelegate::documentOfWindow(const QWidget *window)
{
    // A window without the property gives an empty variant, which turns into a null object and
    // then a null document, so any widget can be passed.
    return window ? qobject_cast<DSStatDocument *>(window->property("ds_document").value<QObject *>()) : nullptr;
}

DSStatDocument *DSAppDelegate::active_document() const
{
    // The tracker is absent during the first part of construction and after the destructor's first
    // step, hence the test.
    DSDocumentContext *main = m_mainWindow ? m_mainWindow->mainDocument() : nullptr;
    return main ? main->statDocument() : nullptr;
}

bool DSAppDelegate::anyWindowHasDocument() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Top-level widgets include hidden ones, so a document window that is not visible still
    // counts.
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *w) { return documentOfWindow(w) != nullptr; });
}

void DSAppDelegate::showSplashWindow()
{
    if (!splash_window)
        return;
    // Showing a window that is already visible does not bring it forward, so it is also raised and
    // activated.
    splash_window->show();
    splash_window->raise();
    splash_window->activateWindow();
}

QUrl DSAppDelegate::chooseFile(const QString &proposedName, QFileDialog *panel, const QStringList &extensions,
                               const QString &title)
{
    QStringList patterns;
    // The patterns form one filter: "csv" and "txt" give "*.csv *.txt", so files of all the kinds
    // are listed together.
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    panel->setNameFilter(patterns.join(QLatin1Char(' ')));
    panel->setWindowTitle(title);
    // Only an open panel insists on an existing file. A save panel has to accept a name that is
    // not there yet.
    if (panel->acceptMode() == QFileDialog::AcceptOpen)
        panel->setFileMode(QFileDialog::ExistingFile);
    if (!proposedName.isEmpty())
        panel->selectFile(proposedName);
    // exec() blocks until the panel closes. The second test protects first(), which must not be
    // called on an empty list.
    if (panel->exec() != QDialog::Accepted || panel->selectedUrls().isEmpty())
        return QUrl();
    return panel->selectedUrls().first();
}

bool DSAppDelegate::tutorialRunsOn(const QObject *document) const
{
    DSDocumentContext *sample = m_tutorial ? m_tutorial->document() : nullptr;
    // Compares identity, not content: another window on the same file is not the tutorial's. A
    // null document never matches.
    return sample && document && sample->statDocument() == document;
}

DSTutorialDelegate *DSAppDelegate::tutorialFor(const QObject *document) const
{
    return tutorialRunsOn(document) ? m_tutorial.get() : nullptr;
}

qint64 DSAppDelegate::tutorialStepFor(const QObject *document) const
{
    const DSTutorialDelegate *tutorial = tutorialFor(document);
    // 0 means that no tutorial runs on this document; a running one starts at step 1.
    return tutorial ? tutorial->current_step() : 0;
}

void DSAppDelegate::orderOutSplashWindow()
{
    // Hidden, not destroyed, so that showSplashWindow() can bring it back later.
    if (splash_window)
        splash_window->hide();
}

// The front document window, or the window that is active.
QWidget *DSAppDelegate::frontWindow() const
{
    DSDocumentContext *main = m_mainWindow->mainDocument();
    QWidget *window = main ? main->document_window() : nullptr;
    return window ? window : QApplication::activeWindow();
}

void DSAppDelegate::showPreferences(QObject *)
{
    if (QWidget *window = m_preferences->window()) {
        // Placed before it is shown, so it does not appear elsewhere first and then jump.
        DSOnScreenKeeper::placeOver(window, frontWindow());
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void DSAppDelegate::showEstimationCommand(QObject *)
{
    QWidget *window = m_estimationCommand->window();
    if (!window)
        return;
    // A tool window of the front document: the window manager keeps it
    // above that window (and on its screen) rather than behind it at the
    // next click.
    QWidget *front = frontWindow();
    DSOnScreenKeeper::placeOver(window, front);
    // Called for its side effect: it creates the native window. Before the first show
    // windowHandle() would otherwise be null, and the parent below could not be set in time.
    window->winId();
    // With no main document the active window may be this very window, which must not become its
    // own parent. In that case, or with no front window, null clears the parent set by an earlier
    // call.
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(front && front != window ? front->window()->windowHandle() : nullptr);
    window->show();
    window->raise();
}

void DSAppDelegate::refreshEstimationCommandForDocument(DSStatDocument *document)
{
    m_estimationCommand->refreshViewForDocument(document);
}

void DSAppDelegate::hideEstimationCommand(QObject *)
{
    if (QWidget *window = m_estimationCommand->window())
        window->hide();
}

bool DSAppDelegate::isEstimationCommandVisible() const
{
    const QWidget *window = m_estimationCommand->window();
    return window && window->isVisible();
}

QString DSAppDelegate::tutorialDocumentPath()
{
    return ds_resource_path(QStringLiteral("fish.") + DSStatDocument::readOnlyPackageExtension);
}

bool DSAppDelegate::beginTutorial(QObject *sender, DSError *error)
{
    // Ends a former run before the new sample opens, so if opening fails no old run is left
    // behind.
    m_tutorial->reset();
    // Filled in beforehand, so the caller gets a message even when no opener is set or the opener
    // fails without giving a reason.
    DSError failure = ds_make_error(1, QStringLiteral("The tutorial's sample document could not be opened."));
    DSStatDocumentWindow *document =
        m_openDocument ? m_openDocument(QUrl::fromLocalFile(tutorialDocumentPath()), &failure) : nullptr;
    if (!document) {
        if (error)
            *error = failure;
        return false;
    }
    // The tutorial needs its document before the refreshes below, since tutorialRunsOn()
    // recognises the sample by it.
    m_tutorial->setDocument(document);
    // The sample's window closed by the user ends the run.
    connect(document, &DSStatDocumentWindow::closed, m_tutorial.get(),
            [tutorial = m_tutorial.get(), document] { tutorial->documentDidClose(document); });
    if (DSTable *table = document->active_table()) {
        table->setShowTable(true);
        table->setShowRecords(true);
    }
    // Comes after both table settings, so the window is drawn with them.
    document->refreshView(sender);
    // A missing tutorial window does not count as failure: the sample is open and the result is
    // still true.
    if (QWidget *window = m_tutorial->tutorial_window()) {
        m_tutorial->refreshView(sender);
        window->show();
        window->raise();
    }
    return true;
}

bool DSAppDelegate::openUserManualPDF(QObject *)
{
    // True means that the desktop accepted the request, not that the document was loaded.
    return QDesktopServices::openUrl(userManualURL);
}

void DSAppDelegate::openRatingURL(QObject *)
{
    QDesktopServices::openUrl(ratingURL);
}

bool DSAppDelegate::openSupportURL(QObject *)
{
    return QDesktopServices::openUrl(supportURL);
}

void DSAppDelegate::openFeedbackURL(QObject *sender)
{
    // Despite the method's name no web address is opened: this shows the feedback controller's own
    // window.
    m_feedback->showFeedbackWindow(sender);
}

bool DSAppDelegate::isFormattingOptionsVisible() const
{
    const QWidget *window = m_format->window();
    return window && window->isVisible();
}

void DSAppDelegate::showFormattingOptions(QObject *)
{
    if (QWidget *window = m_format->window()) {
        // Refreshed before it is shown, and without a document; one is passed in through
        // refreshFormattingOptionsForDocument().
        m_format->refreshViewForDocument(nullptr);
        window->show();
        window->raise();
    }
}

void DSAppDelegate::hideFormattingOptions(QObject *)
{
    if (QWidget *window = m_format->window())
        window->hide();
}

void DSAppDelegate::refreshFormattingOptionsForDocument(DSDocumentContext *document)
{
    m_format->refreshViewForDocument(document);
}

// Searches a fixed list of outlets and compares object names, skipping those that are null. A new
// menu outlet has to be added to this list, and its menu given the matching object name, or it
// will not be found.
const QMenu *DSAppDelegate::menuOutlet(const QString &name) const
{
    // Each menu is named after its outlet.
    for (const QPointer<QMenu> *outlet :
         {&main_menu, &tables_menu, &outcome_variable_menu, &explanatory_variable_menu, &instrumental_variable_menu,
          &stats_table_menu, &covariates_table_menu, &outcome_variable_table_menu, &explanatory_variable_table_menu,
          &instrumental_variable_table_menu, &export_summary_image_menu, &export_covariate_image_menu,
          &export_the_bottom_line_menu, &export_residuals_image_menu, &export_hypothesis_image_menu,
          &export_predictor_image_menu, &export_prediction_distribution_menu})
        if (*outlet && (*outlet)->objectName() == name)
            return *outlet;
    return nullptr;
}

QString DSAppDelegate::welcomeMessage()
{
    return QStringLiteral("Welcome to %1").arg(k_productName);
}

QString DSAppDelegate::exclamatoryWelcomeMessage()
{
    return welcomeMessage() + QLatin1Char('!');
}

QString DSAppDelegate::quitMessage()
{
    return QStringLiteral("Quit %1").arg(k_productName);
}

QUrl DSAppDelegate::iconURL()
{
    // This form is for code that takes URLs. File classes such as QFile expect the same resource
    // as ":/appicon/512.png".
    return QUrl(QStringLiteral("qrc:/appicon/512.png"));
}

QString DSAppDelegate::openExistingFileToolTip()
{
    const QStringList databases{QStringLiteral("SQLite"), QStringLiteral("Access"), QStringLiteral("DBF")};
    const QStringList packages{QStringLiteral("Stata"), QStringLiteral("SPSS"), QStringLiteral("SAS")};
    // The two lists are joined with slashes first, so each counts as a single item. That makes
    // seven items, with ", or " before the seventh.
    return openSentence({QStringLiteral("an existing %1 document").arg(k_productName),
                         QStringLiteral("Excel/Numbers spreadsheet"), QStringLiteral("CSV file"),
                         QStringLiteral("tab-delimited file"),
                         QStringLiteral("%1 database").arg(databases.join(QLatin1Char('/'))),
                         QStringLiteral("%1 file").arg(packages.join(QLatin1Char('/'))),
                         QStringLiteral("R workspace")});
}
