#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

class DSModelHigherOrderTermsMenuDelegate;
class DSModelInteractionTermMenuDelegate;
class DSModelOmittedCategoryMenuDelegate;

// The explanatory outline's menu (also the Model menu's "Explanatory
// Variable" submenu): treat the selected variables as categories, choose
// the omitted category, add powers, interact with another variable, remove
// from the model. Its flags are recomputed each time the menu opens.
//
// Main thread only. The submenu controllers are children of this one.
class DSModelExplanatoryVariableMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    explicit DSModelExplanatoryVariableMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

    // The menu with its items and submenus, named "explanatory_variable_menu".
    QMenu *makeVariableMenu(QWidget *parent);
    void menuNeedsUpdate(QMenu *menu) override;
    bool validateItem(const QAction *item) const override;

    // Off and mixed both make every selected variable categorical.
    void toggleTreatExplanatoryVariableAsCategories(QAction *item);
    void removeExplanatoryVariableFromModel(QObject *sender);

    bool enable_remove() const { return m_enableRemove; }
    bool enable_treat_as_categories() const { return m_enableTreatAsCategories; }
    bool enable_set_omitted_category() const { return m_enableSetOmittedCategory; }
    bool enable_higher_order_terms() const { return m_enableHigherOrderTerms; }
    bool enable_interaction_term() const { return m_enableInteractionTerm; }

protected:
    MenuLayout menuLayout() override;

private:
    // The flags of the current selection; answers how many selected
    // variables are categorical (*categorical) of how many (*count).
    void updateFlags(qsizetype *categorical, qsizetype *count);

    DSModelOmittedCategoryMenuDelegate *m_omitted;
    DSModelHigherOrderTermsMenuDelegate *m_higherOrder;
    DSModelInteractionTermMenuDelegate *m_interaction;
    bool m_enableRemove = false;
    bool m_enableTreatAsCategories = false;
    bool m_enableSetOmittedCategory = false;
    bool m_enableHigherOrderTerms = false;
    bool m_enableInteractionTerm = false;
};
