/*
 * Lets the user define an indicator column by a condition on the table's other columns.
 * showForColumn() stores the column to edit, or null for a new one, and showSheet() creates the
 * column if needed and fills the editor. saveSheet() turns the editor's rows into one AND or OR
 * predicate and places or purges the column. didEndSheet() then clears the state, which the
 * document's single delegate reuses for the next showing.
 */
#include "ui/sheets/DSIndicatorVariableSheetDelegate.h"

#include "derived/DSIndicatorLocalColumn.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTable.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "ui/DSPredicateEditor.h"
#include "ui/sheets/ds_derived_column_actions.h"

#include <QComboBox>

namespace {

using Op = DSPredicateOperatorType;
using Template = DSPredicateEditorRowTemplate;

// Shared by numbers, durations, dates and times of day, all of which can be compared by order.
const QList<Op> k_conditionNumericOperators{Op::EqualTo,  Op::NotEqualTo, Op::GreaterThan, Op::GreaterThanOrEqualTo,
                                   Op::LessThan, Op::LessThanOrEqualTo};
const QList<Op> k_conditionTextOperators{Op::EqualTo, Op::NotEqualTo, Op::BeginsWith, Op::Contains, Op::EndsWith};

// The kinds in the order their templates come.
enum Group { GroupNumeric, GroupDuration, GroupText, GroupInstant, GroupTimeOfDay, GroupIndicator, GroupCount };

// Sorts a column by its kind, splitting numeric columns by isDuration() and time columns by
// isTimeOfDay(). GroupCount means no kind matched; the loop over the groups stops before it, so
// such a column is offered no row.
int groupOf(const DSColumn *column)
{
    if (auto *numeric = ds_kind_cast<DSNumericColumn>(column))
        return numeric->isDuration() ? GroupDuration : GroupNumeric;
    if (ds_kind_cast<DSTextColumn>(column))
        return GroupText;
    if (auto *time = ds_kind_cast<DSTimeColumn>(column))
        return time->isTimeOfDay() ? GroupTimeOfDay : GroupInstant;
    if (ds_kind_cast<DSIndicatorColumn>(column))
        return GroupIndicator;
    return GroupCount;
}

Template templateFor(int group, const QString &key)
{
    switch (group) {
    case GroupDuration: return Template::typed(QStringLiteral("duration"), key, k_conditionNumericOperators);
    case GroupText: return Template::typed(QStringLiteral("string"), key, k_conditionTextOperators);
    case GroupInstant: return Template::typed(QStringLiteral("date"), key, k_conditionNumericOperators);
    case GroupTimeOfDay: return Template::typed(QStringLiteral("time_of_day"), key, k_conditionNumericOperators);
    case GroupIndicator:
        // An indicator has two values, so the row offers them in a popup, with equality as the one
        // operator.
        return Template::popup(key, {Op::EqualTo}, {DSPredicateValue::fromBool(true), DSPredicateValue::fromBool(false)});
    // GroupNumeric has no case of its own and lands here.
    default: return Template::typed(QStringLiteral("numeric"), key, k_conditionNumericOperators);
    }
}

} // namespace

QList<DSPredicateEditorRowTemplate> DSIndicatorVariableSheetDelegate::rowTemplateArrayForColumns(
    const QList<DSColumn *> &columns, bool longName)
{
    QList<Template> templates;
    // Going through the groups on the outside orders the templates by kind and keeps the given
    // order within a kind. Text A, numeric B and numeric C come out as B, C, A.
    for (int group = GroupNumeric; group < GroupCount; ++group)
        for (const DSColumn *column : columns)
            if (groupOf(column) == group)
                templates << templateFor(group, longName ? column->longName() : column->name());
    return templates;
}

DSPredicateEditor *DSIndicatorVariableSheetDelegate::predicate_editor() const
{
    return m_ui.predicateEditor;
}

QComboBox *DSIndicatorVariableSheetDelegate::compound_popup() const
{
    return m_ui.compoundPopup;
}

void DSIndicatorVariableSheetDelegate::didLoadNib()
{
    DSColumnDefinitionSheetDelegate::didLoadNib();
    m_ui = bind(top_level_objects());
}

void DSIndicatorVariableSheetDelegate::showForColumn(DSDocumentContext *document, DSColumn *defaultColumn,
                                                     DSIndicatorLocalColumn *edited)
{
    auto *sheet = document ? dynamic_cast<DSIndicatorVariableSheetDelegate *>(
                                 document->sheetDelegate(QStringLiteral("indicator_variable_sheet_delegate")))
                           : nullptr;
    // An edited column brings its own table, so an active table is required only for a new column.
    if (!sheet || (!edited && !document->active_table()))
        return;
    // Tested before the members below are set: the sheet already up may be this very delegate's,
    // and its column must not change in the middle of an edit.
    if (document->attached_sheet()) {
        document->beep();
        return;
    }
    sheet->m_column = edited;
    sheet->m_defaultColumn = defaultColumn;
    sheet->showSheet(document->windowForSheet());
}

void DSIndicatorVariableSheetDelegate::showSheet(QWidget *window)
{
    DSDocumentContext *document = this->document();
    // An edited column's own table wins over the active one, which may be another.
    DSTable *table = m_column ? m_column->table() : document ? document->active_table() : nullptr;
    // Worked out before the base call, because a successful showing also makes isShown() true and
    // could no longer be told from a sheet that was already up.
    const bool refused = !document || !table || isShown() || document->attached_sheet();
    // The base opens the undo group first, so that a new column is inside it.
    DSColumnDefinitionSheetDelegate::showSheet(window);
    if (refused || !isShown())
        return;
    // Recorded now, since m_column is no longer null once the new column is made.
    m_columnIsNew = !m_column;
    if (m_columnIsNew) {
        m_column =
            ds_insert_derived_column<DSIndicatorLocalColumn>(document, QStringLiteral("DSIndicatorLocalColumn"));
        // Out of the table's order until saving places it.
        m_column->setIndex(-1);
        m_column->setTable(table);
        // Kept on the column so that saveSheet() knows which column to place it after.
        m_column->setDefault_column(m_defaultColumn);
    }
    QList<DSColumn *> others = table->sortedColumns();
    // The column itself is taken out, so its condition is not offered a row that refers to its own
    // value.
    others.removeAll(m_column);
    DSPredicateEditor *editor = predicate_editor();
    editor->setRowTemplates(rowTemplateArrayForColumns(others, true));
    editor->setObjectValue(m_column->predicate());
    // A predicate_type() of 2 shows entry 1, which saveSheet() reads as OR; other values show
    // entry 0, read as AND.
    if (QComboBox *popup = compound_popup())
        popup->setCurrentIndex(m_column->predicate_type() == 2 ? 1 : 0);
}

void DSIndicatorVariableSheetDelegate::saveSheet(QObject *sender)
{
    DSDocumentContext *document = this->document();
    if (!isShown() || !document || !m_column)
        return;
    // Takes the top level of the editor's predicate apart so that the popup alone decides how the
    // rows are joined. If the editor gives x > 5 AND y = 2 and the popup is at entry 1, the
    // members are x > 5 and y = 2, and the column gets x > 5 OR y = 2. A single comparison becomes
    // a list of one, and no predicate an empty list.
    std::vector<DSPredicatePtr> members;
    if (DSPredicatePtr rows = predicate_editor()->objectValue()) {
        if (const DSCompoundPredicate *compound = rows->asCompound())
            members = compound->subpredicates();
        else
            members.push_back(rows);
    }
    // Without a popup the rows are joined by AND.
    const bool any = compound_popup() && compound_popup()->currentIndex() == 1;
    m_column->setPredicate(any ? DSCompoundPredicate::orPredicate(std::move(members))
                               : DSCompoundPredicate::andPredicate(std::move(members)));
    // A local copy, because ending the sheet sets m_column to null.
    DSIndicatorLocalColumn *column = m_column;
    DSTable *table = column->table();
    if (m_columnIsNew) {
        DSColumn *after = column->default_column();
        // With a default column at index 3, the new one goes in at 4; without one it goes in at 1.
        table->insertNewColumns({column}, after ? after->index() + 1 : 1);
    } else {
        // An edited column keeps its place and is purged instead, as its predicate has just been
        // replaced.
        column->recursivePurge();
    }
    // Cleared only after the placing above has read it.
    column->setDefault_column(nullptr);
    // Read before the sheet's end clears it.
    const bool isNew = m_columnIsNew;
    saveSheetSelecting(column, isNew, sender);
}

// Leaves m_column null, which the next showSheet() takes as a request for a new column unless
// showForColumn() sets one first.
void DSIndicatorVariableSheetDelegate::didEndSheet(QDialog *sheet, int returnCode)
{
    // Cancelling has undone a new column: only the pointers are cleared.
    m_column = nullptr;
    m_defaultColumn = nullptr;
    m_columnIsNew = false;
    if (DSPredicateEditor *editor = predicate_editor())
        editor->clear();
    DSColumnDefinitionSheetDelegate::didEndSheet(sheet, returnCode);
}
