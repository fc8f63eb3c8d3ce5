#include "ui/menus/DSColumnMenuDelegate.h"

#include "derived/DSComputeStandardizedColumn.h"
#include "derived/DSIndicatorJoinedColumn.h"
#include "derived/DSIndicatorLocalColumn.h"
#include "derived/DSNumericJoinedColumn.h"
#include "derived/DSNumericRecodeColumn.h"
#include "derived/DSTextJoinedColumn.h"
#include "derived/DSTimeJoinedColumn.h"
#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "ui/menus/DSColumnComputeQuantilesMenuDelegate.h"
#include "ui/menus/DSColumnDivideByMenuDelegate.h"
#include "ui/menus/DSColumnJoinToTableMenuDelegate.h"
#include "ui/menus/DSColumnMultiplyByMenuDelegate.h"
#include "ui/menus/DSColumnRaiseToPowerMenuDelegate.h"
#include "ui/menus/DSColumnRoundToIntegerMenuDelegate.h"
#include "ui/menus/DSColumnSubtractMenuDelegate.h"
#include "ui/menus/DSColumnTakeLogarithmMenuDelegate.h"
#include "ui/menus/ds_derived_column_actions.h"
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
           isJoined(column);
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
      m_joinToTable(new DSColumnJoinToTableMenuDelegate(document, this))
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
    menu->addMenu(m_joinToTable->makeMenu(menu));
    return menu;
}

bool DSColumnMenuDelegate::validateItem(const QAction *item) const
{
    // A submenu is enabled while there are columns to act on.
    if (item->menu())
        return !ds_acted_on_columns(document()).isEmpty();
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
}
