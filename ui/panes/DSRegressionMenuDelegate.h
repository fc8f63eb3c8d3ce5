#pragma once

#include "ui/DSPopUpButton.h"
#include "ui/panes/DSModelViewDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DSColumn;
class DSNumericColumn;
class DSOutcomeVariable;
class DSRegressionModel;
class DSDocumentContext;
class DSTable;

// The base of the model pane's pop-up menus that choose a column (or a
// reporting method) for the active model or its active outcome. A delegate
// serves one pop-up: it rebuilds the item list every time the list is about
// to open (menuNeedsUpdate()), marks and selects the current choice, and
// stores the user's choice in the model, then takes the matching rung of
// the invalidation ladder. It keeps no state: everything is read from and
// written to the entities.
//
// Main thread only. The pane controller and the pop-up are not owned.
class DSRegressionMenuDelegate : public QObject
{
public:
    explicit DSRegressionMenuDelegate(QObject *parent = nullptr);

    DSModelViewDelegate *model_delegate() const { return m_modelDelegate; }
    void setModel_delegate(DSModelViewDelegate *delegate) { m_modelDelegate = delegate; }
    // The model pane's document.
    virtual DSDocumentContext *document() const;

    // The pop-up: its list is rebuilt before it opens and its choices come
    // to itemChosen().
    void attachToButton(DSPopUpButton *button);
    DSPopUpButton *button() const { return m_button; }

    // Rebuilds the item list of the pop-up.
    virtual void menuNeedsUpdate(DSPopUpButton *menu) = 0;
    // The item of that tag was chosen.
    virtual void itemChosen(qint64 tag) = 0;

    // The document's active table, its active model and that model's
    // active outcome; null where there is none.
    DSTable *activeTable() const;
    DSRegressionModel *activeModel() const;
    DSOutcomeVariable *activeOutcome() const;

protected:
    // One column-choice menu: a first clearing item (tag -1), optionally a
    // separator, then each eligible column of the table's order (by name
    // and title, tagged with its index). The current column's item is on
    // and selected; without one the clearing item is selected when
    // selectClearing says so, and on when clearingOnWhenNone does.
    struct ColumnChoice
    {
        QString clearingTitle;
        bool separatorAfterClearing = false;
        bool clearingOnWhenNone = false;
        bool selectClearing = true;
        std::function<bool(DSColumn *)> eligible;
        DSColumn *current = nullptr;
    };
    void rebuildColumnMenu(DSPopUpButton *menu, const ColumnChoice &choice) const;
    // The table's column of the tag; null for -1 or any tag outside it.
    DSColumn *columnForTag(qint64 tag) const;
    // The column as the numbers weights and exposures are read from: a
    // numeric column not treated as categories, else null.
    static DSNumericColumn *plainNumeric(DSColumn *column);
    // A column whose values name groups: an indicator or a categorical
    // column (strata, causes).
    static bool isGrouping(DSColumn *column);

private:
    QPointer<DSModelViewDelegate> m_modelDelegate;
    QPointer<DSPopUpButton> m_button;
};
