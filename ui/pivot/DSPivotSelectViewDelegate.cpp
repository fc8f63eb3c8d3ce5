/*
 * Ties one slot's controls to the active pivot's input at the same index. User actions change the
 * input and then ask the pane to refresh, while refreshView copies the model's state back into the
 * widgets. The input is looked up by index on each use and not cached, so swaps and a change of
 * active pivot need no bookkeeping here. The widgets exist only between didLoadNib and teardown.
 */
#include "ui/pivot/DSPivotSelectViewDelegate.h"

#include "model/DSTable.h"
#include "pivot/DSPivot.h"
#include "pivot/DSPivotInput.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/DSNib.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "ui/windows/DSTutorialDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The names given here are the ones bind looks up, so a rename must be made in both places. Only
// the outer view is returned; the other widgets sit inside it.
QObjectList buildPivotSelect(QObject *)
{
    auto *view = named(new QWidget, QStringLiteral("select_view"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(named(new QCheckBox, QStringLiteral("pivot_checkbox")));
    auto *popUp = named(new QComboBox, QStringLiteral("pivot_button"));
    // Together with the size policy this fixes the pop-up's width hint at about eight characters,
    // so long column names do not widen the row of slots.
    popUp->setMinimumContentsLength(8);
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

DSPivotSelectViewDelegate::Outlets DSPivotSelectViewDelegate::bind(const QObjectList &objects)
{
    // Designated initializers must keep the order in which Outlets declares its fields.
    return {
        .selectView = ds_bind_outlet<QWidget>(objects, "select_view"),
        .pivotCheckbox = ds_bind_outlet<QCheckBox>(objects, "pivot_checkbox"),
        .swapButton = ds_bind_outlet<QAbstractButton>(objects, "swap_button"),
        .pivotButton = ds_bind_outlet<QComboBox>(objects, "pivot_button"),
        .configureButton = ds_bind_outlet<QAbstractButton>(objects, "configure_button"),
    };
}

DSPivotViewDelegate *DSPivotSelectViewDelegate::pivot_delegate() const
{
    return m_pane;
}

void DSPivotSelectViewDelegate::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentPivotSelect"), buildPivotSelect);
}

// The pane is held through a QPointer, which becomes null when the pane is destroyed; hence the
// checks on m_pane before it is used.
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
    // Binding comes first because everything below dereferences the outlets.
    m_ui = bind(top_level_objects());
    // Each slot's controls are named after its place, for a screen reader.
    const QString place = QStringLiteral("group-by column %1").arg(index() + 1);
    // Slot 0 reads "Use group-by column 1" on its check box and "Group-by column 1" on its pop-up.
    m_ui.pivotCheckbox->setAccessibleName(QStringLiteral("Use %1").arg(place));
    m_ui.pivotButton->setAccessibleName(place.left(1).toUpper() + place.mid(1));
    m_ui.swapButton->setAccessibleName(m_ui.swapButton->toolTip());
    m_ui.configureButton->setAccessibleName(m_ui.configureButton->toolTip());
    // The slots stand side by side in the superview's row.
    if (superview() && superview()->layout())
        superview()->layout()->addWidget(m_ui.selectView);
    // clicked and activated fire on user action only. refreshView can therefore call setChecked
    // and rebuild the pop-up without running these handlers again.
    connect(m_ui.pivotCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { togglePivotEnabled(on, m_ui.pivotCheckbox); });
    connect(m_ui.pivotButton, &QComboBox::activated, this, [this](int i) {
        // The handler receives the item's tag, not its position i, because the items are sorted
        // and start with the blank one.
        selectPivotInputColumn(m_ui.pivotButton->itemData(i).toLongLong(), m_ui.pivotButton);
    });
    connect(m_ui.swapButton, &QAbstractButton::clicked, this, [this] { swapPivotInputs(m_ui.swapButton); });
    connect(m_ui.configureButton, &QAbstractButton::clicked, this,
            [this] { configurePivotInput(m_ui.configureButton); });
    DSStatDocumentIndexedViewDelegate::didLoadNib();
}

// Once the outlets are null, a late refreshView returns at its first check and does not touch
// deleted widgets.
void DSPivotSelectViewDelegate::teardown()
{
    // The widgets go with the base's teardown.
    m_ui = {};
    DSStatDocumentIndexedViewDelegate::teardown();
}

// Null when the pane is gone, no pivot is active or the slot has no input yet, so callers must
// check.
DSPivotInput *DSPivotSelectViewDelegate::pivotInput() const
{
    DSPivot *pivot = m_pane ? m_pane->active_pivot() : nullptr;
    return pivot ? pivot->inputAtIndex(index()) : nullptr;
}

DSPivotInput *DSPivotSelectViewDelegate::previousPivotInput() const
{
    DSPivot *pivot = m_pane ? m_pane->active_pivot() : nullptr;
    // Slot 0 has no predecessor, and the test keeps index -1 from reaching the pivot.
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
    // A refresh can arrive before the widgets are built or after teardown.
    if (!m_ui.selectView)
        return;
    DSPivotInput *input = pivotInput();
    DSPivotInput *previous = previousPivotInput();
    // A slot without an input shows as unchecked, with its pop-up disabled.
    const bool enabled = input && input->is_enabled();
    m_ui.pivotCheckbox->setChecked(enabled);
    m_ui.pivotCheckbox->setText(QStringLiteral("Pivot column %1:").arg(index() + 1));
    menuNeedsUpdate();
    m_ui.pivotButton->setEnabled(enabled);
    DSColumn *column = input ? input->column() : nullptr;
    // Configuring needs an enabled slot whose column has a partition and is not treated as
    // categories.
    m_ui.configureButton->setEnabled(enabled && column && !column->treat_as_categories() && column->pivot_partition());
    m_ui.swapButton->setVisible(index() > 0);
    // One filled side is enough: with a column enabled in slot 0 and nothing in slot 1, the button
    // in slot 1 still works and moves that column over.
    m_ui.swapButton->setEnabled((enabled && column) || (previous && previous->is_enabled() && previous->column()));
    // With an input count of 2, slots 0 and 1 show and slot 2 is hidden.
    m_ui.selectView->setVisible(index() < numberOfPivotInputs());
}

void DSPivotSelectViewDelegate::menuNeedsUpdate()
{
    // Clearing and refilling would emit currentIndexChanged several times; the blocker silences
    // the pop-up until the method returns.
    const QSignalBlocker blocker(m_ui.pivotButton);
    m_ui.pivotButton->clear();
    DSPivotInput *input = pivotInput();
    DSColumn *chosen = input ? input->column() : nullptr;
    // selectPivotInputColumn reads the tag -1 as no column.
    m_ui.pivotButton->addItem(QString(), qlonglong(-1));
    for (DSColumn *column : sortedColumns()) {
        const QString title = column->title().isEmpty()
                                  ? column->name()
                                  : QStringLiteral("%1 (%2)").arg(column->name(), column->title());
        // The tag is the column's index in the table, not its place in the menu. A column with
        // index 5 that sorts first sits at position 1 but carries 5, which columnAtIndex can
        // resolve.
        m_ui.pivotButton->addItem(title, qlonglong(column->index()));
        if (column == chosen)
            m_ui.pivotButton->setCurrentIndex(m_ui.pivotButton->count() - 1);
    }
    if (!chosen)
        m_ui.pivotButton->setCurrentIndex(0);
}

void DSPivotSelectViewDelegate::togglePivotEnabled(bool on, QObject *sender)
{
    DSPivot *pivot = m_pane ? m_pane->active_pivot() : nullptr;
    if (!pivot)
        return;
    DSPivotInput *input = pivotInput();
    if (!input) {
        // The new input starts without a column. Pending changes are processed before the input is
        // enabled below.
        input = pivot->addInput(index(), nullptr);
        if (DSManagedObjectContext *context = pivot->managedObjectContext())
            context->processPendingChanges();
    }
    // Only the flag changes, so a slot that is switched off keeps its column for when it is
    // switched on again.
    if (input)
        input->setIs_enabled(on);
    // The tutorial's step 12 waits for the first slot to be switched on.
    if (DSTutorialDelegate *tutorial = DSTutorialDelegate::atStep(m_pane->document(), 12);
        tutorial && on && index() == 0)
        tutorial->skipAheadToStep(13);
    // m_pane is not null here, since the pivot was obtained through it.
    m_pane->refreshView(sender);
}

void DSPivotSelectViewDelegate::selectPivotInputColumn(qint64 tag, QObject *sender)
{
    // The slot must already have an input, which togglePivotEnabled creates; without one the
    // choice is dropped and nothing is refreshed.
    DSPivotInput *input = pivotInput();
    DSTable *table = m_pane ? m_pane->active_table() : nullptr;
    if (!input || !table)
        return;
    DSColumn *column = tag == -1 ? nullptr : table->columnAtIndex(tag);
    input->setColumn(column);
    // The tutorial's step 13 waits for "fisherman" in the first slot, and
    // step 15 for another column in the second.
    DSTutorialDelegate *tutorial = DSTutorialDelegate::tutorialOf(m_pane->document());
    // Step 0 stands for no running tutorial and matches neither branch, so tutorial is
    // dereferenced only when it exists. At step 15 a blank choice, or "fisherman" again, does not
    // advance.
    const qint64 step = tutorial ? tutorial->current_step() : 0;
    const bool fisherman = column && column->name() == QLatin1String("fisherman");
    if (step == 13 && index() == 0 && fisherman)
        tutorial->skipAheadToStep(14);
    else if (step == 15 && index() == 1 && column && !fisherman)
        tutorial->skipAheadToStep(16);
    m_pane->refreshView(sender);
}

void DSPivotSelectViewDelegate::swapPivotInputs(QObject *sender)
{
    // Both inputs are fetched before either index changes, because the lookup goes by index and
    // would find the wrong input halfway through. From slot 1, the input of slot 0 gets index 1
    // and this one gets 0. If one side is missing, the other simply moves. Slot 0 must not call
    // this, as its input would get index -1; refreshView hides its button.
    DSPivotInput *input = pivotInput();
    DSPivotInput *previous = previousPivotInput();
    if (previous)
        previous->setIndex(index());
    if (input)
        input->setIndex(index() - 1);
    if (m_pane)
        m_pane->refreshView(sender);
}

void DSPivotSelectViewDelegate::configurePivotInput(QWidget *anchor)
{
    DSPivotInput *input = pivotInput();
    DSColumn *column = input ? input->column() : nullptr;
    DSDocumentContext *document = m_pane ? m_pane->document() : nullptr;
    // Does nothing without a document or a partition to show.
    if (column && document && column->pivot_partition())
        document->showPopoverForPartition(column->pivot_partition(), false, anchor, 1);
}
