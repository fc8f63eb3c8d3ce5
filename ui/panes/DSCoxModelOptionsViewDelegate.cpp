#include "ui/panes/DSCoxModelOptionsViewDelegate.h"

#include "model/DSTable.h"
#include "regression/DSCoxRegression.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/DSNib.h"
#include "ui/DSPopUpButton.h"
#include "ui/DSPredicateEditor.h"
#include "ui/ds_nib_views.h"
#include "ui/menus/DSRegressionCausedByMenuDelegate.h"
#include "ui/menus/DSRegressionDefaultColumnMenuDelegate.h"
#include "ui/menus/DSRegressionStratifyByMenuDelegate.h"
#include "ui/panes/ds_censoring_editor.h"
#include "ui/window/DSPopover.h"
#include "ui/window/DSDocumentContext.h"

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

QObjectList buildCoxOptionsPopover(QObject *)
{
    auto *popover = named(new DSPopover, QStringLiteral("cox_model_popover"));
    auto *layout = new QVBoxLayout(popover);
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

DSCoxModelOptionsViewDelegate::~DSCoxModelOptionsViewDelegate()
{
    DSStatDocumentPopoverViewDelegate::teardown();
}

void DSCoxModelOptionsViewDelegate::registerNib()
{
    DSNib::registerNib(nibNameForClass(), buildCoxOptionsPopover);
}

QCheckBox *DSCoxModelOptionsViewDelegate::checkBox(const char *name) const
{
    return outlet<QCheckBox>(QString::fromLatin1(name));
}

DSPopUpButton *DSCoxModelOptionsViewDelegate::popUpButton(const char *name) const
{
    return outlet<DSPopUpButton>(QString::fromLatin1(name));
}

DSPredicateEditor *DSCoxModelOptionsViewDelegate::censoring_predicate_editor() const
{
    return outlet<DSPredicateEditor>(QStringLiteral("censoring_predicate_editor"));
}

QLabel *DSCoxModelOptionsViewDelegate::censoring_count_label() const
{
    return outlet<QLabel>(QStringLiteral("censoring_count_label"));
}

void DSCoxModelOptionsViewDelegate::didLoadNib()
{
    auto *popover = outlet<QWidget>(QStringLiteral("cox_model_popover"));
    if (popover && censoring_predicate_editor() && censoring_count_label()) {
        setPopover(popover);
        const auto toggle = [this](const char *name, void (DSCoxModelOptionsViewDelegate::*action)(QObject *)) {
            if (QCheckBox *box = checkBox(name))
                m_viewConnections << QObject::connect(box, &QCheckBox::clicked, this, [this, box, action] {
                    (this->*action)(box);
                });
        };
        toggle("censoring_checkbox", &DSCoxModelOptionsViewDelegate::toggleApplyCensoring);
        toggle("stratify_by_checkbox", &DSCoxModelOptionsViewDelegate::toggleApplyStratification);
        toggle("default_checkbox", &DSCoxModelOptionsViewDelegate::toggleApplyDefault);
        toggle("default_is_censored_checkbox", &DSCoxModelOptionsViewDelegate::toggleApplyDefaultIsCensored);
        toggle("cause_checkbox", &DSCoxModelOptionsViewDelegate::toggleApplyCause);
        m_viewConnections << QObject::connect(censoring_predicate_editor(), &DSPredicateEditor::predicateEdited, this,
                                              [this] { updateCensoringPredicate(censoring_predicate_editor()); });
        const auto menu = [this](auto *delegate, const char *name) {
            delegate->setCox_model_delegate(this);
            delegate->attachToButton(popUpButton(name));
            return delegate;
        };
        m_stratify = menu(new DSRegressionStratifyByMenuDelegate(this), "stratify_by_button");
        m_default = menu(new DSRegressionDefaultColumnMenuDelegate(this), "default_button");
        m_cause = menu(new DSRegressionCausedByMenuDelegate(this), "cause_button");
    }
    DSStatDocumentPopoverViewDelegate::didLoadNib();
}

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

DSOutcomeVariable *DSCoxModelOptionsViewDelegate::activeOutcome() const
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    return model ? model->active_outcome() : nullptr;
}

void DSCoxModelOptionsViewDelegate::popoverWillShow()
{
    rebuildCensoringPredicateEditor();
    refreshView(popover());
}

void DSCoxModelOptionsViewDelegate::rebuildCensoringPredicateEditor()
{
    DSPredicateEditor *editor = censoring_predicate_editor();
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    if (!editor)
        return;
    const QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    DSOutcomeVariable *outcome = activeOutcome();
    const ds_censoring_s censoring = outcome ? ds_censoring_of(*outcome) : ds_censoring_s();
    ds_rebuild_censoring_editor(editor, table ? table->sortedColumns() : QList<DSColumn *>(),
                                outcome ? &censoring : nullptr);
}

void DSCoxModelOptionsViewDelegate::refreshView(QObject *)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (m_isRefreshing || !outcome || !censoring_predicate_editor())
        return;
    const QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    const auto show = [this](const char *name, bool on, bool enabled = true) {
        if (QCheckBox *box = checkBox(name)) {
            box->setChecked(on);
            box->setEnabled(enabled);
        }
    };
    const auto enable = [this](const char *name, bool on) {
        if (DSPopUpButton *button = popUpButton(name))
            button->setEnabled(on);
    };
    const auto *cox = dynamic_cast<const DSCoxRegression *>(outcome->temp_regression());
    ds_show_censoring(checkBox("censoring_checkbox"), censoring_predicate_editor(), censoring_count_label(),
                      ds_censoring_of(*outcome), cox ? double(cox->censor_count()) : 0,
                      document() ? document()->decimal_formatter() : nullptr);
    show("stratify_by_checkbox", outcome->apply_stratification());
    enable("stratify_by_button", outcome->apply_stratification());
    show("default_checkbox", outcome->apply_default());
    enable("default_button", outcome->apply_default());
    show("default_is_censored_checkbox", outcome->default_is_censored(), outcome->apply_default());
    show("cause_checkbox", outcome->apply_cause());
    enable("cause_button", outcome->apply_cause());
    for (DSRegressionMenuDelegate *menu : std::initializer_list<DSRegressionMenuDelegate *>{m_stratify, m_default, m_cause})
        if (menu)
            menu->menuNeedsUpdate(menu->button());
}

void DSCoxModelOptionsViewDelegate::optionDidChange(QObject *sender)
{
    if (DSDocumentContext *window = document())
        window->activeOutcomeNeedsSecondaryBuffersRebuilt(sender);
    refreshView(sender);
}

void DSCoxModelOptionsViewDelegate::applyCheckBox(const char *name, void (DSOutcomeVariable::*set)(bool),
                                                  QObject *sender)
{
    DSOutcomeVariable *outcome = activeOutcome();
    QCheckBox *box = checkBox(name);
    if (!outcome || !box)
        return;
    (outcome->*set)(box->isChecked());
    optionDidChange(sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyCensoring(QObject *sender)
{
    applyCheckBox("censoring_checkbox", &DSOutcomeVariable::setApply_right_censoring, sender);
}

void DSCoxModelOptionsViewDelegate::updateCensoringPredicate(QObject *sender)
{
    DSOutcomeVariable *outcome = activeOutcome();
    if (!outcome || m_isRefreshing)
        return;
    outcome->setRight_censoring_predicate(censoring_predicate_editor()->objectValue());
    optionDidChange(sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyStratification(QObject *sender)
{
    applyCheckBox("stratify_by_checkbox", &DSOutcomeVariable::setApply_stratification, sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyDefault(QObject *sender)
{
    applyCheckBox("default_checkbox", &DSOutcomeVariable::setApply_default, sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyDefaultIsCensored(QObject *sender)
{
    applyCheckBox("default_is_censored_checkbox", &DSOutcomeVariable::setDefault_is_censored, sender);
}

void DSCoxModelOptionsViewDelegate::toggleApplyCause(QObject *sender)
{
    applyCheckBox("cause_checkbox", &DSOutcomeVariable::setApply_cause, sender);
}

void DSCoxModelOptionsViewDelegate::openProportionalHazardsHelp(QObject *)
{
    // There is no help book to open the anchor "Ostrel_models_cox_about" in;
    // no control offers it.
}
