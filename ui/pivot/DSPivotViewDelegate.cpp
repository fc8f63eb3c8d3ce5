/*
 * Runs the pivot pane: its commands change the table, its pivots or its aggregations and then call
 * refreshView, which recomputes the active pivot and brings the grid, lists and controls in line
 * with the model. While m_isRefreshing is set, the signals raised by restoring selections and the
 * sort indicator start no second refresh. didLoadNib binds the widgets and gives the lists their
 * models before connectControls hooks up their selections. teardown runs the other way and empties
 * m_ui last, after which refreshView does nothing.
 */
#include "ui/pivot/DSPivotViewDelegate.h"

#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSNumberFormatter.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/DSUserDefaults.h"
#include "pivot/DSColumnAggregation.h"
#include "pivot/DSPivot.h"
#include "pivot/DSPivotInput.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSPivotSplitViewDelegate.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSStatDocumentPopoverViewDelegate.h"
#include "ui/document/DSColumnFitter.h"
#include "ui/document/ds_pane_ids.h"
#include "ui/pivot/DSPivotButtonTableView.h"
#include "ui/pivot/DSPivotFunctionListMenuDelegate.h"
#include "ui/pivot/DSPivotFunctionListTableDelegate.h"
#include "ui/pivot/DSPivotFunctionListTableMenuDelegate.h"
#include "ui/pivot/DSPivotFunctionSelectMultipleViewDelegate.h"
#include "ui/pivot/DSPivotListTableDelegate.h"
#include "ui/pivot/DSPivotNib.h"
#include "ui/pivot/DSPivotSearchTableDelegate.h"
#include "ui/pivot/DSPivotSelectViewDelegate.h"
#include "ui/pivot/DSPivotTableDelegate.h"
#include "ui/pivot/DSPivotTableHeaderMenuDelegate.h"
#include "ui/pivot/DSPivotTableHeaderView.h"
#include "ui/pivot/ds_pivot_grid_identifier.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/document/DSPivotSplitViewDelegate.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSStatDocumentPopoverViewDelegate.h"
#include "ui/document/DSColumnFitter.h"
#include "ui/pivot/DSPivotNib.h"
#include "ui/pivot/ds_table_from_pivot.h"
#include "ui/windows/DSTutorialDelegate.h"
#include "ui/document/DSPaneInfo.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <initializer_list>

namespace {

// The kinds of columns the function pop-ups serve, in the order of the
// pane's pop-ups.
enum Kind { numericKind, categoryKind, timeKind, textKind };

// The category flag is tested first, so a text column treated as categories gets the category
// functions and not the text ones. A null column counts as numeric, which is what the pane shows
// when nothing is selected.
Kind kindOfColumn(const DSColumn *column)
{
    if (column && column->treat_as_categories())
        return categoryKind;
    if (ds_kind_cast<DSTimeColumn>(column))
        return timeKind;
    if (ds_kind_cast<DSTextColumn>(column))
        return textKind;
    return numericKind;
}

// Sorted, because Qt gives the selection in no useful order. Callers that take the last entry
// therefore get the lowest selected row, not the one clicked last.
QList<int> selectedRows(const QTableView *view)
{
    QList<int> rows;
    if (view && view->selectionModel())
        for (const QModelIndex &index : view->selectionModel()->selectedRows())
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Selects the rows (those still in the list) and nothing else.
void selectRows(QTableView *view, const QList<int> &rows)
{
    if (!view || !view->model() || !view->selectionModel())
        return;
    QItemSelection selection;
    const int count = view->model()->rowCount();
    // Rows remembered from before a reload may be gone: of rows 2 and 5 in a list of four, only 2
    // is selected.
    for (int row : rows)
        if (row >= 0 && row < count)
            selection.select(view->model()->index(row, 0), view->model()->index(row, 0));
    // A single call replaces the old selection, and the Rows flag widens the first cell to its
    // whole row. An empty list of rows clears the selection.
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Resets a list's rows and gives it back the rows it had selected.
template <class Reset>
void reloadKeepingSelection(QTableView *view, Reset reset)
{
    // Remembered by position, not by object: after a reload that drops a row, the same position
    // may hold the next object.
    const QList<int> rows = selectedRows(view);
    reset();
    selectRows(view, rows);
}

// A tag that no item carries leaves the current item as it was.
void selectItemWithTag(QComboBox *button, qint64 tag)
{
    if (const int i = button->findData(QVariant::fromValue(int(tag))); i >= 0)
        button->setCurrentIndex(i);
}

// The user's digits for percentages (the "percentages" entry of
// "number_format_options"), those present, on a mean of categories.
void applyPercentageDigits(DSNumberFormatter *format)
{
    // Missing options end as an empty map, in which none of the three entries is valid, so the
    // format keeps its own digits.
    const auto options =
        DSUserDefaults::standardUserDefaults().dictionaryForKey(QStringLiteral("number_format_options"));
    const QVariantMap entry = options ? options->value(QStringLiteral("percentages")).toMap() : QVariantMap();
    if (const QVariant digits = entry.value(QStringLiteral("minimum_decimal_digits")); digits.isValid())
        format->setMinimum_fractional_digits(digits.toInt());
    if (const QVariant apply = entry.value(QStringLiteral("apply_minimum_decimal_digits")); apply.isValid())
        format->setApply_minimum_fractional_digits(apply.toBool());
    if (const QVariant digits = entry.value(QStringLiteral("maximum_decimal_digits")); digits.isValid())
        format->setMaximum_fractional_digits(digits.toInt());
}

} // namespace

// The helpers receive the pane while it is still being built, so their constructors must do no
// more than keep the pointer. The document and the widgets reach them later, in didLoadNib.
DSPivotViewDelegate::DSPivotViewDelegate()
    : m_tableDelegate(std::make_unique<DSPivotTableDelegate>(this)),
      m_headerMenu(std::make_unique<DSPivotTableHeaderMenuDelegate>(this)),
      m_functionListDelegate(std::make_unique<DSPivotFunctionListTableDelegate>(this)),
      m_functionListMenu(std::make_unique<DSPivotFunctionListTableMenuDelegate>(this)),
      m_functionMenu(std::make_unique<DSPivotFunctionListMenuDelegate>(this)),
      m_selectMultiple(std::make_unique<DSPivotFunctionSelectMultipleViewDelegate>(this)),
      m_pivotListDelegate(std::make_unique<DSPivotListTableDelegate>(this)),
      m_searchDelegate(std::make_unique<DSPivotSearchTableDelegate>(this))
{
}

DSPivotViewDelegate::~DSPivotViewDelegate()
{
    // The views may outlive the pane by a turn of the event loop. Without a
    // teardown they are still the pane's while its file's objects live.
    if (!top_level_objects().isEmpty())
        detachModels();
}

const QString DSPivotViewDelegate::paneId = DSPaneIds::pivot;

DSPaneInfo DSPivotViewDelegate::paneInfo()
{
    return {
        .id = paneId,
        .title = QStringLiteral("Pivot"),
        .toolbarLabel = QStringLiteral("Pivot"),
        .view = QStringLiteral("pivot_view"),
        .side = DSPaneInfo::Side::Data,
        .flag = 0x4,
        .offersSelectedColumns = false,
        .make = [] { return std::make_unique<DSPivotViewDelegate>(); },
        .registerNibs =
            [] {
                // didLoadNib wakes the input selectors and the multiple-choice popover together
                // with the pane, so their nibs are registered along with its own.
                DSPivotNib::registerNib();
                DSPivotSelectViewDelegate::registerNib();
                DSPivotFunctionSelectMultipleViewDelegate::registerNib();
            },
        .tutorialWillShow =
            [](DSTutorialDelegate *tutorial) {
                // Steps 8 to 17 are left alone. From step 5, or from step 18, the tutorial is
                // asked for step 8.
                if (tutorial->current_step() <= 7 || tutorial->current_step() > 17)
                    tutorial->skipAheadToStep(8);
            },
    };
}

QString DSPivotViewDelegate::nibName() const
{
    return QStringLiteral("DSStatDocumentPivot");
}

DSTable *DSPivotViewDelegate::active_table() const
{
    return document() ? document()->active_table() : nullptr;
}

// More than a getter: when the table has no active pivot, the first one is made active. Code that
// runs later in the same refresh reads the table's active pivot directly and relies on this.
DSPivot *DSPivotViewDelegate::active_pivot() const
{
    DSTable *table = active_table();
    if (!table)
        return nullptr;
    if (!table->active_pivot())
        table->setActive_pivot(ds_object_cast<DSPivot>(table->pivotAtIndex(0)));
    return table->active_pivot();
}

qint64 DSPivotViewDelegate::numberOfPivotInputs() const
{
    DSTable *table = active_table();
    return table ? table->integerForKey(QStringLiteral("pivot_input_count")) : k_defaultInputCount;
}

QTableView *DSPivotViewDelegate::pivot_table() const
{
    return m_ui.pivotTable;
}

QTableView *DSPivotViewDelegate::pivot_function_list_table() const
{
    return m_ui.pivotFunctionListTable;
}

QTableView *DSPivotViewDelegate::column_search_table() const
{
    return m_ui.columnSearchTable;
}

QTableView *DSPivotViewDelegate::pivot_list_table() const
{
    return m_ui.pivotListTable;
}

QLineEdit *DSPivotViewDelegate::column_search_text_field() const
{
    return m_ui.columnSearchTextField;
}

QComboBox *DSPivotViewDelegate::pivot_input_count_button() const
{
    return m_ui.pivotInputCountButton;
}

// The models belong to the pane, so views that may live longer have to let go of them. A pointer
// can be null when m_ui is not bound.
void DSPivotViewDelegate::detachModels()
{
    const std::initializer_list<QTableView *> views = {m_ui.pivotTable, m_ui.pivotFunctionListTable,
                                                       m_ui.columnSearchTable, m_ui.pivotListTable};
    for (QTableView *view : views)
        if (view)
            view->setModel(nullptr);
}

// The order counts: bind the widgets, attach the delegates, wake the helpers, and only then
// connect the controls.
void DSPivotViewDelegate::didLoadNib()
{
    m_ui = DSPivotNib::bind(top_level_objects());
    // A Qt view makes its selection model when it gets a model, so the tables are attached before
    // connectControls asks for their selection models.
    m_tableDelegate->setTable(m_ui.pivotTable);
    // The grid's columns open wide enough for their titles and values.
    DSColumnFitter::attach(m_ui.pivotTable, m_ui.pivotTable->horizontalHeader());
    m_functionListDelegate->setTable(m_ui.pivotFunctionListTable);
    m_searchDelegate->setTable(m_ui.columnSearchTable);
    m_pivotListDelegate->setTable(m_ui.pivotListTable);
    // Setting the mode of a single section needs that section to exist, hence only after the
    // search table has its delegate. The first column takes the spare width and the second stays
    // at 70 pixels.
    m_ui.columnSearchTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_ui.columnSearchTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    // Stretching the last section would override the fixed width of column 1.
    m_ui.columnSearchTable->horizontalHeader()->setStretchLastSection(false);
    m_ui.columnSearchTable->horizontalHeader()->resizeSection(1, 70);
    m_ui.columnSearchTable->setIconSize(QSize(64, 17));
    m_ui.pivotFunctionListTable->horizontalHeader()->resizeSection(0, 24);

    // Five input selectors side by side; each hides itself past the count.
    QWidget *inputs = m_ui.pivotInputSelectView;
    for (qint64 i = 0; i < k_slots; ++i) {
        auto selector = std::make_unique<DSPivotSelectViewDelegate>(inputs, i, this);
        selector->setDocument(document());
        selector->awakeFromNib();
        m_selectDelegates.push_back(std::move(selector));
    }
    m_selectMultiple->setDocument(document());
    m_selectMultiple->awakeFromNib();

    // The split views' rules; the pivots list starts collapsed.
    for (DSSplitter *split : {m_ui.pivotSplitter, m_ui.aggregationSplitter, m_ui.pivotsSplitter}) {
        auto *rules = new DSPivotSplitViewDelegate(split);
        rules->setPivot_delegate(this);
        split->setSplitDelegate(rules);
    }
    hidePivotsPane();
    // Set after the collapse, which can itself store a height, so the first reveal opens the pane
    // 150 pixels high.
    m_lastPivotsPaneHeight = 150;
    // Remembers the height the user drags to. A drag down to nothing is skipped, so the next
    // reveal returns to the last open height. setSizes does not raise this signal, which is why
    // hidePivotsPane stores the height itself.
    m_splitterObserver = QObject::connect(m_ui.pivotsSplitter, &QSplitter::splitterMoved, this, [this] {
        if (!pivotsPaneCollapsed())
            m_lastPivotsPaneHeight = m_ui.pivotsSplitter->sizes().value(1);
    });
    connectControls();
    DSStatDocumentViewDelegate::didLoadNib();
}

// Joins the widgets to the pane's commands, where possible through signals that only the user
// raises, since refreshView sets the same widgets from code.
void DSPivotViewDelegate::connectControls()
{
    const auto click = [this](QAbstractButton *control, void (DSPivotViewDelegate::*action)(QObject *)) {
        // clicked, unlike toggled, stays silent when refreshView calls setChecked. The control
        // goes along as the sender of the command.
        QObject::connect(control, &QAbstractButton::clicked, this, [this, control, action] { (this->*action)(control); });
    };
    click(m_ui.newPivotButton, &DSPivotViewDelegate::newPivot);
    click(m_ui.pivotDeleteButton, &DSPivotViewDelegate::deletePivot);
    click(m_ui.pivotFunctionAddButton, &DSPivotViewDelegate::newAggregations);
    click(m_ui.pivotFunctionDeleteButton, &DSPivotViewDelegate::deleteAggregations);
    click(m_ui.pivotFunctionFormatButton, &DSPivotViewDelegate::showHideFormattingOptions);
    click(m_ui.checkAllButton, &DSPivotViewDelegate::checkAll);
    click(m_ui.uncheckAllButton, &DSPivotViewDelegate::uncheckAll);
    click(m_ui.pivotsRevealButton, &DSPivotViewDelegate::showHidePivots);
    click(m_ui.exportButton, &DSPivotViewDelegate::exportPivotTable);
    QCheckBox *sortWithin = m_ui.sortWithinCheckbox;
    QObject::connect(sortWithin, &QCheckBox::clicked, this,
                     [this, sortWithin](bool on) { setFixedInputCount(on, sortWithin); });
    QComboBox *count = m_ui.pivotInputCountButton;
    // activated reports the user's choice only; currentIndexChanged would also fire when
    // refreshView puts the saved count back. The item's data, not its position, is the count.
    QObject::connect(count, &QComboBox::activated, this,
                     [this, count](int i) { setNumberOfPivotInputs(count->itemData(i).toLongLong(), count); });
    QLineEdit *search = m_ui.columnSearchTextField;
    // textEdited is not raised by setText, so showing the stored filter in refreshView does not
    // set the filter again.
    QObject::connect(search, &QLineEdit::textEdited, this,
                     [this, search](const QString &text) { updateFilter(text, search); });
    for (DSPivotFunctionPopUpButton *popUp : m_ui.functionButtons) {
        QObject::connect(popUp, &QComboBox::activated, this,
                         [this, popUp](int i) { selectPivotFunction(popUp->itemData(i).toLongLong(), popUp); });
        // Runs just before the list drops down, so the menu is brought up to date at the moment it
        // is needed.
        popUp->setWillPopUp([this](QComboBox *b) { m_functionMenu->menuNeedsUpdate(b); });
    }

    // The lists' selections refresh the pane; the grid's selection only
    // redraws its ditto marks.
    const auto refreshOnSelection = [this](QTableView *list) {
        // Reloading a list and restoring its rows inside refreshView changes the selection as
        // well; those changes are let pass.
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] {
            if (!is_refreshing())
                refreshView(list);
        });
    };
    refreshOnSelection(m_ui.columnSearchTable);
    refreshOnSelection(m_ui.pivotFunctionListTable);
    QObject::connect(m_ui.pivotListTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { m_pivotListDelegate->selectionDidChange(); });
    QObject::connect(m_ui.pivotTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { m_ui.pivotTable->viewport()->update(); });

    QHeaderView *header = m_ui.pivotTable->horizontalHeader();
    // Also raised when refreshSortDescriptor sets the indicator, but sortDescriptorsDidChange
    // returns at once while the pane refreshes.
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        m_tableDelegate->sortDescriptorsDidChange(section, order);
    });
    // The header class declares no Q_OBJECT, so qobject_cast is no use here. With a plain header
    // the grid simply gets no menu.
    if (auto *menuHeader = dynamic_cast<DSPivotTableHeaderView *>(header))
        menuHeader->setMenuSource([this](QMenu *menu, int section) { m_headerMenu->menuNeedsUpdate(menu, section); });
    m_ui.columnSearchTable->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_ui.columnSearchTable, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // A click below the last row gives row -1. popup returns at once, so the clicked row has
        // to stay recorded until the menu hides.
        if (QMenu *menu = columnMenuForSearchRow(m_ui.columnSearchTable->indexAt(position).row()))
            menu->popup(m_ui.columnSearchTable->viewport()->mapToGlobal(position));
    });
    QObject::connect(m_ui.pivotFunctionListTable, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        QMenu *menu = m_functionListMenu->menuForRow(m_ui.pivotFunctionListTable->indexAt(position).row());
        if (!menu->isEmpty())
            menu->exec(m_ui.pivotFunctionListTable->viewport()->mapToGlobal(position));
    });
    m_ui.pivotFunctionListTable->setDelete_button(m_ui.pivotFunctionDeleteButton);
    m_ui.pivotListTable->setDelete_button(m_ui.pivotDeleteButton);
}

// Does no harm when the nib never loaded, since disconnecting an empty connection has no effect.
void DSPivotViewDelegate::unregisterObservers()
{
    QObject::disconnect(m_splitterObserver);
}

// Input selectors and the popover go first, while the pane's widgets still exist; the base class,
// which takes the widgets away, comes last.
void DSPivotViewDelegate::teardown()
{
    for (auto &selector : m_selectDelegates)
        selector->teardown();
    m_selectDelegates.clear();
    m_selectMultiple->teardown();
    // Has to run before m_ui is emptied, because it finds the views there.
    detachModels();
    // The widgets go with the base's teardown.
    m_ui = {};
    DSStatDocumentViewDelegate::teardown();
}

// Brings the whole pane in line with the table. The steps build on one another: the lists and
// their selections first, then the computed pivot, then the grid, and last the controls that read
// the selections or the pivot. The sender is only handed on to the selectors and the popover.
void DSPivotViewDelegate::refreshView(QObject *sender)
{
    // Returns when a refresh is already running, and also before the nib is bound or after
    // teardown, when there are no widgets.
    if (m_isRefreshing || !m_ui.pivotTable)
        return;
    // Puts the flag back on leaving the method, whichever way that happens.
    QScopedValueRollback<bool> guard(m_isRefreshing, true);
    DSTable *table = active_table();
    // Kept in a local for the whole refresh, because the computation below is given a bare pointer
    // into the mask's data.
    const DSRowMaskRef mask = getMask();
    DSPivot *pivot = active_pivot();

    // Worked out anew from the stored filter text; without a table the list stays empty.
    m_filteredColumnIndices.clear();
    if (table)
        for (DSColumn *column : table->columnsMatching(table->column_filter_pivot))
            m_filteredColumnIndices << column->index();

    // The table's flag decides, and the pane follows it. showHidePivots therefore only changes the
    // flag and leaves the moving to this line.
    const bool showPivots = table && table->show_pivots;
    showPivots ? showPivotsPane() : hidePivotsPane();
    m_ui.pivotsRevealButton->setChecked(showPivots);

    // The hint goes away once at least one input takes part, and it stays hidden while the
    // tutorial runs.
    bool chosen = false;
    if (pivot)
        for (DSPivotInput *input : pivot->sortedInputs())
            chosen = chosen || input->takesPart();
    const bool tutorial = document() && document()->isTutorialRunning();
    for (QLabel *hint : {m_ui.pivotInstructionText, m_ui.pivotInstructionArrow})
        hint->setVisible(!chosen && !tutorial);

    const bool hasAggregations = table && !table->sortedAggregations().isEmpty();
    for (QAbstractButton *control : {m_ui.checkAllButton, m_ui.uncheckAllButton})
        control->setEnabled(hasAggregations);

    // A field being typed in is left alone, as setText would move the cursor to the end.
    if (QLineEdit *search = column_search_text_field(); search && !search->hasFocus())
        search->setText(table ? table->column_filter_pivot : QString());
    reloadKeepingSelection(m_ui.columnSearchTable, [this] { m_searchDelegate->reload(); });
    reloadKeepingSelection(m_ui.pivotFunctionListTable, [this] { m_functionListDelegate->reloadObjects(); });

    if (pivot) {
        // The values are computed for the pivot as recomputePivot leaves it, so this order has to
        // stay. Both come before rebuildPivotTable, which takes over the row count. Without a mask
        // the length passed is 0.
        pivot->recomputePivot();
        pivot->recomputeValuesWithMask(ds_mask_data(mask), mask ? mask->length() : 0);
    }
    rebuildPivotTable();
    // After the rebuild, because the ranked section is looked up among the grid's new columns.
    refreshSortDescriptor(pivot);
    // An overflow message takes the place of the count. %L1 groups digits by the locale, so 12345
    // reads "12,345 rows" in English.
    m_ui.pivotRowCountLabel->setText(!pivot                              ? QString()
                                     : !pivot->overflowMessage().isNull() ? pivot->overflowMessage()
                                                                          : QStringLiteral("%L1 rows").arg(pivot->numberOfRows()));
    refreshPivotList(table, pivot);

    selectItemWithTag(m_ui.pivotInputCountButton, numberOfPivotInputs());
    const bool functionsSelected = !selectedRows(m_ui.pivotFunctionListTable).isEmpty();
    m_ui.pivotFunctionDeleteButton->setEnabled(functionsSelected);
    m_ui.pivotFunctionFormatButton->setEnabled(functionsSelected);
    // Needs the search list's selection, which was restored above, to know which pop-up applies.
    refreshFunctionControls(table);

    for (auto &selector : m_selectDelegates)
        selector->refreshView(sender);
    m_selectMultiple->refreshView(sender);

    // The last pivot cannot be deleted; deletePivot holds to the same limit.
    m_ui.pivotDeleteButton->setEnabled(table && table->sortedPivots().size() > 1);
    // Sorting within another input means something only with two or more enabled inputs.
    m_ui.sortWithinCheckbox->setEnabled(pivot && pivot->numberOfEnabledInputs() > 1);
    m_ui.sortWithinCheckbox->setChecked(pivot && pivot->fixed_input_count() != 0);
    m_ui.exportButton->setEnabled(pivot != nullptr);
    if (DSDocumentWindowHost *host = document() ? document()->host() : nullptr)
        host->refreshFormattingOptionsForDocument(document());
}

void DSPivotViewDelegate::showHideFormattingOptions(QObject *sender)
{
    if (DSDocumentWindowHost *host = document() ? document()->host() : nullptr)
        host->showHideFormattingOptions(sender);
}

// Shows the pop-up that fits the selected columns, sets it to the table's remembered functions and
// decides whether they can be added.
void DSPivotViewDelegate::refreshFunctionControls(DSTable *table)
{
    QComboBox *visible = visibleFunctionButton();
    if (!visible)
        return;
    const DSIndexSet tags = visiblePivotFunctions();
    // The item tagged -1 doubles as a counter, so its plain text is put back before a count may
    // replace it.
    const int several = visible->findData(-1);
    if (several >= 0)
        visible->setItemText(several, QStringLiteral("Select Multiple..."));
    // One function selects its own item; three show "(3 Selected)" on the -1 item. An empty set
    // leaves the current item alone.
    if (tags.size() == 1) {
        selectItemWithTag(visible, *tags.begin());
    } else if (tags.size() > 1 && several >= 0) {
        visible->setItemText(several, QStringLiteral("(%1 Selected)").arg(tags.size()));
        visible->setCurrentIndex(several);
    }
    const bool columnsChosen = !selectedColumns().isEmpty();
    // Read only now, after the current item was set above.
    const qint64 tag = visible->currentData().toLongLong();
    // The tutorial's step 10 asks for a sum: no other function can be added.
    const bool tutorialAllows = !DSTutorialDelegate::atStep(document(), 10) || tag == 1;
    // Function 20 needs no column, so it can be added with nothing selected; newAggregations
    // inserts just that one then.
    m_ui.pivotFunctionAddButton->setEnabled(table && (columnsChosen || tag == 20) && tutorialAllows);
    // The options views and the pop-ups share the order of Kind, so one index serves both, and
    // only the options of the visible pop-up stay.
    for (int kind = 0; kind < 4; ++kind)
        m_ui.functionOptionsViews[kind]->setVisible(m_ui.functionButtons[kind] == visible);
}

// Shows the pivot's ranking as the header's arrow. Without a ranking, or when the ranked column is
// not in the grid, the section is -1 and Qt draws no arrow.
void DSPivotViewDelegate::refreshSortDescriptor(DSPivot *pivot)
{
    QHeaderView *header = m_ui.pivotTable->horizontalHeader();
    DSAggregation *ranking = pivot ? pivot->sort_by_aggregation() : nullptr;
    const int section = ranking ? m_tableDelegate->sectionOfIdentifier(ds_pivot_aggregation_identifier(
                                      ranking->index(), pivot->sort_aggregation_category()))
                                : -1;
    const Qt::SortOrder order =
        pivot && pivot->sort_aggregation_ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
    header->setSortIndicator(section, order);
}

void DSPivotViewDelegate::refreshPivotList(DSTable *table, DSPivot *pivot)
{
    m_pivotListDelegate->setNumberOfColumns(int(numberOfPivotInputs()));
    // The pivot's index serves as its row in the list.
    if (table && pivot)
        selectRows(m_ui.pivotListTable, {int(pivot->index())});
}

// Lists the input columns in slot order, then the enabled aggregations in the table's order, and
// hands them to the grid's delegate.
void DSPivotViewDelegate::rebuildPivotTable()
{
    QList<DSPivotTableDelegate::Column> columns;
    DSTable *table = active_table();
    DSPivot *pivot = table ? table->active_pivot() : nullptr;
    if (pivot) {
        const qint64 n = numberOfPivotInputs();
        for (qint64 k = 0; k < k_slots; ++k) {
            DSPivotInput *input = pivot->inputAtIndex(k);
            // Inputs past the shown count stay in the pivot but get no column: with a count of 2
            // and inputs in slots 0, 1 and 3, only 0 and 1 appear.
            if (input && input->takesPart() && k < n)
                columns.push_back({ds_pivot_input_identifier(k), input->column()->name()});
        }
        for (DSAggregation *aggregation : ds_objects_cast<DSAggregation>(table->sortedAggregations())) {
            if (!aggregation->is_enabled())
                continue;
            // One column for each category that occurs, leaving out the missing one: "no", "yes"
            // and missing values make two columns. Without a summary the aggregation falls back to
            // a single column under its own name.
            if (aggregation->hasMultipleHeadings() && aggregation->temp_summary()) {
                for (const auto &category : aggregation->temp_summary()->nonempty_categories())
                    if (!category->is_missing())
                        columns.push_back({ds_pivot_aggregation_identifier(aggregation->index(), category->index()),
                                           aggregation->headerNameForCategory(*category)});
            } else {
                columns.push_back({ds_pivot_aggregation_identifier(aggregation->index()), aggregation->name()});
            }
        }
    }
    // Called with an empty list as well, so that losing the table or the pivot also empties the
    // grid.
    m_tableDelegate->setColumns(std::move(columns));
}

QComboBox *DSPivotViewDelegate::functionButtonForColumn(DSColumn *column) const
{
    // Relies on functionButtons being in the order of Kind; changing one means changing the other.
    return m_ui.functionButtons[kindOfColumn(column)];
}

// In a mixed selection the lowest selected row decides the kind, because selectedColumns runs from
// top to bottom. With no selection the numeric pop-up is used.
QComboBox *DSPivotViewDelegate::visibleFunctionButton() const
{
    const QList<DSColumn *> columns = selectedColumns();
    return functionButtonForColumn(columns.isEmpty() ? nullptr : columns.last());
}

// Each kind of column has its own remembered set in the table, so selecting another kind brings
// back the functions last chosen for it.
DSIndexSet DSPivotViewDelegate::visiblePivotFunctions() const
{
    DSTable *table = active_table();
    if (!table)
        return {};
    const QList<DSColumn *> columns = selectedColumns();
    switch (kindOfColumn(columns.isEmpty() ? nullptr : columns.last())) {
    case categoryKind: return table->pivot_category_functions();
    case timeKind: return table->pivot_time_functions();
    case textKind: return table->pivot_text_functions();
    case numericKind: break;
    }
    return table->pivot_numeric_functions();
}

// Has to pick the kind by the same rule as visiblePivotFunctions, or a choice would be stored
// under one kind and read back from another.
void DSPivotViewDelegate::setVisiblePivotFunctions(const DSIndexSet &tags)
{
    DSTable *table = active_table();
    if (!table)
        return;
    const QList<DSColumn *> columns = selectedColumns();
    switch (kindOfColumn(columns.isEmpty() ? nullptr : columns.last())) {
    case categoryKind: table->setPivot_category_functions(tags); break;
    case timeKind: table->setPivot_time_functions(tags); break;
    case textKind: table->setPivot_text_functions(tags); break;
    case numericKind: table->setPivot_numeric_functions(tags); break;
    }
}

// Copies the entries of the pop-up for the aggregation's own column into menu actions, whatever is
// selected in the search list. The caller's parent owns the actions.
QList<QAction *> DSPivotViewDelegate::menuItemsForColumnAggregation(DSColumnAggregation *aggregation, QObject *parent)
{
    QList<QAction *> items;
    QComboBox *functions = functionButtonForColumn(aggregation->column());
    if (!functions)
        return items;
    const qint64 index = aggregation->index();
    for (int i = 0; i < functions->count(); ++i) {
        const QVariant data = functions->itemData(i);
        // Entries without data, such as separators, stand for no function.
        if (!data.isValid())
            continue;
        const qint64 tag = data.toLongLong();
        // The pop-up's own text for -1 may read "(3 Selected)" at the moment, so the fixed wording
        // is used instead.
        auto *item = new QAction(tag == -1 ? QStringLiteral("Select Multiple...") : functions->itemText(i), parent);
        item->setData(qlonglong(tag));
        item->setCheckable(true);
        item->setChecked(tag == aggregation->tag());
        if (tag != -1) {
            // Function 20 works without a column; the others need one.
            item->setEnabled(tag == 20 || aggregation->column());
            // The index is captured, not the aggregation, which is looked up again when the action
            // runs and so need not live as long as the menu.
            QObject::connect(item, &QAction::triggered, this, [this, item, index] {
                item->setProperty(DSPivotFunctionListTableMenuDelegate::representedObject, qlonglong(index));
                setAggregationTagFromTable(item);
            });
        } else {
            // An existing aggregation has a single function, so choosing several is not offered
            // for it.
            item->setEnabled(false);
        }
        items << item;
    }
    return items;
}

QList<DSColumn *> DSPivotViewDelegate::selectedColumns() const
{
    QList<DSColumn *> columns;
    for (int row : selectedRows(m_ui.columnSearchTable))
        if (DSColumn *column = m_searchDelegate->columnAtRow(row))
            columns << column;
    return columns;
}

// With rows 2 and 3 selected, a click on 5 gives only the column at 5, while a click on 3 gives
// both selected columns. Outside a menu the clicked row is -1 and the selection counts.
QList<DSColumn *> DSPivotViewDelegate::clickedOrSelectedColumns() const
{
    if (m_clickedSearchRow >= 0 && !selectedRows(m_ui.columnSearchTable).contains(m_clickedSearchRow))
        if (DSColumn *column = m_searchDelegate->columnAtRow(m_clickedSearchRow))
            return {column};
    return selectedColumns();
}

// Uses the window's own column menu, found by name, or returns null when there is none. The menu
// outlasts each showing, so the hide handler is connected for a single use; otherwise every call
// would add another.
QMenu *DSPivotViewDelegate::columnMenuForSearchRow(int row)
{
    QWidget *window = m_ui.columnSearchTable ? m_ui.columnSearchTable->window() : nullptr;
    QMenu *menu = window ? window->findChild<QMenu *>(QStringLiteral("column_menu")) : nullptr;
    if (!menu)
        return nullptr;
    m_clickedSearchRow = row;
    // The commands run before the menu's hiding returns to the event loop;
    // after that no row is the clicked one.
    QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] { m_clickedSearchRow = -1; });
    }, Qt::SingleShotConnection);
    // Raised after the clicked row is recorded, so a listener that asks for
    // clickedOrSelectedColumns already gets this row's column.
    Q_EMIT menu->aboutToShow();
    return menu;
}

QList<DSAggregation *> DSPivotViewDelegate::active_aggregations() const
{
    QList<DSAggregation *> aggregations;
    for (int row : selectedRows(m_ui.pivotFunctionListTable))
        if (DSAggregation *aggregation = m_functionListDelegate->aggregationAtRow(row))
            aggregations << aggregation;
    return aggregations;
}

// Adds a pivot at the end of the table's list and makes it the active one.
void DSPivotViewDelegate::newPivot(QObject *sender)
{
    DSTable *table = active_table();
    if (!table)
        return;
    auto *pivot = ds_object_cast<DSPivot>(table->insertNewObjectOfEntity(QStringLiteral("DSPivot")));
    if (!pivot)
        return;
    // Counted before the pivot gets its owner, so it does not count itself: after pivots 0 and 1
    // the new one gets 2.
    pivot->setIndex(table->sortedPivots().size());
    pivot->setOwner(table);
    table->setActive_pivot(pivot);
    // Settles the insertion before the refresh reads the table's pivots.
    table->managedObjectContext()->processPendingChanges();
    refreshView(sender);
}

void DSPivotViewDelegate::deletePivot(QObject *sender)
{
    DSTable *table = active_table();
    DSPivot *pivot = table ? table->active_pivot() : nullptr;
    if (!pivot || table->sortedPivots().size() < 2)
        return;
    // Read before the deletion, as the pivot must not be touched afterwards.
    const qint64 index = pivot->index();
    // Cleared first, so the table never points to a deleted pivot while the changes are processed.
    table->setActive_pivot(nullptr);
    table->managedObjectContext()->deleteObject(pivot);
    table->managedObjectContext()->processPendingChanges();
    const qint64 count = table->sortedPivots().size();
    // Keeps the place in the list: deleting index 2 of three gives min(2, 1) = 1, the new last
    // one, and deleting 0 asks for 0 again.
    table->setActive_pivot(ds_object_cast<DSPivot>(table->pivotAtIndex(std::min(index, count - 1))));
    refreshView(sender);
}

void DSPivotViewDelegate::setNumberOfPivotInputs(qint64 count, QObject *sender)
{
    if (DSTable *table = active_table()) {
        // Out-of-range counts are brought to the nearest end, so 0 becomes 1. numberOfPivotInputs
        // reads the same key back.
        table->setPrimitiveValue(qlonglong(std::clamp<qint64>(count, 1, k_slots)), QStringLiteral("pivot_input_count"));
        refreshView(sender);
    }
}

void DSPivotViewDelegate::updateFilter(const QString &text, QObject *sender)
{
    if (DSTable *table = active_table()) {
        table->column_filter_pivot = text;
        refreshView(sender);
    }
}

// Tag -1 opens the popover and changes no function by itself; any other tag replaces the whole
// remembered set. The refresh runs in both cases, since the click has already moved the pop-up to
// its -1 item and a single remembered function has to show again.
void DSPivotViewDelegate::selectPivotFunction(qint64 tag, QWidget *popUp)
{
    if (tag == -1) {
        if (popUp)
            m_selectMultiple->showPopoverRelativeToView(popUp, DSStatDocumentPopoverViewDelegate::MaxYEdge);
    } else {
        setVisiblePivotFunctions({tag});
    }
    refreshView(popUp);
}

// Makes one enabled aggregation at the end of the table's list. The column may be null; changes
// are left for the caller to process, so that many insertions are settled together.
void DSPivotViewDelegate::insertColumnAggregation(DSTable *table, DSColumn *column, qint64 tag)
{
    auto *aggregation =
        ds_object_cast<DSColumnAggregation>(table->insertNewObjectOfEntity(QStringLiteral("DSColumnAggregation")));
    if (!aggregation)
        return;
    // The column first: the tag's side effects depend on it.
    aggregation->setColumn(column);
    aggregation->setTag(tag);
    aggregation->setIs_enabled(true);
    // Taken before the aggregation is given its table, so it is the position just past the
    // existing ones.
    const qint64 index = table->sortedAggregations().size();
    aggregation->setValue(QVariant::fromValue<DSManagedObject *>(table), QStringLiteral("table"));
    table->insertAggregation(aggregation, index);
    // Only function 0 on a column treated as categories takes over the user's percentage digits.
    if (column && column->treat_as_categories() && tag == 0)
        if (DSNumberFormatter *format = aggregation->number_formatter())
            applyPercentageDigits(format);
}

// Adds every remembered function for every selected column, column by column: two columns and
// three functions make six aggregations.
void DSPivotViewDelegate::newAggregations(QObject *sender)
{
    DSTable *table = active_table();
    if (!table)
        return;
    // Noted before inserting, so the new aggregations are the rows from here to the end.
    const qint64 first = table->sortedAggregations().size();
    const QList<DSColumn *> columns = selectedColumns();
    if (columns.isEmpty()) {
        // With no column selected, function 20 is added whatever the pop-up shows.
        insertColumnAggregation(table, nullptr, 20);
    } else {
        const DSIndexSet tags = visiblePivotFunctions();
        for (DSColumn *column : columns)
            for (qint64 tag : tags)
                insertColumnAggregation(table, column, tag);
    }
    table->managedObjectContext()->processPendingChanges();
    // The tutorial's step 10 waits for a sum of "weight".
    if (DSTutorialDelegate *tutorial = DSTutorialDelegate::atStep(document(), 10))
        for (qint64 row = first, count = table->sortedAggregations().size(); row < count; ++row)
            if (auto *made = ds_object_cast<DSColumnAggregation>(table->aggregationAtIndex(row));
                made && made->tag() == 1 && made->column() && made->column()->name() == QLatin1String("weight")) {
                tutorial->skipAheadToStep(11);
                break;
            }
    refreshView(sender);
    // Selected only after the refresh, which reloads the list and restores its old selection. The
    // refresh is over by now, so the selection's signal starts another one, and that enables the
    // delete and format buttons.
    QList<int> rows;
    for (qint64 row = first, count = table->sortedAggregations().size(); row < count; ++row)
        rows << int(row);
    selectRows(m_ui.pivotFunctionListTable, rows);
}

void DSPivotViewDelegate::deleteAggregations(QObject *sender)
{
    DSTable *table = active_table();
    // Collected before anything is deleted, because the objects are found through the list's rows.
    const QList<DSAggregation *> doomed = active_aggregations();
    if (!table || doomed.isEmpty())
        return;
    for (DSAggregation *aggregation : doomed)
        table->managedObjectContext()->deleteObject(aggregation);
    table->managedObjectContext()->processPendingChanges();
    refreshView(sender);
    // The refresh reselects by position, so deleting row 1 of four leaves the following
    // aggregation selected. Deleting row 3 leaves nothing there, and the new last row, 2, is
    // chosen so that deleting can go on.
    if (const int rows = m_functionListDelegate->rowCount(); rows > 0 && selectedRows(m_ui.pivotFunctionListTable).isEmpty())
        selectRows(m_ui.pivotFunctionListTable, {rows - 1});
}

// The item's data holds the new function and its representedObject property the aggregation's
// index. The property has to be set beforehand, as an unset one reads as 0, the first aggregation.
void DSPivotViewDelegate::setAggregationTagFromTable(QAction *item)
{
    DSTable *table = active_table();
    const qint64 index = item->property(DSPivotFunctionListTableMenuDelegate::representedObject).toLongLong();
    auto *aggregation = table ? ds_object_cast<DSColumnAggregation>(table->aggregationAtIndex(index)) : nullptr;
    if (!aggregation)
        return;
    aggregation->setTag(item->data().toLongLong());
    refreshView(item);
}

void DSPivotViewDelegate::checkAll(QObject *sender)
{
    setAllEnabled(true, sender);
}

void DSPivotViewDelegate::uncheckAll(QObject *sender)
{
    setAllEnabled(false, sender);
}

void DSPivotViewDelegate::setAllEnabled(bool on, QObject *sender)
{
    if (DSTable *table = active_table()) {
        // All flags are set before the single refresh, so the pivot is recomputed once and not
        // once per aggregation.
        for (DSAggregation *aggregation : ds_objects_cast<DSAggregation>(table->sortedAggregations()))
            aggregation->setIs_enabled(on);
        refreshView(sender);
    }
}

void DSPivotViewDelegate::setFixedInputCount(bool on, QObject *sender)
{
    if (DSPivot *pivot = active_pivot()) {
        // The checkbox knows only 0 and 1, while refreshView shows any count other than 0 as
        // checked.
        pivot->setFixed_input_count(on ? 1 : 0);
        refreshView(sender);
    }
}

void DSPivotViewDelegate::showHidePivots(QObject *sender)
{
    if (DSTable *table = active_table()) {
        // Goes by what the splitter shows, not by the old flag: after the user has dragged the
        // pane shut, one click opens it again.
        table->show_pivots = pivotsPaneCollapsed();
        refreshView(sender);
    }
}

void DSPivotViewDelegate::exportPivotTable(QObject *)
{
    ds_table_from_pivot(document());
}

// A splitter that is not bound counts as collapsed, and so does one without a second pane, whose
// size reads as 0.
bool DSPivotViewDelegate::pivotsPaneCollapsed() const
{
    return !m_ui.pivotsSplitter || m_ui.pivotsSplitter->sizes().value(1) <= 0;
}

// Sets the upper pane to the position and gives the lower one the rest. With a total of 600,
// position 450 gives 450 and 150, and 700 is held to 600 and 0. Before the first layout the sizes
// can add up to 0, so the splitter's height stands in.
void DSPivotViewDelegate::moveDivider(int position)
{
    const QList<int> sizes = m_ui.pivotsSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1) > 0 ? sizes.value(0) + sizes.value(1) : m_ui.pivotsSplitter->height();
    m_ui.pivotsSplitter->setSizes({std::clamp(position, 0, total), std::max(total - position, 0)});
}

// Does nothing when the pane is already open, so a refresh does not undo the height the user
// dragged it to.
void DSPivotViewDelegate::showPivotsPane()
{
    if (!m_ui.pivotsSplitter || !pivotsPaneCollapsed())
        return;
    const int total = m_ui.pivotsSplitter->sizes().value(0) + m_ui.pivotsSplitter->sizes().value(1);
    // The divider is measured from the top, so the remembered height is taken off the total: 600 -
    // 150 = 450.
    moveDivider((total > 0 ? total : m_ui.pivotsSplitter->height()) - int(m_lastPivotsPaneHeight));
}

// The early return matters for the stored height too: hiding a collapsed pane again would replace
// it with 0.
void DSPivotViewDelegate::hidePivotsPane()
{
    if (!m_ui.pivotsSplitter || pivotsPaneCollapsed())
        return;
    // Before the window lays the splitter out its sizes are no one's choice.
    if (m_ui.pivotsSplitter->isVisible())
        m_lastPivotsPaneHeight = m_ui.pivotsSplitter->sizes().value(1);
    const int total = m_ui.pivotsSplitter->sizes().value(0) + m_ui.pivotsSplitter->sizes().value(1);
    // A divider at the full total leaves the lower pane no height, which is what
    // pivotsPaneCollapsed tests for.
    moveDivider(total > 0 ? total : m_ui.pivotsSplitter->height());
}

