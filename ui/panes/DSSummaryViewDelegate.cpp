/*
 * Runs the pane that lists a table's columns beside a picture of the selected ones, with option
 * controls, a confidence slider and a model-building area. Loading binds the widgets, hangs the
 * bottom line and the covariate pane into the layout and connects the controls. A control's action
 * writes to the active table or its columns, then calls a refresh method that reads the state back
 * into the widgets. refreshView() redoes the list, the selection and the rest;
 * refreshSummaryViewNoTable() leaves the list alone. m_isRefreshing is set while widgets are being
 * filled, so that their signals aren't taken for user input.
 */
#include "ui/panes/DSSummaryViewDelegate.h"

#include "model/DSColumnSelection.h"
#include "model/DSDurationFormatter.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSShortNumberFormatter.h"
#include "model/DSSmallNumberFormatter.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/util/ds_decimal.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSSummarySplitViewDelegate.h"
#include "ui/document/ds_pane_ids.h"
#include "ui/ds_nib_views.h"
#include "ui/ds_text_colour.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSCensoringOptionsViewDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSPictureMenuDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSStatsOutlineView.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSSummarySplitViewDelegate.h"
#include "ui/ds_text_colour.h"
#include "ui/panes/DSBottomLineNib.h"
#include "ui/panes/DSCovariateNib.h"
#include "ui/panes/DSPairedDifferencesOptionsViewDelegate.h"
#include "ui/panes/DSScatterplotOptionsViewDelegate.h"
#include "ui/pictures/DSStatPictureView.h"
#include "ui/document/DSPaneInfo.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QSlider>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Returned by filteredIndexOfColumnIndex() for a column the search hides. It must be tested before
// a position is clamped to the list's length, or it would turn into the last row.
constexpr qint64 k_notFound = std::numeric_limits<qint64>::max();
// The narrowest the column list is left when the pictures show again: its
// names and their small pictures.
constexpr int k_minimumListWidth = 240;

// Whether an item of the time-resolution pop-up hides for the smallest
// unit m of the column: the units (and group markers) below the group m is in.
bool timeItemHidden(qint64 tag, qint64 m)
{
    // A negative tag marks a group and carries that group's first unit as its size; -1 is the
    // automatic item, which stays visible.
    const qint64 unit = std::abs(tag);
    if (tag == -1)
        return false;
    // With m = 6 the bound is 5: units 0 to 4 and the marker -5 hide, while unit 5 and the marker
    // -9 stay. Below m = 5 the bound is 0 and nothing hides.
    const qint64 bound = m >= 14 ? 14 : m >= 9 ? 9 : m >= 5 ? 5 : 0;
    return tag < 0 ? unit <= bound : unit < bound;
}

} // namespace

// Made on first use and then kept, so the reference stays good as long as this delegate lives.
const DSShortNumberFormatter &DSSummaryViewDelegate::bigFormatter()
{
    if (!m_bigFormatter)
        m_bigFormatter = std::make_unique<DSShortNumberFormatter>(DSPlatformNumberFormatter::DecimalStyle);
    return *m_bigFormatter;
}

DSSummaryViewDelegate::DSSummaryViewDelegate()
    : m_lilFormatter(std::make_unique<DSSmallNumberFormatter>(DSPlatformNumberFormatter::DecimalStyle)),
      m_outline(std::make_unique<DSStatsOutlineDelegate>(this)),
      m_bottomLine(std::make_unique<DSBottomLineViewDelegate>()),
      m_covariate(std::make_unique<DSCovariateViewDelegate>())
{
    // The covariate pane needs this pointer to call back refreshBuildModelControls() and
    // refreshTutorial() when its own refresh ends.
    m_covariate->setSummary_delegate(this);
    m_bottomLine->setCovariate_delegate(m_covariate.get());
    // This formatter writes the histogram bin widths whose exponent is below -3.
    m_lilFormatter->setUsesScientificFormatter(true);
}

// Members are destroyed after this body has run, so the view lets go of its model while m_outline
// still exists.
DSSummaryViewDelegate::~DSSummaryViewDelegate()
{
    // The outline may outlive the pane by a turn of the event loop.
    if (m_statsTable)
        m_statsTable->setModel(nullptr);
}

const QString DSSummaryViewDelegate::paneId = DSPaneIds::summary;

// The functions in this description capture nothing, so they can be called before a pane object
// exists.
DSPaneInfo DSSummaryViewDelegate::paneInfo()
{
    return {
        .id = paneId,
        .title = QStringLiteral("Summary"),
        .toolbarLabel = QStringLiteral("Summary"),
        .view = QStringLiteral("summary_view"),
        .side = DSPaneInfo::Side::Data,
        .flag = 0x2,
        .make = [] { return std::make_unique<DSSummaryViewDelegate>(); },
        // The pane's own file, the covariate pane's and the bottom line's
        // under its picture, and its option popovers.
        .registerNibs =
            [] {
                // The nested panes and popovers are built from interface files of their own, which
                // are registered here together with the pane's.
                DSSummaryNib::registerNib();
                DSCovariateNib::registerNib();
                DSBottomLineNib::registerNib();
                DSCensoringOptionsViewDelegate::registerNib();
                DSPairedDifferencesOptionsViewDelegate::registerNib();
                DSScatterplotOptionsViewDelegate::registerNib();
            },
        .didChoose = [](DSTable *table) { table->setBuild_model_unlocked(false); },
        .tutorialWillShow =
            [](DSTutorialDelegate *tutorial) {
                // A tour at step 17 or earlier jumps to 18, and a later one is left where it is.
                // Step 18 in turn waits in refreshTutorial() for an active column.
                if (tutorial->current_step() <= 17)
                    tutorial->skipAheadToStep(18);
            },
    };
}

QString DSSummaryViewDelegate::nibName() const
{
    return QStringLiteral("DSStatDocumentSummary");
}

// Null without a document, and also when the document has no table, so the methods here test the
// result before they use it.
DSTable *DSSummaryViewDelegate::active_table() const
{
    return document() ? document()->active_table() : nullptr;
}

// The order matters: the widgets are bound first, since the outline, the splitter rules and the
// two nested panes are attached to them, and the base class takes its turn when everything is in
// place.
void DSSummaryViewDelegate::didLoadNib()
{
    // bind() stops the program when a widget is missing, so the pointers in m_ui need no single
    // null tests once hasViews() is true.
    m_ui = DSSummaryNib::bind(top_level_objects());
    m_summaryView = m_ui.summaryView;
    m_statsTable = m_ui.statsTable;
    m_splitter = m_ui.summarySplitter;
    m_outline->attachOutline(m_ui.statsTable);
    m_ui.statsTable->setSummary_delegate(this);

    // The bottom line sits where the model-building instructions are; the
    // two take turns by the padlock.
    m_bottomLine->setDocument(document());
    // The bottom line is woken before its view is asked for just below.
    m_bottomLine->awakeFromNib();
    QWidget *instructions = m_ui.buildModelInstructions;
    if (QWidget *line = m_bottomLine->the_bottom_line_view()) {
        QLayout *layout = instructions->parentWidget()->layout();
        line->setParent(instructions->parentWidget());
        // The line goes directly after the instructions and takes the spare room with stretch 1.
        // If the instructions weren't an item of this layout, indexOf() would give -1 and the line
        // would land at the front.
        if (auto *box = qobject_cast<QBoxLayout *>(layout))
            box->insertWidget(box->indexOf(instructions) + 1, line, 1);
    }
    // The rules keep showSummaryCharts in step with a drag.
    auto *rules = new DSSummarySplitViewDelegate(m_ui.summarySplitter);
    rules->setSummary_delegate(this);
    m_ui.summarySplitter->setSplitDelegate(rules);
    // Records the width the user dragged the pictures to, for showSummaryGraphics() to restore. A
    // collapsed pane is skipped because its width of 0 would wipe out the remembered one.
    m_splitterObserver = QObject::connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (!graphicsPaneCollapsed())
            m_lastGraphicsPaneWidth = m_splitter->sizes().value(1);
    });
    m_ui.statPicture->setOwner(this);
    (new DSPictureMenuDelegate(document(), m_ui.statPicture))->installMenu(QStringLiteral("export_summary_image_menu"));
    // The covariate pane fills its place under the picture.
    m_covariate->setDocument(document());
    m_covariate->awakeFromNib();
    if (QWidget *covariates = m_covariate->covariate_view())
        m_ui.covariatePane->layout()->addWidget(covariates);
    connectControls();
    DSStatDocumentViewDelegate::didLoadNib();
}

// m_summaryView is set together with m_ui in didLoadNib(), so this is the test to make before
// touching m_ui. It is false until the nib has loaded.
bool DSSummaryViewDelegate::hasViews() const
{
    return m_summaryView != nullptr;
}

DSStatPictureView *DSSummaryViewDelegate::stat_picture() const
{
    return hasViews() ? m_ui.statPicture : nullptr;
}

// Both showOptionView() and refreshTutorial() walk this list. An option view left out of it would
// be neither hidden when another one shows nor disabled during the tour.
std::array<QWidget *, 5> DSSummaryViewDelegate::optionViews() const
{
    return {m_ui.pieChartOptionsView, m_ui.continuousOptionsView, m_ui.timeOptionsView, m_ui.survivalOptionsView,
            m_ui.repeatedMeasuresOptionsView};
}

void DSSummaryViewDelegate::connectControls()
{
    // textEdited reports typing but not setText(), so refreshView() can write the filter back into
    // the field without starting another search.
    QObject::connect(m_ui.columnFilterField, &QLineEdit::textEdited, this,
                     [this](const QString &text) { m_outline->updateFilter(text); });
    // valueChanged also fires when a refresh calls setValue(). Without the test, a refresh would
    // write the slider's rounded value back into the table or column.
    auto slider = [this](QSlider *control, void (DSSummaryViewDelegate::*action)(QSlider *)) {
        QObject::connect(control, &QSlider::valueChanged, this, [this, control, action] {
            if (!is_refreshing())
                (this->*action)(control);
        });
    };
    slider(m_ui.histogramBinSizeSlider, &DSSummaryViewDelegate::selectHistogramResolutionLevel);
    slider(m_ui.confidenceSlider, &DSSummaryViewDelegate::setConfidenceLevel);
    // activated comes from the user's choice and not from a change of index in code, so the
    // pop-ups need no refreshing test.
    auto popUp = [this](QComboBox *control, void (DSSummaryViewDelegate::*action)(QComboBox *)) {
        QObject::connect(control, &QComboBox::activated, this, [this, control, action] { (this->*action)(control); });
    };
    popUp(m_ui.continuousDistributionButton, &DSSummaryViewDelegate::selectContinuousDistribution);
    popUp(m_ui.timeResolutionButton, &DSSummaryViewDelegate::selectTimeResolution);
    popUp(m_ui.treatAsPopupButton, &DSSummaryViewDelegate::setDataType);
    // Actions take the button, or any sender.
    auto button = [this](QAbstractButton *control, auto action) {
        // clicked isn't sent by setChecked(), so refreshes can set the boxes freely. A checkable
        // button has already changed state when the action runs, which is why the toggle methods
        // store isChecked() as it is.
        QObject::connect(control, &QAbstractButton::clicked, this, [this, control, action] { (this->*action)(control); });
    };
    button(m_ui.treatAsCategoriesButton, &DSSummaryViewDelegate::toggleTreatAsCategoriesForSelectedColumns);
    button(m_ui.treatAsSurvivalTimesButton, &DSSummaryViewDelegate::toggleTreatAsSurvivalTimesForSelectedColumns);
    button(m_ui.showMissingButton, &DSSummaryViewDelegate::toggleShowMissing);
    button(m_ui.repeatedMeasuresButton, &DSSummaryViewDelegate::toggleRepeatedMeasures);
    button(m_ui.buildModelLockButton, &DSSummaryViewDelegate::toggleBuildModelUnlocked);
    button(m_ui.censoringConfigureButton, &DSSummaryViewDelegate::showCensoringPopover);
    button(m_ui.buildModelHelpButton, &DSSummaryViewDelegate::openBuildModelHelp);
    button(m_ui.formattingOptionsButton, &DSSummaryViewDelegate::showHideFormattingOptions);
    button(m_ui.summaryGraphicsButton, &DSSummaryViewDelegate::showHideSummaryGraphics);
    QPushButton *build = m_ui.buildModelButton;
    // The build button bypasses this class: the covariate pane holds the model, and it gets the
    // button as the sender.
    QObject::connect(build, &QAbstractButton::clicked, this, [this, build] { m_covariate->runRegression(build); });
}

void DSSummaryViewDelegate::unregisterObservers()
{
    QObject::disconnect(m_splitterObserver);
}

// The nested delegates go first, then the view drops its model, and the base class comes last.
// m_censoring is null unless its popover has been opened.
void DSSummaryViewDelegate::teardown()
{
    m_covariate->teardown();
    m_bottomLine->teardown();
    if (m_censoring)
        m_censoring->teardown();
    if (m_statsTable)
        m_statsTable->setModel(nullptr);
    DSStatDocumentViewDelegate::teardown();
}

// Rebuilds the list of table indexes that match the search and returns its length. It also has a
// side effect: columns the search hides leave the table's selection, so later actions on the
// selection can't change a column the user doesn't see.
qint64 DSSummaryViewDelegate::refreshFilteredColumns()
{
    // Cleared before the table is tested, so that without a table no stale indexes stay behind.
    m_filteredColumns.clear();
    DSTable *table = active_table();
    if (!table)
        return 0;
    for (DSColumn *column : table->columnsMatching(table->column_filter_summary))
        m_filteredColumns.append(column->index());
    // The selection keeps its own order (the order of the user's clicks, or
    // of a menu's list), which need not ascend by index: each hidden column
    // is dropped by itself rather than by a merge of two ascending lists.
    const QSet<qint64> listed(m_filteredColumns.begin(), m_filteredColumns.end());
    DSColumnSelection *selection = table->column_selection();
    for (DSColumn *column : selection->columns())
        if (!listed.contains(column->index()))
            selection->removeColumn(column);
    return m_filteredColumns.size();
}

// Goes from a place in the filtered list to the column itself; a place outside the list gives
// null.
DSColumn *DSSummaryViewDelegate::columnAtFilteredIndex(qint64 position) const
{
    DSTable *table = active_table();
    const qint64 index = columnIndexAtFilteredIndex(position);
    return table && index >= 0 ? table->columnAtIndex(index) : nullptr;
}

// Filtered positions and table indexes are different numbers. If the search leaves columns 2, 5
// and 7, position 1 gives index 5, and position 3 gives -1.
qint64 DSSummaryViewDelegate::columnIndexAtFilteredIndex(qint64 position) const
{
    return position >= 0 && position < m_filteredColumns.size() ? m_filteredColumns[position] : -1;
}

// The way back, by a linear search: with columns 2, 5 and 7 listed, index 7 gives position 2 and
// index 3 gives k_notFound. Note that the opposite direction reports a miss as -1.
qint64 DSSummaryViewDelegate::filteredIndexOfColumnIndex(qint64 index) const
{
    const qsizetype position = m_filteredColumns.indexOf(index);
    return position < 0 ? k_notFound : position;
}

QList<DSColumn *> DSSummaryViewDelegate::selectedColumns() const
{
    DSTable *table = active_table();
    return table ? table->column_selection()->columns() : QList<DSColumn *>{};
}

QList<DSColumn *> DSSummaryViewDelegate::clickedOrSelectedColumns() const
{
    // The plain outline has no clicked row apart from the selection.
    return selectedColumns();
}

// Acts on the view; a caller that wants the table's own selection emptied must do that as well, as
// didDeleteColumnAtIndex() does.
void DSSummaryViewDelegate::deselectAllColumns()
{
    if (m_statsTable)
        m_statsTable->clearSelection();
}

// Moves the selection to the neighbour of a deleted column. An index of -1 names no particular
// column and just clears the selection.
void DSSummaryViewDelegate::didDeleteColumnAtIndex(qint64 index)
{
    DSTable *table = active_table();
    if (!table)
        return;
    table->column_selection()->removeAllColumns();
    if (index == -1) {
        deselectAllColumns();
        return;
    }
    // Looked up before the reload, while the filtered list can still hold the deleted index. With
    // 2, 5 and 7 listed, deleting 5 gives position 1, where the following column then stands.
    qint64 position = filteredIndexOfColumnIndex(index);
    {
        // The guard covers the reload alone, so a refreshView() set off by it returns at once. It
        // is released before the new selection is made.
        QScopedValueRollback guard(m_isRefreshing, true);
        m_outline->reloadData();
    }
    const qint64 count = numberOfFilteredColumns();
    // A column deleted while the search hid it has no place to start from.
    if (position == k_notFound || count == 0)
        return;
    // When the last row was deleted, the choice falls on the new last one: position 2 with 2
    // columns left becomes 1.
    if (position >= count)
        position = count - 1;
    table->column_selection()->addColumn(columnAtFilteredIndex(position));
    refreshSummaryTableSelection(nullptr);
}

// Several rows may be selected, and the first in the selection model's list is brought into sight.
// The covariate table follows, but not when this pane has no list.
void DSSummaryViewDelegate::scrollSummaryTablesToSelectedRows(QObject *sender)
{
    if (!m_statsTable)
        return;
    const QModelIndexList rows = m_statsTable->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        m_statsTable->scrollTo(rows.first());
    m_covariate->scrollCovariateTableToSelectedRows(sender);
}

// The full refresh. A call that arrives while one is running returns at once, which ends loops
// between the widgets' signals and the refresh. The list is reloaded before the selection is
// applied, since the rows to select must exist first.
void DSSummaryViewDelegate::refreshView(QObject *)
{
    if (m_isRefreshing)
        return;
    DSTable *table = active_table();
    if (!table)
        return;
    QScopedValueRollback guard(m_isRefreshing, true);
    if (hasViews())
        m_ui.columnFilterField->setText(table->column_filter_summary);
    m_outline->reloadData();
    refreshSummaryTableSelection(nullptr);
    refreshSummaryViewNoTable(nullptr);
}

// Carries the table's selection over to the list's rows, in that direction, under the refreshing
// flag.
void DSSummaryViewDelegate::refreshSummaryTableSelection(QObject *)
{
    DSTable *table = active_table();
    if (!table || !m_statsTable)
        return;
    // The rollback restores the former value instead of false, so when refreshView() is the caller
    // its own guard stays in force afterwards.
    QScopedValueRollback guard(m_isRefreshing, true);
    if (table->column_selection()->count() == 0)
        m_statsTable->clearSelection();
    else
        m_outline->selectRowsOfSelection(table->column_selection());
}

// Shows one option view and hides the others. Null matches none of them, so it hides the whole
// set.
void DSSummaryViewDelegate::showOptionView(const QWidget *shown)
{
    for (QWidget *options : optionViews())
        options->setVisible(options == shown);
}

// Brings everything but the column list up to date. Actions that leave the list's rows as they are
// call this instead of refreshView().
void DSSummaryViewDelegate::refreshSummaryViewNoTable(QObject *sender)
{
    DSTable *table = active_table();
    if (!table || !hasViews())
        return;
    m_ui.statPicture->update();
    if (table->showSummaryCharts())
        showSummaryGraphics();
    else
        hideSummaryGraphics();

    DSColumn *active = table->active_column();
    const DSColumnSelection *selection = table->column_selection();
    // The order of these tests decides the view. A numeric column treated as categories or as
    // survival times would also pass the numeric test further down, so those two treatments are
    // asked about first.
    if (active && (active->treat_as_categories() || ds_kind_cast<DSIndicatorColumn>(active)))
        showOptionView(m_ui.pieChartOptionsView);
    else if (active && active->treat_as_survival_times())
        showOptionView(m_ui.survivalOptionsView);
    else if (ds_kind_cast<DSTimeColumn>(active))
        showOptionView(m_ui.timeOptionsView);
    else if (ds_kind_cast<DSNumericColumn>(active)) {
        refreshHistogramBinSizeLabel(sender);
        selectItemWithTag(m_ui.continuousDistributionButton, active->continuous_distribution());
        showOptionView(m_ui.continuousOptionsView);
    } else {
        // Repeated measures need at least two columns of one sort: two plain numeric columns
        // qualify, or categories that conform, but not one numeric column beside one of survival
        // times.
        const bool repeated = selection->count() > 1
                              && ((selection->allNumeric() && !selection->anySurvivalTimes() && !selection->anyCategories())
                                  || selection->allConformableCategories());
        showOptionView(repeated ? m_ui.repeatedMeasuresOptionsView : nullptr);
    }
    m_ui.showMissingButton->setChecked(table->boolForKey(QStringLiteral("show_missing_values")));
    // Paired differences imply repeated measures, so the box is shown ticked and locked. The
    // stored repeated_measures value isn't touched and shows again once the paired setting is off.
    const bool paired = table->boolForKey(QStringLiteral("show_paired_differences"));
    m_ui.repeatedMeasuresButton->setEnabled(!paired);
    m_ui.repeatedMeasuresButton->setChecked(paired || table->boolForKey(QStringLiteral("repeated_measures")));
    refreshTutorial(sender);
    refreshTreatAsCategoriesButton(sender);
    refreshTimeResolutionButton(sender);
    refreshCensoringLabel(sender);
    // The covariate pane calls back refreshBuildModelControls() and
    // refreshTutorial() at its end; while it refreshes already, this
    // refresh does so itself.
    if (m_covariate->is_refreshing())
        refreshBuildModelControls(sender);
    else
        m_covariate->refreshView(sender);
    refreshTheBottomLine(sender);
    // The format inspector edits the category when one is chosen.
    m_ui.formattingOptionsButton->setText(table->active_column_category() ? QStringLiteral("Format Category…")
                                                                         : QStringLiteral("Format…"));
    refreshConfidenceViews(sender);
    if (DSDocumentWindowHost *host = document() ? document()->host() : nullptr)
        host->refreshFormattingOptionsForDocument(document());
}

DSTutorialDelegate *DSSummaryViewDelegate::tutorial() const
{
    return DSTutorialDelegate::tutorialOf(document());
}

// Uses the same two steps at which refreshTutorial() disables the option controls; the two must
// change together. Without a tour the step counts as 0.
bool DSSummaryViewDelegate::isPictureDimmedByTutorial() const
{
    const DSTutorialDelegate *tutorial = this->tutorial();
    const qint64 step = tutorial ? tutorial->current_step() : 0;
    return step == 21 || step == 22;
}

// The picture gets the very test the bottom line shows. Shared ownership keeps it alive for the
// caller even if the bottom line moves on to another.
std::shared_ptr<const DSStatisticalTest> DSSummaryViewDelegate::pictureTest() const
{
    return m_bottomLine ? m_bottomLine->shownTest() : nullptr;
}

// Runs without a tour too: the step is then 0, and option controls disabled during the tour are
// enabled again.
void DSSummaryViewDelegate::refreshTutorial(QObject *sender)
{
    DSTutorialDelegate *tutorial = this->tutorial();
    const qint64 step = tutorial ? tutorial->current_step() : 0;
    // The option controls rest while the tour explains the pictures.
    const bool resting = step == 21 || step == 22;
    if (hasViews())
        for (QWidget *options : optionViews())
            resting ? disableViewAndSubviews(options) : enableViewAndSubviews(options);
    DSTable *table = active_table();
    if (!tutorial || !table)
        return;
    // One call makes at most one of these moves. Unlocking the model area takes precedence, even
    // over step 18 with an active column.
    if (step <= 28 && table->build_model_unlocked())
        tutorial->skipAheadToStep(29);
    else if (step == 18 && table->active_column())
        tutorial->stepForward(sender);
}

// Follows the tour's exercise, in which the column named "length" has to be the active one. Step
// 30 moves on when it is; at step 31, leaving it asks for step 29 again.
void DSSummaryViewDelegate::columnSelectionDidChange(QObject *sender)
{
    DSTutorialDelegate *tutorial = this->tutorial();
    DSTable *table = active_table();
    if (!tutorial || !table)
        return;
    const bool outcome = table->active_column() && table->active_column()->name() == QLatin1String("length");
    if (tutorial->current_step() == 30 && outcome)
        tutorial->stepForward(sender);
    else if (tutorial->current_step() == 31 && !outcome)
        tutorial->skipAheadToStep(29);
}

// Sums up the selected columns to decide which treat-as control shows and what it says.
void DSSummaryViewDelegate::refreshTreatAsCategoriesButton(QObject *)
{
    DSTable *table = active_table();
    if (!table || !hasViews())
        return;
    const QList<DSColumn *> columns = table->column_selection()->columns();
    const qsizetype n = columns.size();
    // Among the n selected columns, e can be treated as categories, k are numeric, c are treated
    // as categories and s as survival times. w tells whether one of them supplies the frequency
    // weights in use.
    qsizetype e = 0, k = 0, c = 0, s = 0;
    bool w = false;
    for (DSColumn *column : columns) {
        e += column->canBeTreatedAsCategories();
        k += ds_kind_cast<DSNumericColumn>(column) != nullptr;
        c += column->treat_as_categories();
        s += column->treat_as_survival_times();
        w = w || (column == table->frequency_weights_column() && table->apply_frequency_weights());
    }
    m_ui.treatAsCategoriesButton->setEnabled(e > 0);
    // The box is ticked when the whole selection is treated so: 2 of 3 columns leave it clear. The
    // test c > 0 keeps an empty selection, where 0 >= 0 holds, from ticking it.
    m_ui.treatAsCategoriesButton->setChecked(table->active_column_category() || (c > 0 && c >= n));
    m_ui.treatAsSurvivalTimesButton->setChecked(s > 0 && s >= n);
    QComboBox *popUp = m_ui.treatAsPopupButton;
    // The tags are 0 for categories, 3 for survival times, 2 for frequency weights and 1 for plain
    // numbers, which also stands for a mixed selection. setDataType() reads the same tags.
    selectItemWithTag(popUp, c == n ? 0 : s == n ? 3 : (w && n == 1) ? 2 : 1);
    // A table has one weights column, so that choice needs a single selected column. item() counts
    // rows, not tags, so this relies on the order of the pop-up's items.
    if (auto *items = qobject_cast<QStandardItemModel *>(popUp->model()))
        items->item(2)->setEnabled(n == 1);
    // Numeric columns alone get the pop-up. If none of the selected columns can be categories, the
    // survival box shows; the rest, an empty selection included, falls to the categories box,
    // which is disabled when e is 0.
    const QWidget *shown = n > 0 && k == n ? m_ui.treatAsButtonView
                           : n > 0 && e == 0 ? m_ui.treatAsSurvivalTimesView
                                             : m_ui.treatAsCategoriesView;
    for (QWidget *view : {m_ui.treatAsCategoriesView, m_ui.treatAsSurvivalTimesView, m_ui.treatAsButtonView})
        view->setVisible(view == shown);
}

// Applies the pop-up's choice to the selected columns, with the tags listed in
// refreshTreatAsCategoriesButton().
void DSSummaryViewDelegate::setDataType(QComboBox *sender)
{
    DSTable *table = active_table();
    if (!table)
        return;
    const int tag = sender->currentData().toInt();
    bool weightsChanged = false;
    const QList<DSColumn *> columns = table->column_selection()->columns();
    for (DSColumn *column : columns) {
        // Both flags are written for each column, so that the two treatments exclude each other;
        // tags 1 and 2 clear both.
        column->setTreat_as_categories(tag == 0);
        column->setTreat_as_survival_times(tag == 3);
        if (tag == 2) {
            table->setFrequency_weights_column(column);
            table->setApply_frequency_weights(true);
            weightsChanged = true;
        } else if (column == table->frequency_weights_column()) {
            // A weights column that is given another type stops being the weights, and weighting
            // is switched off with it.
            table->setFrequency_weights_column(nullptr);
            table->setApply_frequency_weights(false);
            weightsChanged = true;
        }
    }
    // Frequency weights change every statistic of the table.
    if (weightsChanged)
        document()->refreshView(sender);
    else
        document()->refreshSummaryViewForColumns(columns);
}

// The document changes the columns; the box itself is set from their state in
// refreshTreatAsCategoriesButton().
void DSSummaryViewDelegate::toggleTreatAsCategoriesForSelectedColumns(QObject *)
{
    if (document())
        document()->toggleTreatAsCategoriesForColumns(selectedColumns());
}

void DSSummaryViewDelegate::toggleTreatAsSurvivalTimesForSelectedColumns(QObject *)
{
    if (document())
        document()->toggleTreatAsSurvivalTimesForColumns(selectedColumns());
}

void DSSummaryViewDelegate::refreshTimeResolutionButton(QObject *)
{
    DSTable *table = active_table();
    auto *column = table ? ds_kind_cast<DSTimeColumn>(table->active_column()) : nullptr;
    QComboBox *popUp = hasViews() ? m_ui.timeResolutionButton : nullptr;
    if (!column || !popUp)
        return;
    // Tag -1 stands for a unit that isn't fixed, whatever unit the column still remembers.
    selectItemWithTag(popUp, column->do_fix_time_unit() ? column->fixed_time_unit() : -1);
    const qint64 m = column->minimumTimeUnit();
    auto *items = qobject_cast<QStandardItemModel *>(popUp->model());
    auto *list = qobject_cast<QListView *>(popUp->view());
    for (int i = 0; i < popUp->count(); ++i) {
        const qint64 tag = popUp->itemData(i).toLongLong();
        // Disabling is finer than hiding. With m = 6, unit 4 is hidden, unit 5 is visible but
        // disabled, and unit 6 can be chosen. Group markers are negative and so stay disabled.
        if (items)
            items->item(i)->setEnabled(tag == -1 || tag >= m);
        if (list)
            list->setRowHidden(i, timeItemHidden(tag, m));
    }
}

// Choosing -1 lifts the fixed unit but leaves its former value stored in the column.
void DSSummaryViewDelegate::selectTimeResolution(QComboBox *sender)
{
    DSTable *table = active_table();
    auto *column = table ? ds_kind_cast<DSTimeColumn>(table->active_column()) : nullptr;
    if (!column)
        return;
    const qint64 tag = sender->currentData().toLongLong();
    column->setDo_fix_time_unit(tag != -1);
    if (tag != -1)
        column->setFixed_time_unit(tag);
    // The summary kept in the column was made with the former unit, so it is dropped before the
    // refresh.
    column->setTemp_summary(nullptr);
    refreshView(sender);
}

void DSSummaryViewDelegate::refreshHistogramBinSizeLabel(QObject *)
{
    DSTable *table = active_table();
    auto *column = table ? ds_kind_cast<DSNumericColumn>(table->active_column()) : nullptr;
    QLabel *label = hasViews() ? m_ui.histogramBinSizeLabel : nullptr;
    if (!column || !label)
        return;
    // The whole column, not the filtered rows: the bins stay put under a filter.
    const ds_stats_s extremes = column->calculateStatsWithMask(nullptr, 0, 1);
    // Copies, because ds_nice_resolution() takes both ends by pointer along with the width it
    // fills in.
    double minimum = extremes.min, maximum = extremes.max;
    ds_decimal_s width{0, 0, 0};
    const unsigned scheme = unsigned(column->resolutionScheme());
    ds_nice_resolution(int(column->histogram_resolution_level()), 7, scheme, &minimum, &maximum, &width);
    const double size = ds_resolution_size(scheme, width);
    if (width.scalar == 0 || extremes.count <= 0)
        label->clear();
    else if (width.exponent >= 5)
        label->setText(bigFormatter().stringFromNumber(size));
    else if (width.exponent < -3)
        label->setText(m_lilFormatter->stringFromNumber(size));
    else {
        std::unique_ptr<DSDurationFormatter> formatter = column->NSNumberFormatter();
        formatter->accommodateExponent(int(width.exponent));
        label->setText(formatter->stringFromNumber(size));
    }
    // setValue() would otherwise run selectHistogramResolutionLevel(), which refreshes the pane
    // and comes back here. The slider holds the level with its sign reversed: level -2 puts it at
    // 2.
    QScopedValueRollback guard(m_isRefreshing, true);
    m_ui.histogramBinSizeSlider->setValue(int(-column->histogram_resolution_level()));
}

void DSSummaryViewDelegate::selectHistogramResolutionLevel(QSlider *sender)
{
    DSTable *table = active_table();
    if (auto *column = table ? ds_kind_cast<DSNumericColumn>(table->active_column()) : nullptr) {
        column->setHistogram_resolution_level(-sender->value());
        refreshSummaryViewNoTable(sender);
    }
}

// Turns a fraction from 0 to 1 into the label's text: 0.004 gives "< 1% censored" and 0.126 gives
// "13% censored". Grey is set for exactly 0, and the pointer must not be null.
QString DSSummaryViewDelegate::censoringText(double f, bool *grey)
{
    *grey = f == 0;
    if (f == 0)
        return QStringLiteral("0 censored");
    if (f < 0.01)
        return QStringLiteral("< 1% censored");
    return QStringLiteral("%1% censored").arg(std::lround(f * 100));
}

void DSSummaryViewDelegate::refreshCensoringLabel(QObject *)
{
    DSTable *table = active_table();
    DSColumn *column = table ? table->active_column() : nullptr;
    QLabel *label = hasViews() ? m_ui.censoringLabel : nullptr;
    if (!column || !column->treat_as_survival_times() || !label)
        return;
    // The share is taken over the rows of the pane's current mask, in contrast to the histogram
    // bins, which use the whole column.
    const DSRowMaskRef mask = getMask();
    const double f = column->fractionOfCensoredObservationsForMask(ds_mask_data(mask), ds_mask_length(mask));
    bool grey = false;
    label->setText(censoringText(f, &grey));
    // The colour is set in both cases, or the label would stay grey after a column without
    // censored rows.
    setTextColour(label, grey ? QColor(Qt::gray) : ds_text_colour(label));
}

void DSSummaryViewDelegate::refreshConfidenceViews(QObject *)
{
    DSTable *table = active_table();
    if (!hasViews())
        return;
    QSlider *slider = m_ui.confidenceSlider;
    QLabel *label = m_ui.confidenceLabel;
    slider->setEnabled(table);
    label->setEnabled(table);
    if (!table)
        return;
    // The level is a fraction. 0.95 shows as 95 on the slider and "95%", while 0.999 rounds to 100
    // on the slider and still reads "99.9%".
    const double level = table->confidence_level();
    // Keeps that rounding out of the table: unguarded, a level of 0.999 would come back from the
    // slider as 1.
    QScopedValueRollback guard(m_isRefreshing, true);
    slider->setValue(int(std::lround(level * 100)));
    label->setText(QStringLiteral("%1%").arg(level * 100, 0, 'g', 3));
}

// Updates just what depends on the level, without reloading the list, as the slider sends many
// values during a drag. The kept summaries are cleared before the repaints are requested.
void DSSummaryViewDelegate::setConfidenceLevel(QSlider *sender)
{
    DSTable *table = active_table();
    if (!table)
        return;
    table->setConfidence_level(sender->value() / 100.0);
    // Category confidence bounds depend on the level.
    for (DSColumn *column : selectedColumns())
        column->setTemp_summary(nullptr);
    if (QWidget *picture = stat_picture())
        picture->update();
    if (m_statsTable)
        m_statsTable->viewport()->update();
    m_covariate->refreshViewsWithConfidence(sender);
    refreshConfidenceViews(sender);
    refreshTheBottomLine(sender);
}

// The model area and the button that replaces it are swapped by the table's stored setting, not by
// the splitter's present sizes. The bottom line itself is refreshed even before the views are
// loaded.
void DSSummaryViewDelegate::refreshTheBottomLine(QObject *sender)
{
    DSTable *table = active_table();
    if (!table)
        return;
    if (hasViews()) {
        m_ui.buildModelView->setVisible(table->showSummaryCharts());
        m_ui.summaryGraphicsButtonView->setVisible(!table->showSummaryCharts());
    }
    m_bottomLine->refreshView(sender);
}

// Sets the padlock, the instructions and the build button. The covariate pane calls it at the end
// of its refresh, and refreshSummaryViewNoTable() does so when that pane is already refreshing.
void DSSummaryViewDelegate::refreshBuildModelControls(QObject *)
{
    DSTable *table = active_table();
    if (!table || !hasViews())
        return;
    const bool shown = table->build_model_unlocked() && table->showSummaryCharts();
    // A model needs an outcome among the selected columns, and each of them
    // must be able to be one.
    const QList<DSColumn *> selected = selectedColumns();
    // The test for an empty selection is needed because std::all_of is true for an empty range.
    const bool outcome = !selected.isEmpty()
                         && std::all_of(selected.begin(), selected.end(), &DSCovariateViewDelegate::canBeModelled);
    const bool enabled = shown && !table->active_column_category() && outcome;
    m_ui.buildModelInstructions->setVisible(shown);
    m_ui.buildModelNumber3Label->setVisible(shown);
    m_ui.buildModelLockButton->setChecked(table->build_model_unlocked());
    m_ui.buildModelLockButton->setText(table->build_model_unlocked() ? QStringLiteral("🔓") : QStringLiteral("🔒"));
    // The build button's click makes the model in the covariate pane; off,
    // it says what it waits for.
    m_ui.buildModelButton->setEnabled(enabled);
    // The first reason that applies is given. A locked area or an enabled button has no tip; the
    // last text is reached when the columns would do but a single category is chosen.
    m_ui.buildModelButton->setToolTip(
        !shown || enabled        ? QString()
        : selected.isEmpty()     ? QStringLiteral("Choose the outcome first: click its column in the list.")
        : !outcome               ? QStringLiteral("A text column can be an outcome only when its texts are treated as categories.")
                                 : QStringLiteral("Choose the outcome's column, not one of its values."));
}

// Needs more than the lock's own redraw: the instructions, the build button and the tour's step
// also depend on this flag.
void DSSummaryViewDelegate::toggleBuildModelUnlocked(QAbstractButton *sender)
{
    if (DSTable *table = active_table()) {
        table->setBuild_model_unlocked(sender->isChecked());
        refreshSummaryViewNoTable(sender);
    }
}

// Just the picture is repainted here, whereas toggleRepeatedMeasures() also has to bring the other
// controls and the bottom line up to date.
void DSSummaryViewDelegate::toggleShowMissing(QAbstractButton *sender)
{
    if (DSTable *table = active_table()) {
        table->setPrimitiveValue(sender->isChecked(), QStringLiteral("show_missing_values"));
        if (QWidget *picture = stat_picture())
            picture->update();
    }
}

void DSSummaryViewDelegate::toggleRepeatedMeasures(QAbstractButton *sender)
{
    if (DSTable *table = active_table()) {
        table->setPrimitiveValue(sender->isChecked(), QStringLiteral("repeated_measures"));
        refreshSummaryViewNoTable(sender);
    }
}

// Applies to the numeric columns in the selection, not just the active one; columns of another
// kind are passed over.
void DSSummaryViewDelegate::selectContinuousDistribution(QComboBox *sender)
{
    for (DSColumn *column : selectedColumns())
        if (ds_kind_cast<DSNumericColumn>(column))
            column->setContinuous_distribution(sender->currentData().toLongLong());
    refreshTheBottomLine(sender);
}

// The popover is built at its first opening and kept for later ones. Without a button from the
// caller it opens at the configure button.
void DSSummaryViewDelegate::showCensoringPopover(QWidget *button)
{
    if (!m_censoring) {
        m_censoring = std::make_unique<DSCensoringOptionsViewDelegate>();
        m_censoring->setOwner(this);
        m_censoring->awakeFromNib();
    }
    m_censoring->showPopoverRelativeToView(button ? button : hasViews() ? m_ui.censoringConfigureButton : nullptr,
                                           DSStatDocumentPopoverViewDelegate::MaxYEdge);
}

void DSSummaryViewDelegate::openBuildModelHelp(QObject *)
{
    // There is no help book to open the anchor "Ostrel_overview_about_models"
    // in; the button that calls this stays hidden.
}

void DSSummaryViewDelegate::showHideFormattingOptions(QObject *sender)
{
    if (DSDocumentContext *document = this->document(); document && document->host())
        document->host()->showHideFormattingOptions(sender);
}

// A collapsed pane is one of width 0 in the splitter's second place. Without a splitter the answer
// is false, so callers that go on to move the divider test m_splitter themselves.
bool DSSummaryViewDelegate::graphicsPaneCollapsed() const
{
    return m_splitter && m_splitter->sizes().value(1) == 0;
}

// The position is the width the list gets. Of 900 in total, 600 gives 600 and 300, and 1000 gives
// 900 and 0, which collapses the pictures. Before the first layout both sizes can be 0, and the
// splitter's own width is used.
void DSSummaryViewDelegate::moveGraphicsDivider(int position)
{
    const int total = m_splitter->sizes().value(0) + m_splitter->sizes().value(1);
    const int width = total > 0 ? total : m_splitter->width();
    m_splitter->setSizes({std::min(position, width), std::max(width - position, 0)});
}

void DSSummaryViewDelegate::showSummaryGraphics()
{
    if (!m_splitter || !graphicsPaneCollapsed())
        return;
    // The pictures are collapsed at this point, so the list's size is the whole width.
    const int total = m_splitter->sizes().value(0);
    const int width = m_lastGraphicsPaneWidth > 0 ? int(m_lastGraphicsPaneWidth) : total / 2;
    // The list keeps room for its names beside the pictures.
    const int listWidth = std::min(std::max(m_splitter->widget(0)->minimumSizeHint().width(), k_minimumListWidth),
                                   total / 2);
    // With a total of 800, a remembered 500 and a small size hint, the list gets 300. A remembered
    // 700 would leave it 100, so it gets 240 instead. If the total is 400, the minimum itself
    // drops to half, 200.
    moveGraphicsDivider(std::max(total - width, listWidth));
}

void DSSummaryViewDelegate::hideSummaryGraphics()
{
    if (!m_splitter || graphicsPaneCollapsed())
        return;
    // Has to be read before the divider moves, since the pane's width is 0 afterwards.
    m_lastGraphicsPaneWidth = m_splitter->sizes().value(1);
    moveGraphicsDivider(m_splitter->sizes().value(0) + m_splitter->sizes().value(1));
}

void DSSummaryViewDelegate::showHideSummaryGraphics(QObject *sender)
{
    if (graphicsPaneCollapsed())
        showSummaryGraphics();
    else
        hideSummaryGraphics();
    // The state reached is stored before the refresh, because refreshSummaryViewNoTable() shows or
    // hides the pictures by this setting and would undo the click with the old value.
    if (DSTable *table = active_table())
        table->setShowSummaryCharts(!graphicsPaneCollapsed());
    refreshView(sender);
}

void DSSummaryViewDelegate::revealColumns(const QList<DSColumn *> &columns)
{
    DSStatsOutlineDelegate *outline = stats_outline_delegate();
    if (!outline || columns.isEmpty())
        return;
    outline->selectColumns(columns, false);
    // A column without a row in the list gives a negative row, and then nothing scrolls.
    if (const int row = outline->rowOfColumn(columns.first()); row >= 0 && stats_table())
        stats_table()->scrollTo(outline->index(row, 0));
}

void DSSummaryViewDelegate::expandColumn(DSColumn *column)
{
    QTreeView *outline = stats_table();
    if (outline && stats_outline_delegate())
        outline->expand(stats_outline_delegate()->itemOfColumn(column));
}

