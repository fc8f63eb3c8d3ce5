#pragma once

#include "ui/document/DSStatDocumentPopoverViewDelegate.h"

#include <QObjectList>

class DSColumn;
class DSPopover;
class DSPredicateEditor;
class QCheckBox;
class QLabel;

// The censoring popover of the summary pane: whether the active column's
// survival times are right-censored, and by which conditions on the table's
// columns. A change purges only the active column's statistics and
// refreshes the visible data pane. Turning censoring off keeps the
// conditions (the editor shows them, disabled).
//
// Main thread only. The summary pane owns it; it works on the pane's
// document.
class DSCensoringOptionsViewDelegate : public DSStatDocumentPopoverViewDelegate
{
public:
    DSCensoringOptionsViewDelegate();
    ~DSCensoringOptionsViewDelegate() override;

    static QString nibNameForClass() { return QStringLiteral("DSStatDocumentCensoringOptions"); }
    QString nibName() const override { return nibNameForClass(); }
    // Registers the interface file "DSStatDocumentCensoringOptions".
    static void registerNib();

    // The check box, the editor and the count of censored rows under the
    // owner's row mask, for the active column.
    void refreshView(QObject *sender) override;
    // The editor offers the active table's columns (at every showing, so
    // new and renamed columns are there) and shows the active column's
    // conditions.
    void rebuildCensoringPredicateEditor();
    void popoverWillShow() override;
    // The check box's and the editor's actions.
    void toggleApplyCensoring(QObject *sender);
    void updateCensoringPredicate(QObject *sender);

    // The popover's widgets, each of the named type.
    struct Outlets {
        DSPopover *popover;
        QCheckBox *censoringCheckbox;
        DSPredicateEditor *censoringPredicateEditor;
        QLabel *censoringLabel;
    };
    // The widgets among the objects the interface file's builder made;
    // stops the program when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
    // The popover's widgets, all null until it is built; valid while
    // popover() lives.
    const Outlets &outlets() const { return m_ui; }

protected:
    void didLoadNib() override;

private:
    DSColumn *activeColumn() const;
    // After a change of the column's censoring.
    void censoringDidChange(QObject *sender);

    Outlets m_ui{};
};
