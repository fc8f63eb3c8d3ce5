#pragma once

#include "ui/window/DSStatDocumentPopoverViewDelegate.h"

class DSColumn;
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

    QCheckBox *censoring_checkbox() const;
    QLabel *censoring_label() const;
    DSPredicateEditor *censoring_predicate_editor() const;

protected:
    void didLoadNib() override;

private:
    DSColumn *activeColumn() const;
    // After a change of the column's censoring.
    void censoringDidChange(QObject *sender);
};
