/*
 * Builds the widget tree of the pivot pane and finds its widgets again by name. A horizontal
 * splitter holds the column search, the function pop-ups and the aggregation list on the left, and
 * the pivot column selectors, the grid and the pivot list on the right. registerNib() files the
 * builder, and bind() later looks up the object names that the builder gave, so a name or a
 * widget's class has to change in both places together. The four kinds of function pop-up keep one
 * order through the name arrays, the builder and the outlets.
 */
#include "ui/pivot/DSPivotNib.h"

#include "ui/DSNib.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/ds_pane_views.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/pivot/DSPivotButtonTableView.h"
#include "ui/pivot/DSPivotFunctionListMenuDelegate.h"
#include "ui/pivot/DSPivotTableHeaderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

// One item of a function pop-up: a null title is a separator.
struct FunctionItem
{
    const char *title;
    // Stored as the item's data and not read for a separator. A tag can carry another title in
    // another pop-up: 10 is "Minimum", "Earliest" or "First".
    int tag;
};

// The function pop-ups and their views, by kind: numeric, category, time,
// text.
const char *const k_functionButtons[] = {"numeric_aggregate_function_button", "category_aggregate_function_button",
                                         "time_aggregate_function_button", "text_aggregate_function_button"};
// Runs parallel to the array above: bind() reads both with the same index, so a kind must have the
// same place in each.
const char *const k_optionsViews[] = {"numeric_aggregate_options_view", "category_aggregate_options_view",
                                      "time_aggregate_options_view", "text_aggregate_options_view"};

// "1st", "2nd", "23rd", "29th" ...
QString ordinal(int n)
{
    // The second value is the last two digits, not the tens digit, so that 11 to 13 can be told
    // from the other numbers ending in 1 to 3: 11 gives "11th" and 21 gives "21st".
    const int last = n % 10, tens = n % 100;
    const char *suffix = (tens >= 11 && tens <= 13) ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return QString::number(n) + QLatin1String(suffix);
}

// The percentile items 101 to 199, the quartiles and the median by name.
void addPercentiles(QComboBox *button)
{
    button->insertSeparator(button->count());
    for (int p = 1; p <= 99; ++p) {
        const QString title = p == 25   ? QStringLiteral("1st Quartile")
                              : p == 50 ? QStringLiteral("Median")
                              : p == 75 ? QStringLiteral("3rd Quartile")
                                        : ordinal(p) + QStringLiteral(" Percentile");
        // The tag is 100 plus the percentile, so "Median" is 150 and the quartiles are 125 and
        // 175, the same tags that the category and time pop-ups list by hand.
        button->addItem(title, 100 + p);
    }
}

// Builds one pop-up from its item list. The order of the items matters beyond looks: Qt makes the
// first item added to an empty combo box the current one, so the numeric pop-up starts on "Mean"
// and the time one on "Earliest".
QComboBox *functionButton(const char *name, std::initializer_list<FunctionItem> items, bool percentiles)
{
    // The class matters as well as the name, since bind() asks for this type.
    auto *button = named(new DSPivotFunctionPopUpButton, name);
    button->setMaxVisibleItems(24);
    for (const FunctionItem &item : items) {
        if (!item.title)
            button->insertSeparator(button->count());
        else
            button->addItem(QString::fromUtf8(item.title), item.tag);
    }
    if (percentiles)
        addPercentiles(button);
    button->insertSeparator(button->count());
    // The negative tag marks a command and not a function; the popover with the check boxes leaves
    // it out of its rows by that sign.
    button->addItem(QStringLiteral("Select Multiple..."), -1);
    return button;
}

// The four options views, stacked in one place; the pane shows the one of
// the selected columns' kind.
QWidget *functionOptions()
{
    auto *place = new QWidget;
    auto *layout = new QVBoxLayout(place);
    layout->setContentsMargins(0, 0, 0, 0);
    // Puts a pop-up with its label into the view that is shown or hidden as a whole.
    const auto options = [&](const char *view, QComboBox *button) {
        layout->addWidget(group(QString::fromLatin1(view), {new QLabel(QStringLiteral("Function:")), button}, true));
    };
    // The only pop-up with the full run of percentiles; the category and time ones name the few
    // they offer.
    options(k_optionsViews[0],
            functionButton(k_functionButtons[0],
                           {{"Mean", 0}, {"Sum", 1}, {"Minimum", 10}, {"Maximum", 11}, {nullptr, 0},
                            {"Count", 21}, {"Count Rows", 20}, {"Count Zero", 23}, {"Count Positive", 24},
                            {"Count Negative", 25}, {nullptr, 0}, {"Variance", 30}, {"Standard Deviation", 31}},
                           true));
    // Tag 0 is "Percent" here and "Mean" in the numeric pop-up, so a tag says which function is
    // meant only together with the kind of its pop-up.
    options(k_optionsViews[1],
            functionButton(k_functionButtons[1],
                           {{"Count", 21}, {"Percent", 0}, {"Distinct", 22}, {"Count Rows", 20}, {nullptr, 0},
                            {"Minimum", 10}, {"Maximum", 11}, {"Median", 150}},
                           false));
    options(k_optionsViews[2],
            functionButton(k_functionButtons[2],
                           {{"Earliest", 10}, {"Latest", 11}, {"Median", 150}, {"1st Quartile", 125},
                            {"3rd Quartile", 175}, {nullptr, 0}, {"Count", 21}, {"Count Rows", 20}},
                           false));
    options(k_optionsViews[3],
            functionButton(k_functionButtons[3],
                           {{"Count", 21}, {"Distinct", 22}, {"Count Rows", 20}, {nullptr, 0}, {"First", 10},
                            {"Last", 11}},
                           false));
    return place;
}

// The object name comes first and the visible title second; both are plain strings, so the
// compiler does not notice a swap. The title is read as UTF-8 because "Format…" holds a character
// outside ASCII.
QPushButton *button(const char *name, const char *title)
{
    return named(new QPushButton(QString::fromUtf8(title)), QString::fromLatin1(name));
}

// Gives a table view the name, look and behaviour that the pane's lists share. The callers change
// single settings afterwards, so those changes have to follow this call.
QTableView *list(const char *name, QTableView *view)
{
    named(view, QString::fromLatin1(name));
    // What a screen reader calls each list.
    static const std::pair<const char *, const char *> titles[] = {{"column_search_table", "Columns"},
                                                                   {"pivot_function_list_table", "Functions"},
                                                                   {"pivot_table", "Pivot table"},
                                                                   {"pivot_list_table", "Pivots"}};
    // A list whose name is not in the table above gets no accessible name, so a new list needs an
    // entry there.
    for (const auto &[list, title] : titles)
        if (qstrcmp(list, name) == 0)
            view->setAccessibleName(QString::fromLatin1(title));
    // Whole rows are selected because the pivot list reads its selection with selectedRows(),
    // which reports a row only when all its columns are selected.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(20);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

// A list whose rows are reordered by dragging them.
QTableView *rearrangeable(QTableView *view)
{
    // The view settings are half of what dragging needs: Qt also asks the model's item flags
    // whether a row may be dragged and where it may be dropped.
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    return view;
}

// The column search list above the function pop-ups and the add button.
QWidget *searchPane()
{
    auto *pane = new DSPivotAggregationSearchPaneView;
    auto *layout = new QVBoxLayout(pane);
    auto *search = named(new QLineEdit, QStringLiteral("column_search_text_field"));
    search->setPlaceholderText(QStringLiteral("Search columns"));
    // The field has no label beside it, so the placeholder's text also serves as its name for a
    // screen reader.
    search->setAccessibleName(search->placeholderText());
    search->setClearButtonEnabled(true);
    layout->addWidget(search);
    QTableView *columns = list("column_search_table", new QTableView);
    columns->setSelectionMode(QAbstractItemView::ExtendedSelection);
    columns->horizontalHeader()->hide();
    // Replaces the height of 20 that list() has just set.
    columns->verticalHeader()->setDefaultSectionSize(36);
    // The stretch gives the list the spare height, and the parts above and below it keep their
    // own.
    layout->addWidget(columns, 1);
    layout->addWidget(functionOptions());
    layout->addWidget(group(QStringLiteral("pivot_function_add_view"),
                            {button("pivot_function_add_button", "Add Function")}, true));
    return pane;
}

// A label whose text wraps, so it asks for no more width than a word.
QLabel *wrapping(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

// The row of pivot-column selectors, scrolled sideways when the pane is
// narrower than five of them: the window keeps fitting a small screen. It
// is as high as the row (its size hint follows the row), and the scroll
// bar's height more while the bar shows.
QScrollArea *horizontalScroller(QWidget *row)
{
    auto *scroll = new QScrollArea;
    // The selectors take the keyboard, not the view that scrolls them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the row. The row keeps its object name, so bind() still
    // finds it one level deeper.
    scroll->setWidget(row);
    // Lets the row grow to the width of the view when there is room; the sideways scrolling starts
    // only when the row cannot shrink any further.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The fixed vertical policy holds the height at the size hint, which the setting above takes
    // from the contents.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A maximum above 0 means that part of the row is out of view and the scroll bar is needed.
    // With a row 60 high and a bar 14 high the minimum becomes 74, so the bar does not cover the
    // selectors; at 0 the minimum is lifted again.
    QObject::connect(scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, scroll, [scroll, row](int, int maximum) {
        scroll->setMinimumHeight(maximum > 0 ? row->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height()
                                             : 0);
    });
    return scroll;
}

// The list of aggregations and its buttons.
QWidget *aggregationListPane()
{
    auto *pane = new DSPivotAggregationListPaneView;
    auto *layout = new QVBoxLayout(pane);
    QTableView *functions = rearrangeable(list("pivot_function_list_table", new DSPivotButtonTableView));
    functions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With this policy Qt shows no menu by itself but emits customContextMenuRequested, which
    // leaves the menu to whoever is connected to it.
    functions->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(functions, 1);
    // Two rows of two, so the pane stays narrow.
    auto *buttons = named(new QWidget, QStringLiteral("pivot_function_buttons"));
    auto *grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    // The popover for several functions has a button of this name too. Each bind() searches only
    // the objects it is given, so the two do not meet.
    grid->addWidget(button("check_all_button", "Check All"), 0, 0);
    grid->addWidget(button("uncheck_all_button", "Uncheck All"), 0, 1);
    grid->addWidget(button("pivot_function_delete_button", "Delete"), 1, 0);
    grid->addWidget(button("pivot_function_format_button", "Format…"), 1, 1);
    // The empty third column takes the spare width, which keeps the buttons together on the left.
    grid->setColumnStretch(2, 1);
    layout->addWidget(buttons);
    return pane;
}

// The grid, its header with the context menu, and the export button.
QWidget *tablePane()
{
    auto *pane = new DSPivotTablePaneView;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = list("pivot_table", new QTableView);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Replaces the header that list() has set up, so the header settings have to come after this
    // line to reach the new one.
    grid->setHorizontalHeader(named(new DSPivotTableHeaderView(grid), QStringLiteral("pivot_table_header")));
    // A header made by hand is not clickable by default, unlike the one a table view makes for
    // itself.
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 means that no column carries the sort arrow at first.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
    // The last column keeps its own width like the others and does not fill the rest of the grid.
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setDefaultSectionSize(110);
    grid->setWordWrap(false);
    layout->addWidget(grid, 1);
    layout->addWidget(group(QStringLiteral("pivot_export_view"),
                            {named(new QLabel, QStringLiteral("pivot_row_count_label")),
                             button("export_button", "Export to New Table")},
                            false));
    return pane;
}

// The list of pivots with its buttons, collapsed under the grid at first.
QWidget *pivotsPane()
{
    auto *pane = named(new DSPivotListPaneView, QStringLiteral("pivots_pane"));
    auto *layout = new QVBoxLayout(pane);
    QTableView *pivots = rearrangeable(list("pivot_list_table", new DSPivotButtonTableView));
    // One row at a time, as a table has one active pivot and the list's delegate reads just the
    // first selected row.
    pivots->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(pivots, 1);
    layout->addWidget(group(QStringLiteral("pivot_list_buttons"),
                            {button("new_pivot_button", "New Pivot"), button("pivot_delete_button", "Delete Pivot")},
                            true));
    return pane;
}

QWidget *pivotPane()
{
    auto *pane = new DSPivotPaneView;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *count = named(new QComboBox, QStringLiteral("pivot_input_count_button"));
    count->setAccessibleName(QStringLiteral("Number of pivot columns"));
    // The count is stored as the item's data, because the position is one less: item 0 stands for
    // 1 column and item 4 for 5.
    for (int n = 1; n <= 5; ++n)
        count->addItem(n == 1 ? QStringLiteral("1 Pivot Column") : QStringLiteral("%1 Pivot Columns").arg(n), n);
    auto *reveal = named(new QToolButton, QStringLiteral("pivots_reveal_button"));
    reveal->setText(QStringLiteral("Pivots"));
    reveal->setCheckable(true);
    layout->addWidget(group(QStringLiteral("pivot_header_view"),
                            {count,
                             named(new QCheckBox(QStringLiteral("Rank within first column")),
                                   QStringLiteral("sort_within_checkbox")),
                             reveal},
                            true));
    // The row of selectors starts out empty, with just its name and its layout.
    auto *inputs = named(new QWidget, QStringLiteral("pivot_input_select_view"));
    auto *inputsLayout = new QHBoxLayout(inputs);
    inputsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(horizontalScroller(inputs));
    layout->addWidget(group(QStringLiteral("pivot_instruction_view"),
                            {named(new QLabel(QStringLiteral("↑")), QStringLiteral("pivot_instruction_arrow")),
                             wrapping(named(new QLabel(QStringLiteral("Tick a pivot column and choose the column whose "
                                                                      "values group the rows.")),
                                            QStringLiteral("pivot_instruction_text")))},
                            true));
    auto *splitter = named(new DSSplitter(Qt::Vertical), QStringLiteral("pivots_splitter"));
    splitter->addWidget(tablePane());
    splitter->addWidget(pivotsPane());
    // Names the pivot list by its position, so both panes must have been added by now, the grid
    // first.
    splitter->setCollapsible(1, true);
    // The grid takes what the window gives; the list starts collapsed.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // Splitter sizes are relative, so 1 and 0 give the grid all of the height, whatever it is. A
    // size of 0 collapses the list, which needs it to be collapsible.
    splitter->setSizes({1, 0});
    layout->addWidget(splitter, 1);
    return pane;
}

// Puts the two halves together. Layouts and splitters make each widget a descendant of the root,
// so returning the root alone hands over the whole tree along with its ownership.
QObjectList buildPivotPane(QObject *)
{
    auto *root = named(new QWidget, QStringLiteral("pivot_view"));
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *aggregations = new DSPivotAggregationPaneView;
    auto *aggregationsLayout = new QVBoxLayout(aggregations);
    aggregationsLayout->setContentsMargins(0, 0, 0, 0);
    auto *lists = named(new DSSplitter(Qt::Vertical), QStringLiteral("aggregation_splitter"));
    lists->addWidget(searchPane());
    lists->addWidget(aggregationListPane());
    // The two numbers share out the real height in proportion: 600 gives 380 and 220, and 1200
    // gives 760 and 440, as far as the minimum sizes allow.
    lists->setSizes({380, 220});
    aggregationsLayout->addWidget(lists);
    auto *splitter = named(new DSSplitter(Qt::Horizontal), QStringLiteral("pivot_splitter"));
    splitter->addWidget(aggregations);
    splitter->addWidget(pivotPane());
    // Shared out in the same way: a width of 1500 gives 450 to the aggregations and 1050 to the
    // pivots.
    splitter->setSizes({300, 700});
    layout->addWidget(splitter, 1);
    return {root};
}

} // namespace

void DSPivotNib::registerNib()
{
    // Only files the builder under its name; no widget is made until that name is loaded.
    DSNib::registerNib(QStringLiteral("DSStatDocumentPivot"), buildPivotPane);
}

DSPivotNib::Outlets DSPivotNib::bind(const QObjectList &objects)
{
    // The fields are named in the order in which Outlets declares them, as C++ requires of
    // designated initializers, so a new outlet has to go in at its place.
    Outlets outlets{
        .pivotView = ds_bind_outlet<QWidget>(objects, "pivot_view"),
        .pivotSplitter = ds_bind_outlet<DSSplitter>(objects, "pivot_splitter"),
        .aggregationSplitter = ds_bind_outlet<DSSplitter>(objects, "aggregation_splitter"),
        .columnSearchTextField = ds_bind_outlet<QLineEdit>(objects, "column_search_text_field"),
        .columnSearchTable = ds_bind_outlet<QTableView>(objects, "column_search_table"),
        .functionOptionsViews = {},
        .functionButtons = {},
        .pivotFunctionAddButton = ds_bind_outlet<QAbstractButton>(objects, "pivot_function_add_button"),
        .pivotFunctionListTable = ds_bind_outlet<DSPivotButtonTableView>(objects, "pivot_function_list_table"),
        .checkAllButton = ds_bind_outlet<QAbstractButton>(objects, "check_all_button"),
        .uncheckAllButton = ds_bind_outlet<QAbstractButton>(objects, "uncheck_all_button"),
        .pivotFunctionDeleteButton = ds_bind_outlet<QAbstractButton>(objects, "pivot_function_delete_button"),
        .pivotFunctionFormatButton = ds_bind_outlet<QAbstractButton>(objects, "pivot_function_format_button"),
        .pivotInputCountButton = ds_bind_outlet<QComboBox>(objects, "pivot_input_count_button"),
        .sortWithinCheckbox = ds_bind_outlet<QCheckBox>(objects, "sort_within_checkbox"),
        .pivotsRevealButton = ds_bind_outlet<QAbstractButton>(objects, "pivots_reveal_button"),
        .pivotInputSelectView = ds_bind_outlet<QWidget>(objects, "pivot_input_select_view"),
        .pivotInstructionArrow = ds_bind_outlet<QLabel>(objects, "pivot_instruction_arrow"),
        .pivotInstructionText = ds_bind_outlet<QLabel>(objects, "pivot_instruction_text"),
        .pivotsSplitter = ds_bind_outlet<DSSplitter>(objects, "pivots_splitter"),
        .pivotTable = ds_bind_outlet<QTableView>(objects, "pivot_table"),
        .pivotRowCountLabel = ds_bind_outlet<QLabel>(objects, "pivot_row_count_label"),
        .exportButton = ds_bind_outlet<QAbstractButton>(objects, "export_button"),
        .pivotsPane = ds_bind_outlet<QWidget>(objects, "pivots_pane"),
        .pivotListTable = ds_bind_outlet<DSPivotButtonTableView>(objects, "pivot_list_table"),
        .newPivotButton = ds_bind_outlet<QAbstractButton>(objects, "new_pivot_button"),
        .pivotDeleteButton = ds_bind_outlet<QAbstractButton>(objects, "pivot_delete_button"),
    };
    // Fills the two arrays left empty above. The index is the kind in the order of the name
    // arrays: 0 numeric, 1 category, 2 time, 3 text.
    for (int kind = 0; kind < 4; ++kind) {
        outlets.functionOptionsViews[kind] = ds_bind_outlet<QWidget>(objects, k_optionsViews[kind]);
        outlets.functionButtons[kind] = ds_bind_outlet<DSPivotFunctionPopUpButton>(objects, k_functionButtons[kind]);
    }
    return outlets;
}
