#pragma once

#include "platform/predicate/DSPredicate.h"

#include <QList>

class DSColumn;
class DSPlatformNumberFormatter;
class DSPredicateEditor;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QString;

// The right-censoring editor two popovers show (a column's in the summary
// pane, a Cox outcome's in the model pane): a check box that applies
// censoring, an editor of the conditions on the table's columns and a label
// counting the censored rows. The controls belong to the popover; these only
// build and fill them.

// A censoring as its owner (a column, an outcome) stores it: whether it
// applies, its conditions (stored joined by AND) and how the user combined
// them (type 1: all; else any).
struct ds_censoring_s
{
    bool applies = false;
    DSPredicatePtr predicate;
    qint64 type = 1;
};

// The censoring of anything that stores one under the shared attribute names.
template <class Owner>
ds_censoring_s ds_censoring_of(const Owner &owner)
{
    return {owner.apply_right_censoring(), owner.right_censoring_predicate(), owner.right_censoring_predicate_type()};
}

// Adds the controls to a popover's layout: the check box
// "censoring_checkbox", the editor "censoring_predicate_editor" (conditions
// joined by all or any) and the count label named labelName.
void ds_add_censoring_controls(QBoxLayout *layout, const QString &labelName);

// Censoring conditions as they apply: the stored predicate joins them by AND
// whatever they are combined by, and "any of" must show (and be kept when the
// rows are edited) as such.
DSPredicatePtr ds_shown_censoring_predicate(const DSPredicatePtr &stored, qint64 type);

// Clears the editor and offers the columns in its rows; with a censoring,
// shows its conditions.
void ds_rebuild_censoring_editor(DSPredicateEditor *editor, const QList<DSColumn *> &columns,
                                 const ds_censoring_s *censoring);

// Shows the censoring in the controls: the check box, the conditions (editable
// only while censoring applies; rows that show them already are left as they
// are) and "N censored" with N through the decimal formatter (null: plain).
void ds_show_censoring(QCheckBox *checkbox, DSPredicateEditor *editor, QLabel *label, const ds_censoring_s &censoring,
                       double censored, const DSPlatformNumberFormatter *decimal);
