#include "ui/panes/DSCensoringOptionsViewDelegate.h"

#include "model/DSColumn.h"
#include "model/DSTable.h"
#include "ui/DSNib.h"
#include "ui/DSPredicateEditor.h"
#include "ui/ds_nib_views.h"
#include "ui/panes/ds_censoring_editor.h"
#include "ui/window/DSPopover.h"
#include "ui/window/DSDocumentContext.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

QObjectList buildCensoringPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("censoring_popover"));
    ds_add_censoring_controls(new QVBoxLayout(popover), QStringLiteral("censoring_label"));
    return {popover};
}

} // namespace

DSCensoringOptionsViewDelegate::DSCensoringOptionsViewDelegate() = default;

DSCensoringOptionsViewDelegate::~DSCensoringOptionsViewDelegate()
{
    DSStatDocumentPopoverViewDelegate::teardown();
}

void DSCensoringOptionsViewDelegate::registerNib()
{
    DSNib::registerNib(nibNameForClass(), buildCensoringPopover);
}

QCheckBox *DSCensoringOptionsViewDelegate::censoring_checkbox() const
{
    return outlet<QCheckBox>(QStringLiteral("censoring_checkbox"));
}

QLabel *DSCensoringOptionsViewDelegate::censoring_label() const
{
    return outlet<QLabel>(QStringLiteral("censoring_label"));
}

DSPredicateEditor *DSCensoringOptionsViewDelegate::censoring_predicate_editor() const
{
    return outlet<DSPredicateEditor>(QStringLiteral("censoring_predicate_editor"));
}

void DSCensoringOptionsViewDelegate::didLoadNib()
{
    auto *popover = outlet<QWidget>(QStringLiteral("censoring_popover"));
    if (popover && censoring_checkbox() && censoring_predicate_editor() && censoring_label()) {
        setPopover(popover);
        m_viewConnections << QObject::connect(censoring_checkbox(), &QCheckBox::clicked, this,
                                          [this] { toggleApplyCensoring(censoring_checkbox()); });
        m_viewConnections << QObject::connect(censoring_predicate_editor(), &DSPredicateEditor::predicateEdited, this,
                                          [this] { updateCensoringPredicate(censoring_predicate_editor()); });
    }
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
    rebuildCensoringPredicateEditor();
    refreshView(popover());
}

void DSCensoringOptionsViewDelegate::rebuildCensoringPredicateEditor()
{
    DSPredicateEditor *editor = censoring_predicate_editor();
    DSColumn *column = activeColumn();
    if (!editor)
        return;
    DSTable *table = column ? column->table() : nullptr;
    const ds_censoring_s censoring = column ? ds_censoring_of(*column) : ds_censoring_s();
    ds_rebuild_censoring_editor(editor, table ? table->columns() : QList<DSColumn *>(), column ? &censoring : nullptr);
}

void DSCensoringOptionsViewDelegate::refreshView(QObject *)
{
    DSColumn *column = activeColumn();
    if (m_isRefreshing || !column || !censoring_checkbox())
        return;
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    const DSRowMaskRef mask = owner() ? owner()->getMask() : getMask();
    const double censored = double(column->numberOfCensoredObservationsForMask(ds_mask_data(mask), ds_mask_length(mask)));
    ds_show_censoring(censoring_checkbox(), censoring_predicate_editor(), censoring_label(), ds_censoring_of(*column),
                      censored, document() ? document()->decimal_formatter() : nullptr);
}

void DSCensoringOptionsViewDelegate::toggleApplyCensoring(QObject *sender)
{
    if (DSColumn *column = activeColumn()) {
        column->setApply_right_censoring(censoring_checkbox()->isChecked());
        censoringDidChange(sender);
    }
}

void DSCensoringOptionsViewDelegate::updateCensoringPredicate(QObject *sender)
{
    DSColumn *column = activeColumn();
    if (!column || m_isRefreshing)
        return;
    column->setRight_censoring_predicate(censoring_predicate_editor()->objectValue());
    censoringDidChange(sender);
}

void DSCensoringOptionsViewDelegate::censoringDidChange(QObject *sender)
{
    if (DSDocumentContext *window = document())
        window->refreshSummaryViewActiveColumnOnly();
    refreshView(sender);
}
