/*
 * Builds the right-censoring controls and fills them from a stored censoring.
 * ds_rebuild_censoring_editor starts the editor afresh for a set of columns, while
 * ds_show_censoring brings existing controls up to date and touches the rows only when they
 * differ. Both pass the stored predicate through ds_shown_censoring_predicate, so they show the
 * same combination of conditions.
 */
#include "ui/panes/ds_censoring_editor.h"

#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "ui/DSPredicateEditor.h"
#include "ui/ds_nib_views.h"
#include "ui/sheets/DSIndicatorVariableSheetDelegate.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>

void ds_add_censoring_controls(QBoxLayout *layout, const QString &labelName)
{
    layout->addWidget(named(new QCheckBox(QStringLiteral("Apply right censoring to the observations where")),
                            QStringLiteral("censoring_checkbox")));
    auto *editor = named(new DSPredicateEditor, QStringLiteral("censoring_predicate_editor"));
    editor->setCompoundTypes({DSCompoundPredicateType::And, DSCompoundPredicateType::Or});
    layout->addWidget(editor);
    layout->addWidget(named(new QLabel, labelName));
}

DSPredicatePtr ds_shown_censoring_predicate(const DSPredicatePtr &stored, qint64 type)
{
    const DSCompoundPredicate *all = stored ? stored->asCompound() : nullptr;
    // A predicate that is not compound, or joins fewer than two conditions, has nothing to
    // recombine and is returned as stored.
    if (!all || type == 1 || all->subpredicates().size() < 2)
        return stored;
    return DSCompoundPredicate::orPredicate(all->subpredicates());
}

void ds_rebuild_censoring_editor(DSPredicateEditor *editor, const QList<DSColumn *> &columns,
                                 const ds_censoring_s *censoring)
{
    // The conditions go in last, once the old rows are gone and the templates for these columns
    // are in place.
    editor->clear();
    editor->setRowTemplates(DSIndicatorVariableSheetDelegate::rowTemplateArrayForColumns(columns, false));
    if (censoring)
        editor->setObjectValue(ds_shown_censoring_predicate(censoring->predicate, censoring->type));
}

void ds_show_censoring(QCheckBox *checkbox, DSPredicateEditor *editor, QLabel *label, const ds_censoring_s &censoring,
                       double censored, const DSPlatformNumberFormatter *decimal)
{
    checkbox->setChecked(censoring.applies);
    // Rows that show the conditions already stay as the user left them: the
    // control being edited keeps its place and the focus moves on from it.
    const DSPredicatePtr shown = ds_shown_censoring_predicate(censoring.predicate, censoring.type);
    const DSPredicatePtr showing = editor->objectValue();
    // If either side is null the pointers are compared, which are equal only when both are null;
    // otherwise the predicates are compared by value. Pointers alone would not do, since an "any"
    // combination is built anew on each call.
    if (!shown || !showing ? shown != showing : *shown != *showing)
        editor->setObjectValue(shown);
    editor->setEnabled(censoring.applies);
    editor->setEditable(censoring.applies);
    label->setText(QStringLiteral("%1 censored").arg(decimal ? decimal->stringFromNumber(censored)
                                                             : QString::number(censored)));
}
