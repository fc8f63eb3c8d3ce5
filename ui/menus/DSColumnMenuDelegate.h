#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

class DSColumn;
class DSColumnCopyMenuDelegate;
class DSColumnComputeQuantilesMenuDelegate;
class DSColumnDivideByMenuDelegate;
class DSColumnExtractDateComponentMenuDelegate;
class DSColumnExtractTimeComponentMenuDelegate;
class DSColumnIncludeInModelMenuDelegate;
class DSColumnJoinToTableMenuDelegate;
class DSColumnMultiplyByMenuDelegate;
class DSColumnRaiseToPowerMenuDelegate;
class DSColumnRoundToIntegerMenuDelegate;
class DSColumnSubtractMenuDelegate;
class DSColumnTakeLogarithmMenuDelegate;
class DSColumnTreatAsMenuDelegate;

// The Column menu of a document window, also the context menu of the
// summary outline's rows and of the records grid's column headers. Its
// commands act on the clicked or selected columns of the active table:
// deleting them, deriving columns from them (standardized, leading digit,
// sum, combinations) and opening the missing-values, recode, indicator and
// definition sheets; its submenus set how the columns are analysed, copy
// labels, order and missing values from other columns, and derive columns
// by arithmetic, transforms, date and clock components and joins.
//
// As the menu opens every item is enabled by its title (any case) from the
// kinds of the clicked or selected columns; the delete item is titled for
// one column or several.
//
// Main thread only. The submenu controllers are children of this one.
class DSColumnMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    explicit DSColumnMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

    // The menu with its commands and submenus, named "column_menu"; the
    // caller owns it.
    QMenu *makeColumnMenu(QWidget *parent);

    // Resets the records grid's clicked column unless a header has just
    // opened the menu, then validates every item.
    void menuNeedsUpdate(QMenu *menu) override;
    // The menu closed: the next opening that no header makes forgets the
    // clicked column (a command chosen now still acts on it).
    void menuDidClose();
    bool validateItem(const QAction *item) const override;
    // Whether the item of that title (any case) is enabled now.
    bool validateTitle(const QString &title) const;

    // Deletes the clicked or selected columns; the grid, the filters and the
    // window follow.
    void deleteColumn(QObject *sender);
    // The indicator sheet on a new indicator made from the first clicked or
    // selected column (or none).
    void createIndicatorColumn(QObject *sender);
    // The sheet of the one clicked or selected recoded, indicator, joined,
    // composed-time or time-difference column, on its definition.
    void editColumn(QObject *sender);
    // The missing-values sheet on the clicked or selected columns.
    void editMissingValues(QObject *sender);
    // The recode sheet on a new recode of the first clicked or selected
    // column.
    void createRecodeColumn(QObject *sender);
    // One combination column of the columns after the last of them.
    void createTupleColumn(QObject *sender);
    // One sum of the numeric and indicator columns after the last of them.
    void createComputeSumColumn(QObject *sender);
    // One standardized (one leading-digit) column after each numeric
    // column, all then selected.
    void createComputeStandardizedColumn(QObject *sender);
    void createComputeLeadingDigitsColumn(QObject *sender);

    DSColumnTreatAsMenuDelegate *treat_as_menu_delegate() const { return m_treatAs; }
    DSColumnCopyMenuDelegate *category_label_menu_delegate() const { return m_categoryLabels; }
    DSColumnCopyMenuDelegate *category_order_menu_delegate() const { return m_categoryOrder; }
    DSColumnCopyMenuDelegate *missing_values_menu_delegate() const { return m_missingValues; }
    DSColumnDivideByMenuDelegate *divide_by_menu_delegate() const { return m_divideBy; }
    DSColumnMultiplyByMenuDelegate *multiply_by_menu_delegate() const { return m_multiplyBy; }
    DSColumnSubtractMenuDelegate *subtract_menu_delegate() const { return m_subtract; }
    DSColumnRaiseToPowerMenuDelegate *raise_to_power_menu_delegate() const { return m_raiseToPower; }
    DSColumnTakeLogarithmMenuDelegate *take_logarithm_menu_delegate() const { return m_takeLogarithm; }
    DSColumnRoundToIntegerMenuDelegate *round_to_integer_menu_delegate() const { return m_roundToInteger; }
    DSColumnComputeQuantilesMenuDelegate *compute_quantiles_menu_delegate() const { return m_computeQuantiles; }
    DSColumnJoinToTableMenuDelegate *join_to_table_menu_delegate() const { return m_joinToTable; }
    DSColumnIncludeInModelMenuDelegate *include_in_model_menu_delegate() const { return m_includeInModel; }
    DSColumnExtractDateComponentMenuDelegate *extract_date_component_menu_delegate() const { return m_extractDate; }
    DSColumnExtractTimeComponentMenuDelegate *extract_time_component_menu_delegate() const { return m_extractTime; }

protected:
    MenuLayout menuLayout() override;

private:
    // A new column of the entity over each numeric column, right after it;
    // all then selected.
    void insertOnePerNumericColumn(const QString &entityName, const std::function<void(DSColumn *)> &setUp);
    // Inserts the new column of the entity with the inputs after the last
    // of the columns and selects it.
    void insertOverColumns(const QString &entityName, const QList<DSColumn *> &inputs,
                           const QList<DSColumn *> &columns);

    DSColumnTreatAsMenuDelegate *m_treatAs;
    DSColumnCopyMenuDelegate *m_categoryLabels;
    DSColumnCopyMenuDelegate *m_categoryOrder;
    DSColumnCopyMenuDelegate *m_missingValues;
    DSColumnDivideByMenuDelegate *m_divideBy;
    DSColumnMultiplyByMenuDelegate *m_multiplyBy;
    DSColumnSubtractMenuDelegate *m_subtract;
    DSColumnRaiseToPowerMenuDelegate *m_raiseToPower;
    DSColumnTakeLogarithmMenuDelegate *m_takeLogarithm;
    DSColumnRoundToIntegerMenuDelegate *m_roundToInteger;
    DSColumnComputeQuantilesMenuDelegate *m_computeQuantiles;
    DSColumnJoinToTableMenuDelegate *m_joinToTable;
    DSColumnIncludeInModelMenuDelegate *m_includeInModel;
    DSColumnExtractDateComponentMenuDelegate *m_extractDate;
    DSColumnExtractTimeComponentMenuDelegate *m_extractTime;
};
