#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class DSAggregation;
class DSPivotViewDelegate;
class QAction;
class QMenu;

// The context menu of the pivot pane's function list, and the builder the
// grid's header menu shares: change an aggregation's function, or make a
// computed aggregation (sum, difference, product, quotient) of the clicked
// aggregation (or one category of it) and a chosen one. The top menu holds
// "Change Function" and the four operations as submenus, filled when they
// open.
//
// An operand is one integer: the aggregation's index in the low 32 bits,
// the category's index shifted left by 32 when a category is meant. The
// clicked operand travels as the items' "represented_object" property, the
// chosen one as their data.
//
// Main thread only. The pane is not owned.
class DSPivotFunctionListTableMenuDelegate : public QObject
{
public:
    static constexpr const char *representedObject = "represented_object";

    explicit DSPivotFunctionListTableMenuDelegate(DSPivotViewDelegate *pane);

    // The menu of the list's row (none outside the rows), owned by the
    // delegate and refilled at each call.
    QMenu *menuForRow(int row);
    // Fills the menu by its title: "Change Function" and the operations
    // get their items, any other title the top menu. Category -1 is the
    // whole aggregation.
    void updateMenu(QMenu *menu, DSAggregation *aggregation, int64_t category = -1);
    // A new computed aggregation of the entity reading the operands in
    // order, placed after the first one's aggregation (first without
    // operands) and selected in the list; answers it.
    DSAggregation *createAggregationWithEntity(const QString &entity, const QList<int64_t> &operands);

    static int64_t operand(int64_t aggregation, int64_t category)
    {
        return category < 0 ? aggregation : aggregation | (category << 32);
    }

private:
    void addOperandItems(QMenu *menu, DSAggregation *aggregation, int64_t category, int64_t base,
                         const QString &entity);
    void addSubmenu(QMenu *menu, const QString &title, DSAggregation *aggregation, int64_t category);

    QPointer<DSPivotViewDelegate> m_pane;
    QMenu *m_menu = nullptr;
};
