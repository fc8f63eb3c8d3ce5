#pragma once

#include "ui/document/DSStatDocumentPopoverViewDelegate.h"

#include <QObjectList>

#include <memory>

class DSOutcomeVariable;
class DSPopover;
class DSPopUpButton;
class DSPredicateEditor;
class DSRegressionCausedByMenuDelegate;
class DSRegressionDefaultColumnMenuDelegate;
class DSRegressionStratifyByMenuDelegate;
class QCheckBox;
class QLabel;

// The options of the active outcome of a proportional-hazards (Cox) model,
// in a popover of the model pane: which rows are right-censored (conditions
// on the table's columns), stratification by a column, a column that fills
// missing outcome values (optionally counted as censored) and a column of
// competing causes. Every change reloads the outcome's vectors and refits
// the model, then the popover shows the fit's count of censored rows.
//
// Main thread only. The model pane is its owner and reaches the document.
class DSCoxModelOptionsViewDelegate : public DSStatDocumentPopoverViewDelegate
{
public:
    DSCoxModelOptionsViewDelegate();
    ~DSCoxModelOptionsViewDelegate() override;

    static QString nibNameForClass() { return QStringLiteral("DSStatDocumentCoxModelOptions"); }
    QString nibName() const override { return nibNameForClass(); }
    // Registers the interface file "DSStatDocumentCoxModelOptions".
    static void registerNib();

    // Reads the active outcome into the controls.
    void refreshView(QObject *sender) override;
    // The editor offers the active table's columns and shows the outcome's
    // conditions.
    void rebuildCensoringPredicateEditor();
    void popoverWillShow() override;

    // Actions.
    void toggleApplyCensoring(QObject *sender);
    void updateCensoringPredicate(QObject *sender);
    void toggleApplyStratification(QObject *sender);
    void toggleApplyDefault(QObject *sender);
    void toggleApplyDefaultIsCensored(QObject *sender);
    void toggleApplyCause(QObject *sender);
    void openProportionalHazardsHelp(QObject *sender);

    // The popover's widgets, each of the named type.
    struct Outlets {
        DSPopover *popover;
        QCheckBox *censoringCheckbox;
        DSPredicateEditor *censoringPredicateEditor;
        QLabel *censoringCountLabel;
        QCheckBox *stratifyByCheckbox;
        DSPopUpButton *stratifyByButton;
        QCheckBox *defaultCheckbox;
        DSPopUpButton *defaultButton;
        QCheckBox *defaultIsCensoredCheckbox;
        QCheckBox *causeCheckbox;
        DSPopUpButton *causeButton;
    };
    // The widgets among the objects the interface file's builder made;
    // stops the program when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
    // The popover's widgets, all null until it is built; valid while
    // popover() lives.
    const Outlets &outlets() const { return m_ui; }
    DSRegressionStratifyByMenuDelegate *stratify_by_menu() const { return m_stratify; }
    DSRegressionDefaultColumnMenuDelegate *default_menu() const { return m_default; }
    DSRegressionCausedByMenuDelegate *cause_menu() const { return m_cause; }

    void teardown() override;

protected:
    void didLoadNib() override;

private:
    DSOutcomeVariable *activeOutcome() const;
    // After an attribute changed: the outcome's vectors and a new fit, then
    // the popover again.
    void optionDidChange(QObject *sender);
    // The outcome's attribute takes the check box's state, then the change
    // follows.
    void applyCheckBox(QCheckBox *box, void (DSOutcomeVariable::*set)(bool), QObject *sender);

    Outlets m_ui{};
    DSRegressionStratifyByMenuDelegate *m_stratify = nullptr;
    DSRegressionDefaultColumnMenuDelegate *m_default = nullptr;
    DSRegressionCausedByMenuDelegate *m_cause = nullptr;
};
