/*
 * Builds a popover of three radio buttons and keeps them in step with a number stored on the
 * document's active table. registerNib() ties the builder to the interface name, and didLoadNib()
 * finds the built widgets by object name and connects the group's click signal. A click stores the
 * checked id and then refreshes the buttons and the window, while refreshView() carries the stored
 * number back to the buttons.
 */
#include "ui/panes/DSScatterplotOptionsViewDelegate.h"

#include "model/DSTable.h"
#include "ui/DSNib.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

const QString k_mode = QStringLiteral("show_best_fit_line_mode");

QObjectList buildScatterplotPopover(QObject *)
{
    // The object names given here and to the group below are the ones bind() searches for, so they
    // have to change together.
    auto *popover = named(new DSPopover, QStringLiteral("scatterplot_popover"));
    auto *layout = new QVBoxLayout(popover);
    layout->addWidget(new QLabel(QStringLiteral("Show the best-fit line:")));
    auto *matrix = named(new QButtonGroup(popover), QStringLiteral("show_best_fit_line_matrix"));
    // Each id is the number stored under k_mode when its button is clicked.
    const std::pair<const char *, int> modes[] = {{"Always", 1}, {"When the correlation is significant", 2}, {"Never", 0}};
    for (const auto &[title, mode] : modes) {
        auto *radio = new QRadioButton(QString::fromUtf8(title));
        matrix->addButton(radio, mode);
        layout->addWidget(radio);
    }
    return {popover};
}

} // namespace

DSScatterplotOptionsViewDelegate::DSScatterplotOptionsViewDelegate() = default;

DSScatterplotOptionsViewDelegate::~DSScatterplotOptionsViewDelegate()
{
    // Runs while m_ui still exists; this class's members are gone once the base destructor starts.
    DSStatDocumentPopoverViewDelegate::teardown();
}

void DSScatterplotOptionsViewDelegate::registerNib()
{
    DSNib::registerNib(nibNameForClass(), buildScatterplotPopover);
}

DSScatterplotOptionsViewDelegate::Outlets DSScatterplotOptionsViewDelegate::bind(const QObjectList &objects)
{
    return {
        .popover = ds_bind_outlet<DSPopover>(objects, "scatterplot_popover"),
        .showBestFitLineMatrix = ds_bind_outlet<QButtonGroup>(objects, "show_best_fit_line_matrix"),
    };
}

void DSScatterplotOptionsViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    setPopover(m_ui.popover);
    QButtonGroup *matrix = m_ui.showBestFitLineMatrix;
    // idClicked follows user clicks and not setChecked(), so refreshView() stores nothing by
    // checking buttons.
    m_viewConnections << QObject::connect(matrix, &QButtonGroup::idClicked, this,
                                          [this, matrix] { setBestFitLineMode(matrix); });
    DSStatDocumentPopoverViewDelegate::didLoadNib();
}

void DSScatterplotOptionsViewDelegate::refreshView(QObject *)
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    if (m_isRefreshing || !table || !popover())
        return;
    QButtonGroup *matrix = m_ui.showBestFitLineMatrix;
    QScopedValueRollback<bool> refreshing(m_isRefreshing, true);
    // A mode no button has checks none.
    matrix->setExclusive(false);
    // A stored 2 checks the second button and clears the others. An exclusive group refuses to
    // clear its checked button, hence the switch around this loop.
    for (QAbstractButton *button : matrix->buttons())
        button->setChecked(matrix->id(button) == table->integerForKey(k_mode));
    matrix->setExclusive(true);
}

void DSScatterplotOptionsViewDelegate::setBestFitLineMode(QObject *sender)
{
    DSDocumentContext *window = document();
    DSTable *table = window ? window->active_table() : nullptr;
    // checkedId() is -1 while no button is checked, which is no mode to store.
    if (!table || m_ui.showBestFitLineMatrix->checkedId() == -1)
        return;
    table->setPrimitiveValue(qlonglong(m_ui.showBestFitLineMatrix->checkedId()), k_mode);
    refreshView(sender);
    window->refreshViewNoTable(sender);
}
