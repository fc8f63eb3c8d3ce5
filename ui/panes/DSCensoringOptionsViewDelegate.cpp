/*
 * Connects the censoring popover's check box, condition editor and count label to the table's
 * active column. Showing the popover first rebuilds the editor from the column's table and then
 * refreshes all three widgets. An edit goes the other way: it is written to the column, the
 * document refreshes its summary, and the popover is refreshed to show the new count.
 * m_isRefreshing keeps the editor's signals during a refresh from being taken for edits.
 */
#include "ui/panes/DSCensoringOptionsViewDelegate.h"

#include "model/DSColumn.h"
#include "model/DSTable.h"
#include "ui/DSNib.h"
#include "ui/DSPredicateEditor.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/panes/ds_censoring_editor.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

QObjectList buildCensoringPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("censoring_popover"));
    // The label's name has to match the one bind() looks up.
    ds_add_censoring_controls(new QVBoxLayout(popover), QStringLiteral("censoring_label"));
    return {popover};
}

} // namespace

DSCensoringOptionsViewDelegate::DSCensoringOptionsViewDelegate() = default;

DSCensoringOptionsViewDelegate::~DSCensoringOptionsViewDelegate()
{
    // Teardown runs here, while the members and overrides of this class still exist. Once the base
    // destructor runs, virtual calls no longer reach them.
    DSStatDocumentPopoverViewDelegate::teardown();
}

void DSCensoringOptionsViewDelegate::registerNib()
{
    DSNib::registerNib(nibNameForClass(), buildCensoringPopover);
}

DSCensoringOptionsViewDelegate::Outlets DSCensoringOptionsViewDelegate::bind(const QObjectList &objects)
{
    return {
        .popover = ds_bind_outlet<DSPopover>(objects, "censoring_popover"),
        .censoringCheckbox = ds_bind_outlet<QCheckBox>(objects, "censoring_checkbox"),
        .censoringPredicateEditor = ds_bind_outlet<DSPredicateEditor>(objects, "censoring_predicate_editor"),
        .censoringLabel = ds_bind_outlet<QLabel>(objects, "censoring_label"),
    };
}

void DSCensoringOptionsViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    setPopover(m_ui.popover);
    QCheckBox *box = m_ui.censoringCheckbox;
    // Qt sends clicked for a user's click but not for setChecked(), so setting the box from code
    // does not come back as an edit.
    m_viewConnections << QObject::connect(box, &QCheckBox::clicked, this, [this, box] { toggleApplyCensoring(box); });
    DSPredicateEditor *editor = m_ui.censoringPredicateEditor;
    m_viewConnections << QObject::connect(editor, &DSPredicateEditor::predicateEdited, this,
                                          [this, editor] { updateCensoringPredicate(editor); });
    DSStatDocumentPopoverViewDelegate::didLoadNib();
}

DSColumn *DSCensoringOptionsViewDelegate::activeColumn() const
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    return table ? table->active_column() : nullptr;
}

void DSCensoringOptionsViewDelegate::popoverWillShow()
{
    // The order matters: the editor needs the current columns and conditions before refreshView()
    // sets the state of the controls.
    rebuildCensoringPredicateEditor();
    refreshView(popover());
}

void DSCensoringOptionsViewDelegate::rebuildCensoringPredicateEditor()
{
    if (!popover())
        return;
    DSPredicateEditor *editor = m_ui.censoringPredicateEditor;
    DSColumn *column = activeColumn();
    DSTable *table = column ? column->table() : nullptr;
    const ds_censoring_s censoring = column ? ds_censoring_of(*column) : ds_censoring_s();
    // Without an active column the editor gets an empty column list and null conditions, so
    // nothing from the previous column stays behind.
    ds_rebuild_censoring_editor(editor, table ? table->columns() : QList<DSColumn *>(), column ? &censoring : nullptr);
}

void DSCensoringOptionsViewDelegate::refreshView(QObject *)
{
    DSColumn *column = activeColumn();
    if (m_isRefreshing || !column || !popover())
        return;
    // updateCensoringPredicate() returns while this is true, so an editor signal raised by the
    // refresh does not write to the column. The rollback restores the flag on every way out.
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    // The owner's mask comes first, so that the count covers the same rows as the pane that owns
    // the popover.
    const DSRowMaskRef mask = owner() ? owner()->getMask() : getMask();
    const double censored = double(column->numberOfCensoredObservationsForMask(ds_mask_data(mask), ds_mask_length(mask)));
    ds_show_censoring(m_ui.censoringCheckbox, m_ui.censoringPredicateEditor, m_ui.censoringLabel,
                      ds_censoring_of(*column), censored, document() ? document()->decimal_formatter() : nullptr);
}

void DSCensoringOptionsViewDelegate::toggleApplyCensoring(QObject *sender)
{
    if (DSColumn *column = activeColumn(); column && popover()) {
        // The state is read from the box itself. The sender is only passed along and may be any
        // object.
        column->setApply_right_censoring(m_ui.censoringCheckbox->isChecked());
        censoringDidChange(sender);
    }
}

void DSCensoringOptionsViewDelegate::updateCensoringPredicate(QObject *sender)
{
    DSColumn *column = activeColumn();
    if (!column || m_isRefreshing || !popover())
        return;
    column->setRight_censoring_predicate(m_ui.censoringPredicateEditor->objectValue());
    censoringDidChange(sender);
}

void DSCensoringOptionsViewDelegate::censoringDidChange(QObject *sender)
{
    // The summary is refreshed before the popover's own count, and a missing document skips only
    // the first step.
    if (DSDocumentContext *window = document())
        window->refreshSummaryViewActiveColumnOnly();
    refreshView(sender);
}
