/*
 * Runs the controls of one pivot grouping slot: a checkbox, a column menu, and swap and configure
 * buttons. buildPivotSelect makes the widgets; didLoadNib finds them by object name and wires
 * their signals to the action methods. Toggling, selecting and swapping look up the slot's input
 * afresh in the pane's active pivot, change it and ask the pane to refresh, while refreshView sets
 * the controls from the model. No input is cached, since swapping changes which one belongs to
 * this index.
 */
#include "pivot/DSPivotSelectViewDelegate.h"

#include "model/DSTable.h"
#include "pivot/DSPivot.h"
#include "pivot/DSPivotInput.h"
#include "pivot/DSPivotViewDelegate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/DSNib.h"
#include "ui/ds_nib_views.h"
#include "ui/window/DSDocumentContext.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The object names given here are the keys that didLoadNib looks the controls up by, so a name has
// to be changed in both places. refreshView does nothing while a control is null.
QObjectList buildPivotSelect(QObject *)
{
    auto *view = named(new QWidget, QStringLiteral("select_view"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(named(new QCheckBox, QStringLiteral("pivot_checkbox")));
    auto *popUp = named(new QComboBox, QStringLiteral("pivot_button"));
    popUp->setMinimumContentsLength(8);
    // The width follows the minimum of 8 characters and not the longest item, so long column names
    // don't stretch the row of slots.
    popUp->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *swap = named(new QToolButton, QStringLiteral("swap_button"));
    swap->setText(QStringLiteral("⇄"));
    swap->setToolTip(QStringLiteral("Swap with the previous pivot column"));
    auto *configure = named(new QToolButton, QStringLiteral("configure_button"));
    configure->setText(QStringLiteral("…"));
    configure->setToolTip(QStringLiteral("Configure the groups"));
    layout->addWidget(group(QStringLiteral("pivot_select_controls"), {swap, popUp, configure}));
    return {view};
}

} // namespace

DSPivotViewDelegate *DSPivotSelectViewDelegate::pivot_delegate() const
{
    return m_pane;
}

void DSPivotSelectViewDelegate::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentPivotSelect"), buildPivotSelect);
}

DSPivotSelectViewDelegate::DSPivotSelectViewDelegate(QWidget *superview, qint64 index, DSPivotViewDelegate *pane)
    : DSStatDocumentIndexedViewDelegate(superview, index, DSPivotViewDelegate::k_defaultInputCount), m_pane(pane)
{
}

DSPivotSelectViewDelegate::~DSPivotSelectViewDelegate() = default;

QString DSPivotSelectViewDelegate::nibName() const
{
    return QStringLiteral("DSStatDocumentPivotSelect");
}

void DSPivotSelectViewDelegate::didLoadNib()
{
    m_selectView = outlet<QWidget>(QStringLiteral("select_view"));
    m_pivotButton = outlet<QComboBox>(QStringLiteral("pivot_button"));
    m_checkbox = outlet<QCheckBox>(QStringLiteral("pivot_checkbox"));
    m_configure = outlet<QAbstractButton>(QStringLiteral("configure_button"));
    m_swap = outlet<QAbstractButton>(QStringLiteral("swap_button"));
    // Each slot's controls are named after its place, for a screen reader.
    const QString place = QStringLiteral("group-by column %1").arg(index() + 1);
    if (m_checkbox)
        m_checkbox->setAccessibleName(QStringLiteral("Use %1").arg(place));
    // The phrase starts in lower case to follow "Use"; standing alone it gets a capital, so slot 0
    // reads "Group-by column 1".
    if (m_pivotButton)
        m_pivotButton->setAccessibleName(place.left(1).toUpper() + place.mid(1));
    if (m_swap)
        m_swap->setAccessibleName(m_swap->toolTip());
    if (m_configure)
        m_configure->setAccessibleName(m_configure->toolTip());
    // The slots stand side by side in the superview's row.
    if (m_selectView && superview() && superview()->layout())
        superview()->layout()->addWidget(m_selectView);
    // The clicked and activated signals aren't emitted by setChecked or setCurrentIndex, so
    // refreshView can set the controls without starting an action.
    if (m_checkbox)
        connect(m_checkbox, &QCheckBox::clicked, this, [this](bool on) { togglePivotEnabled(on, m_checkbox); });
    if (m_pivotButton)
        connect(m_pivotButton, &QComboBox::activated, this, [this](int i) {
            selectPivotInputColumn(m_pivotButton->itemData(i).toLongLong(), m_pivotButton);
        });
    if (m_swap)
        connect(m_swap, &QAbstractButton::clicked, this, [this] { swapPivotInputs(m_swap); });
    if (m_configure)
        connect(m_configure, &QAbstractButton::clicked, this, [this] { configurePivotInput(m_configure); });
    DSStatDocumentIndexedViewDelegate::didLoadNib();
}

DSPivotInput *DSPivotSelectViewDelegate::pivotInput() const
{
    DSPivot *pivot = m_pane ? m_pane->active_pivot() : nullptr;
    return pivot ? pivot->inputAtIndex(index()) : nullptr;
}

DSPivotInput *DSPivotSelectViewDelegate::previousPivotInput() const
{
    DSPivot *pivot = m_pane ? m_pane->active_pivot() : nullptr;
    return pivot && index() > 0 ? pivot->inputAtIndex(index() - 1) : nullptr;
}

qint64 DSPivotSelectViewDelegate::numberOfPivotInputs() const
{
    return m_pane ? m_pane->numberOfPivotInputs() : DSPivotViewDelegate::k_defaultInputCount;
}

QList<DSColumn *> DSPivotSelectViewDelegate::sortedColumns() const
{
    DSTable *table = m_pane ? m_pane->active_table() : nullptr;
    return table ? table->sortedColumns() : QList<DSColumn *>();
}

void DSPivotSelectViewDelegate::refreshView(QObject *)
{
    if (!m_selectView || !m_checkbox || !m_pivotButton || !m_configure || !m_swap)
        return;
    DSPivotInput *input = pivotInput();
    DSPivotInput *previous = previousPivotInput();
    const bool enabled = input && input->is_enabled();
    m_checkbox->setChecked(enabled);
    m_checkbox->setText(QStringLiteral("Pivot column %1:").arg(index() + 1));
    menuNeedsUpdate();
    m_pivotButton->setEnabled(enabled);
    DSColumn *column = input ? input->column() : nullptr;
    m_configure->setEnabled(enabled && column && !column->treat_as_categories() && column->pivot_partition());
    m_swap->setVisible(index() > 0);
    // One filled side is enough, since swapping with an empty slot moves the column over: slot 1
    // can be empty and its button still works when slot 0 is enabled with a column.
    m_swap->setEnabled((enabled && column) || (previous && previous->is_enabled() && previous->column()));
    m_selectView->setVisible(index() < numberOfPivotInputs());
}

// Rebuilds the menu from the table's columns. Signals are blocked because clear, addItem and
// setCurrentIndex would otherwise report index changes. Row 0 is blank with the tag -1, so menu
// rows and column indexes differ; each item carries its column's index as data, which
// selectPivotInputColumn receives as its tag.
void DSPivotSelectViewDelegate::menuNeedsUpdate()
{
    const QSignalBlocker blocker(m_pivotButton);
    m_pivotButton->clear();
    DSPivotInput *input = pivotInput();
    DSColumn *chosen = input ? input->column() : nullptr;
    m_pivotButton->addItem(QString(), qlonglong(-1));
    for (DSColumn *column : sortedColumns()) {
        const QString title = column->title().isEmpty()
                                  ? column->name()
                                  : QStringLiteral("%1 (%2)").arg(column->name(), column->title());
        m_pivotButton->addItem(title, qlonglong(column->index()));
        if (column == chosen)
            m_pivotButton->setCurrentIndex(m_pivotButton->count() - 1);
    }
    if (!chosen)
        m_pivotButton->setCurrentIndex(0);
}

// The input is made on first use, with no column yet, so a slot can be on and still take no part
// until a column is picked. An active pivot is required, which also proves that m_pane isn't null
// for the later calls.
void DSPivotSelectViewDelegate::togglePivotEnabled(bool on, QObject *sender)
{
    DSPivot *pivot = m_pane ? m_pane->active_pivot() : nullptr;
    if (!pivot)
        return;
    DSPivotInput *input = pivotInput();
    if (!input) {
        input = pivot->addInput(index(), nullptr);
        if (DSManagedObjectContext *context = pivot->managedObjectContext())
            context->processPendingChanges();
    }
    if (input)
        input->setIs_enabled(on);
    // The tutorial's step 12 waits for the first slot to be switched on.
    if (DSTutorialDelegate *tutorial = DSTutorialDelegate::atStep(m_pane->document(), 12);
        tutorial && on && index() == 0)
        tutorial->skipAheadToStep(13);
    m_pane->refreshView(sender);
}

// Creates no input: refreshView enables the menu only when the slot has an enabled one. The tag -1
// of the blank item clears the column, while the input and its enabled flag stay.
void DSPivotSelectViewDelegate::selectPivotInputColumn(qint64 tag, QObject *sender)
{
    DSPivotInput *input = pivotInput();
    DSTable *table = m_pane ? m_pane->active_table() : nullptr;
    if (!input || !table)
        return;
    DSColumn *column = tag == -1 ? nullptr : table->columnAtIndex(tag);
    input->setColumn(column);
    // The tutorial's step 13 waits for "fisherman" in the first slot, and
    // step 15 for another column in the second.
    DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(m_pane->document());
    const qint64 step = tutorial ? tutorial->current_step() : 0;
    const bool fisherman = column && column->name() == QLatin1String("fisherman");
    if (step == 13 && index() == 0 && fisherman)
        tutorial->skipAheadToStep(14);
    else if (step == 15 && index() == 1 && column && !fisherman)
        tutorial->skipAheadToStep(16);
    m_pane->refreshView(sender);
}

// Trades places by renumbering the two inputs, so the column and the enabled flag move together.
// For slot 2, the previous input goes from 1 to 2 and this one from 2 to 1; if only one exists, it
// moves alone. Both must be fetched before either index changes, because the lookup goes by index.
// Meant for slots above 0; refreshView hides the button on slot 0.
void DSPivotSelectViewDelegate::swapPivotInputs(QObject *sender)
{
    DSPivotInput *input = pivotInput();
    DSPivotInput *previous = previousPivotInput();
    if (previous)
        previous->setIndex(index());
    if (input)
        input->setIndex(index() - 1);
    if (m_pane)
        m_pane->refreshView(sender);
}

// Opens the popover only for a column with a partition, and changes nothing in the input itself.
void DSPivotSelectViewDelegate::configurePivotInput(QObject *sender)
{
    DSPivotInput *input = pivotInput();
    DSColumn *column = input ? input->column() : nullptr;
    DSDocumentContext *document = m_pane ? m_pane->document() : nullptr;
    if (column && document && column->pivot_partition())
        document->showPopoverForPartition(column->pivot_partition(), false, qobject_cast<QWidget *>(sender), 1);
}
