#include "ui/panes/DSCensoringOptionsViewDelegate.h"

#include "model/DSColumn.h"
#include "model/DSTable.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "ui/DSNib.h"
#include "ui/DSPredicateEditor.h"
#include "ui/ds_nib_views.h"
#include "ui/sheets/DSIndicatorVariableSheetDelegate.h"
#include "ui/window/DSPopover.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

QObjectList buildCensoringPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("censoring_popover"));
    auto *layout = new QVBoxLayout(popover);
    layout->addWidget(named(new QCheckBox(QStringLiteral("Apply right censoring to the observations where")),
                            QStringLiteral("censoring_checkbox")));
    auto *editor = named(new DSPredicateEditor, QStringLiteral("censoring_predicate_editor"));
    editor->setCompoundTypes({DSCompoundPredicateType::And, DSCompoundPredicateType::Or});
    layout->addWidget(editor);
    layout->addWidget(named(new QLabel, QStringLiteral("censoring_label")));
    return {popover};
}

} // namespace

DSPredicatePtr DSCensoringOptionsViewDelegate::shownPredicate(const DSPredicatePtr &stored, qint64 type)
{
    const DSCompoundPredicate *all = stored ? stored->asCompound() : nullptr;
    if (!all || type == 1 || all->subpredicates().size() < 2)
        return stored;
    return DSCompoundPredicate::orPredicate(all->subpredicates());
}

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
    DSStatDocumentWindow *window = document();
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
    editor->clear();
    DSTable *table = column ? column->table() : nullptr;
    editor->setRowTemplates(table ? DSIndicatorVariableSheetDelegate::rowTemplateArrayForColumns(table->columns(), false)
                                  : QList<DSPredicateEditorRowTemplate>());
    if (column)
        editor->setObjectValue(shownPredicate(column->right_censoring_predicate(), column->right_censoring_predicate_type()));
}

void DSCensoringOptionsViewDelegate::refreshView(QObject *)
{
    DSColumn *column = activeColumn();
    if (m_isRefreshing || !column || !censoring_checkbox())
        return;
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    const bool applies = column->apply_right_censoring();
    censoring_checkbox()->setChecked(applies);
    DSPredicateEditor *editor = censoring_predicate_editor();
    editor->setObjectValue(shownPredicate(column->right_censoring_predicate(), column->right_censoring_predicate_type()));
    editor->setEnabled(applies);
    editor->setEditable(applies);
    const DSRowMaskRef mask = owner() ? owner()->getMask() : getMask();
    const double censored = double(column->numberOfCensoredObservationsForMask(ds_mask_data(mask), ds_mask_length(mask)));
    const DSPlatformNumberFormatter *decimal = document() ? document()->decimal_formatter() : nullptr;
    censoring_label()->setText(QStringLiteral("%1 censored").arg(decimal ? decimal->stringFromNumber(censored)
                                                                         : QString::number(censored)));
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
    if (DSStatDocumentWindow *window = document())
        window->refreshSummaryViewActiveColumnOnly();
    refreshView(sender);
}
