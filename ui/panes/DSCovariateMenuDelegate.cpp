/*
 * Supplies the covariate outline's context menu and carries out its commands. The items' state and
 * the actions look up the pane and its covariates at the moment they run, so no columns are held
 * between opening the menu and choosing an item. Items are recognised by their titles: the texts
 * given in the layout, those set while the menu opens and those compared during validation have to
 * agree. The actions either go through the document or change the active table's selections and
 * then refresh the window.
 */
#include "ui/panes/DSCovariateMenuDelegate.h"

#include "model/DSColumnSelection.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "platform/predicate/DSPredicateValue.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/sheets/DSMissingValuesSheetDelegate.h"
#include "ui/document/DSDocumentContext.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// Turns the one-character ellipsis into three dots and ignores case, so "Define Missing Values…"
// matches "Define Missing Values...". The title is read as Latin-1, so the character itself cannot
// be written in it.
bool hasCovariateItemTitle(const QAction *item, const char *title)
{
    QString text = item->text();
    text.replace(QChar(0x2026), QStringLiteral("..."));
    return text.compare(QLatin1String(title), Qt::CaseInsensitive) == 0;
}

// The treat-as item, whose title carries a dash while it is mixed.
const QString k_treatAsCategories = QStringLiteral("Treat as Categories");
const QString k_mixedTreatAsCategories = QStringLiteral("– Treat as Categories");

// Both titles have to be recognised: once an update has left the item mixed, the next one must
// still find it to take the dash away.
bool isTreatAsCategoriesItem(const QAction *item)
{
    return hasCovariateItemTitle(item, "Treat as Categories") || item->text() == k_mixedTreatAsCategories;
}

} // namespace

DSStatDocumentMenuDelegate::MenuLayout DSCovariateMenuDelegate::menuLayout()
{
    return {QStringLiteral("Covariate"),
            QStringLiteral("covariate_menu"),
            {{k_treatAsCategories, [this] { setTreatAsCategories(); }},
             {QStringLiteral("Define Missing Values..."), [this] { defineMissingValues(); }},
             {QStringLiteral("Swap Selection"), [this] { swapSelection(); }},
             {QStringLiteral("Deselect"), [this] { deselect(); }}}};
}

DSCovariateViewDelegate *DSCovariateMenuDelegate::covariatePane() const
{
    DSDocumentContext *window = document();
    auto *summary = window ? window->paneOf<DSSummaryViewDelegate>() : nullptr;
    return summary ? summary->covariate_delegate() : nullptr;
}

// Without a pane the list is empty, so callers need to test just for emptiness.
QList<DSColumn *> DSCovariateMenuDelegate::covariates() const
{
    DSCovariateViewDelegate *pane = covariatePane();
    return pane ? pane->clickedOrSelectedCovariates() : QList<DSColumn *>{};
}

bool DSCovariateMenuDelegate::areOfOneMissingValuesKind(const QList<DSColumn *> &columns)
{
    // std::all_of holds for an empty range, so without columns all four tests below would be true
    // at once.
    if (columns.isEmpty())
        return false;
    auto all = [&](auto test) { return std::all_of(columns.begin(), columns.end(), test); };
    const bool numbers = all([](DSColumn *c) { return ds_kind_cast<DSNumericColumn>(c) != nullptr; });
    const bool texts = all([](DSColumn *c) { return ds_kind_cast<DSTextColumn>(c) != nullptr; });
    const bool dates = all([](DSColumn *c) {
        auto *time = ds_kind_cast<DSTimeColumn>(c);
        return time && !time->isTimeOfDay();
    });
    const bool clocks = all([](DSColumn *c) {
        auto *time = ds_kind_cast<DSTimeColumn>(c);
        return time && time->isTimeOfDay();
    });
    // Two numeric columns give 1 + 0 + 0 + 0 = 1 and pass; a number beside a text, or a date
    // beside a time of day, gives 0 and fails.
    return int(numbers) + int(texts) + int(dates) + int(clocks) == 1;
}

void DSCovariateMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    DSStatDocumentMenuDelegate::menuNeedsUpdate(menu);
    const QList<DSColumn *> columns = covariates();
    // A time column is not counted whatever its own flag says, so a selection holding one cannot
    // reach the full count: two treated columns and a date count 2 of 3, which is mixed.
    qsizetype treated = 0;
    for (DSColumn *column : columns)
        treated += !ds_kind_cast<DSTimeColumn>(column) && column->treat_as_categories();
    for (QAction *item : menu->actions()) {
        if (!isTreatAsCategoriesItem(item))
            continue;
        // Of three covariates, 0 treated gives 0, 3 give 1, and 1 or 2 give -1. The mixed state
        // leaves the item unchecked.
        const int state = columns.isEmpty() || treated == 0 ? 0 : treated == columns.size() ? 1 : -1;
        item->setCheckable(true);
        item->setChecked(state == 1);
        item->setProperty("state", state);
        // The platform's menus draw no mixed mark: a dash stands for it.
        item->setText(state == -1 ? k_mixedTreatAsCategories : k_treatAsCategories);
    }
}

bool DSCovariateMenuDelegate::validateItem(const QAction *item) const
{
    const QList<DSColumn *> columns = covariates();
    // One time column among the covariates is enough to disable the item.
    if (isTreatAsCategoriesItem(item))
        return !columns.isEmpty() && std::none_of(columns.begin(), columns.end(), [](DSColumn *c) {
            return ds_kind_cast<DSTimeColumn>(c) != nullptr;
        });
    if (hasCovariateItemTitle(item, "Swap Selection") || hasCovariateItemTitle(item, "Deselect"))
        return !columns.isEmpty();
    if (hasCovariateItemTitle(item, "Define Missing Values..."))
        return areOfOneMissingValuesKind(columns);
    // An item with another title keeps the state it already has.
    return item->isEnabled();
}

void DSCovariateMenuDelegate::setTreatAsCategories()
{
    if (DSDocumentContext *window = document())
        window->toggleTreatAsCategoriesForColumns(covariates());
}

void DSCovariateMenuDelegate::defineMissingValues()
{
    DSCovariateViewDelegate *pane = covariatePane();
    const QList<DSColumn *> columns = covariates();
    if (!pane || columns.isEmpty())
        return;
    DSMissingValuesSheetDelegate::showForColumns(document(), columns, pane->valuesOfClickedOrSelectedCategories());
}

void DSCovariateMenuDelegate::swapSelection()
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    if (!table)
        return;
    // Both selections are copied before either is set, so the second setter still receives the
    // columns as they were before the swap.
    auto columns = std::make_unique<DSColumnSelection>(*table->column_selection());
    auto covariates = std::make_unique<DSColumnSelection>(*table->covariate_selection());
    table->setColumn_selection(std::move(covariates));
    table->setCovariate_selection(std::move(columns));
    std::swap(table->column_filter_summary, table->column_filter_covariate);
    // The refresh comes before the scrolling, which concerns the rows of the new selection.
    window->refreshView(this);
    if (auto *summary = window->paneOf<DSSummaryViewDelegate>())
        summary->scrollSummaryTablesToSelectedRows(this);
}

void DSCovariateMenuDelegate::deselect()
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    if (!table)
        return;
    // The column selection is left as it is.
    table->covariate_selection()->removeAllColumns();
    window->refreshView(this);
}
