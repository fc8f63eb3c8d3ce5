/*
 * Turns the table's selected columns and covariates into a one-sentence verdict, a short test line
 * and a diagnostics popover. refreshView() gathers the selection, row mask and level, lets the
 * reporter chain choose a reporter, and hands the result to updateWithResult(), which fills the
 * widgets. When the statistics queue is asynchronous, a missing column summary or test becomes a
 * job: the line is blanked, and an accepted completion stores its value and calls refreshView()
 * again to find it. m_known, m_asked, m_summaryAsked and m_epoch carry that round trip, and
 * forgetTests() resets them together when the store changes. didLoadNib() has to run first,
 * because it makes the reporters and binds the widgets.
 */
#include "ui/panes/DSBottomLineViewDelegate.h"

#include "charts/DSStyle.h"
#include "model/DSColumnSummary.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSPValueFormatter.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "model/DSUserDefaults.h"
#include "model/util/ds_qq_points.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/store/DSManagedObjectContext.h"
#include "stats/DSBottomLineReporter.h"
#include "stats/DSBottomLineReporterChain.h"
#include "stats/DSStatisticalTest.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_text_colour.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSPictureMenuDelegate.h"
#include "ui/pictures/DSStatisticalTestView.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

#include <cmath>
#include <vector>

namespace {

// The conclusion as rich text: italic runs in <i>.
QString richText(const DSAttributedString &string)
{
    QString html;
    for (const DSAttributedString::Run &run : string.runs()) {
        // Escaping comes before the tags are added, so a run such as "a<b" becomes "a&lt;b" and is
        // shown as text, while the <i> added here still works as markup.
        const QString text = run.text.toHtmlEscaped();
        html += run.attributes.italic ? QStringLiteral("<i>%1</i>").arg(text) : text;
    }
    return html;
}

} // namespace

namespace {

// A job's capture of the Q-Q values its reporter hands over, as the points
// the picture plots (ascending values, as many as ds_qq_points makes).
thread_local std::vector<double> *t_quantiles = nullptr;

// The selection as the key of a test: each column with its categories'
// indexes.
QList<QPair<const DSColumn *, QList<qint64>>> selectionKey(const DSColumnSelection *selection)
{
    // A null selection gives the same empty key as a selection of no columns.
    // TestKey::withCovariates exists to tell those two cases apart for the covariates.
    QList<QPair<const DSColumn *, QList<qint64>>> key;
    for (qsizetype i = 0; selection && i < selection->count(); ++i) {
        QList<qint64> categories;
        for (const auto &category : selection->categoriesAtIndex(i))
            categories << category->index();
        key.append({selection->columnAtIndex(i), categories});
    }
    return key;
}

} // namespace

DSBottomLineViewDelegate::DSBottomLineViewDelegate() = default;

DSBottomLineViewDelegate::~DSBottomLineViewDelegate()
{
    // Jobs and their completions capture this as a bare pointer, so those filed under this object
    // are cancelled before its members go.
    DSStatisticsQueue::cancel(this);
}

QString DSBottomLineViewDelegate::nibName() const
{
    return QStringLiteral("DSStatDocumentBottomLine");
}

QWidget *DSBottomLineViewDelegate::the_bottom_line_view() const
{
    return m_view;
}

DSStatisticalTestView *DSBottomLineViewDelegate::visualization_view() const
{
    // The outlets are plain pointers that do not turn null when their widgets die. The guarded
    // popover pointer answers for the picture inside it.
    return m_popover ? m_ui.visualizationView : nullptr;
}

DSTable *DSBottomLineViewDelegate::active_table() const
{
    return document() ? document()->active_table() : nullptr;
}

void DSBottomLineViewDelegate::didLoadNib()
{
    m_ui = DSBottomLineNib::bind(top_level_objects());
    m_view = m_ui.theBottomLineView;
    m_popover = m_ui.diagnosticsPopover;
    for (QLabel *label : {m_ui.theBottomLineInfo, m_ui.theBottomLineFriendlyText, m_ui.theBottomLineNeutralText})
        label->clear();
    m_reporters = std::make_unique<DSBottomLineReporterChain>(this);
    m_ui.visualizationView->setOwner(this);
    (new DSPictureMenuDelegate(document(), m_ui.visualizationView))
        ->installMenu(QStringLiteral("export_the_bottom_line_menu"));
    // eventFilter() depends on this: it fills the critical-value lines when the popover shows and
    // unchecks the button when it hides.
    m_popover->installEventFilter(this);
    QToolButton *button = m_ui.theBottomLineInfoButton;
    // The button stays hidden until updateWithResult() gets a result with a p-value, so there is a
    // kept test to explain before the popover can be opened from it.
    button->hide();
    QObject::connect(button, &QToolButton::clicked, this, [this, button] { showDiagnostics(button); });
    DSStatDocumentViewDelegate::didLoadNib();
}

DSBottomLineReporter *DSBottomLineViewDelegate::reporterForColumns(const DSColumnSelection *columns,
                                                                   const DSColumnSelection *covariates)
{
    return m_reporters ? m_reporters->reporterForColumns(columns, covariates) : nullptr;
}

std::shared_ptr<const DSStatisticalTest> DSBottomLineViewDelegate::shownTest() const
{
    DSStatisticalTestView *picture = visualization_view();
    return picture ? picture->test() : nullptr;
}

void DSBottomLineViewDelegate::refreshView(QObject *)
{
    DSTable *table = active_table();
    QWidget *view = the_bottom_line_view();
    if (!table || !view)
        return;
    if (table->build_model_unlocked()) {
        // Only the picture is emptied here. m_result and the remembered tests stay, and a later
        // refresh with the model locked fills the line again.
        if (DSStatisticalTestView *picture = visualization_view())
            picture->setTest(nullptr);
        view->hide();
        return;
    }
    view->show();
    // The tutorial's steps 20 and 21 explain the pictures: the bottom line rests.
    const DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(document());
    const qint64 step = tutorial ? tutorial->current_step() : 0;
    if (step == 20 || step == 21)
        disableViewAndSubviews(view);
    else
        enableViewAndSubviews(view);
    // From here on the level is the significance level: a confidence level of 0.95 gives about
    // 0.05.
    const double level = 1 - table->confidence_level();
    DSColumnSelection *columns = table->column_selection();
    // Without summary charts the covariates are null rather than an empty selection. Reporters and
    // test keys receive that difference, so keep it.
    DSColumnSelection *covariates = table->showSummaryCharts() ? table->covariate_selection() : nullptr;
    DSColumn *active = table->active_column();
    // The snapshot is held for as long as the reporters read it.
    const DSRowMaskRef snapshot = getMask();
    const uint8_t *mask = ds_mask_data(snapshot);
    const qint64 length = ds_mask_length(snapshot);
    const bool asynchronous = DSStatisticsQueue::isAsynchronous();
    // This has to come before any key is made: keyOfTest() reads m_followedStore and m_epoch, and
    // a change of store moves both.
    if (asynchronous)
        followStore();
    // The category reporters read the active column's summary.
    if (active && !active->temp_summary()
        && (active->treat_as_categories() || ds_kind_cast<DSIndicatorColumn>(active)
            || ds_kind_cast<DSTimeColumn>(active))) {
        if (asynchronous) {
            // The pass ends here. The completion puts the summary on the column and refreshes, and
            // the next pass then skips this block and goes on to the test.
            requestSummary(active, snapshot, level);
            return;
        }
        active->setTemp_summary(active->summaryForMask(mask, length, level));
    }

    std::shared_ptr<const DSStatisticalTest> result;
    std::optional<DSAttributedString> full;
    QString shortString;
    if (DSBottomLineReporter *reporter = reporterForColumns(columns, covariates)) {
        if (asynchronous) {
            const TestKey key = keyOfTest(reporter, columns, covariates, snapshot);
            // The pointer leads into m_known, so nothing may add to or clear that list while known
            // is in use below.
            const KnownTest *known = knownTest(key);
            if (!known) {
                requestTest(key, reporter, columns, covariates, snapshot);
                return;
            }
            result = known->result;
            // The reporter does not run for a remembered test, so its Q-Q points are replayed here
            // for the covariate pane. They are already reduced to plot points, hence no weights.
            if (known->hasQuantiles)
                setQQPlotQuantiles(known->quantiles.data(), nullptr, qint64(known->quantiles.size()));
        } else {
            // Here the reporter runs during the refresh itself. Q-Q values it hands over meanwhile
            // find no capture set and go straight to the covariate pane.
            result = reporter->resultForColumns(columns, covariates, mask, length);
        }
        full = reporter->attributedStringForResult(result.get(), level, columns, covariates);
        shortString = reporter->shortStringForResult(result.get(), level, columns);
    }
    // With neither a test nor an active column, this replaces whatever the reporter said: three
    // selected columns read "3 columns selected".
    if (!result && !active)
        shortString = QStringLiteral("%1 columns selected").arg(columns->count());
    if (active && active == table->frequency_weights_column() && table->apply_frequency_weights()) {
        shortString = QStringLiteral("%1 is the frequency weight").arg(active->shortName());
        // Dropping the result makes updateWithResult() clear the information line, hide its button
        // and empty the picture, so no test is shown beside the sentence about the weights.
        result = nullptr;
    } else {
        // A test without a p-value (of no row, say) found nothing: a
        // reporter's verdict on it would be the null's by default.
        if (result && std::isnan(result->p_value()))
            shortString.clear();
        // Decorating comes before the note is added, so "(obviously)" or the light bulb stays with
        // the verdict. A string cleared just above comes back empty and undecorated.
        shortString = decoratedString(shortString, result.get(), active, covariates, level);
        // The test counts rows whose weights are not whole numbers as 0: the
        // line and its sentence say so, after what they say of the test or,
        // when that is nothing (no row counted), alone.
        if (const QString note = result ? table->notWholeWeightsNote() : QString(); !note.isNull()) {
            // A verdict "A differs" with the note "N" becomes "A differs. N", while an empty
            // verdict becomes just "N", without a leading full stop.
            const auto after = [&note](bool empty) { return empty ? note : QStringLiteral(". %1").arg(note); };
            shortString += after(shortString.isEmpty());
            if (full)
                full->append(after(full->string().trimmed().isEmpty()), DSBottomLineReporter::standardAttributes());
        }
    }
    updateWithResult(result, shortString, full ? &*full : nullptr, level, style());
    // A pass that still waits for a summary or a test has returned before this point, so the
    // command is refreshed only once the line has its final content.
    if (DSDocumentContext *doc = document(); doc && doc->host())
        doc->host()->refreshEstimationCommandForDocument(doc->statDocument());
}

void DSBottomLineViewDelegate::showPending()
{
    DSTable *table = active_table();
    // The null result clears the line and the picture but leaves m_result and the popover's texts
    // from the last test. The 0.05 is only a filler for a missing table, since the level is not
    // read without a result.
    updateWithResult(nullptr, QString(), nullptr, table ? 1 - table->confidence_level() : 0.05, style());
}

void DSBottomLineViewDelegate::followStore()
{
    DSDocumentContext *context = document();
    QObject *store = context ? context->managedObjectContext() : nullptr;
    // Asynchronous refreshes come through here each time, so an unchanged store must return early:
    // going on would throw away the remembered tests at every refresh.
    if (store == m_followedStore)
        return;
    if (m_followedStore)
        disconnect(m_followedStore, nullptr, this, nullptr);
    m_followedStore = store;
    // Remembered keys hold bare column pointers, and a column of the new store could sit at an
    // address an old key still holds. The old tests therefore go before the new store is followed.
    forgetTests();
    if (auto *objects = qobject_cast<DSManagedObjectContext *>(store)) {
        connect(objects, &DSManagedObjectContext::objectsDidChange, this, [this] { forgetTests(); });
        connect(objects, &DSManagedObjectContext::objectsWillBeFreed, this, [this] { forgetTests(); });
    }
}

void DSBottomLineViewDelegate::forgetTests()
{
    DSStatisticsQueue::cancel(this);
    m_known.clear();
    m_asked.reset();
    m_summaryAsked = nullptr;
    // This catches a completion that arrives in spite of the cancelling: a test keyed at epoch 4
    // finds m_epoch at 5 and is dropped instead of entering the cleared list.
    ++m_epoch;
    refreshLater();
}

void DSBottomLineViewDelegate::refreshLater()
{
    // Several store changes within one turn of the event loop share a single queued refresh. A
    // hidden line queues none.
    if (m_refreshQueued || !m_view || !m_view->isVisible())
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before the refresh, so a change made while refreshView() runs
            // can queue another one.
            m_refreshQueued = false;
            refreshView(nullptr);
        },
        Qt::QueuedConnection);
}

DSBottomLineViewDelegate::TestKey DSBottomLineViewDelegate::keyOfTest(const DSBottomLineReporter *reporter,
                                                                     const DSColumnSelection *columns,
                                                                     const DSColumnSelection *covariates,
                                                                     const DSRowMaskRef &mask) const
{
    const auto *store = qobject_cast<const DSManagedObjectContext *>(m_followedStore.data());
    TestKey key{reporter, selectionKey(columns), selectionKey(covariates), covariates != nullptr, mask.get(), {},
                m_epoch, store ? store->changeCount() : 0};
    // Versions are appended in selection order, columns first. Columns at versions 7 and 3 with a
    // covariate at 5 give {7, 3, 5}, and a change in one of these columns' statistics makes the
    // old key miss.
    for (const DSColumnSelection *selection : {columns, covariates})
        for (qsizetype i = 0; selection && i < selection->count(); ++i)
            key.versions << selection->columnAtIndex(i)->statisticsVersion();
    // The weights column adds its address as well as its version, so choosing another column as
    // weights, or switching weights on or off, also asks for a new test.
    if (DSTable *table = active_table(); table && table->apply_frequency_weights())
        if (DSColumn *weights = table->frequency_weights_column())
            key.versions << quint64(quintptr(weights)) << weights->statisticsVersion();
    return key;
}

const DSBottomLineViewDelegate::KnownTest *DSBottomLineViewDelegate::knownTest(const TestKey &key) const
{
    for (const KnownTest &known : m_known)
        if (known.key == key)
            return &known;
    return nullptr;
}

void DSBottomLineViewDelegate::requestTest(const TestKey &key, DSBottomLineReporter *reporter,
                                           const DSColumnSelection *columns, const DSColumnSelection *covariates,
                                           const DSRowMaskRef &mask)
{
    showPending();
    // The same test is already on its way. Submitting it again would cancel the running job and
    // start it over at each refresh.
    if (m_asked && *m_asked == key)
        return;
    // Only the latest selection's test is wanted.
    DSStatisticsQueue::cancel(this);
    m_asked = key;
    // The job runs on its own copies, because the table's selection may have changed by the time
    // it starts. The optional keeps null covariates null.
    const DSColumnSelection columnsCopy = *columns;
    const std::optional<DSColumnSelection> covariatesCopy =
        covariates ? std::optional<DSColumnSelection>(*covariates) : std::nullopt;
    DSStatisticsQueue::submit(this, [this, key, reporter, columnsCopy, covariatesCopy, mask]() mutable {
        KnownTest known{key, nullptr, {}, false};
        // While this is set, setQQPlotQuantiles() called on this thread writes into the job's own
        // vector and leaves the covariate pane alone.
        t_quantiles = &known.quantiles;
        struct Reset
        {
            // The destructor clears the pointer on every way out, an exception included. Otherwise
            // a later call on this thread would write into a vector that no longer exists.
            ~Reset() { t_quantiles = nullptr; }
        } reset;
        known.result = reporter->resultForColumns(&columnsCopy, covariatesCopy ? &*covariatesCopy : nullptr,
                                                  ds_mask_data(mask), ds_mask_length(mask));
        known.hasQuantiles = !known.quantiles.empty();
        // The returned closure is the completion. The members are changed only there, while the
        // job itself fills nothing but its local KnownTest.
        return [this, known = std::move(known)] {
            if (known.key.epoch != m_epoch)
                return;
            // A newer request may have replaced m_asked in the meantime, and its mark has to stay,
            // or the newer test would be submitted twice.
            if (m_asked && *m_asked == known.key)
                m_asked.reset();
            // The last few tests are kept: choosing a column again shows
            // its test at once.
            constexpr qsizetype k_keptTests = 16;
            // New tests go to the front, so the seventeenth pushes out the one that arrived first.
            // Finding a test again does not move it forward: the order is by arrival, not by use.
            m_known.prepend(known);
            if (m_known.size() > k_keptTests)
                m_known.removeLast();
            // The refresh makes its key afresh instead of showing this test directly. If the
            // selection has moved on, the line looks for the test of the new selection.
            refreshView(nullptr);
        };
    });
}

void DSBottomLineViewDelegate::requestSummary(DSColumn *active, const DSRowMaskRef &mask, double level)
{
    showPending();
    if (m_summaryAsked == active)
        return;
    m_summaryAsked = active;
    // The version is taken before the job starts, so the completion can tell whether the column's
    // statistics changed while it was computing.
    const quint64 version = active->statisticsVersion();
    DSStatisticsQueue::submit(this, [this, active, mask, level, version] {
        auto summary = active->summaryForMask(ds_mask_data(mask), ds_mask_length(mask), level);
        return [this, active, mask, version, summary = std::move(summary)] {
            if (m_summaryAsked == active)
                m_summaryAsked = nullptr;
            // The summary fits only the statistics and rows it was computed from. It is dropped
            // when the version or the mask has moved, or when the column has received a summary in
            // the meantime.
            if (active->statisticsVersion() != version || active->temp_summary() || mask != getMask())
                return;
            // The summary must be on the column before the refresh, which would otherwise find it
            // missing and ask for it again.
            active->setTemp_summary(summary);
            refreshView(nullptr);
        };
    });
}

QString DSBottomLineViewDelegate::decoratedString(const QString &shortString, const DSStatisticalTest *result,
                                                  const DSColumn *active, const DSColumnSelection *covariates,
                                                  double level)
{
    // The null checks stand before the calls that need them, and a result that is not significant
    // leaves the sentence untouched whatever the covariates are.
    if (shortString.isEmpty() || !active || !covariates || covariates->count() == 0 || !result
        || !result->isSignificantAtLevel(level))
        return shortString;
    if (!covariates->containsColumn(active))
        return QStringLiteral("💡 %1").arg(shortString);
    return result->canBeObvious() ? QStringLiteral("%1 (obviously)").arg(shortString) : shortString;
}

QString DSBottomLineViewDelegate::pValueText(double p)
{
    return DSPValueFormatter::statementText(
        p, style()->numberFormatterForKey(QStringLiteral("BottomLinePValueFormatter")));
}

QString DSBottomLineViewDelegate::formatted(const char *key, double value)
{
    const DSPlatformNumberFormatter *formatter = style()->numberFormatterForKey(QString::fromLatin1(key));
    // Without a formatter in the style, the value gets Qt's default of six significant digits:
    // 1.23456789 reads "1.23457".
    return formatter ? formatter->stringFromNumber(value) : QString::number(value);
}

void DSBottomLineViewDelegate::updateWithResult(const std::shared_ptr<const DSStatisticalTest> &result,
                                                const QString &shortString, const DSAttributedString *fullString,
                                                double significance, DSStyle *)
{
    // The line and the popover each answer only while they live.
    const bool line = m_view, popover = m_popover;
    // A result whose p-value is NaN counts as none for the texts, so m_result and the popover's
    // fields keep the last full test. The picture at the end still receives the result as given.
    if (result && !std::isnan(result->p_value())) {
        m_result = result;
        const QString p = pValueText(result->p_value());
        if (popover) {
            m_ui.testNameField->setText(result->name());
            m_ui.statisticValueField->setText(
                QStringLiteral("%1 = %2").arg(result->statisticName(),
                                              formatted("BottomLineTestStatisticFormatter", result->statisticValue())));
            // C is the critical value, which refreshPopover() fills in at each showing because it
            // depends on the table's level at that time.
            m_ui.isSignificantLabel->setText(
                QStringLiteral("Significant? [ %1 > C ]").arg(result->shortStatisticName()));
            m_ui.pValueField->setText(p);
            m_ui.conclusionText->setText(fullString ? richText(*fullString) : QString());
        }
        if (line) {
            QLabel *info = m_ui.theBottomLineInfo;
            info->setText(QStringLiteral("(%1, %2)").arg(result->shortName(), p));
            setTextColour(info, result->isSignificantAtLevel(significance) ? ds_text_colour(info) : QColor(Qt::gray));
            m_ui.theBottomLineInfoButton->show();
        }
    } else if (line) {
        m_ui.theBottomLineInfo->clear();
        m_ui.theBottomLineInfoButton->hide();
    }
    const qint64 style = DSUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("the_bottom_line_style"));
    if (line)
        for (const auto &[sentence, shownStyle] : {std::pair{m_ui.theBottomLineFriendlyText, 0},
                                                   std::pair{m_ui.theBottomLineNeutralText, 1}}) {
            // Both labels get the same sentence and the style decides which one shows. The setting
            // is read at each update, so a changed one takes effect with the next refresh.
            sentence->setText(shortString);
            sentence->setVisible(style == shownStyle);
        }
    if (popover)
        m_ui.visualizationView->setTest(result);
}

void DSBottomLineViewDelegate::refreshPopover()
{
    DSTable *table = active_table();
    if (!table || !m_popover)
        return;
    const double level = 1 - table->confidence_level();
    // The label states the significance level: a confidence level of 0.95 leaves about 0.05 and
    // reads "Critical value @ 5%:". Rounding removes the binary remainder of the subtraction.
    m_ui.criticalValueLabel->setText(QStringLiteral("Critical value @ %1%:").arg(std::lround(level * 100)));
    // NAN stands for a missing test as well as for a test without a critical value, so one check
    // below blanks both fields.
    const double critical = m_result ? m_result->criticalValueAtLevel(level) : NAN;
    QLabel *value = m_ui.criticalValueField;
    QLabel *verdict = m_ui.isSignificantField;
    if (std::isnan(critical)) {
        value->clear();
        verdict->clear();
        return;
    }
    value->setText(QStringLiteral("C = %1").arg(formatted("BottomLineCriticalValueFormatter", critical)));
    // m_result cannot be null here, since a null one gave NAN and returned above.
    verdict->setText(m_result->isSignificantAtLevel(level) ? QStringLiteral("yes") : QStringLiteral("no"));
}

void DSBottomLineViewDelegate::showDiagnostics(QWidget *anchor)
{
    if (!m_popover)
        return;
    // The same button opens and closes: a click while the popover is visible only closes it.
    if (m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    m_popover->showRelativeToView(anchor ? anchor : the_bottom_line_view(), DSPopover::MinYEdge);
}

bool DSBottomLineViewDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Comparing with the guarded pointer casts it to a popover, which a
    // popover whose destructor has run (its base still sends events) no
    // longer is: ask what the watched object is first.
    if (qobject_cast<DSPopover *>(watched) && watched == m_popover) {
        if (event->type() == QEvent::Show) {
            refreshPopover();
            if (DSStatisticalTestView *picture = visualization_view())
                picture->update();
        } else if (event->type() == QEvent::Hide) {
            // The button belongs to the line, not to the popover, so the line's guarded pointer is
            // asked before the button is touched.
            if (m_view)
                m_ui.theBottomLineInfoButton->setChecked(false);
        }
    }
    // The event is passed on in each case. This filter only watches the popover and does not
    // consume its events.
    return DSStatDocumentViewDelegate::eventFilter(watched, event);
}

void DSBottomLineViewDelegate::setQQPlotQuantiles(const double *values, const int32_t *weights, qint64 count)
{
    if (t_quantiles) {
        // A test computed as a job: its points go with its result (replayed
        // with no weights, they make the same points: every weight 1, at
        // most ds_qq_max_points of them).
        double y[ds_qq_max_points];
        const int64_t n = ds_qq_points(values, weights, count, nullptr, y);
        // Only the first n entries of the buffer were filled. Returning right after this keeps a
        // job away from the covariate pane, which is for the main thread only.
        t_quantiles->assign(y, y + n);
        return;
    }
    if (m_covariate)
        m_covariate->setQQPlotQuantiles(values, weights, count);
}
