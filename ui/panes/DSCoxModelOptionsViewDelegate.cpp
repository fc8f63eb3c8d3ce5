/*
 * Builds the Cox options popover and keeps its controls in step with the active outcome. An edit
 * runs from a control's signal to an action that writes one attribute of the outcome, then has the
 * document rebuild the outcome's buffers, then reads the controls back. The outcome is looked up
 * afresh at each use, so a switch of table or model needs no notice here. The shared flag
 * m_isRefreshing is set while code fills the controls, so that those changes are not taken for
 * edits.
 */
#include "ui/panes/DSCoxModelOptionsViewDelegate.h"

#include "model/DSTable.h"
#include "regression/DSCoxRegression.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/DSNib.h"
#include "ui/DSPopUpButton.h"
#include "ui/DSPredicateEditor.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/panes/DSRegressionCausedByMenuDelegate.h"
#include "ui/panes/DSRegressionDefaultColumnMenuDelegate.h"
#include "ui/panes/DSRegressionStratifyByMenuDelegate.h"
#include "ui/panes/ds_censoring_editor.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

QCheckBox *checkBox(const char *name, const char *title)
{
    return named(new QCheckBox(QString::fromUtf8(title)), QString::fromLatin1(name));
}

DSPopUpButton *popUp(const char *name)
{
    return named(new DSPopUpButton, QString::fromLatin1(name));
}

// Answers the popover as the one top-level object; the controls hang in its layout. bind() finds
// them by the object names given here, so a name must change in both places.
QObjectList buildCoxOptionsPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("cox_model_popover"));
    auto *layout = new QVBoxLayout(popover);
    // This helper also makes censoring_checkbox and censoring_predicate_editor, which bind() asks
    // for; only the label's name is passed in.
    ds_add_censoring_controls(layout, QStringLiteral("censoring_count_label"));
    layout->addWidget(group(QStringLiteral("stratify_by_view"),
                            {checkBox("stratify_by_checkbox", "Stratify by:"), popUp("stratify_by_button")}, true));
    layout->addWidget(group(QStringLiteral("default_view"),
                            {checkBox("default_checkbox", "Fill missing values from:"), popUp("default_button"),
                             checkBox("default_is_censored_checkbox", "as censored")},
                            true));
    layout->addWidget(group(QStringLiteral("cause_view"),
                            {checkBox("cause_checkbox", "Competing causes from:"), popUp("cause_button")}, true));
    return {popover};
}

} // namespace

DSCoxModelOptionsViewDelegate::DSCoxModelOptionsViewDelegate() = default;

// The qualified call runs the base's teardown directly, not the override below, so the menu
// pointers are left alone here.
DSCoxModelOptionsViewDelegate::~DSCoxModelOptionsViewDelegate()
{
    DSStatDocumentPopoverViewDelegate::teardown();
}

// The key is the same name that nibName() answers, which ties this builder to the controller's
// load.
void DSCoxModelOptionsViewDelegate::registerNib()
{
    DSNib::registerNib(nibNameForClass(), buildCoxOptionsPopover);
}

// The designated initializers must keep the order in which Outlets declares its fields, or this
// does not compile.
DSCoxModelOptionsViewDelegate::Outlets DSCoxModelOptionsViewDelegate::bind(const QObjectList &objects)
{
    return {
        .popover = ds_bind_outlet<DSPopover>(objects, "cox_model_popover"),
        .censoringCheckbox = ds_bind_outlet<QCheckBox>(objects, "censoring_checkbox"),
        .censoringPredicateEditor = ds_bind_outlet<DSPredicateEditor>(objects, "censoring_predicate_editor"),
        .censoringCountLabel = ds_bind_outlet<QLabel>(objects, "censoring_count_label"),
        .stratifyByCheckbox = ds_bind_outlet<QCheckBox>(objects, "stratify_by_checkbox"),
        .stratifyByButton = ds_bind_outlet<DSPopUpButton>(objects, "stratify_by_button"),
        .defaultCheckbox = ds_bind_outlet<QCheckBox>(objects, "default_checkbox"),
        .defaultButton = ds_bind_outlet<DSPopUpButton>(objects, "default_button"),
        .defaultIsCensoredCheckbox = ds_bind_outlet<QCheckBox>(objects, "default_is_censored_checkbox"),
        .causeCheckbox = ds_bind_outlet<QCheckBox>(objects, "cause_checkbox"),
        .causeButton = ds_bind_outlet<DSPopUpButton>(objects, "cause_button"),
    };
}

// The outlets are bound first because the popover, the connections and the menus all take their
// widgets from m_ui.
void DSCoxModelOptionsViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    setPopover(m_ui.popover);
    // Listens to clicked, which Qt emits for a user's click but not for setChecked(), so
    // refreshView() can set the boxes without starting an action.
    const auto toggle = [this](QCheckBox *box, void (DSCoxModelOptionsViewDelegate::*action)(QObject *)) {
        m_viewConnections << QObject::connect(box, &QCheckBox::clicked, this,
                                              [this, box, action] { (this->*action)(box); });
    };
    toggle(m_ui.censoringCheckbox, &DSCoxModelOptionsViewDelegate::toggleApplyCensoring);
    toggle(m_ui.stratifyByCheckbox, &DSCoxModelOptionsViewDelegate::toggleApplyStratification);
    toggle(m_ui.defaultCheckbox, &DSCoxModelOptionsViewDelegate::toggleApplyDefault);
    toggle(m_ui.defaultIsCensoredCheckbox, &DSCoxModelOptionsViewDelegate::toggleApplyDefaultIsCensored);
    toggle(m_ui.causeCheckbox, &DSCoxModelOptionsViewDelegate::toggleApplyCause);
    DSPredicateEditor *editor = m_ui.censoringPredicateEditor;
    m_viewConnections << QObject::connect(editor, &DSPredicateEditor::predicateEdited, this,
                                          [this, editor] { updateCensoringPredicate(editor); });
    // The controller is set before the button is attached, because the menu reaches its document
    // through it and has none until then. The lambda answers the concrete type, so each member
    // keeps its own class.
    const auto menu = [this](auto *delegate, DSPopUpButton *button) {
        delegate->setCox_model_delegate(this);
        delegate->attachToButton(button);
        return delegate;
    };
    m_stratify = menu(new DSRegressionStratifyByMenuDelegate(this), m_ui.stratifyByButton);
    m_default = menu(new DSRegressionDefaultColumnMenuDelegate(this), m_ui.defaultButton);
    m_cause = menu(new DSRegressionCausedByMenuDelegate(this), m_ui.causeButton);
    DSStatDocumentPopoverViewDelegate::didLoadNib();
}

// Nulling the pointers after the delete makes a second call harmless and lets the menu accessors
// answer null.
void DSCoxModelOptionsViewDelegate::teardown()
{
    for (QObject *menu : {static_cast<QObject *>(m_stratify), static_cast<QObject *>(m_default),
                          static_cast<QObject *>(m_cause)})
        delete menu;
    m_stratify = nullptr;
    m_default = nullptr;
    m_cause = nullptr;
    DSStatDocumentPopoverViewDelegate::teardown();
}

// Null as soon as one link is absent: document, active table, active model or active outcome.
DSOutcomeVariable *DSCoxModelOptionsViewDelegate::activeOutcome() const
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    return model ? model->active_outcome() : nullptr;
}

// The editor gets its columns and conditions first; the refresh then works on a filled editor. The
// rebuild has restored m_isRefreshing by then, otherwise refreshView() would return at once.
void DSCoxModelOptionsViewDelegate::popoverWillShow()
{
    rebuildCensoringPredicateEditor();
    refreshView(popover());
}

void DSCoxModelOptionsViewDelegate::rebuildCensoringPredicateEditor()
{
    if (!popover())
        return;
    DSPredicateEditor *editor = m_ui.censoringPredicateEditor;
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    // Restored on leaving the scope; until then updateCensoringPredicate() ignores what the editor
    // reports.
    const QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    DSOutcomeVariable *outcome = activeOutcome();
    // The local copy outlives the call that gets its address. Without an outcome the editor
    // receives null instead of an empty set of conditions.
    const ds_censoring_s censoring = outcome ? ds_censoring_of(*outcome) : ds_censoring_s();
    ds_rebuild_censoring_editor(editor, table ? table->sortedColumns() : QList<DSColumn *>(),
                                outcome ? &censoring : nullptr);
}

void DSCoxModelOptionsViewDelegate::refreshView(QObject *)
{
    DSOutcomeVariable *outcome = activeOutcome();
    // Without an outcome the controls keep their last state.
    if (m_isRefreshing || !outcome || !popover())
        return;
    const QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    const auto show = [](QCheckBox *box, bool on, bool enabled = true) {
        box->setChecked(on);
        box->setEnabled(enabled);
    };
    // The cast gives null when there is no regression yet or it is of another kind; the censored
    // count passed on is then 0.
    const auto *cox = dynamic_cast<const DSCoxRegression *>(outcome->temp_regression());
    ds_show_censoring(m_ui.censoringCheckbox, m_ui.censoringPredicateEditor, m_ui.censoringCountLabel,
                      ds_censoring_of(*outcome), cox ? double(cox->censor_count()) : 0,
                      document() ? document()->decimal_formatter() : nullptr);
    show(m_ui.stratifyByCheckbox, outcome->apply_stratification());
    m_ui.stratifyByButton->setEnabled(outcome->apply_stratification());
    show(m_ui.defaultCheckbox, outcome->apply_default());
    m_ui.defaultButton->setEnabled(outcome->apply_default());
    // Shows the stored value even while it has no effect: with apply_default false and
    // default_is_censored true, the box is checked but disabled, and the choice returns when the
    // default is switched on again.
    show(m_ui.defaultIsCensoredCheckbox, outcome->default_is_censored(), outcome->apply_default());
    show(m_ui.causeCheckbox, outcome->apply_cause());
    m_ui.causeButton->setEnabled(outcome->apply_cause());
    // The explicit list type brings three different classes to their common base.
    for (DSRegressionMenuDelegate *menu : std::initializer_list<DSRegressionMenuDelegate *>{m_stratify, m_default, m_cause})
        if (menu)
            menu->menuNeedsUpdate(menu->button());
}

// The rebuild comes before the refresh so that the count of censored rows is read after it, not
// before.
void DSCoxModelOptionsViewDelegate::optionDidChange(QObject *sender)
{
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(sender);
    refreshView(sender);
}

// A click has already flipped the box when this runs, so isChecked() is the new value. The sender
// is only passed along; the state comes from the box given.
void DSCoxModelOptionsViewDelegate::applyCheckBox(QCheckBox *box, void (DSOutcomeVariable::*set)(bool),
                                                  QObject *sender)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome || !popover())
        return;
    (outcome->*set)(box->isChecked());
    optionDidChange(sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyCensoring(QObject *sender)
{
    applyCheckBox(m_ui.censoringCheckbox, &DSOutcomeVariable::setApply_right_censoring, sender);
}

// Unlike the check boxes, the editor needs the m_isRefreshing test: conditions being loaded from
// the outcome must not be written back and set off another rebuild.
void DSCoxModelOptionsViewDelegate::updateCensoringPredicate(QObject *sender)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome || m_isRefreshing || !popover())
        return;
    outcome->setRight_censoring_predicate(m_ui.censoringPredicateEditor->objectValue());
    optionDidChange(sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyStratification(QObject *sender)
{
    applyCheckBox(m_ui.stratifyByCheckbox, &DSOutcomeVariable::setApply_stratification, sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyDefault(QObject *sender)
{
    applyCheckBox(m_ui.defaultCheckbox, &DSOutcomeVariable::setApply_default, sender);
}

// refreshView() enables this box only while apply_default is on.
void DSCoxModelOptionsViewDelegate::toggleApplyDefaultIsCensored(QObject *sender)
{
    applyCheckBox(m_ui.defaultIsCensoredCheckbox, &DSOutcomeVariable::setDefault_is_censored, sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyCause(QObject *sender)
{
    applyCheckBox(m_ui.causeCheckbox, &DSOutcomeVariable::setApply_cause, sender);
}

void DSCoxModelOptionsViewDelegate::openProportionalHazardsHelp(QObject *)
{
    // There is no help book to open the anchor "Ostrel_models_cox_about" in;
    // no control offers it.
}
