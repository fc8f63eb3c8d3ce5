/*
 * Builds the column menu, decides which items are enabled and carries out the commands that are
 * not left to submenu delegates. On opening, the acted-on columns are boiled down to one set of
 * flags, and a table of rules keyed by item title reads those flags; the validate methods use the
 * same path. The commands read the columns again when triggered. They open a sheet, delete, or
 * insert derived columns through one of two shared helpers. Closing the menu marks the records
 * pane's clicked column for reset, which the next opening requests before computing the flags.
 */
#include "ui/menus/DSColumnMenuDelegate.h"

#include "derived/DSComputeLeadingDigitsColumn.h"
#include "derived/DSComputeQuantileColumn.h"
#include "derived/DSComputeTimeDifferenceColumn.h"
#include "derived/DSIndicatorLocalColumn.h"
#include "derived/DSNumericRecodeColumn.h"
#include "derived/DSTimeCompositionColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/menus/DSColumnComputeQuantilesMenuDelegate.h"
#include "ui/menus/DSColumnCopyMenuDelegate.h"
#include "ui/menus/DSColumnDivideByMenuDelegate.h"
#include "ui/menus/DSColumnExtractDateComponentMenuDelegate.h"
#include "ui/menus/DSColumnExtractTimeComponentMenuDelegate.h"
#include "ui/menus/DSColumnIncludeInModelMenuDelegate.h"
#include "ui/menus/DSColumnJoinToTableMenuDelegate.h"
#include "ui/menus/DSColumnMultiplyByMenuDelegate.h"
#include "ui/menus/DSColumnRaiseToPowerMenuDelegate.h"
#include "ui/menus/DSColumnRoundToIntegerMenuDelegate.h"
#include "ui/menus/DSColumnSubtractMenuDelegate.h"
#include "ui/menus/DSColumnTakeLogarithmMenuDelegate.h"
#include "ui/menus/DSColumnTreatAsMenuDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/sheets/DSComposeDateColumnSheetDelegate.h"
#include "ui/sheets/DSComposeTimeColumnSheetDelegate.h"
#include "ui/sheets/DSComputeTimeDifferenceColumnSheetDelegate.h"
#include "ui/sheets/DSIndicatorVariableSheetDelegate.h"
#include "ui/sheets/DSJoinedColumnSheetDelegate.h"
#include "ui/sheets/DSMissingValuesSheetDelegate.h"
#include "ui/sheets/DSRecodeVariableSheetDelegate.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// Dynamic property that marks the delete item. Its title switches between singular and plural, so
// it is recognised by this mark and has no row among the title rules.
const char *const k_deleteColumn = "ds_delete_column";

bool isNumeric(const DSColumn *column)
{
    return ds_kind_cast<DSNumericColumn>(column);
}

bool isIndicator(const DSColumn *column)
{
    return ds_kind_cast<DSIndicatorColumn>(column);
}

bool isText(const DSColumn *column)
{
    return ds_kind_cast<DSTextColumn>(column);
}

bool isTime(const DSColumn *column)
{
    return ds_kind_cast<DSTimeColumn>(column);
}

// The static_cast relies on isTime having passed first; the short circuit keeps it from running on
// a column of another kind.
bool isDate(const DSColumn *column)
{
    return isTime(column) && !static_cast<const DSTimeColumn *>(column)->isTimeOfDay();
}

bool isTimeOfDay(const DSColumn *column)
{
    return isTime(column) && static_cast<const DSTimeColumn *>(column)->isTimeOfDay();
}

bool isCategorical(const DSColumn *column)
{
    return column->treat_as_categories();
}

// Whether the column has a definition a sheet edits.
bool hasEditableDefinition(const DSColumn *column)
{
    return column->definition() != DSColumnDefinition::None;
}

bool appliesMissingValues(const DSColumn *column)
{
    return column->apply_missing_values_predicate() && column->missing_values_predicate();
}

// What the clicked or selected columns are, as the items' rules read it.
struct ColumnFlags
{
    // Stays 0, with each flag below false, when there is no document or active table.
    qsizetype n = 0;
    bool allNumeric = false, allNumericOrIndicator = false, allText = false, allDates = false, allTimes = false,
         allTimesOfDay = false, allCategorical = false, allReorderable = false, quantileReady = false,
         combinable = false, oneKind = false, missingValuesSource = false, hasModel = false;
    bool oneCategorical = false, oneDate = false, oneEditable = false;
};

ColumnFlags flagsFor(DSDocumentContext *document)
{
    ColumnFlags f;
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table)
        return f;
    const QList<DSColumn *> columns = ds_acted_on_columns(document);
    // std::all_of is true for an empty range, which would enable items such as Round to Integer
    // with nothing selected; the emptiness test makes each all-flag false instead.
    const auto all = [&columns](auto predicate) {
        return !columns.isEmpty() && std::all_of(columns.begin(), columns.end(), predicate);
    };
    f.n = columns.size();
    f.allNumeric = all(isNumeric);
    f.allNumericOrIndicator = all([](const DSColumn *c) { return isNumeric(c) || isIndicator(c); });
    f.allText = all(isText);
    f.allDates = all(isDate);
    f.allTimes = all(isTime);
    f.allTimesOfDay = all(isTimeOfDay);
    f.allCategorical = all(isCategorical);
    f.allReorderable = all([](const DSColumn *c) { return isCategorical(c) && c->categoriesCanBeReordered(); });
    // A numeric column treated as categories is refused, unless it is itself a computed quantile
    // column.
    f.quantileReady = f.allNumeric && all([](const DSColumn *c) {
                          return !isCategorical(c) || dynamic_cast<const DSComputeQuantileColumn *>(c);
                      });
    f.combinable = f.n > 1 && all([](const DSColumn *c) { return isCategorical(c) || isIndicator(c); });
    // With columns present, exactly one kind must cover them all: two numeric columns give 1+0+0+0
    // = 1 and pass, while a numeric column beside a text column gives 0, and so does a date beside
    // a time of day. With no columns, the table's active column category stands in for the
    // selection.
    if (f.n > 0)
        f.oneKind = int(f.allNumeric) + int(f.allText) + int(f.allDates) + int(f.allTimesOfDay) == 1;
    else
        f.oneKind = table->active_column_category() != nullptr;
    // A second table is taken as a possible source without a look at its columns. In a one-table
    // document, some column of the active table must apply a missing-values predicate.
    const QList<DSTable *> tables = document->data_root()->tables();
    if (tables.size() > 1)
        f.missingValuesSource = true;
    else if (f.oneKind) {
        const QList<DSColumn *> own = table->columns();
        f.missingValuesSource = std::any_of(own.begin(), own.end(), appliesMissingValues);
    }
    f.hasModel = !table->sortedRegressionModels().isEmpty();
    f.oneCategorical = f.n == 1 && isCategorical(columns.first());
    f.oneDate = f.n == 1 && isDate(columns.first());
    f.oneEditable = f.n == 1 && hasEditableDefinition(columns.first());
    return f;
}

// The enabling rule of each titled item; the first match holds.
struct TitleRule
{
    const char *key;
    bool (*enabled)(const ColumnFlags &);
};

// A new titled item needs a row here whose key equals what titleKey returns for its title. Without
// one, menuNeedsUpdate leaves its enabled state untouched while validateTitle answers false. The
// lambdas capture nothing, so they convert to the plain function pointers of TitleRule.
const TitleRule k_titleRules[] = {
    {"treat column data as", [](const ColumnFlags &f) { return f.n > 0; }},
    {"copy category labels", [](const ColumnFlags &f) { return f.allCategorical; }},
    {"copy category order", [](const ColumnFlags &f) { return f.allReorderable; }},
    {"copy missing values", [](const ColumnFlags &f) { return f.oneKind && f.missingValuesSource; }},
    {"define missing values...", [](const ColumnFlags &f) { return f.oneKind; }},
    {"round to integer", [](const ColumnFlags &f) { return f.allNumeric; }},
    {"raise to power", [](const ColumnFlags &f) { return f.allNumeric; }},
    {"take logarithm", [](const ColumnFlags &f) { return f.allNumeric; }},
    {"standardize", [](const ColumnFlags &f) { return f.allNumeric; }},
    {"take leading digit", [](const ColumnFlags &f) { return f.allNumeric; }},
    {"compute quantiles", [](const ColumnFlags &f) { return f.quantileReady; }},
    {"sum columns", [](const ColumnFlags &f) { return f.n > 1 && f.allNumericOrIndicator; }},
    {"subtract", [](const ColumnFlags &f) { return f.allNumeric || f.oneDate; }},
    {"divide by", [](const ColumnFlags &f) { return f.allNumeric; }},
    {"multiply by", [](const ColumnFlags &f) { return f.allNumeric; }},
    {"new indicator variable...", [](const ColumnFlags &f) { return f.n > 0; }},
    {"recode variable...", [](const ColumnFlags &f) { return f.oneCategorical; }},
    {"extract date component", [](const ColumnFlags &f) { return f.allDates; }},
    {"extract time component", [](const ColumnFlags &f) { return f.allTimes; }},
    {"edit variable definition...", [](const ColumnFlags &f) { return f.oneEditable; }},
    {"join to table", [](const ColumnFlags &f) { return f.n > 0; }},
    {"include in model", [](const ColumnFlags &f) { return f.hasModel; }},
    {"compute combinations", [](const ColumnFlags &f) { return f.combinable; }},
};

const TitleRule *ruleForTitle(const QString &title)
{
    const QString key = DSStatDocumentMenuDelegate::titleKey(title);
    for (const TitleRule &rule : k_titleRules)
        if (key == QLatin1String(rule.key))
            return &rule;
    return nullptr;
}

DSRecordsViewDelegate *recordsPane(DSDocumentContext *document)
{
    return document ? document->paneOf<DSRecordsViewDelegate>() : nullptr;
}

} // namespace

DSColumnMenuDelegate::DSColumnMenuDelegate(DSDocumentContext *document, QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent),
      m_treatAs(new DSColumnTreatAsMenuDelegate(document, this)),
      m_categoryLabels(new DSColumnCopyMenuDelegate(document, DSColumnCopyMenuDelegate::categoryLabels, this)),
      m_categoryOrder(new DSColumnCopyMenuDelegate(document, DSColumnCopyMenuDelegate::categoryOrder, this)),
      m_missingValues(new DSColumnCopyMenuDelegate(document, DSColumnCopyMenuDelegate::missingValues, this)),
      m_divideBy(new DSColumnDivideByMenuDelegate(document, this)),
      m_multiplyBy(new DSColumnMultiplyByMenuDelegate(document, this)),
      m_subtract(new DSColumnSubtractMenuDelegate(document, this)),
      m_raiseToPower(new DSColumnRaiseToPowerMenuDelegate(document, this)),
      m_takeLogarithm(new DSColumnTakeLogarithmMenuDelegate(document, this)),
      m_roundToInteger(new DSColumnRoundToIntegerMenuDelegate(document, this)),
      m_computeQuantiles(new DSColumnComputeQuantilesMenuDelegate(document, this)),
      m_joinToTable(new DSColumnJoinToTableMenuDelegate(document, this)),
      m_includeInModel(new DSColumnIncludeInModelMenuDelegate(document, this)),
      m_extractDate(new DSColumnExtractDateComponentMenuDelegate(document, this)),
      m_extractTime(new DSColumnExtractTimeComponentMenuDelegate(document, this))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSColumnMenuDelegate::menuLayout()
{
    return {tr("&Column"), QStringLiteral("column_menu"), {}};
}

QMenu *DSColumnMenuDelegate::makeColumnMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    // Adds a plain item that calls a member function of this class with the item as sender. The
    // captures are by value because the lambda outlives this function. The item is returned so
    // that a caller can mark it, as the delete item needs.
    const auto command = [this, menu](const QString &title, void (DSColumnMenuDelegate::*action)(QObject *)) {
        QAction *item = menu->addAction(title);
        connect(item, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
        return item;
    };
    menu->addMenu(m_treatAs->makeMenu(menu));
    menu->addMenu(m_categoryLabels->makeMenu(menu));
    menu->addMenu(m_categoryOrder->makeMenu(menu));
    menu->addMenu(m_missingValues->makeMenu(menu));
    command(QStringLiteral("Define Missing Values..."), &DSColumnMenuDelegate::editMissingValues);
    menu->addSeparator();
    menu->addMenu(m_roundToInteger->makeTaggedMenu(menu));
    menu->addMenu(m_raiseToPower->makeTaggedMenu(menu));
    menu->addMenu(m_takeLogarithm->makeTaggedMenu(menu));
    command(QStringLiteral("Standardize"), &DSColumnMenuDelegate::createComputeStandardizedColumn);
    command(QStringLiteral("Take Leading Digit"), &DSColumnMenuDelegate::createComputeLeadingDigitsColumn);
    menu->addMenu(m_computeQuantiles->makeTaggedMenu(menu));
    menu->addSeparator();
    command(QStringLiteral("Sum Columns"), &DSColumnMenuDelegate::createComputeSumColumn);
    menu->addMenu(m_subtract->makeMenu(menu));
    menu->addMenu(m_divideBy->makeOperandMenu(menu));
    menu->addMenu(m_multiplyBy->makeOperandMenu(menu));
    menu->addSeparator();
    command(QStringLiteral("New Indicator Variable..."), &DSColumnMenuDelegate::createIndicatorColumn);
    command(QStringLiteral("Recode Variable..."), &DSColumnMenuDelegate::createRecodeColumn);
    command(QStringLiteral("Compute Combinations"), &DSColumnMenuDelegate::createTupleColumn);
    menu->addMenu(m_extractDate->makeComponentMenu(menu));
    menu->addMenu(m_extractTime->makeComponentMenu(menu));
    command(QStringLiteral("Edit Variable Definition..."), &DSColumnMenuDelegate::editColumn);
    menu->addMenu(m_joinToTable->makeMenu(menu));
    menu->addMenu(m_includeInModel->makeMenu(menu));
    menu->addSeparator();
    command(QStringLiteral("Delete Column"), &DSColumnMenuDelegate::deleteColumn)->setProperty(k_deleteColumn, true);
    connect(menu, &QMenu::aboutToHide, this, &DSColumnMenuDelegate::menuDidClose);
    return menu;
}

void DSColumnMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    DSDocumentContext *document = this->document();
    // A click left over from an earlier opening has to go first, since flagsFor works on the
    // clicked or selected columns and would otherwise judge the items by the old one.
    if (DSRecordsViewDelegate *records = recordsPane(document))
        records->resetClickedColumnIfNeeded();
    const ColumnFlags flags = flagsFor(document);
    // A submenu shows up here as its menu action, whose text is the submenu's title, so one title
    // lookup covers submenus and plain commands.
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (const TitleRule *rule = ruleForTitle(item->text()))
            item->setEnabled(rule->enabled(flags));
        else if (item->property(k_deleteColumn).toBool()) {
            // The title follows the count: 3 columns give the plural, 1 gives the singular, and 0
            // also gives the singular but disabled.
            item->setText(flags.n > 1 ? QStringLiteral("Delete Columns") : QStringLiteral("Delete Column"));
            item->setEnabled(flags.n > 0);
        }
    }
}

// QMenu may emit aboutToHide before the chosen item's triggered signal, so this only marks the
// clicked column for a later reset and the command can still act on it.
void DSColumnMenuDelegate::menuDidClose()
{
    if (DSRecordsViewDelegate *records = recordsPane(document()))
        records->setClickedColumnNeedsReset(true);
}

// Answers for the present selection, not for the last opening, as the flags are computed afresh on
// each call. The delete item is tested by its mark because its title has no rule.
bool DSColumnMenuDelegate::validateItem(const QAction *item) const
{
    if (item->property(k_deleteColumn).toBool())
        return flagsFor(document()).n > 0;
    return validateTitle(item->text());
}

bool DSColumnMenuDelegate::validateTitle(const QString &title) const
{
    const TitleRule *rule = ruleForTitle(title);
    return rule && rule->enabled(flagsFor(document()));
}

void DSColumnMenuDelegate::deleteColumn(QObject *sender)
{
    DSDocumentContext *document = this->document();
    if (!document)
        return;
    const QList<DSColumn *> columns = ds_acted_on_columns(document);
    // Read before the deletion, as the column may no longer be usable afterwards; -1 stands for an
    // empty list.
    const qint64 lastIndex = columns.isEmpty() ? -1 : columns.last()->index();
    DSTable *table = document->active_table();
    if (table)
        table->deleteColumns(columns);
    // The context settles the deletion before the panes below are updated; done later, they could
    // be rebuilt while changes are still pending.
    document->managedObjectContext()->processPendingChanges();
    // The summary gets a precise index only for a single deletion: deleting the column at index 4
    // passes 4, deleting three passes -1. It is told nothing unless the table is set to show both
    // table and summary.
    if (auto *summary = document->paneOf<DSSummaryViewDelegate>();
        summary && table && table->showTable() && table->showSummary())
        summary->didDeleteColumnAtIndex(columns.size() == 1 ? lastIndex : -1);
    if (DSRecordsViewDelegate *records = recordsPane(document))
        records->rebuildRecordsTable();
    document->refreshFiltersWithButtons(sender);
    document->refreshView(sender);
}

// The second argument is the source column for a new variable and the third an existing one to
// edit; editColumn fills them the other way round. Only the first acted-on column is used.
void DSColumnMenuDelegate::createIndicatorColumn(QObject *)
{
    DSIndicatorVariableSheetDelegate::showForColumn(document(), ds_acted_on_columns(document()).value(0), nullptr);
}

// The definition picks both the sheet and the type the column is cast to, so a new enumerator
// needs its own case here, as there is no default. Having no column is folded into the None case.
void DSColumnMenuDelegate::editColumn(QObject *)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    DSColumn *column = columns.value(0);
    switch (column ? column->definition() : DSColumnDefinition::None) {
    case DSColumnDefinition::None:
        return;
    case DSColumnDefinition::Recode:
        DSRecodeVariableSheetDelegate::showForColumn(document(), nullptr,
                                                     ds_definition_cast<DSNumericRecodeColumn>(column));
        return;
    case DSColumnDefinition::Indicator:
        DSIndicatorVariableSheetDelegate::showForColumn(document(), nullptr,
                                                        ds_definition_cast<DSIndicatorLocalColumn>(column));
        return;
    case DSColumnDefinition::Joined:
        DSJoinedColumnSheetDelegate::showForJoinedColumn(document(), column);
        return;
    case DSColumnDefinition::TimeComposition:
        // Dates and times share one composed column type: a non-zero year input type opens the
        // date sheet, 0 opens the time sheet.
        if (auto *composed = ds_definition_cast<DSTimeCompositionColumn>(column); composed->year_input_type() != 0)
            DSComposeDateColumnSheetDelegate::showForColumn(document(), composed, {});
        else
            DSComposeTimeColumnSheetDelegate::showForColumn(document(), composed, {});
        return;
    case DSColumnDefinition::TimeDifference:
        DSComputeTimeDifferenceColumnSheetDelegate::showForColumn(
            document(), ds_definition_cast<DSComputeTimeDifferenceColumn>(column));
        return;
    }
}

void DSColumnMenuDelegate::editMissingValues(QObject *)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    if (!columns.isEmpty())
        DSMissingValuesSheetDelegate::showForColumns(document(), columns, {});
}

void DSColumnMenuDelegate::createRecodeColumn(QObject *)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    if (!columns.isEmpty())
        DSRecodeVariableSheetDelegate::showForColumn(document(), columns.first(), nullptr);
}

// Makes one derived column over several inputs. The inputs feed the new column while columns fixes
// its place, so the two lists may differ. Inputs must be drawn from columns, because the last of
// columns is read without an emptiness test of its own.
void DSColumnMenuDelegate::insertOverColumns(const QString &entityName, const QList<DSColumn *> &inputs,
                                             const QList<DSColumn *> &columns)
{
    DSDocumentContext *document = this->document();
    DSTable *table = document ? document->active_table() : nullptr;
    if (!table || inputs.isEmpty())
        return;
    auto *made = ds_insert_derived_column<DSColumn>(document, entityName);
    if (!made)
        return;
    for (DSColumn *input : inputs)
        made->addInputColumn(input);
    // The new column goes right behind the last acted-on one: with that at index 6, it is inserted
    // at 7.
    table->insertNewColumns({made}, columns.last()->index() + 1);
    document->selectNewColumns({made});
}

void DSColumnMenuDelegate::createTupleColumn(QObject *)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    insertOverColumns(QStringLiteral("DSTextTupleColumn"), columns, columns);
}

// Columns that are neither numeric nor indicators are dropped from the sum but still count for the
// position. With a numeric column at index 2 and a text column at 5, in that order, the sum has
// one input and goes in at 6.
void DSColumnMenuDelegate::createComputeSumColumn(QObject *)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    QList<DSColumn *> inputs;
    std::copy_if(columns.begin(), columns.end(), std::back_inserter(inputs),
                 [](const DSColumn *c) { return isNumeric(c) || isIndicator(c); });
    insertOverColumns(QStringLiteral("DSComputeSumColumn"), inputs, columns);
}

// Makes a separate derived column for each numeric column among those acted on, passing over the
// rest; a failed insertion skips that one and the loop goes on. An empty setUp means that there is
// nothing to configure.
void DSColumnMenuDelegate::insertOnePerNumericColumn(const QString &entityName,
                                                     const std::function<void(DSColumn *)> &setUp)
{
    DSDocumentContext *document = this->document();
    QList<DSColumn *> made;
    for (DSColumn *column : ds_acted_on_columns(document)) {
        if (!isNumeric(column))
            continue;
        auto *derived = ds_insert_derived_column<DSColumn>(document, entityName);
        if (!derived)
            continue;
        // Settings are applied before the input is connected, so the column is already configured
        // when it is placed after its source.
        if (setUp)
            setUp(derived);
        derived->setInput(column);
        ds_insert_after(derived, column);
        made << derived;
    }
    // One call selects the whole batch; with nothing made, no selection call is issued.
    if (!made.isEmpty())
        document->selectNewColumns(made);
}

void DSColumnMenuDelegate::createComputeStandardizedColumn(QObject *)
{
    insertOnePerNumericColumn(QStringLiteral("DSComputeStandardizedColumn"), {});
}

void DSColumnMenuDelegate::createComputeLeadingDigitsColumn(QObject *)
{
    // The helper hands over a plain DSColumn, so the digit count can be set only after a cast to
    // the concrete type; on another type the cast gives null and nothing is set.
    insertOnePerNumericColumn(QStringLiteral("DSComputeLeadingDigitsColumn"), [](DSColumn *column) {
        if (auto *digits = dynamic_cast<DSComputeLeadingDigitsColumn *>(column))
            digits->setDigit_count(1);
    });
}
