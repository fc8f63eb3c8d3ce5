#pragma once

#include <QObjectList>

class DSPredicateEditor;
class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QString;
class QVBoxLayout;

// Controls the interface files of sheets share.

// A new sheet (the outlet "sheet") of that title; its column layout goes
// to *layout.
QDialog *ds_new_sheet(const QString &title, QVBoxLayout **layout);

// Cancel ("cancel_button") and OK ("save_button", the default) at the end
// of the layout.
QDialogButtonBox *ds_add_save_and_cancel(QBoxLayout *layout);
// A button of the sheet's own (no default), added to the row: its left end
// when added before the stretch.
QPushButton *ds_add_left_button(QBoxLayout *row, const QString &title, const QString &name);
// A predicate editor ("predicate_editor") in a scroll area that takes the
// layout's spare height.
DSPredicateEditor *ds_add_predicate_editor(QBoxLayout *layout);

// The controls above among the objects a file built; one missing is fatal.
struct DSSaveAndCancelOutlets
{
    QPushButton *saveButton;
    QPushButton *cancelButton;
};
DSSaveAndCancelOutlets ds_bind_save_and_cancel(const QObjectList &topLevelObjects);
DSPredicateEditor *ds_bind_predicate_editor(const QObjectList &topLevelObjects);
