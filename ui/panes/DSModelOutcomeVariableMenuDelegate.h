#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

class DSModelBaseOutcomeMenuDelegate;

// The outcome outline's menu (also the Model menu's "Outcome Variable"
// submenu): remove, duplicate, treat as categories and choose the base
// outcome of a multinomial outcome. Its flags are recomputed each time the
// menu opens.
//
// Main thread only. The submenu controller is a child of this one.
class DSModelOutcomeVariableMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    explicit DSModelOutcomeVariableMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

    // The menu with its items and submenu, named "outcome_variable_menu".
    QMenu *makeVariableMenu(QWidget *parent);
    void menuNeedsUpdate(QMenu *menu) override;
    // "Treat as Categories" also takes its state here.
    bool validateItem(const QAction *item) const override;

    void removeOutcomeVariableFromModel(QObject *sender);
    // A copy of each selected outcome right after it, made active.
    void duplicateOutcomeVariable(QObject *sender);
    // Off and mixed both make every selected outcome categorical.
    void treatOutcomeVariableAsCategories(QAction *item);

    bool enable_remove() const { return m_enableRemove; }
    bool enable_treat_as_categories() const { return m_enableTreatAsCategories; }
    bool enable_base() const { return m_enableBase; }

protected:
    MenuLayout menuLayout() override;

private:
    void updateFlags();

    DSModelBaseOutcomeMenuDelegate *m_base;
    bool m_enableRemove = false;
    bool m_enableTreatAsCategories = false;
    bool m_enableBase = false;
};
