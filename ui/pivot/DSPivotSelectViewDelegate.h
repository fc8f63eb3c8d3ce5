#pragma once

#include "ui/document/DSStatDocumentIndexedViewDelegate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QList>
#include <QObjectList>
#include <QPointer>

class DSColumn;
class DSPivotInput;
class DSPivotViewDelegate;

// One input slot of the active pivot (slot index() of the pane's input
// count): a check box titled with the slot number that enables the slot,
// the column pop-up, a swap button that trades the slot's input with the
// previous slot's, and a configure button that opens the column's pivot
// partition popover. Slots at or past the input count are hidden.
//
// Main thread only. The pane is not owned.
class DSPivotSelectViewDelegate : public DSStatDocumentIndexedViewDelegate
{
public:
    // Registers the interface file "DSStatDocumentPivotSelect".
    static void registerNib();

    // The widgets of the file; all null before it is built and after
    // teardown.
    struct Outlets
    {
        QWidget *selectView;
        QCheckBox *pivotCheckbox;
        QAbstractButton *swapButton;
        QComboBox *pivotButton;
        QAbstractButton *configureButton;
    };
    // The file's widgets among the objects it built; a widget missing is
    // fatal.
    static Outlets bind(const QObjectList &topLevelObjects);

    DSPivotSelectViewDelegate(QWidget *superview, qint64 index, DSPivotViewDelegate *pane);
    ~DSPivotSelectViewDelegate() override;

    QString nibName() const override;
    DSPivotViewDelegate *pivot_delegate() const;

    // The active pivot's input at this slot, and at the previous one.
    DSPivotInput *pivotInput() const;
    DSPivotInput *previousPivotInput() const;
    qint64 numberOfPivotInputs() const;
    QList<DSColumn *> sortedColumns() const;

    void refreshView(QObject *sender) override;
    // Rebuilds the column pop-up: an untitled item tagged -1 (no column),
    // then one item per column of the table, tagged with its index.
    void menuNeedsUpdate();
    // The check box's action: makes the slot's input when it has none.
    void togglePivotEnabled(bool on, QObject *sender);
    // The pop-up's action with the chosen item's tag.
    void selectPivotInputColumn(qint64 tag, QObject *sender);
    void swapPivotInputs(QObject *sender);
    // Opens the pivot input's partition popover at the anchor (the
    // configure button).
    void configurePivotInput(QWidget *anchor);

    const Outlets &outlets() const { return m_ui; }
    QWidget *select_view() const { return m_ui.selectView; }
    QComboBox *pivot_button() const { return m_ui.pivotButton; }
    QCheckBox *pivot_checkbox() const { return m_ui.pivotCheckbox; }
    QAbstractButton *configure_button() const { return m_ui.configureButton; }
    QAbstractButton *swap_button() const { return m_ui.swapButton; }

    void teardown() override;

protected:
    void didLoadNib() override;

private:
    QPointer<DSPivotViewDelegate> m_pane;
    Outlets m_ui{};
};
