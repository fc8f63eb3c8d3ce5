/*
 * Connects the covariate half of a document window to the active table: an outline of columns, a
 * picture, and a set of option panels below one another's control. Settings live in the table, not
 * here; an action writes its control's value there and then runs a refresh, which reads the table
 * back into the widgets. didLoadNib has to bind the widgets before that works, and most methods
 * return quietly when there is no table or no views. Selecting columns decides the option panel
 * and the place of the partition button, while runRegression turns the selected columns and the
 * checked covariates into a stored model.
 */
#include "ui/panes/DSCovariateViewDelegate.h"

#include "charts/DSCovariateMultipleSurvivalCurvePainter.h"
#include "charts/DSCovariatePicturePainter.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnCondition.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataRoot.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSNumericColumnCategory.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTextColumnCategory.h"
#include "model/DSTimeColumn.h"
#include "model/DSTimeColumnCategory.h"
#include "platform/predicate/DSPredicateValue.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSSplitter.h"
#include "ui/ds_nib_views.h"
#include "ui/panes/DSCovariateMenuDelegate.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSPairedDifferencesOptionsViewDelegate.h"
#include "ui/panes/DSPictureMenuDelegate.h"
#include "ui/panes/DSResultTableColumnMenus.h"
#include "ui/panes/DSScatterplotOptionsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/pictures/DSCovariatePictureView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

// The tag buttons inside a view: each on exactly when its tag is the value.
void checkTagButtonsOf(QWidget *view, qint64 value)
{
    // Tolerates a null view, so a button group absent from the nib leaves nothing to do.
    if (!view)
        return;
    // findChildren searches nested widgets too. A button without a tag property reads as 0 and so
    // counts as the button for value 0. With tags 0, 1, 2 and value 1, the second is checked and
    // the others are cleared.
    for (QAbstractButton *button : view->findChildren<QAbstractButton *>())
        button->setChecked(button->property("tag").toLongLong() == value);
}

// The value a category stands for, as the missing-values sheet proposes it.
DSPredicateValue missingValueOfCategory(const DSColumnCategory *category)
{
    if (auto *number = ds_kind_cast<DSNumericColumnCategory>(category))
        return DSPredicateValue::fromNumber(number->value());
    if (auto *text = ds_kind_cast<DSTextColumnCategory>(category))
        return DSPredicateValue::fromString(text->value());
    if (auto *time = ds_kind_cast<DSTimeColumnCategory>(category))
        return DSPredicateValue::fromDate(time->value());
    // A category of some other kind yields a default-constructed value, so the result list still
    // gets one entry per category.
    return {};
}

} // namespace

// m_outline exists from construction on and is attached to its tree view later, in didLoadNib.
// That is why methods here call it without a null check but do test covariates_table().
DSCovariateViewDelegate::DSCovariateViewDelegate()
    : m_outline(std::make_unique<DSCovariateOutlineDelegate>(this))
{
}

DSCovariateViewDelegate::~DSCovariateViewDelegate()
{
    // The outline may outlive the pane by a turn of the event loop.
    if (QTreeView *outline = covariates_table())
        outline->setModel(nullptr);
}

QString DSCovariateViewDelegate::nibName() const
{
    return QStringLiteral("DSStatDocumentCovariate");
}

DSTable *DSCovariateViewDelegate::active_table() const
{
    // Null without a document, which is why callers test the result before reading any setting.
    return document() ? document()->active_table() : nullptr;
}

// m_covariateView doubles as the sign that the nib is bound. The accessors below go through this
// test because the pointers in m_ui mean nothing before didLoadNib has filled them.
bool DSCovariateViewDelegate::hasViews() const
{
    return m_covariateView != nullptr;
}

QWidget *DSCovariateViewDelegate::covariate_view() const
{
    return m_covariateView;
}

QTreeView *DSCovariateViewDelegate::covariates_table() const
{
    return hasViews() ? m_ui.covariatesTable : nullptr;
}

DSCovariatePictureView *DSCovariateViewDelegate::covariate_picture() const
{
    return hasViews() ? m_ui.covariatePicture : nullptr;
}

// The panels that exclude one another. showOptionPanel walks this list to hide the ones not
// wanted, so a new panel must be added here and the array size raised, or it would stay as the nib
// left it.
std::array<QWidget *, 9> DSCovariateViewDelegate::optionPanels() const
{
    return {m_ui.continuousDistributionOptionsView, m_ui.proportionBarsOptionsView,
            m_ui.continuousCovariatesOptionsView,   m_ui.covariateBarChartOptionsView,
            m_ui.timeColumnBarChartOptionsView,     m_ui.timeColumnCovariateOptionsView,
            m_ui.survivalCovariateOptionsView,      m_ui.survivalCurveOptionsView,
            m_ui.survivalMultipleCurveOptionsView};
}

// Width at which the outline needs no horizontal scrolling: both frame edges, room for a vertical
// scroll bar and the header's sections. With a frame of 1, a scroll bar of 16 and sections of 52
// and 110, it gives 2 + 16 + 162 = 180. Returns 0 before the views exist.
int DSCovariateViewDelegate::outlineWidth() const
{
    QTreeView *outline = covariates_table();
    if (!outline)
        return 0;
    int width = 2 * outline->frameWidth() + outline->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int section = 0; section < outline->header()->count(); ++section)
        width += outline->header()->sectionSize(section);
    return width;
}

void DSCovariateViewDelegate::didLoadNib()
{
    m_ui = DSCovariateNib::bind(top_level_objects());
    // Set straight after binding, since covariates_table() and outlineWidth() return null and 0
    // until this pointer is there.
    m_covariateView = m_ui.covariateView;
    {
        QTreeView *outline = m_ui.covariatesTable;
        m_outline->attachOutline(outline);
        // The check boxes share the first column with the open indicators.
        outline->header()->setSectionResizeMode(QHeaderView::Interactive);
        outline->setIndentation(14);
        outline->setColumnWidth(0, 52);
        outline->setColumnWidth(1, 110);
        // A statistic's column is as wide as its header's title, or as a
        // number of the formatters' few digits where that is wider.
        const int number = outline->fontMetrics().horizontalAdvance(QStringLiteral("-0.0000")) + 12;
        // Starts at 2 because the first two columns have just received fixed starting widths. If a
        // number needs 55 pixels and the title 70, the column gets 70; a shorter title leaves it
        // at 55.
        for (int section = 2; section < m_outline->columnCount(); ++section)
            outline->setColumnWidth(section, std::max(number, outline->header()->sectionSizeHint(section)));
        QObject::connect(outline, &QWidget::customContextMenuRequested, this,
                         [this](const QPoint &position) { showContextMenu(position); });
        // The header's menu chooses the columns shown: the window's covariate
        // column-visibility menu.
        outline->header()->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(outline->header(), &QWidget::customContextMenuRequested, this, [outline](const QPoint &at) {
            // The menu belongs to the window rather than to this pane, so it is looked up by
            // object name at the moment of the click. If the window has no such menu, the click
            // does nothing.
            if (QMenu *menu = outline->window()->findChild<QMenu *>(QStringLiteral("covariate_table_column_menu")))
                menu->popup(outline->header()->mapToGlobal(at));
        });
    }
    m_menu = std::make_unique<DSCovariateMenuDelegate>(document());
    DSCovariatePictureView *picture = m_ui.covariatePicture;
    picture->setOwner(this);
    picture->awakeFromNib();
    (new DSPictureMenuDelegate(document(), picture))->installMenu(QStringLiteral("export_covariate_image_menu"));
    // Has to follow the column widths set above, because outlineWidth() sums them. QSplitter
    // treats these sizes as proportions when their sum differs from its real width.
    m_ui.covariateSplitter->setSizes({outlineWidth(), 480});
    // A list narrowed and widened again shows its names, not the
    // statistics it was scrolled to meanwhile.
    QObject::connect(m_ui.covariateSplitter, &QSplitter::splitterMoved, this,
                     [this] { m_ui.covariatesTable->horizontalScrollBar()->setValue(0); });
    // Runs after the binding, as it reads the buttons and pop-ups through m_ui.
    connectControls();
    DSStatDocumentViewDelegate::didLoadNib();
}

// Listens to textEdited, activated and clicked, which Qt emits for user input and not for setText,
// setCurrentIndex or setChecked. A refresh can therefore write into the controls without setting
// off their actions. Switching to signals such as toggled or currentIndexChanged would lose that.
void DSCovariateViewDelegate::connectControls()
{
    QObject::connect(m_ui.covariateFilterField, &QLineEdit::textEdited, this,
                     [this](const QString &text) { updateFilter(text); });
    auto popUp = [this](QComboBox *control, void (DSCovariateViewDelegate::*action)(QComboBox *)) {
        QObject::connect(control, &QComboBox::activated, this, [this, control, action] { (this->*action)(control); });
    };
    popUp(m_ui.continuousDistributionButton, &DSCovariateViewDelegate::selectContinuousDistribution);
    popUp(m_ui.proportionBarTypeButton, &DSCovariateViewDelegate::selectProportionBarType);
    // These four pop-ups sit in different option panels but edit one setting, bar_chart_type;
    // refreshControlStates brings the others into line after a change.
    for (QComboBox *types : {m_ui.barChartTypeButton, m_ui.timeBarChartTypeButton, m_ui.timeCovariateBarChartTypeButton,
                             m_ui.survivalCovariateBarChartTypeButton})
        popUp(types, &DSCovariateViewDelegate::selectBarChartType);
    // Actions take the button, or any sender.
    auto button = [this](QAbstractButton *control, auto action) {
        QObject::connect(control, &QAbstractButton::clicked, this, [this, control, action] { (this->*action)(control); });
    };
    button(m_ui.sortByPrevalenceButton, &DSCovariateViewDelegate::toggleSortByPrevalence);
    button(m_ui.timeSortByPrevalenceButton, &DSCovariateViewDelegate::toggleSortByPrevalence);
    button(m_ui.sortByLowerCiButton, &DSCovariateViewDelegate::setSortByLowerConfidenceBound);
    button(m_ui.survivalShowConstantHazardLineButton, &DSCovariateViewDelegate::setShowConstantHazardLine);
    button(m_ui.survivalShowMediansButton, &DSCovariateViewDelegate::setShowSurvivalMedians);
    button(m_ui.survivalShowConfidenceBandButton, &DSCovariateViewDelegate::setShowConfidenceBands);
    // The buttons are collected once, now. One added to the view later would have no action, and
    // each needs a tag property, since the tag is what gets stored.
    for (QAbstractButton *item : m_ui.continuousCovariatesButtonsView->findChildren<QAbstractButton *>())
        button(item, &DSCovariateViewDelegate::setCovariateGraphType);
    for (QAbstractButton *item : m_ui.pairedDifferencesButtonsView->findChildren<QAbstractButton *>())
        button(item, &DSCovariateViewDelegate::setPairedDifferencesGraphType);
    button(m_ui.covariateDeselectButton, &DSCovariateViewDelegate::deselectCovariates);
    button(m_ui.covariateTreatAsCategoriesButton, &DSCovariateViewDelegate::toggleTreatAsCategories);
    button(m_ui.covariateCheckButton, &DSCovariateViewDelegate::selectAllVisible);
    button(m_ui.covariateUncheckButton, &DSCovariateViewDelegate::deselectAllVisible);
    button(m_ui.covariatePartitionButton, &DSCovariateViewDelegate::showPartitionPopover);
}

// Releases what depends on the views before the base class tears down. Each popover delegate is
// torn down first and then destroyed; as the pointers end up null, a second call skips them. The
// outline's model is detached while m_outline is still alive.
void DSCovariateViewDelegate::teardown()
{
    if (m_scatterplot)
        m_scatterplot->teardown();
    m_scatterplot.reset();
    if (m_paired)
        m_paired->teardown();
    m_paired.reset();
    if (QTreeView *outline = covariates_table())
        outline->setModel(nullptr);
    DSStatDocumentViewDelegate::teardown();
}

// Filtered columns.

qint64 DSCovariateViewDelegate::refreshFilteredColumns()
{
    // Emptied before the table is checked, so that without a table no positions from an earlier
    // one survive.
    m_filteredColumns.clear();
    DSTable *table = active_table();
    if (!table)
        return 0;
    // Keeps column indexes rather than pointers; filteredColumnAtIndex looks the column up again
    // at each use. If the filter matches columns 2, 5 and 9, position 1 means column 5.
    for (DSColumn *column : table->columnsMatching(table->column_filter_covariate))
        m_filteredColumns.append(column->index());
    // The selection keeps its own order: each hidden column is dropped by
    // itself.
    const QSet<qint64> listed(m_filteredColumns.begin(), m_filteredColumns.end());
    DSColumnSelection *selection = table->covariate_selection();
    // Keeps the selection within the listed columns, so that hidden covariates do not go on
    // shaping the picture. With 2, 5 and 9 listed and 5 and 7 selected, 7 is dropped and 5 stays.
    for (DSColumn *column : selection->columns())
        if (!listed.contains(column->index()))
            selection->removeColumn(column);
    return m_filteredColumns.size();
}

// Takes a position in the filtered list, not a column index, and returns null for a position
// outside it. Positions hold until the next refreshFilteredColumns, which renumbers them.
DSColumn *DSCovariateViewDelegate::filteredColumnAtIndex(qint64 position) const
{
    DSTable *table = active_table();
    if (!table || position < 0 || position >= m_filteredColumns.size())
        return nullptr;
    return table->columnAtIndex(m_filteredColumns[position]);
}

// The inverse of filteredColumnAtIndex: with 2, 5 and 9 listed, index 9 gives 2. A column the
// filter hides gives -1.
qint64 DSCovariateViewDelegate::filteredIndexOfColumnIndex(qint64 index) const
{
    return m_filteredColumns.indexOf(index);
}

// Refreshes.

void DSCovariateViewDelegate::refreshView(QObject *sender)
{
    // Updating the widgets below can lead back here; the flag ends such a nested call at once.
    if (m_isRefreshing)
        return;
    DSTable *table = active_table();
    if (!table || !hasViews())
        return;
    // The rollback restores the flag on each way out of the method.
    QScopedValueRollback guard(m_isRefreshing, true);
    DSColumn *active = table->active_column();
    // The distribution belongs to a numeric column, so for another kind of active column the
    // pop-up keeps the item it had.
    if (auto *numeric = ds_kind_cast<DSNumericColumn>(active))
        selectItemWithTag(m_ui.continuousDistributionButton, numeric->continuous_distribution());
    // setText moves the cursor to the end of the field. updateFilter calls this method while the
    // user types, and by then the table already holds the typed text, so the comparison spares the
    // cursor.
    if (QLineEdit *field = m_ui.covariateFilterField; field->text() != table->column_filter_covariate)
        field->setText(table->column_filter_covariate);
    QTreeView *outline = m_ui.covariatesTable;
    // The columns the View menu's Covariate Table submenu shows; the check
    // boxes always show.
    const qint64 mask = table->integerForKey(QStringLiteral("covariate_table_column_mask"));
    // Each menu item owns a bit in the mask. An item with bit 4 is shown for mask 6 (6 & 4 = 4)
    // and hidden for mask 3 (3 & 4 = 0). Items with no bit, or with no section in this outline,
    // are left alone.
    for (const auto &info : DSCovariateTableColumnMenuDelegate(document()).menuItemInfo())
        if (const int section = m_outline->sectionOfIdentifier(info.identifier); section >= 0 && info.mask != 0)
            outline->setColumnHidden(section, (info.mask & mask) == 0);
    // The reload comes before the selection, since the selection is built from the model indexes
    // of the rows as they are after it.
    m_outline->reloadData();
    refreshCovariateTableSelection(sender);
    // Covariates can be picked when there is an active column to compare them with, or while a
    // model is being built.
    outline->setEnabled(active || table->build_model_unlocked());
    refreshCovariateScatterplotAndButtons(sender);
    if (m_summary) {
        m_summary->refreshBuildModelControls(sender);
        m_summary->refreshTutorial(sender);
    }
}

// Copies the table's covariate selection into the tree view. The table is the authority here;
// whatever the view had selected is replaced.
void DSCovariateViewDelegate::refreshCovariateTableSelection(QObject *)
{
    DSTable *table = active_table();
    QTreeView *outline = covariates_table();
    if (!table || !outline)
        return;
    // When refreshView is the caller the flag is already true, and the rollback puts back true
    // rather than false, so the outer refresh stays guarded.
    QScopedValueRollback guard(m_isRefreshing, true);
    const DSColumnSelection *selection = table->covariate_selection();
    QItemSelection rows;
    auto add = [&](const QModelIndex &item) {
        // A range from the item to the last column selects the whole row.
        // scrollCovariateTableToSelectedRows relies on this, as selectedRows() reports a row only
        // if all its columns are selected.
        if (item.isValid())
            rows.select(item, item.siblingAtColumn(m_outline->columnCount() - 1));
    };
    for (qsizetype i = 0; i < selection->count(); ++i) {
        const QModelIndex item = m_outline->itemOfColumn(selection->columnAtIndex(i));
        const auto categories = selection->categoriesAtIndex(i);
        // A column selected as a whole has no categories listed and gets its own row selected. One
        // with chosen categories is expanded and has those category rows selected in place of its
        // own.
        if (categories.isEmpty()) {
            add(item);
            continue;
        }
        if (item.isValid())
            outline->expand(item);
        for (const auto &category : categories)
            add(m_outline->itemOfCategory(category.get()));
    }
    if (rows.isEmpty())
        outline->clearSelection();
    else
        outline->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

QWidget *DSCovariateViewDelegate::optionPanelForSelection(bool *pairedButtons) const
{
    *pairedButtons = false;
    DSTable *table = active_table();
    // While a model is being built no option panel applies, whatever is selected.
    if (!table || table->build_model_unlocked())
        return nullptr;
    const DSColumnSelection *columns = table->column_selection();
    const DSColumnSelection *covariates = table->covariate_selection();
    const qsizetype n = covariates->count();
    // With an active column, three or more covariates get no option panel.
    const bool few = n == 1 || n == 2;
    DSColumn *active = table->active_column();
    auto survivalPanel = [&] {
        // The painter is made just to be asked whether it would draw this pair of selections; the
        // panel then matches the kind of picture.
        DSCovariateMultipleSurvivalCurvePainter painter;
        return painter.willDrawColumns(*columns, *covariates) ? m_ui.survivalMultipleCurveOptionsView
                                                              : m_ui.survivalCovariateOptionsView;
    };
    // This test and the survival test must come before the numeric and time casts below. A numeric
    // column treated as categories would otherwise be taken by the numeric branch and get the
    // distribution or scatterplot options.
    if (active && (active->treat_as_categories() || ds_kind_cast<DSIndicatorColumn>(active))) {
        if (n == 0)
            return m_ui.covariateBarChartOptionsView;
        // No panel appears while temp_summary is not there. covariatePictureDidRender asks again
        // after a rendering, so the panel can follow later.
        return few && active->temp_summary() ? m_ui.proportionBarsOptionsView : nullptr;
    }
    if (active && active->treat_as_survival_times()) {
        if (n == 0)
            return m_ui.survivalCurveOptionsView;
        return few ? survivalPanel() : nullptr;
    }
    if (ds_kind_cast<DSNumericColumn>(active)) {
        if (n == 0)
            return m_ui.continuousDistributionOptionsView;
        return few ? m_ui.continuousCovariatesOptionsView : nullptr;
    }
    if (ds_kind_cast<DSTimeColumn>(active)) {
        if (n == 0)
            return m_ui.timeColumnBarChartOptionsView;
        return few ? m_ui.timeColumnCovariateOptionsView : nullptr;
    }
    // Reached without an active column, or with one that no branch above claimed. From here on the
    // properties shared by the whole column selection decide.
    if (columns->count() == 0)
        return nullptr;
    // The paired buttons replace the ordinary graph buttons only for exactly two columns with the
    // table's setting on; with three numeric columns the same panel keeps its usual buttons.
    if (columns->allNumeric() && !columns->anyCategories() && !columns->anySurvivalTimes()) {
        *pairedButtons = table->boolForKey(QStringLiteral("show_paired_differences")) && columns->count() == 2;
        return m_ui.continuousCovariatesOptionsView;
    }
    if (columns->allCategories() || columns->allIndicator())
        return m_ui.proportionBarsOptionsView;
    if (columns->allTime() && !columns->anySurvivalTimes())
        return m_ui.timeColumnCovariateOptionsView;
    if (columns->allSurvivalTimes())
        return survivalPanel();
    return nullptr;
}

// Null hides all the panels. The choice is remembered in m_shownPanel, which placePartitionView
// and covariatePictureDidRender compare against, so panels should not be switched by other means.
void DSCovariateViewDelegate::showOptionPanel(QWidget *shown, bool pairedButtons)
{
    m_shownPanel = shown;
    for (QWidget *panel : optionPanels())
        panel->setVisible(panel == shown);
    m_ui.continuousCovariatesButtonsView->setVisible(!pairedButtons);
    m_ui.pairedDifferencesButtonsView->setVisible(pairedButtons);
}

void DSCovariateViewDelegate::refreshCovariateScatterplotAndButtons(QObject *)
{
    DSTable *table = active_table();
    if (!table || !hasViews())
        return;
    const DSColumnSelection *covariates = table->covariate_selection();
    const qsizetype n = covariates->count();
    qsizetype treated = 0;
    bool allCan = n > 0;
    for (DSColumn *covariate : covariates->columns()) {
        // The flag adds 0 or 1, so the sum counts the covariates treated as categories.
        treated += covariate->treat_as_categories();
        allCan = allCan && covariate->canBeTreatedAsCategories();
    }
    // With two of three covariates treated the button is off; it goes on when the third is treated
    // too.
    m_ui.covariateTreatAsCategoriesButton->setChecked(treated == n);
    // A single covariate that cannot be treated as categories disables the button for the whole
    // selection, and so does an empty selection, because allCan starts out as n > 0.
    m_ui.covariateTreatAsCategoriesButton->setEnabled(allCan);
    const bool unlocked = table->build_model_unlocked();
    // The two button rows take turns: selecting belongs to browsing, checking to building a model.
    m_ui.covariateSelectButtonsView->setVisible(!unlocked);
    m_ui.covariateCheckButtonsView->setVisible(unlocked);
    const qsizetype checked = table->numberOfColumnsInCovariateSet();
    m_ui.covariateCheckButton->setEnabled(unlocked);
    m_ui.covariateUncheckButton->setEnabled(unlocked && checked > 0);
    m_ui.covariateUncheckButton->setText(QStringLiteral("Uncheck %1").arg(checked));
    m_ui.covariateDeselectButton->setEnabled(n > 0);
    m_ui.covariatePicture->relayout(style());
    bool pairedButtons = false;
    QWidget *panel = optionPanelForSelection(&pairedButtons);
    // Must precede placePartitionView, which reads the m_shownPanel set here.
    showOptionPanel(panel, pairedButtons);
    refreshControlStates();
    placePartitionView(panel && panel == m_ui.continuousCovariatesOptionsView);
}

// Reads the stored settings back into the option controls. The table is used without a check, so
// the caller has to make sure there is one, as refreshCovariateScatterplotAndButtons does.
void DSCovariateViewDelegate::refreshControlStates()
{
    DSTable *table = active_table();
    QScopedValueRollback guard(m_isRefreshing, true);
    checkTagButtonsOf(m_ui.continuousCovariatesButtonsView, table->integerForKey(QStringLiteral("covariate_graph_type")));
    checkTagButtonsOf(m_ui.pairedDifferencesButtonsView,
                      table->integerForKey(QStringLiteral("paired_differences_graph_type")));
    const qint64 barChartType = table->integerForKey(QStringLiteral("bar_chart_type"));
    const qint64 proportionBarType = table->integerForKey(QStringLiteral("proportion_bar_type"));
    const bool prevalence = table->boolForKey(QStringLiteral("sort_by_prevalence"));
    m_ui.sortByLowerCiButton->setChecked(table->boolForKey(QStringLiteral("sort_by_lower_ci")));
    // Sorting by the lower bound is offered only with an active column category and a bar type
    // other than 0.
    m_ui.sortByLowerCiButton->setVisible(table->active_column_category() && proportionBarType != 0);
    selectItemWithTag(m_ui.proportionBarTypeButton, proportionBarType);
    for (QCheckBox *box : {m_ui.sortByPrevalenceButton, m_ui.timeSortByPrevalenceButton})
        box->setChecked(prevalence);
    selectItemWithTag(m_ui.barChartTypeButton, barChartType);
    // These pop-ups distinguish just 2 from the rest. A stored 1 selects 1 in barChartTypeButton
    // but 0 here, and the stored value itself is not changed.
    for (QComboBox *popUp : {m_ui.timeBarChartTypeButton, m_ui.timeCovariateBarChartTypeButton,
                             m_ui.survivalCovariateBarChartTypeButton})
        selectItemWithTag(popUp, barChartType == 2 ? 2 : 0);
    m_ui.survivalShowConstantHazardLineButton->setChecked(table->show_constant_hazard_line);
    m_ui.survivalShowMediansButton->setChecked(table->boolForKey(QStringLiteral("show_survival_medians")));
    // Shares bar_chart_type with the pop-ups: 2 means the band is on, the same coding that
    // setShowConfidenceBands writes.
    m_ui.survivalShowConfidenceBandButton->setChecked(barChartType == 2);
}

// There is a single partition view, moved into whichever panel needs it. graphButtons says that
// the continuous covariates panel is the one shown; the remaining cases are told from
// m_shownPanel. A panel with no use for a partition leaves the view hidden.
void DSCovariateViewDelegate::placePartitionView(bool graphButtons)
{
    DSTable *table = active_table();
    if (!table)
        return;
    QWidget *partition = m_ui.covariatePartitionView;
    QWidget *container = nullptr;
    if (graphButtons)
        container = m_ui.continuousCovariatesOptionsView;
    else if (m_shownPanel == m_ui.proportionBarsOptionsView && !table->active_column_category())
        container = m_ui.proportionBarsOptionsView;
    else if (m_shownPanel == m_ui.timeColumnCovariateOptionsView || m_shownPanel == m_ui.survivalCovariateOptionsView)
        container = m_shownPanel;
    if (!container) {
        partition->hide();
        return;
    }
    addSubview(partition, container);
    const DSColumnSelection *columns = table->column_selection();
    bool enabled = enablePartitionForColumns(columns, table->covariate_selection());
    // enablePartitionForColumns refuses more than one column, yet for several numeric columns the
    // button opens the paired differences options instead of a partition, so it is enabled here.
    if (!table->active_column() && columns->count() >= 2 && columns->allNumeric())
        enabled = true;
    m_ui.covariatePartitionButton->setEnabled(enabled);
}

void DSCovariateViewDelegate::addSubview(QWidget *view, QWidget *container)
{
    if (!view || !container)
        return;
    // A view already in place is not added again, which would move it within the layout on each
    // refresh.
    if (view->parentWidget() != container) {
        view->setParent(container);
        // Without a layout the view goes to the right edge at its old height: a view 80 wide in a
        // container 300 wide lands at x = 220.
        if (QLayout *layout = container->layout())
            layout->addWidget(view);
        else
            view->move(container->width() - view->width(), view->y());
    }
    // Qt hides a widget when its parent changes, and placePartitionView may have hidden it
    // earlier, so it has to be shown explicitly.
    view->show();
}

// A lighter path for a changed confidence level. The painter says whether its size or just its
// drawing depends on the level, and the outline is repainted without a reload, which keeps its
// rows and selection.
void DSCovariateViewDelegate::refreshViewsWithConfidence(QObject *)
{
    DSTable *table = active_table();
    DSCovariatePictureView *picture = covariate_picture();
    if (table && picture)
        if (DSCovariatePicturePainter *painter =
                picture->painterForColumns(*table->column_selection(), *table->covariate_selection())) {
            if (painter->confidenceAffectsMinimumSize())
                picture->relayout(style());
            if (painter->confidenceAffectsDrawing())
                picture->update();
        }
    if (QTreeView *outline = covariates_table())
        outline->viewport()->update();
}

// Actions.

void DSCovariateViewDelegate::storeAndRefresh(const char *key, const QVariant &value,
                                              void (DSCovariateViewDelegate::*refresh)(QObject *), QObject *sender)
{
    DSTable *table = active_table();
    // A change that arrives during a refresh is dropped: nothing is stored and no further refresh
    // starts.
    if (!table || is_refreshing())
        return;
    // Stored before the refresh runs, because the refresh reads its values from the table.
    table->setPrimitiveValue(value, QString::fromLatin1(key));
    (this->*refresh)(sender);
}

// The filter is stored first, as refreshView takes it from the table. Afterwards the active
// covariate is scrolled into view if it is still listed; one that the filter hides has no valid
// item and the outline stays where it is.
void DSCovariateViewDelegate::updateFilter(const QString &text)
{
    DSTable *table = active_table();
    if (!table)
        return;
    table->column_filter_covariate = text;
    refreshView(nullptr);
    if (const QModelIndex item = m_outline->itemOfColumn(table->active_covariate()); item.isValid())
        if (QTreeView *outline = covariates_table())
            outline->scrollTo(item);
}

// Checks the columns the filter lists and leaves the rest of the covariate set as it was, so
// several filters in turn can build up one set.
void DSCovariateViewDelegate::selectAllVisible(QObject *sender)
{
    DSTable *table = active_table();
    if (!table)
        return;
    // The selected columns are the outcomes of the model being built: an
    // outcome is never a regressor of its own model.
    const QList<DSColumn *> outcomes = table->column_selection()->columns();
    for (qint64 i = 0; i < numberOfFilteredColumns(); ++i)
        if (DSColumn *column = filteredColumnAtIndex(i);
            column && canBeModelled(column) && !outcomes.contains(column))
            table->addColumnToCovariateSet(column);
    refreshView(sender);
}

// Unlike selectAllVisible this does not ask canBeModelled, so a column that was checked and has
// since become unfit for a model can still be removed.
void DSCovariateViewDelegate::deselectAllVisible(QObject *sender)
{
    DSTable *table = active_table();
    if (!table)
        return;
    for (qint64 i = 0; i < numberOfFilteredColumns(); ++i)
        if (DSColumn *column = filteredColumnAtIndex(i))
            table->removeColumnFromCovariateSet(column);
    refreshView(sender);
}

// Refreshes through the document rather than just this pane, since the covariate selection is the
// table's and not private to this view.
void DSCovariateViewDelegate::deselectCovariates(QObject *)
{
    DSTable *table = active_table();
    if (!table || !document())
        return;
    table->covariate_selection()->removeAllColumns();
    document()->refreshView(covariates_table());
}

void DSCovariateViewDelegate::toggleTreatAsCategories(QObject *)
{
    DSTable *table = active_table();
    if (table && document() && table->covariate_selection()->count() > 0)
        document()->toggleTreatAsCategoriesForColumns(table->covariate_selection()->columns());
}

// The stored number is the data of the chosen item, not its position, so items can be reordered
// without changing what a saved setting means.
void DSCovariateViewDelegate::selectBarChartType(QComboBox *sender)
{
    storeAndRefresh("bar_chart_type", qlonglong(sender->currentData().toLongLong()),
                    &DSCovariateViewDelegate::refreshCovariateScatterplotAndButtons, sender);
}

void DSCovariateViewDelegate::toggleSortByPrevalence(QAbstractButton *sender)
{
    storeAndRefresh("sort_by_prevalence", sender->isChecked(),
                    &DSCovariateViewDelegate::refreshCovariateScatterplotAndButtons, sender);
}

void DSCovariateViewDelegate::setSortByLowerConfidenceBound(QAbstractButton *sender)
{
    storeAndRefresh("sort_by_lower_ci", sender->isChecked(),
                    &DSCovariateViewDelegate::refreshCovariateScatterplotAndButtons, sender);
}

// Takes the full refresh instead of the picture and button refresh the neighbouring actions use,
// so the outline is reloaded as well.
void DSCovariateViewDelegate::selectProportionBarType(QComboBox *sender)
{
    storeAndRefresh("proportion_bar_type", qlonglong(sender->currentData().toLongLong()),
                    &DSCovariateViewDelegate::refreshView, sender);
}

// Gives the summary pane's refresh the signature storeAndRefresh expects. Without a summary pane
// the setting is still stored and just the refresh is skipped.
void DSCovariateViewDelegate::refreshSummaryPane(QObject *sender)
{
    if (m_summary)
        m_summary->refreshSummaryViewNoTable(sender);
}

void DSCovariateViewDelegate::setCovariateGraphType(QAbstractButton *sender)
{
    storeAndRefresh("covariate_graph_type", qlonglong(sender->property("tag").toLongLong()),
                    &DSCovariateViewDelegate::refreshSummaryPane, sender);
}

void DSCovariateViewDelegate::setPairedDifferencesGraphType(QAbstractButton *sender)
{
    storeAndRefresh("paired_differences_graph_type", qlonglong(sender->property("tag").toLongLong()),
                    &DSCovariateViewDelegate::refreshSummaryPane, sender);
}

// Nothing is stored here; the summary pane carries out the change, and refreshView later shows the
// active column's distribution in the pop-up.
void DSCovariateViewDelegate::selectContinuousDistribution(QComboBox *sender)
{
    if (m_summary)
        m_summary->selectContinuousDistribution(sender);
}

// The hazard line is a member of the table rather than a keyed value, so storeAndRefresh cannot
// set it; the same two checks are repeated here.
void DSCovariateViewDelegate::setShowConstantHazardLine(QAbstractButton *sender)
{
    DSTable *table = active_table();
    if (!table || is_refreshing())
        return;
    table->show_constant_hazard_line = sender->isChecked();
    refreshCovariateScatterplotAndButtons(sender);
}

void DSCovariateViewDelegate::setShowSurvivalMedians(QAbstractButton *sender)
{
    storeAndRefresh("show_survival_medians", sender->isChecked(),
                    &DSCovariateViewDelegate::refreshCovariateScatterplotAndButtons, sender);
}

void DSCovariateViewDelegate::setShowConfidenceBands(QAbstractButton *sender)
{
    storeAndRefresh("bar_chart_type", qlonglong(sender->isChecked() ? 2 : 0),
                    &DSCovariateViewDelegate::refreshCovariateScatterplotAndButtons, sender);
}

// A partition needs exactly one covariate and at most one outcome column. A time covariate
// qualifies even when treated as categories; another kind qualifies unless it is an indicator or
// treated as categories.
bool DSCovariateViewDelegate::enablePartitionForColumns(const DSColumnSelection *columns,
                                                        const DSColumnSelection *covariates)
{
    if (columns->count() > 1 || covariates->count() != 1)
        return false;
    DSColumn *covariate = covariates->columnAtIndex(0);
    return ds_kind_cast<DSTimeColumn>(covariate)
           || (!ds_kind_cast<DSIndicatorColumn>(covariate) && !covariate->treat_as_categories());
}

// True when the stored graph type is 1 and the pair suits a scatterplot: a plain numeric column,
// treated neither as categories nor as survival times, against a covariate that is not text.
bool DSCovariateViewDelegate::enableScatterplotForColumn(const DSTable *table, DSColumn *column, DSColumn *covariate)
{
    return table && table->integerForKey(QStringLiteral("covariate_graph_type")) == 1 && covariate
           && !ds_kind_cast<DSTextColumn>(covariate) && ds_kind_cast<DSNumericColumn>(column)
           && !column->treat_as_categories() && !column->treat_as_survival_times();
}

// One button opens three different popovers: scatterplot options if the pair is drawn as one, else
// the covariate's partition for fewer than two columns, else the paired differences options. The
// two option delegates are made on first use and kept until teardown.
void DSCovariateViewDelegate::showPartitionPopover(QWidget *anchor)
{
    DSTable *table = active_table();
    if (!table || !document() || !anchor)
        return;
    DSColumn *column = table->active_column();
    DSColumn *covariate = table->active_covariate();
    if (enableScatterplotForColumn(table, column, covariate)) {
        if (!m_scatterplot) {
            m_scatterplot = std::make_unique<DSScatterplotOptionsViewDelegate>();
            m_scatterplot->setOwner(this);
            m_scatterplot->awakeFromNib();
        }
        m_scatterplot->showPopoverRelativeToView(anchor, DSStatDocumentPopoverViewDelegate::MaxXEdge);
    } else if (table->column_selection()->count() < 2) {
        // Without a covariate, or with one that has no partition, the click opens nothing.
        if (covariate && covariate->covariate_partition())
            document()->showPopoverForPartition(covariate->covariate_partition(),
                                                ds_kind_cast<DSTimeColumn>(covariate) != nullptr, anchor,
                                                DSStatDocumentPopoverViewDelegate::MaxXEdge);
    } else {
        if (!m_paired) {
            m_paired = std::make_unique<DSPairedDifferencesOptionsViewDelegate>();
            m_paired->setOwner(this);
            m_paired->awakeFromNib();
        }
        m_paired->showPopoverRelativeToView(anchor, DSStatDocumentPopoverViewDelegate::MaxXEdge);
    }
}

// Text can enter a model only as categories; other kinds of column always can. selectAllVisible
// and runRegression share this rule, so what can be checked and what can be an outcome stay in
// step.
bool DSCovariateViewDelegate::canBeModelled(const DSColumn *column)
{
    return !ds_kind_cast<DSTextColumn>(column) || column->treat_as_categories();
}

// Builds a whole model from the current selections: outcomes, explanatory variables and a first
// prediction, then puts it in the table and switches to the model pane. Returns null when there is
// no table, no document or no usable outcome.
DSRegressionModel *DSCovariateViewDelegate::runRegression(QObject *sender)
{
    DSTable *table = active_table();
    DSDocumentContext *window = document();
    if (!table || !window)
        return nullptr;
    // A model needs an outcome: without one it would be a nameless model
    // of nothing.
    const QList<DSColumn *> selected = table->column_selection()->columns();
    // Tested before the first insertion, so a refusal leaves no half-built model in the store. It
    // also ensures that the loop below meets at least one outcome.
    if (std::none_of(selected.begin(), selected.end(), &DSCovariateViewDelegate::canBeModelled))
        return nullptr;
    // The new model goes last; counted before it joins the table, which
    // then counts it too.
    const qint64 last = table->sortedRegressionModels().size();
    auto *model = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
    DSDataRoot *root = table->data_root();
    qint64 outcomes = 0;
    for (DSColumn *column : table->column_selection()->columns()) {
        if (!canBeModelled(column))
            continue;
        auto *outcome =
            ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        outcome->setColumn(column);
        outcome->setModel(model);
        outcome->setIs_expanded(true);
        outcome->setOrdered_values(column->ordered_values());
        // Text counts as categories in any case and an indicator never does, whatever its flag
        // says; the flag decides for the other kinds.
        const bool categories = ds_kind_cast<DSTextColumn>(column)        ? true
                                : ds_kind_cast<DSIndicatorColumn>(column) ? false
                                                                            : column->treat_as_categories();
        outcome->setTreat_as_categories(categories);
        // Five bins or more select the ordered probit. With four, the outcome keeps the category
        // model it was created with.
        if (categories && column->numberOfBins() >= 5)
            outcome->setCategory_model(DSOutcomeModelOrderedProbit);
        if (column->treat_as_survival_times()) {
            outcome->setCardinal_model(DSOutcomeModelCox);
            if (column->apply_right_censoring()) {
                outcome->setApply_right_censoring(true);
                outcome->setRight_censoring_predicate_type(column->right_censoring_predicate_type());
                // The censoring conditions are duplicated, not shared, so that editing the
                // column's conditions later does not alter a model already made.
                for (DSManagedObject *condition : column->objectsForKey(QStringLiteral("right_censoring_conditions"))) {
                    auto *copy = ds_object_cast<DSColumnCondition>(root ? root->duplicateManagedObject(condition)
                                                                        : nullptr);
                    if (!copy)
                        continue;
                    // The copy is to have one owner, the outcome, so its link to the column is
                    // cleared before the new one is set.
                    copy->setOwner_column_right_censoring(nullptr);
                    copy->setOwner_outcome_right_censoring(outcome);
                    outcome->addObject(copy, QStringLiteral("right_censoring_conditions"));
                }
            }
        }
        // The outcome gets the old count as its position and the count then goes up, so the first
        // one is inserted at 0 and meets the test for 1 below. It becomes the active outcome and
        // names the model: a first column called Weight gives "Weight model".
        model->insertOutcomeVariable(outcome, outcomes++);
        if (outcomes == 1) {
            model->setActive_outcome(outcome);
            model->setName(QStringLiteral("%1 model").arg(column->name()));
        }
    }
    model->setTable(table);
    const QList<DSColumn *> outcomeColumns = table->column_selection()->columns();
    for (DSColumn *column : table->sortedCovariateSet()) {
        // A column checked before it was selected as the outcome would
        // regress the outcome on itself.
        if (outcomeColumns.contains(column))
            continue;
        DSExplanatoryVariable *variable = model->insertNewExplanatoryVariableWithColumn(column);
        // True for the first variable only, which becomes the active one and supplies the column
        // to plot against. With no usable covariates checked, the model is made without either.
        if (!model->active_explanatory_variable()) {
            model->setActive_explanatory_variable(variable);
            model->setPlot_against_column(column);
        }
    }
    auto *prediction = ds_object_cast<DSPrediction>(model->insertNewObjectOfEntity(QStringLiteral("DSPrediction")));
    prediction->setModel(model);
    // Relies on the loop above having set the active outcome.
    prediction->setOutcome_variable(model->active_outcome());
    prediction->setConfidence_level(0.9);
    prediction->setNeedsModelledOutcomeCategory(true);
    model->insertPrediction(prediction, 0);
    // Called once the outcomes, the explanatory variables and the prediction's own links are in
    // place, as the assumptions are made for the model as it then stands.
    prediction->createMissingPredictionAssumptions();
    model->setActive_prediction(prediction);
    table->insertRegressionModel(model, last);
    // Ends the building state; the next refresh brings back the select buttons and allows option
    // panels again.
    table->setBuild_model_unlocked(false);
    // The sidebar lists the model once the store has taken it in.
    window->managedObjectContext()->processPendingChanges();
    window->activateModel(model, last);
    table->setActive_model(model);
    window->showPane(DSModelViewDelegate::paneId, sender);
    return model;
}

// The context menu's subjects.

QList<DSColumn *> DSCovariateViewDelegate::clickedOrSelectedCovariates() const
{
    DSTable *table = active_table();
    QTreeView *outline = covariates_table();
    if (!table)
        return {};
    const QModelIndex clicked = m_clickedItem;
    // A right click inside the selection, or no click at all, means the whole selection; a click
    // on an unselected row means that row alone. The selection itself is not changed by such a
    // click.
    if (!clicked.isValid() || !outline || outline->selectionModel()->isSelected(clicked))
        return table->covariate_selection()->columns();
    if (DSColumn *column = m_outline->columnOfItem(clicked))
        return {column};
    return {};
}

// Follows the same rule as clickedOrSelectedCovariates, but for category rows. An unselected row
// that is not a category gives an empty list.
QList<DSPredicateValue> DSCovariateViewDelegate::valuesOfClickedOrSelectedCategories() const
{
    DSTable *table = active_table();
    QTreeView *outline = covariates_table();
    if (!table)
        return {};
    const QModelIndex clicked = m_clickedItem;
    if (clicked.isValid() && outline && !outline->selectionModel()->isSelected(clicked)) {
        const auto category = m_outline->categoryOfItem(clicked);
        return category ? QList<DSPredicateValue>{missingValueOfCategory(category.get())} : QList<DSPredicateValue>{};
    }
    const DSColumnSelection *selection = table->covariate_selection();
    for (qsizetype i = 0; i < selection->count(); ++i) {
        const auto categories = selection->categoriesAtIndex(i);
        // The values come from the first covariate that has categories selected, and later ones
        // are not looked at. If A is selected whole, B with 1 and 2, and C with x, the result is 1
        // and 2.
        if (categories.isEmpty())
            continue;
        QList<DSPredicateValue> values;
        for (const auto &category : categories)
            values.append(missingValueOfCategory(category.get()));
        return values;
    }
    return {};
}

void DSCovariateViewDelegate::showContextMenu(const QPoint &position)
{
    QTreeView *outline = covariates_table();
    if (!outline || !m_menu)
        return;
    // Brought to column 0, so that a click on any cell of a row stands for the row's item. A click
    // below the last row gives an invalid index, which the two methods above read as no click.
    m_clickedItem = outline->indexAt(position).siblingAtColumn(0);
    std::unique_ptr<QMenu> menu(m_menu->makeMenu(outline));
    // exec returns when the menu has closed, so the clicked item stays set while the menu is being
    // built and used. Clearing it afterwards makes later calls fall back on the selection.
    menu->exec(outline->viewport()->mapToGlobal(position));
    m_clickedItem = QModelIndex();
}

// The picture and scrolling.

void DSCovariateViewDelegate::setQQPlotQuantiles(const double *values, const int32_t *weights, qint64 count)
{
    // The quantiles change the drawing but not its size, so a repaint is requested and no
    // relayout.
    if (DSCovariatePictureView *picture = covariate_picture()) {
        picture->setQQPlotQuantiles(values, weights, count);
        picture->update();
    }
}

void DSCovariateViewDelegate::scrollCovariateTableToSelectedRows(QObject *)
{
    QTreeView *outline = covariates_table();
    if (!outline)
        return;
    // The first in the selection model's order, which need not be the topmost row on screen.
    const QModelIndexList rows = outline->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        outline->scrollTo(rows.first());
}

void DSCovariateViewDelegate::scrollCovariatePictureToTop()
{
    if (hasViews())
        m_ui.covariatePictureScroll->verticalScrollBar()->setValue(0);
}

void DSCovariateViewDelegate::showHideFormattingOptions(QObject *sender)
{
    if (m_summary)
        m_summary->showHideFormattingOptions(sender);
}

// The right panel can depend on results that a rendering leaves behind. Comparing first matters:
// the refresh lays the picture out again, and without the test each rendering could bring on
// another.
void DSCovariateViewDelegate::covariatePictureDidRender()
{
    bool pairedButtons = false;
    if (hasViews() && optionPanelForSelection(&pairedButtons) != m_shownPanel)
        refreshCovariateScatterplotAndButtons(this);
}

// Has no effect for a covariate that the outline does not list, for example one hidden by the
// filter.
void DSCovariateViewDelegate::scrollCovariateToVisible(DSColumn *covariate)
{
    QTreeView *outline = covariates_table();
    if (const QModelIndex item = m_outline->itemOfColumn(covariate); item.isValid() && outline)
        outline->scrollTo(item);
}
