/*
 * Edits the active table query through a popover. Opening it rebuilds the condition editor from
 * the query and then refreshes the other controls. Each of those controls writes its change to the
 * query at once and calls refreshView(), which reads everything back from the query. The editor's
 * conditions wait until the popover hides, when they are stored and the owner is notified. The
 * query is fetched from the owner each time, so nothing here holds on to an old one.
 */
#include "ui/sheets/DSDatabaseTableQueryOptionsViewDelegate.h"

#include "ui/DSPredicateEditor.h"
#include "ui/DSPredicateEditorNumericRowTemplate.h"
#include "ui/DSPredicateEditorTimeOfDayRowTemplate.h"
#include "ui/document/DSPopover.h"
#include "ui/sheets/DSImportDatabaseStep2ViewDelegate.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QScopedValueRollback>

namespace {

using Op = DSPredicateOperatorType;
using Template = DSPredicateEditorRowTemplate;

// Offered for numeric and date columns, whose values have an order.
const QList<Op> k_columnOrderOperators = {Op::EqualTo,  Op::NotEqualTo, Op::GreaterThan,
                                    Op::GreaterThanOrEqualTo, Op::LessThan, Op::LessThanOrEqualTo};
const QList<Op> k_columnTextOperators = {Op::EqualTo, Op::NotEqualTo, Op::BeginsWith, Op::Contains,
                                   Op::EndsWith, Op::Matches, Op::Like};

} // namespace

QList<DSPredicateEditorRowTemplate> DSDatabaseTableQueryOptionsViewDelegate::rowTemplateArrayForColumns(
    const QList<DSDatabaseColumnInfoPtr> &columns)
{
    // The groups in menu order: numeric, text, date, time of day, boolean.
    QList<Template> groups[5];
    // Columns keep their order within a group: id (1), name (4), age (1) come out as id, age,
    // name.
    for (const DSDatabaseColumnInfoPtr &column : columns) {
        const QString &name = column->name();
        switch (column->type()) {
        case 1:
            groups[0] << DSPredicateEditorNumericRowTemplate::make(name, k_columnOrderOperators);
            break;
        case 4:
            groups[1] << Template::typed(QStringLiteral("string"), name, k_columnTextOperators);
            break;
        case 5:
        case 6:
            groups[2] << Template::typed(QStringLiteral("date"), name, k_columnOrderOperators);
            break;
        case 7:
            groups[3] << DSPredicateEditorTimeOfDayRowTemplate::make(name, {Op::LessThan, Op::GreaterThanOrEqualTo});
            break;
        case 2:
            // One operator is enough here, because the value pop-up offers both true and false.
            groups[4] << Template::popup(name, {Op::EqualTo},
                                         {DSPredicateValue::fromBool(true), DSPredicateValue::fromBool(false)});
            break;
        default:
            // Bits and kinds the program does not read are not compared.
            break;
        }
    }
    QList<Template> templates;
    for (const QList<Template> &group : groups)
        templates << group;
    return templates;
}

// Code 3 sorts as a number although it gets no condition row. Code 0, which refreshView() uses
// when no column matches, falls to SortUnknown.
DSDatabaseTableQueryOptionsViewDelegate::SortKind DSDatabaseTableQueryOptionsViewDelegate::sortKindForColumnType(
    qint64 type)
{
    switch (type) {
    case 1:
    case 3: return SortNumeric;
    case 2: return SortBoolean;
    case 4: return SortText;
    case 5:
    case 6: return SortDate;
    case 7: return SortTime;
    default: return SortUnknown;
    }
}

DSPopover *DSDatabaseTableQueryOptionsViewDelegate::popover() const
{
    return m_ui.popover;
}

QCheckBox *DSDatabaseTableQueryOptionsViewDelegate::conditions_checkbox() const
{
    return m_ui.conditionsCheckbox;
}

DSPredicateEditor *DSDatabaseTableQueryOptionsViewDelegate::conditions_predicate_editor() const
{
    return m_ui.conditionsPredicateEditor;
}

QCheckBox *DSDatabaseTableQueryOptionsViewDelegate::sort_by_checkbox() const
{
    return m_ui.sortByCheckbox;
}

QComboBox *DSDatabaseTableQueryOptionsViewDelegate::sort_by_button() const
{
    return m_ui.sortByButton;
}

QButtonGroup *DSDatabaseTableQueryOptionsViewDelegate::row_disposition_matrix() const
{
    return m_ui.rowDispositionMatrix;
}

QWidget *DSDatabaseTableQueryOptionsViewDelegate::sortMatrixView(SortKind kind) const
{
    // value() gives null rather than failing while the outlets are empty.
    return m_ui.sortMatrixViews.value(kind);
}

// Null without an owner as well as without an active query, so callers check the result before
// using it.
DSDatabaseTableQueryPtr DSDatabaseTableQueryOptionsViewDelegate::activeTableQuery() const
{
    return m_owner ? m_owner->activeTableQuery() : nullptr;
}

void DSDatabaseTableQueryOptionsViewDelegate::didLoadNib()
{
    // The accessors used below read m_ui, so the outlets must be bound before anything is
    // connected.
    m_ui = DSImportDatabaseSheetNib::bindQueryOptions(top_level_objects());
    // These connections use clicked, idClicked and activated, which setChecked() and
    // setCurrentIndex() do not emit; refreshView() can therefore update the controls without
    // writing back to the query.
    for (QButtonGroup *matrix : m_ui.sortMatrices)
        QObject::connect(matrix, &QButtonGroup::idClicked, this, [this](int tag) { setSortAscending(tag); });
    QObject::connect(row_disposition_matrix(), &QButtonGroup::idClicked, this,
                     [this](int tag) { setRowDisposition(tag); });
    QObject::connect(conditions_checkbox(), &QCheckBox::clicked, this,
                     [this](bool on) { setApplyQueryConditions(on); });
    QObject::connect(sort_by_checkbox(), &QCheckBox::clicked, this, [this](bool on) { setApplySortColumn(on); });
    QObject::connect(sort_by_button(), &QComboBox::activated, this, [this](int index) { setSortByColumn(index); });
    conditions_predicate_editor()->setCompoundTypes({DSCompoundPredicateType::And, DSCompoundPredicateType::Or});
    // Lets eventFilter() see the popover hide, however it was closed.
    popover()->installEventFilter(this);
    DSStatDocumentViewDelegate::didLoadNib();
}

void DSDatabaseTableQueryOptionsViewDelegate::teardown()
{
    // With the outlets cleared first, a Hide event arriving during the base teardown no longer
    // matches popover(), so it stores no conditions and does not call the owner.
    m_ui = {};
    DSStatDocumentViewDelegate::teardown();
}

bool DSDatabaseTableQueryOptionsViewDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still passed on to the base class, so the popover hides as usual.
    if (watched == popover() && event->type() == QEvent::Hide)
        popoverWillClose();
    return DSStatDocumentViewDelegate::eventFilter(watched, event);
}

void DSDatabaseTableQueryOptionsViewDelegate::showPopover(QWidget *sender)
{
    DSPopover *shown = popover();
    if (!shown)
        return;
    // A second call while the popover is up works as a toggle; closing it hides it, which leads to
    // popoverWillClose().
    if (shown->isVisible()) {
        shown->close();
        return;
    }
    // Filled before it is sized, so the popover is as large as its rows.
    popoverWillShow();
    shown->showRelativeToView(sender, DSPopover::MaxYEdge);
}

void DSDatabaseTableQueryOptionsViewDelegate::popoverWillShow()
{
    // The editor is rebuilt here and not in refreshView(): a refresh after each click would
    // otherwise replace conditions still being edited with the stored ones.
    rebuildQueryPredicateEditor();
    refreshView(popover());
}

void DSDatabaseTableQueryOptionsViewDelegate::popoverWillClose()
{
    // Within this class, this is where edited conditions reach the query. The owner is told below
    // even when there is no query.
    if (const DSDatabaseTableQueryPtr query = activeTableQuery())
        query->setPredicate(conditions_predicate_editor()->objectValue());
    if (m_owner)
        m_owner->configureButtonDidClose();
}

void DSDatabaseTableQueryOptionsViewDelegate::rebuildQueryPredicateEditor()
{
    DSPredicateEditor *editor = conditions_predicate_editor();
    // Cleared before the query is checked, so that no conditions of an earlier table remain when
    // there is none.
    editor->clear();
    const DSDatabaseTableQueryPtr query = activeTableQuery();
    if (!query)
        return;
    editor->setRowTemplates(rowTemplateArrayForColumns(query->columns()));
    editor->setObjectValue(query->predicate() ? query->predicate() : query->default_predicate());
}

void DSDatabaseTableQueryOptionsViewDelegate::refreshView(QObject *)
{
    // The flag stops a refresh from being entered again while it is setting controls, and the
    // popover check covers calls before loading and after teardown.
    if (m_isRefreshing || !popover())
        return;
    // Resets the flag on every way out, including the early return below.
    QScopedValueRollback<bool> guard(m_isRefreshing, true);
    const DSDatabaseTableQueryPtr query = activeTableQuery();
    if (!query)
        return;
    conditions_checkbox()->setChecked(query->apply_predicate());
    conditions_predicate_editor()->setEditable(query->apply_predicate());

    sort_by_checkbox()->setChecked(query->apply_sort());
    // Hidden direction groups are updated too, so whichever group a column change brings up
    // already shows the right direction and enabled state.
    for (QButtonGroup *matrix : m_ui.sortMatrices) {
        for (QAbstractButton *cell : matrix->buttons())
            cell->setEnabled(query->apply_sort());
        if (QAbstractButton *cell = matrix->button(query->sort_ascending() ? 1 : 0))
            cell->setChecked(true);
    }
    QComboBox *columns = sort_by_button();
    columns->setEnabled(query->apply_sort());
    columns->clear();
    // The empty row 0 stands for no sort column, so the query's column i is at row i + 1.
    columns->addItem(QString());
    // Stays 0 when no column has the sort name, which selects the SortUnknown group below.
    qint64 sortType = 0;
    for (const DSDatabaseColumnInfoPtr &column : query->columns()) {
        columns->addItem(column->name());
        if (column->name() == query->sort_by_column_name())
            sortType = column->type();
    }
    const SortKind shown = sortKindForColumnType(sortType);
    // Makes the one group whose wording suits the sort column visible and hides the others.
    for (int kind = SortBoolean; kind <= SortUnknown; ++kind)
        sortMatrixView(SortKind(kind))->setVisible(kind == shown);
    // The name of the second column gives row 2; an empty name gives 0, and a name not found gives
    // -1, raised to 0 on the next line.
    const int chosen = query->sort_by_column_name().isEmpty() ? 0 : columns->findText(query->sort_by_column_name());
    columns->setCurrentIndex(std::max(chosen, 0));

    if (QAbstractButton *cell = row_disposition_matrix()->button(int(query->row_disposition())))
        cell->setChecked(true);
}

void DSDatabaseTableQueryOptionsViewDelegate::setApplyQueryConditions(bool on)
{
    if (const DSDatabaseTableQueryPtr query = activeTableQuery())
        query->setApply_predicate(on);
    // Refreshing makes the editor editable or read-only to match the new setting; its conditions
    // stay.
    refreshView(conditions_checkbox());
}

void DSDatabaseTableQueryOptionsViewDelegate::setApplySortColumn(bool on)
{
    if (const DSDatabaseTableQueryPtr query = activeTableQuery())
        query->setApply_sort(on);
    // The refresh enables or disables the column pop-up and the direction buttons.
    refreshView(sort_by_checkbox());
}

void DSDatabaseTableQueryOptionsViewDelegate::setSortByColumn(int index)
{
    if (const DSDatabaseTableQueryPtr query = activeTableQuery())
        query->setSort_by_column_name(sort_by_button()->itemText(index));
    // A new column may be of another kind, so the refresh also switches the direction group.
    refreshView(sort_by_button());
}

void DSDatabaseTableQueryOptionsViewDelegate::setSortAscending(int tag)
{
    if (const DSDatabaseTableQueryPtr query = activeTableQuery())
        query->setSort_ascending(tag == 1);
    // The click came from one of several groups, and refreshView() ignores its argument, so null
    // will do.
    refreshView(nullptr);
}

void DSDatabaseTableQueryOptionsViewDelegate::setRowDisposition(int tag)
{
    if (const DSDatabaseTableQueryPtr query = activeTableQuery())
        query->setRow_disposition(tag);
    refreshView(row_disposition_matrix());
}
