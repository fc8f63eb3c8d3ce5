#pragma once

#include "ui/menus/DSStatDocumentMenuDelegate.h"

class DSColumnComputeQuantilesMenuDelegate;
class DSColumnDivideByMenuDelegate;
class DSColumnExtractDateComponentMenuDelegate;
class DSColumnExtractTimeComponentMenuDelegate;
class DSColumnJoinToTableMenuDelegate;
class DSColumnMultiplyByMenuDelegate;
class DSColumnRaiseToPowerMenuDelegate;
class DSColumnRoundToIntegerMenuDelegate;
class DSColumnSubtractMenuDelegate;
class DSColumnTakeLogarithmMenuDelegate;

// The Column menu of a document window: the columns derived from the
// clicked or selected columns of the active table. Its commands make
// standardized columns and open the recode, indicator and joined-column
// sheets (new, or on the definition of the one selected derived column);
// its submenus divide, multiply, subtract, raise to a power, take
// logarithms, round, cut into quantiles, extract date and clock components
// and join to another table.
//
// Main thread only. The submenu controllers are children of this one.
class DSColumnMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnMenuDelegate(DSStatDocumentWindow *document, QObject *parent = nullptr);

    // The menu with its commands and then its submenus; the caller owns it.
    QMenu *makeColumnMenu(QWidget *parent);

    bool validateItem(const QAction *item) const override;
    // Whether the command of that title (any case) is enabled now.
    bool validateTitle(const QString &title) const;

    // One standardized column after each clicked or selected numeric
    // column, then selected.
    void createComputeStandardizedColumn(QObject *sender);
    // The recode sheet on a new recode of the first clicked or selected
    // column.
    void createRecodeColumn(QObject *sender);
    // The indicator sheet on a new indicator made from the first clicked or
    // selected column (or none).
    void createIndicatorColumn(QObject *sender);
    // The sheet of the one clicked or selected recoded, indicator, joined,
    // composed-time or time-difference column, on its definition.
    void editColumn(QObject *sender);

    DSColumnDivideByMenuDelegate *divide_by_menu_delegate() const { return m_divideBy; }
    DSColumnMultiplyByMenuDelegate *multiply_by_menu_delegate() const { return m_multiplyBy; }
    DSColumnSubtractMenuDelegate *subtract_menu_delegate() const { return m_subtract; }
    DSColumnRaiseToPowerMenuDelegate *raise_to_power_menu_delegate() const { return m_raiseToPower; }
    DSColumnTakeLogarithmMenuDelegate *take_logarithm_menu_delegate() const { return m_takeLogarithm; }
    DSColumnRoundToIntegerMenuDelegate *round_to_integer_menu_delegate() const { return m_roundToInteger; }
    DSColumnComputeQuantilesMenuDelegate *compute_quantiles_menu_delegate() const { return m_computeQuantiles; }
    DSColumnJoinToTableMenuDelegate *join_to_table_menu_delegate() const { return m_joinToTable; }
    DSColumnExtractDateComponentMenuDelegate *extract_date_component_menu_delegate() const { return m_extractDate; }
    DSColumnExtractTimeComponentMenuDelegate *extract_time_component_menu_delegate() const { return m_extractTime; }

protected:
    MenuLayout menuLayout() override;

private:
    DSColumnDivideByMenuDelegate *m_divideBy;
    DSColumnMultiplyByMenuDelegate *m_multiplyBy;
    DSColumnSubtractMenuDelegate *m_subtract;
    DSColumnRaiseToPowerMenuDelegate *m_raiseToPower;
    DSColumnTakeLogarithmMenuDelegate *m_takeLogarithm;
    DSColumnRoundToIntegerMenuDelegate *m_roundToInteger;
    DSColumnComputeQuantilesMenuDelegate *m_computeQuantiles;
    DSColumnJoinToTableMenuDelegate *m_joinToTable;
    DSColumnExtractDateComponentMenuDelegate *m_extractDate;
    DSColumnExtractTimeComponentMenuDelegate *m_extractTime;
};
