#include "ui/menus/DSColumnMenuDelegate.h"

#include "derived/DSComputeStandardizedColumn.h"
#include "derived/DSComputeTimeDifferenceColumn.h"
#include "derived/DSIndicatorJoinedColumn.h"
#include "derived/DSIndicatorLocalColumn.h"
#include "derived/DSNumericJoinedColumn.h"
#include "derived/DSNumericRecodeColumn.h"
#include "derived/DSTextJoinedColumn.h"
#include "derived/DSTimeCompositionColumn.h"
#include "derived/DSTimeJoinedColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "ui/menus/DSColumnComputeQuantilesMenuDelegate.h"
#include "ui/menus/DSColumnDivideByMenuDelegate.h"
#include "ui/menus/DSColumnExtractDateComponentMenuDelegate.h"
#include "ui/menus/DSColumnExtractTimeComponentMenuDelegate.h"
#include "ui/menus/DSColumnJoinToTableMenuDelegate.h"
#include "ui/menus/DSColumnMultiplyByMenuDelegate.h"
#include "ui/menus/DSColumnRaiseToPowerMenuDelegate.h"
#include "ui/menus/DSColumnRoundToIntegerMenuDelegate.h"
#include "ui/menus/DSColumnSubtractMenuDelegate.h"
#include "ui/menus/DSColumnTakeLogarithmMenuDelegate.h"
#include "ui/menus/ds_derived_column_actions.h"
#include "ui/sheets/DSComposeDateColumnSheetDelegate.h"
#include "ui/sheets/DSComposeTimeColumnSheetDelegate.h"
#include "ui/sheets/DSComputeTimeDifferenceColumnSheetDelegate.h"
#include "ui/sheets/DSIndicatorVariableSheetDelegate.h"
#include "ui/sheets/DSJoinedColumnSheetDelegate.h"
#include "ui/sheets/DSRecodeVariableSheetDelegate.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

bool isNumericColumn(const DSColumn *column)
{
    return dynamic_cast<const DSNumericColumn *>(column);
}

bool isJoined(DSColumn *column)
{
    return dynamic_cast<DSNumericJoinedColumn *>(column) || dynamic_cast<DSTextJoinedColumn *>(column) ||
           dynamic_cast<DSTimeJoinedColumn *>(column) || dynamic_cast<DSIndicatorJoinedColumn *>(column);
}

// Whether the column has a definition a sheet edits.
bool hasEditableDefinition(DSColumn *column)
{
    return dynamic_cast<DSNumericRecodeColumn *>(column) || dynamic_cast<DSIndicatorLocalColumn *>(column) ||
           isJoined(column) || dynamic_cast<DSTimeCompositionColumn *>(column) ||
           dynamic_cast<DSComputeTimeDifferenceColumn *>(column);
}

bool isTime(DSColumn *column)
{
    return dynamic_cast<DSTimeColumn *>(column);
}

bool isDate(DSColumn *column)
{
    return isTime(column) && !static_cast<DSTimeColumn *>(column)->isTimeOfDay();
}

// Whether a submenu is enabled for the columns: every one numeric (or, for
// Subtract, one date), dates, or time columns for the component menus; any
// columns for the others.
bool enablesSubmenu(const QString &name, const QList<DSColumn *> &columns)
{
    if (columns.isEmpty())
        return false;
    const bool allNumeric = std::all_of(columns.begin(), columns.end(), isNumericColumn);
    if (name == QStringLiteral("subtract_menu"))
        return allNumeric || (columns.size() == 1 && isDate(columns.first()));
    if (name == QStringLiteral("extract_date_component_menu"))
        return std::all_of(columns.begin(), columns.end(), isDate);
    if (name == QStringLiteral("extract_time_component_menu"))
        return std::all_of(columns.begin(), columns.end(), isTime);
    return true;
}

} // namespace

DSColumnMenuDelegate::DSColumnMenuDelegate(DSStatDocumentWindow *document, QObject *parent)
    : DSStatDocumentMenuDelegate(document, parent),
      m_divideBy(new DSColumnDivideByMenuDelegate(document, this)),
      m_multiplyBy(new DSColumnMultiplyByMenuDelegate(document, this)),
      m_subtract(new DSColumnSubtractMenuDelegate(document, this)),
      m_raiseToPower(new DSColumnRaiseToPowerMenuDelegate(document, this)),
      m_takeLogarithm(new DSColumnTakeLogarithmMenuDelegate(document, this)),
      m_roundToInteger(new DSColumnRoundToIntegerMenuDelegate(document, this)),
      m_computeQuantiles(new DSColumnComputeQuantilesMenuDelegate(document, this)),
      m_joinToTable(new DSColumnJoinToTableMenuDelegate(document, this)),
      m_extractDate(new DSColumnExtractDateComponentMenuDelegate(document, this)),
      m_extractTime(new DSColumnExtractTimeComponentMenuDelegate(document, this))
{
}

DSStatDocumentMenuDelegate::MenuLayout DSColumnMenuDelegate::menuLayout()
{
    return {tr("&Column"),
            QStringLiteral("column_menu"),
            {{QStringLiteral("Standardize"), [this] { createComputeStandardizedColumn(nullptr); }},
             {QStringLiteral("Recode…"), [this] { createRecodeColumn(nullptr); }},
             {QStringLiteral("New Indicator Column…"), [this] { createIndicatorColumn(nullptr); }},
             {QStringLiteral("Edit Definition…"), [this] { editColumn(nullptr); }}}};
}

QMenu *DSColumnMenuDelegate::makeColumnMenu(QWidget *parent)
{
    QMenu *menu = makeMenu(parent);
    menu->addSeparator();
    menu->addMenu(m_divideBy->makeOperandMenu(menu));
    menu->addMenu(m_multiplyBy->makeOperandMenu(menu));
    menu->addMenu(m_subtract->makeMenu(menu));
    menu->addMenu(m_raiseToPower->makeTaggedMenu(menu));
    menu->addMenu(m_takeLogarithm->makeTaggedMenu(menu));
    menu->addMenu(m_roundToInteger->makeTaggedMenu(menu));
    menu->addMenu(m_computeQuantiles->makeTaggedMenu(menu));
    menu->addMenu(m_extractDate->makeComponentMenu(menu));
    menu->addMenu(m_extractTime->makeComponentMenu(menu));
    menu->addMenu(m_joinToTable->makeMenu(menu));
    return menu;
}

bool DSColumnMenuDelegate::validateItem(const QAction *item) const
{
    if (item->menu())
        return enablesSubmenu(item->menu()->objectName(), ds_acted_on_columns(document()));
    return validateTitle(item->text());
}

bool DSColumnMenuDelegate::validateTitle(const QString &title) const
{
    DSStatDocumentWindow *document = this->document();
    if (!document || !document->active_table())
        return false;
    const QList<DSColumn *> columns = ds_acted_on_columns(document);
    const QString key = title.toLower();
    if (key == QStringLiteral("standardize"))
        return std::any_of(columns.begin(), columns.end(), isNumericColumn);
    if (key == QStringLiteral("recode…"))
        return !columns.isEmpty();
    if (key == QStringLiteral("new indicator column…"))
        return true;
    if (key == QStringLiteral("edit definition…"))
        return columns.size() == 1 && hasEditableDefinition(columns.first());
    return false;
}

void DSColumnMenuDelegate::createComputeStandardizedColumn(QObject *)
{
    DSStatDocumentWindow *document = this->document();
    QList<DSColumn *> made;
    for (DSColumn *column : ds_acted_on_columns(document)) {
        if (!isNumericColumn(column))
            continue;
        auto *z = ds_insert_derived_column<DSComputeStandardizedColumn>(document,
                                                                          QStringLiteral("DSComputeStandardizedColumn"));
        z->setInput(column);
        ds_insert_after(z, column);
        made << z;
    }
    if (!made.isEmpty())
        document->selectNewColumns(made);
}

void DSColumnMenuDelegate::createRecodeColumn(QObject *)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    if (!columns.isEmpty())
        DSRecodeVariableSheetDelegate::showForColumn(document(), columns.first(), nullptr);
}

void DSColumnMenuDelegate::createIndicatorColumn(QObject *)
{
    DSIndicatorVariableSheetDelegate::showForColumn(document(), ds_acted_on_columns(document()).value(0), nullptr);
}

void DSColumnMenuDelegate::editColumn(QObject *)
{
    const QList<DSColumn *> columns = ds_acted_on_columns(document());
    DSColumn *column = columns.size() == 1 ? columns.first() : nullptr;
    if (auto *recode = dynamic_cast<DSNumericRecodeColumn *>(column))
        DSRecodeVariableSheetDelegate::showForColumn(document(), nullptr, recode);
    else if (auto *indicator = dynamic_cast<DSIndicatorLocalColumn *>(column))
        DSIndicatorVariableSheetDelegate::showForColumn(document(), nullptr, indicator);
    else if (column && isJoined(column))
        DSJoinedColumnSheetDelegate::showForJoinedColumn(document(), column);
    else if (auto *composed = dynamic_cast<DSTimeCompositionColumn *>(column)) {
        if (composed->year_input_type() != 0)
            DSComposeDateColumnSheetDelegate::showForColumn(document(), composed, {});
        else
            DSComposeTimeColumnSheetDelegate::showForColumn(document(), composed, {});
    } else if (auto *difference = dynamic_cast<DSComputeTimeDifferenceColumn *>(column))
        DSComputeTimeDifferenceColumnSheetDelegate::showForColumn(document(), difference);
}
