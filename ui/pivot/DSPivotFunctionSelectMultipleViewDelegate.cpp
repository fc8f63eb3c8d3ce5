/*
 * Shows a popover with a check box for each function of the pane's visible pop-up and writes the
 * checks back as one set of tags. The checks are not stored here: the list asks the pane for its
 * set, and a change hands the pane a whole new set and then has it refresh. Rows count only the
 * pop-up items that stand for a function, so a row is translated to an item position before the
 * pop-up is read. The list's model keeps the tags it last announced, which a refresh of this view
 * brings up to date.
 */
#include "ui/pivot/DSPivotFunctionSelectMultipleViewDelegate.h"

#include "ui/DSNib.h"
#include "ui/DSRowAnnouncingModel.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/pivot/DSPivotViewDelegate.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QObjectList buildSelectMultiple(QObject *)
{
    // The object names given in this builder are the ones that bind() looks up, so a name has to
    // change in both places at once.
    auto *popover = named(new DSPopover, QStringLiteral("function_select_multiple_popover"));
    auto *layout = new QVBoxLayout(popover);
    auto *table = named(new QTableView, QStringLiteral("function_table"));
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setMinimumSize(220, 260);
    layout->addWidget(table, 1);
    layout->addWidget(group(QStringLiteral("function_select_buttons"),
                            {named(new QPushButton(QStringLiteral("Check All")), QStringLiteral("check_all_button")),
                             named(new QPushButton(QStringLiteral("Uncheck All")), QStringLiteral("uncheck_button"))},
                            true));
    // Only the popover is returned; the table and the buttons are reached as its descendants.
    return {popover};
}

// One check box column with the function's title: a row per function of
// the visible pop-up as last announced, by its tag.
class FunctionModel : public DSRowAnnouncingModel<QAbstractTableModel>
{
public:
    explicit FunctionModel(DSPivotFunctionSelectMultipleViewDelegate *owner) : m_owner(owner) {}

    // Brings the rows to the pop-up's functions: a pop-up of another column
    // kind brings other functions, the same one only new check marks.
    void reload()
    {
        QList<qint64> tags;
        for (int row = 0, n = m_owner->numberOfRows(); row < n; ++row) {
            tags.append(m_owner->tagAtRow(row));
            // A title is replaced when its tag comes back under another name: tag 10 is "Minimum"
            // in the numeric pop-up and "Earliest" in the time one. Titles of tags no longer
            // listed stay in the hash.
            m_titles.insert(tags.last(), m_owner->titleAtRow(row));
        }
        // The new tags are collected in full first, so that the old and the new list can be
        // compared as a whole.
        announceRows(m_tags, tags);
    }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_tags.size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Outside the rows the tag is -1, under which no title is ever stored, so the text is
        // empty.
        const qint64 tag = index.isValid() && index.row() < m_tags.size() ? m_tags[index.row()] : -1;
        DSPivotViewDelegate *pane = m_owner->pivot_delegate();
        if (role == Qt::DisplayRole)
            return m_titles.value(tag);
        // The state is read from the pane at each request, so there is no second copy of the set
        // to keep in step.
        if (role == Qt::CheckStateRole)
            return pane && pane->visiblePivotFunctions().count(tag) > 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole)
            return false;
        // The delegate finds the row in the pop-up again and does not use m_tags, so the rows must
        // have been reloaded since the pop-up last changed.
        m_owner->setChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Qt's item delegate toggles a box only when the item is both enabled and user checkable.
        // The items are not selectable, as a row has no meaning here beyond its check mark.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    }

private:
    DSPivotFunctionSelectMultipleViewDelegate *m_owner;
    QList<qint64> m_tags;
    // The title each tag was last listed with.
    QHash<qint64, QString> m_titles;
};

} // namespace

DSPivotFunctionSelectMultipleViewDelegate::Outlets DSPivotFunctionSelectMultipleViewDelegate::bind(
    const QObjectList &objects)
{
    return {
        .functionSelectMultiplePopover = ds_bind_outlet<DSPopover>(objects, "function_select_multiple_popover"),
        .functionTable = ds_bind_outlet<QTableView>(objects, "function_table"),
        .checkAllButton = ds_bind_outlet<QAbstractButton>(objects, "check_all_button"),
        .uncheckButton = ds_bind_outlet<QAbstractButton>(objects, "uncheck_button"),
    };
}

void DSPivotFunctionSelectMultipleViewDelegate::registerNib()
{
    // The name must equal the one nibName() answers, as that is how the builder is found.
    DSNib::registerNib(QStringLiteral("DSStatDocumentPivotFunctionSelectMultiple"), buildSelectMultiple);
}

DSPivotFunctionSelectMultipleViewDelegate::DSPivotFunctionSelectMultipleViewDelegate(DSPivotViewDelegate *pane)
{
    setOwner(pane);
}

DSPivotFunctionSelectMultipleViewDelegate::~DSPivotFunctionSelectMultipleViewDelegate()
{
    // The call names the base class, so only the base's part runs; the outlets need no reset in an
    // object that is going away.
    DSStatDocumentPopoverViewDelegate::teardown();
}

QString DSPivotFunctionSelectMultipleViewDelegate::nibName() const
{
    return QStringLiteral("DSStatDocumentPivotFunctionSelectMultiple");
}

DSPivotViewDelegate *DSPivotFunctionSelectMultipleViewDelegate::pivot_delegate() const
{
    // The cast holds because the constructor takes a pane and makes it the owner.
    return static_cast<DSPivotViewDelegate *>(owner());
}

void DSPivotFunctionSelectMultipleViewDelegate::didLoadNib()
{
    m_ui = bind(top_level_objects());
    setPopover(m_ui.functionSelectMultiplePopover);
    m_model = new FunctionModel(this);
    m_model->setParent(m_ui.functionTable);
    m_ui.functionTable->setModel(m_model);
    QAbstractButton *all = m_ui.checkAllButton;
    QAbstractButton *none = m_ui.uncheckButton;
    // The button itself is passed on as the sender, which the pane's refresh receives in turn.
    m_viewConnections << connect(all, &QAbstractButton::clicked, this, [this, all] { checkAll(all); });
    m_viewConnections << connect(none, &QAbstractButton::clicked, this, [this, none] { uncheck(none); });
    DSStatDocumentPopoverViewDelegate::didLoadNib();
}

void DSPivotFunctionSelectMultipleViewDelegate::teardown()
{
    // The widgets go with the base's teardown.
    m_ui = {};
    DSStatDocumentPopoverViewDelegate::teardown();
}

void DSPivotFunctionSelectMultipleViewDelegate::refreshView(QObject *)
{
    if (m_model)
        static_cast<FunctionModel *>(m_model)->reload();
}

// Translates a row to the position of its item in the pop-up, or -1 when there is no pop-up or no
// such row. The methods that read a row go through here, so they agree on which items count.
int DSPivotFunctionSelectMultipleViewDelegate::itemOfRow(int row) const
{
    QComboBox *button = pivot_delegate() ? pivot_delegate()->visibleFunctionButton() : nullptr;
    if (!button || row < 0)
        return -1;
    for (int i = 0, seen = 0; i < button->count(); ++i) {
        const QVariant tag = button->itemData(i);
        // Separators have no tag and "Select Multiple..." has -1, so neither takes a row. In the
        // numeric pop-up items 0 to 3 are functions and item 4 is a separator, so row 4 is item 5,
        // "Count".
        if (!tag.isValid() || tag.toLongLong() < 0)
            continue;
        if (seen++ == row)
            return i;
    }
    return -1;
}

int DSPivotFunctionSelectMultipleViewDelegate::numberOfRows() const
{
    int rows = 0;
    // Rows are numbered without gaps, so the first one without an item is the count: 110 for the
    // numeric pop-up, 11 plain functions and 99 percentiles. Without a pop-up it is 0.
    while (itemOfRow(rows) >= 0)
        ++rows;
    return rows;
}

qint64 DSPivotFunctionSelectMultipleViewDelegate::tagAtRow(int row) const
{
    const int i = itemOfRow(row);
    // An item was found, so the pane and its pop-up are known to exist here.
    return i >= 0 ? pivot_delegate()->visibleFunctionButton()->itemData(i).toLongLong() : -1;
}

QString DSPivotFunctionSelectMultipleViewDelegate::titleAtRow(int row) const
{
    const int i = itemOfRow(row);
    return i >= 0 ? pivot_delegate()->visibleFunctionButton()->itemText(i) : QString();
}

bool DSPivotFunctionSelectMultipleViewDelegate::isChecked(int row) const
{
    return pivot_delegate() && pivot_delegate()->visiblePivotFunctions().count(tagAtRow(row)) > 0;
}

void DSPivotFunctionSelectMultipleViewDelegate::setChecked(int row, bool on)
{
    DSPivotViewDelegate *pane = pivot_delegate();
    const qint64 tag = tagAtRow(row);
    // Keeps the -1 of a row past the end out of the set.
    if (!pane || tag < 0)
        return;
    // Works on a copy, so the pane learns of the change only through the setter: clearing tag 1 in
    // {0, 1} hands back {0}.
    DSIndexSet tags = pane->visiblePivotFunctions();
    if (on)
        tags.insert(tag);
    else
        tags.erase(tag);
    // The set goes in before the refresh, which would otherwise show the old functions.
    pane->setVisiblePivotFunctions(tags);
    pane->refreshView(m_ui.functionTable);
}

void DSPivotFunctionSelectMultipleViewDelegate::checkAll(QObject *sender)
{
    DSPivotViewDelegate *pane = pivot_delegate();
    if (!pane)
        return;
    // Starts from an empty set, so a tag held before that the pop-up does not list is dropped.
    DSIndexSet tags;
    for (int row = 0, n = numberOfRows(); row < n; ++row)
        tags.insert(tagAtRow(row));
    pane->setVisiblePivotFunctions(tags);
    pane->refreshView(sender);
}

void DSPivotFunctionSelectMultipleViewDelegate::uncheck(QObject *sender)
{
    if (DSPivotViewDelegate *pane = pivot_delegate()) {
        pane->setVisiblePivotFunctions({});
        pane->refreshView(sender);
    }
}
