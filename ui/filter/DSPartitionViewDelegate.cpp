/*
 * Shares between the partition popovers what they have in common: finding or making the delegate
 * for a partition's kind, showing it, building and binding the common widgets, and clearing up. A
 * filter view's request passes through controllerForPartition() to showWithPartition(), which
 * stores the partition and mask and refreshes the controls before the popover appears. A subclass
 * calls connectSharedControls() once its widgets exist and supplies the actions, which report back
 * through partitionDidChange(). The partition is held by plain pointer, so it is dropped when the
 * popover hides, when the object is freed and at teardown.
 */
#include "ui/filter/DSPartitionViewDelegate.h"

#include "model/DSNumericPartition.h"
#include "model/DSTextPartition.h"
#include "model/DSTimePartition.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSFilterViewDelegate.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/filter/DSNumericPartitionViewDelegate.h"
#include "ui/filter/DSPartitionCutoffsTableDelegate.h"
#include "ui/filter/DSTextPartitionViewDelegate.h"
#include "ui/filter/DSTimePartitionViewDelegate.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QWidget>

#include <memory>

// The watch reports freed objects, and m_partition is only compared with them, not followed.
// Hiding normally clears both members by way of eventFilter(); clearing them again covers a
// popover that is missing or already hidden.
DSPartitionViewDelegate::DSPartitionViewDelegate()
    : m_freedWatch(this, [this](const DSFreedObjectsWatch::Freed &freed) {
          if (!freed.contains(m_partition))
              return;
          // Closed, the popover forgets the partition (eventFilter()).
          if (QWidget *shown = popover())
              shown->hide();
          m_partition = nullptr;
          m_mask = nullptr;
      })
{
}

DSPartitionViewDelegate::~DSPartitionViewDelegate()
{
    // Named with its class because a destructor no longer reaches overrides in subclasses; their
    // own part of the object is already gone.
    DSPartitionViewDelegate::teardown();
}

void DSPartitionViewDelegate::registerPartitionPopovers()
{
    DSNumericPartitionViewDelegate::registerNib();
    DSTextPartitionViewDelegate::registerNib();
    DSTimePartitionViewDelegate::registerNib();
    // The filter view gets a function instead of a direct call. An unfiltered request passes a
    // null mask, a filtered one the document's mask at that moment.
    DSFilterViewDelegate::registerPartitionPopover(
        [](DSDocumentContext *document, DSManagedObject *partition, bool filtered, QWidget *view, int edge) {
            if (DSPartitionViewDelegate *popover = controllerForPartition(document, partition))
                popover->showWithPartition(dynamic_cast<DSPartition *>(partition),
                                           filtered ? document->getMask() : nullptr, view, edge);
        });
}

// Picks the delegate class by the partition's type and returns the window's existing one of that
// kind if there is one. The result is null without a document or partition, or for another type of
// object; the caller does not own it.
DSPartitionViewDelegate *DSPartitionViewDelegate::controllerForPartition(DSDocumentContext *document,
                                                                         DSManagedObject *partition)
{
    if (!document || !partition)
        return nullptr;
    std::unique_ptr<DSPartitionViewDelegate> made;
    QString kind;
    if (ds_object_cast<DSNumericPartition>(partition)) {
        kind = QStringLiteral("numeric_partition_delegate");
        made = std::make_unique<DSNumericPartitionViewDelegate>();
    } else if (ds_object_cast<DSTextPartition>(partition)) {
        kind = QStringLiteral("text_partition_delegate");
        made = std::make_unique<DSTextPartitionViewDelegate>();
    } else if (ds_object_cast<DSTimePartition>(partition)) {
        kind = QStringLiteral("time_partition_delegate");
        made = std::make_unique<DSTimePartitionViewDelegate>();
    } else {
        return nullptr;
    }
    // The object name is the key, and only direct children are searched. When one is found, the
    // delegate just made is deleted by its unique_ptr.
    if (auto *kept = document->statDocument()->findChild<DSPartitionViewDelegate *>(kind, Qt::FindDirectChildrenOnly))
        return kept;
    // One of each kind per window, gone with it.
    made->setObjectName(kind);
    made->setDocument(document);
    made->awakeFromNib();
    // Ownership passes to the parent here, and release() then keeps the unique_ptr from deleting
    // the delegate as well.
    made->setParent(document->statDocument());
    return made.release();
}

void DSPartitionViewDelegate::showWithPartition(DSPartition *partition, DSRowMaskRef mask, QWidget *view, int edge)
{
    // Both are set before popoverWillShow(), because the refresh reads the partition and counts
    // under the mask.
    m_partition = partition;
    m_mask = std::move(mask);
    DSDocumentContext *window = document();
    // Renewed at each showing, so that the watch follows the context the window has now.
    m_freedWatch.watch(window ? window->managedObjectContext() : nullptr);
    // The preparation runs on the way from hidden to visible, and needs a partition to read from.
    if (popover() && !popover()->isVisible() && m_partition)
        popoverWillShow();
    showPopoverRelativeToView(view, edge);
}

void DSPartitionViewDelegate::popoverWillShow()
{
    refreshView(nullptr);
}

void DSPartitionViewDelegate::didLoadNib()
{
    setPopover(ds_bind_outlet<DSPopover>(top_level_objects(), "partition_popover"));
    DSStatDocumentPopoverViewDelegate::didLoadNib();
}

bool DSPartitionViewDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The base handles the event first, while the partition and mask are still in place.
    const bool handled = DSStatDocumentPopoverViewDelegate::eventFilter(watched, event);
    // Closed, the popover forgets what it edited.
    if (watched == popover() && event->type() == QEvent::Hide) {
        m_partition = nullptr;
        m_mask = nullptr;
    }
    return handled;
}

// Subclass actions end here after writing to the partition: the popover re-reads it first, then
// the document is refreshed. The sender is the control that caused the change.
void DSPartitionViewDelegate::partitionDidChange(QObject *sender)
{
    refreshView(sender);
    if (DSDocumentContext *window = document())
        window->refreshViewNoTable(sender);
}

void DSPartitionViewDelegate::beep()
{
    if (DSDocumentContext *window = document())
        window->beep();
}

QWidget *DSPartitionViewDelegate::typeMatrix(const QList<std::pair<QString, int>> &types)
{
    auto *matrix = named(new QWidget, QStringLiteral("partition_type_matrix"));
    auto *layout = new QHBoxLayout(matrix);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tag becomes the button's id, so a click delivers the partition type directly and
    // showTypeAndQuantileCount() finds the button by the same number. The group is a child of the
    // matrix and goes with it.
    auto *group = named(new QButtonGroup(matrix), QStringLiteral("partition_type_group"));
    for (const auto &[title, tag] : types) {
        auto *cell = new QRadioButton(title);
        group->addButton(cell, tag);
        layout->addWidget(cell);
    }
    layout->addStretch(1);
    return matrix;
}

QWidget *DSPartitionViewDelegate::quantileOptions()
{
    auto *count = named(new QComboBox, QStringLiteral("quantile_count_button"));
    // The count travels as item data, since positions and counts differ: the item at index 5 means
    // 8 groups.
    for (int n : {2, 3, 4, 5, 6, 8, 10, 20})
        count->addItem(QString::number(n), qlonglong(n));
    auto *label = new QLabel(QStringLiteral("Groups:"));
    return group(QStringLiteral("quantile_options_view"), {label, count}, true);
}

// The prefix keeps the names particular to a popover. The same prefix must be given to
// connectSharedControls(), because bindShared() puts these names together again from it.
QWidget *DSPartitionViewDelegate::customCutoffOptions(const QString &prefix)
{
    auto *field = named(new QLineEdit, prefix + QStringLiteral("_text_field"));
    field->setPlaceholderText(QStringLiteral("New cut-off"));
    auto *add = named(new QPushButton(QStringLiteral("+")), prefix + QStringLiteral("_add_button"));
    auto *remove = named(new QPushButton(QStringLiteral("\u2212")), prefix + QStringLiteral("_delete_button"));
    add->setFixedWidth(28);
    remove->setFixedWidth(28);
    return group(prefix + QStringLiteral("_options_view"), {field, add, remove});
}

QTableView *DSPartitionViewDelegate::cutoffsTable()
{
    auto *table = named(new QTableView, QStringLiteral("cutoffs_table"));
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(18);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Whole rows have to be selected for selectedCutoffRows(), as selectedRows() leaves out rows
    // with only some cells selected.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setMinimumSize(300, 180);
    return table;
}

DSPartitionViewDelegate::SharedOutlets DSPartitionViewDelegate::bindShared(const QObjectList &objects,
                                                                         const QString &customPrefix)
{
    // Returns the bytes by value; the temporary lives until the end of the bind call that uses its
    // constData(), so the pointer must not be kept beyond it.
    const auto custom = [&](const char *suffix) { return QString(customPrefix + QLatin1String(suffix)).toLatin1(); };
    return {
        .partitionTypeGroup = ds_bind_outlet<QButtonGroup>(objects, "partition_type_group"),
        .quantileOptionsView = ds_bind_outlet<QWidget>(objects, "quantile_options_view"),
        .quantileCountButton = ds_bind_outlet<QComboBox>(objects, "quantile_count_button"),
        .customOptionsView = ds_bind_outlet<QWidget>(objects, custom("_options_view").constData()),
        .customTextField = ds_bind_outlet<QLineEdit>(objects, custom("_text_field").constData()),
        .customAddButton = ds_bind_outlet<QPushButton>(objects, custom("_add_button").constData()),
        .customDeleteButton = ds_bind_outlet<QPushButton>(objects, custom("_delete_button").constData()),
        .cutoffsTable = ds_bind_outlet<QTableView>(objects, "cutoffs_table"),
    };
}

// This and the accessors after it return null once teardown() has emptied m_shared, so code that
// can run that late has to test them.
QButtonGroup *DSPartitionViewDelegate::typeGroup() const
{
    return m_shared.partitionTypeGroup;
}

QComboBox *DSPartitionViewDelegate::quantileCountButton() const
{
    return m_shared.quantileCountButton;
}

QTableView *DSPartitionViewDelegate::cutoffs_table() const
{
    return m_shared.cutoffsTable;
}

QLineEdit *DSPartitionViewDelegate::customTextField() const
{
    return m_shared.customTextField;
}

QPushButton *DSPartitionViewDelegate::customAddButton() const
{
    return m_shared.customAddButton;
}

QPushButton *DSPartitionViewDelegate::customDeleteButton() const
{
    return m_shared.customDeleteButton;
}

// Binds the common widgets, puts the row model on the table and connects the controls to the
// subclass's actions. The connections are collected so that teardown() can undo them together.
void DSPartitionViewDelegate::connectSharedControls(const QString &customPrefix, SharedActions actions)
{
    m_shared = bindShared(top_level_objects(), customPrefix);
    QTableView *table = m_shared.cutoffsTable;
    QButtonGroup *types = m_shared.partitionTypeGroup;
    QComboBox *quantiles = m_shared.quantileCountButton;
    m_cutoffs = std::make_unique<DSPartitionCutoffsTableDelegate>(this);
    // Has to come before the selection connection below: a view gets a new selection model when
    // its model is set, and a connection to the earlier one would stay silent.
    m_cutoffs->attachTo(table);
    // idClicked reports clicks by the user; setChecked() during a refresh does not raise it, so
    // reading the type back does not set it again.
    m_connections << QObject::connect(types, &QButtonGroup::idClicked, this, actions.setType);
    // The signal carries the item's position, which is translated to the stored count. It is
    // raised by the user's choice and not by setCurrentIndex().
    m_connections << QObject::connect(quantiles, &QComboBox::activated, this,
                                      [quantiles, set = actions.setQuantileCount](int item) {
                                          set(quantiles->itemData(item).toLongLong());
                                      });
    m_connections << QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                      [this, changed = actions.selectionChanged] {
                                          // Refreshing clears and restores the selection, and
                                          // those steps are not choices of the user.
                                          if (!m_isRefreshing)
                                              changed();
                                      });
    m_connections << QObject::connect(m_shared.customAddButton, &QPushButton::clicked, this, actions.addCutoff);
    // Return in the field and the add button share one action, so both apply the same range check.
    m_connections << QObject::connect(m_shared.customTextField, &QLineEdit::returnPressed, this, actions.addCutoff);
    m_connections << QObject::connect(m_shared.customDeleteButton, &QPushButton::clicked, this,
                                      actions.deleteCutoffs);
}

// Restores a selection by row number after the rows were replaced; numbers past the new end are
// dropped. Deleting needs at least one row besides the locked one: with row 3 locked, {3} disables
// the button and {1, 3} enables it.
void DSPartitionViewDelegate::reselectCutoffRows(const std::set<int> &rows, int lockedRow)
{
    QTableView *table = cutoffs_table();
    for (int row : rows)
        if (row < m_cutoffs->rowCount())
            table->selectionModel()->select(m_cutoffs->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Read back from the table, since some of the requested rows may no longer exist.
    const std::set<int> now = selectedCutoffRows();
    customDeleteButton()->setEnabled(!now.empty() && now != std::set<int>{lockedRow});
}

void DSPartitionViewDelegate::showTypeAndQuantileCount(qint64 type, qint64 quantileCount)
{
    // A type without a button leaves the present choice as it is.
    if (QAbstractButton *cell = typeGroup() ? typeGroup()->button(int(type)) : nullptr)
        cell->setChecked(true);
    if (QComboBox *quantiles = quantileCountButton()) {
        const QSignalBlocker blocker(quantiles);
        // A count that is not offered, such as 7, makes findData() return -1, and the box then
        // shows no choice instead of a wrong one.
        quantiles->setCurrentIndex(quantiles->findData(qlonglong(quantileCount)));
    }
}

std::set<int> DSPartitionViewDelegate::selectedCutoffRows() const
{
    std::set<int> rows;
    if (QTableView *table = cutoffs_table())
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            rows.insert(index.row());
    return rows;
}

// Undoes connectSharedControls() and deletes the popover. Signals are cut first, so that removing
// the model and widgets cannot call into actions that expect them.
void DSPartitionViewDelegate::teardown()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    m_cutoffs.reset();
    // Emptied before the popover is deleted, because these widgets live inside it and the pointers
    // would dangle.
    m_shared = {};
    m_partition = nullptr;
    m_mask = nullptr;
    if (QWidget *shown = popover())
        delete shown;
    DSStatDocumentPopoverViewDelegate::teardown();
}
