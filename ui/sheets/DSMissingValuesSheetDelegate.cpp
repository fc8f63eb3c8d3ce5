/*
 * Edits which further values count as missing in a set of columns, and whether that rule is
 * applied. setColumns derives the kind flags and the switch from the columns, startingEditor turns
 * them with the stored predicate and proposed defaults into row templates and a first predicate,
 * and showSheet loads these into the editor. The check box changes only the sheet's own flag until
 * saveSheet writes to the columns. The flags must be set before showSheet, since they choose the
 * templates.
 */
#include "ui/sheets/DSMissingValuesSheetDelegate.h"

#include "model/DSColumn.h"
#include "model/DSIndicatorColumn.h"
#include "model/DSNumericColumn.h"
#include "model/DSTextColumn.h"
#include "model/DSTimeColumn.h"
#include "model/ds_missing_values_predicate.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "ui/DSPredicateEditor.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/ds_nib_outlets.h"

#include <QCborMap>
#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

using Op = DSPredicateOperatorType;
using Template = DSPredicateEditorRowTemplate;

const QList<Op> k_textOperators{Op::EqualTo, Op::BeginsWith, Op::Contains, Op::EndsWith};
const QList<Op> k_comparisonOperators{Op::EqualTo, Op::GreaterThan, Op::GreaterThanOrEqualTo, Op::LessThan,
                                      Op::LessThanOrEqualTo};
// Equality is absent because these typed rows stand beside a pop-up that already offers it for the
// known values.
const QList<Op> k_partialTextOperators{Op::BeginsWith, Op::Contains, Op::EndsWith};

const QString k_value = QStringLiteral("value");
const QString k_label = QStringLiteral("label");

// The right-hand constants of the predicate's members whose left side is the key.
QList<DSPredicateValue> constantsOf(const DSPredicatePtr &predicate, const QString &key)
{
    // Comparisons against anything but a constant are ignored. The result may hold duplicates;
    // callers that need a set pass it through addOnce or merge into it.
    QList<DSPredicateValue> constants;
    if (predicate)
        for (const DSComparisonPredicate *member : ds_predicate_comparisons(*predicate))
            if (member->leftExpression().fieldName() == key &&
                member->rightExpression().kind() == DSExpression::Kind::ConstantValue)
                constants << member->rightExpression().constantValue();
    return constants;
}

// Adds the value unless the list holds it, keeping the list a set.
void addOnce(QList<DSPredicateValue> &values, const DSPredicateValue &value)
{
    if (!values.contains(value))
        values << value;
}

void sortByText(QList<DSPredicateValue> &values)
{
    std::sort(values.begin(), values.end(),
              [](const DSPredicateValue &a, const DSPredicateValue &b) { return a.toText() < b.toText(); });
}

void sortByNumber(QList<DSPredicateValue> &values)
{
    std::sort(values.begin(), values.end(),
              [](const DSPredicateValue &a, const DSPredicateValue &b) { return a.numberValue() < b.numberValue(); });
}

// The distinct non-missing numbers of a numeric column.
void addDistinctNumbers(DSColumn *column, QList<DSPredicateValue> &numbers)
{
    auto *numeric = ds_kind_cast<DSNumericColumn>(column);
    if (!numeric)
        return;
    // NaN marks a missing entry in the index. Leaving it out also matters for sortByNumber, since
    // NaN has no place in a less-than order.
    const double *index = nullptr;
    const qint64 n = numeric->getIndex(&index);
    for (qint64 i = 0; i < n && index; ++i)
        if (!std::isnan(index[i]))
            addOnce(numbers, DSPredicateValue::fromNumber(index[i]));
}

// The distinct non-blank texts of a text column.
void addDistinctTexts(DSColumn *column, QList<DSPredicateValue> &texts)
{
    auto *text = ds_kind_cast<DSTextColumn>(column);
    if (!text)
        return;
    // Null entries and empty strings both count as blank here and are left out of the choices.
    const char *const *index = nullptr;
    const qint64 n = text->getIndex(&index);
    for (qint64 i = 0; i < n && index; ++i)
        if (index[i] && *index[i])
            addOnce(texts, DSPredicateValue::fromString(QString::fromUtf8(index[i])));
}

DSPredicatePtr valueIs(Op type, const DSPredicateValue &value)
{
    return Template::comparison(k_value, type, value);
}

} // namespace

// An empty list gives a null first column. The kind flags look at that first column alone, so in a
// mixed selection it decides which rows are offered. A duration column sets both the numeric and
// the duration flag, while date and time of day exclude each other.
void DSMissingValuesSheetDelegate::setColumns(const QList<DSColumn *> &edited, const QList<DSPredicateValue> &defaults)
{
    columns = edited;
    default_values = defaults;
    DSColumn *first = edited.value(0);
    auto *time = ds_kind_cast<DSTimeColumn>(first);
    auto *numeric = ds_kind_cast<DSNumericColumn>(first);
    columns_are_text = ds_kind_cast<DSTextColumn>(first);
    columns_are_date = time && !time->isTimeOfDay();
    columns_are_time_of_day = time && time->isTimeOfDay();
    columns_are_numeric = numeric;
    columns_are_duration = numeric && numeric->isDuration();
    // std::all_of is true for an empty range, hence the separate emptiness test.
    columns_are_categories = !edited.isEmpty() && std::all_of(edited.begin(), edited.end(), [](DSColumn *c) {
        return c->treat_as_categories();
    });
    // One column that applies its predicate is enough to open the sheet switched on. Saving then
    // switches it on in the others too, as the flag is written to every column.
    enable_predicate = std::any_of(edited.begin(), edited.end(), [](DSColumn *c) {
        const bool kind = ds_kind_cast<DSTextColumn>(c) || ds_kind_cast<DSNumericColumn>(c) ||
                          ds_kind_cast<DSTimeColumn>(c);
        return kind && c->apply_missing_values_predicate();
    });
}

DSPredicateEditor *DSMissingValuesSheetDelegate::predicate_editor() const
{
    return m_ui.predicateEditor;
}

QCheckBox *DSMissingValuesSheetDelegate::apply_predicate_checkbox() const
{
    return m_ui.applyPredicateCheckbox;
}

void DSMissingValuesSheetDelegate::didLoadNib()
{
    DSStatDocumentSheetDelegate::didLoadNib();
    m_ui = bind(top_level_objects());
    QCheckBox *box = m_ui.applyPredicateCheckbox;
    QPushButton *save = m_ui.buttons.saveButton;
    QPushButton *cancel = m_ui.buttons.cancelButton;
    // The toggled signal also fires for changes made in code, which is why showSheet blocks it
    // while setting the box.
    QObject::connect(box, &QCheckBox::toggled, this, [this, box] { setPredicateEnabled(box); });
    QObject::connect(save, &QAbstractButton::clicked, this, [this, save] { saveSheet(save); });
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this, cancel] { closeSheet(cancel); });
}

DSMissingValuesSheetDelegate::Outlets DSMissingValuesSheetDelegate::bind(const QObjectList &objects)
{
    return {
        .applyPredicateCheckbox = ds_bind_outlet<QCheckBox>(objects, "apply_predicate_checkbox"),
        .predicateEditor = ds_bind_predicate_editor(objects),
        .buttons = ds_bind_save_and_cancel(objects),
    };
}

QList<DSPredicateOperatorType> DSMissingValuesSheetDelegate::rowOperators() const
{
    return columns_are_text ? k_textOperators : k_comparisonOperators;
}

// Without defaults the stored predicate is returned unchanged, and it may be null. With defaults a
// new OR is built from the stored members plus one equality each: stored "value is 99" with
// default -1 becomes "value is 99 or value is -1". A default that is already stored is not
// filtered out.
DSPredicatePtr DSMissingValuesSheetDelegate::startingPredicate() const
{
    DSPredicatePtr stored = columns.isEmpty() ? nullptr : columns.first()->missing_values_predicate();
    if (default_values.isEmpty())
        return stored;
    std::vector<DSPredicatePtr> members;
    // A stored lone comparison is kept as a member too: dropping it would
    // lose the user's condition on save.
    if (stored && stored->asCompound())
        members = stored->asCompound()->subpredicates();
    else if (stored)
        members.push_back(stored);
    for (const DSPredicateValue &value : default_values)
        members.push_back(valueIs(Op::EqualTo, value));
    return DSCompoundPredicate::orPredicate(std::move(members));
}

// Columns treated as categories get pop-ups of the labels and values found in them, provided they
// are text or numeric. Other columns get a single typed row for their kind. If no predicate exists
// yet, a one-row OR is made from a default picked along the way.
DSMissingValuesSheetDelegate::Start DSMissingValuesSheetDelegate::startingEditor() const
{
    Start start;
    start.predicate = startingPredicate();
    DSPredicatePtr startingDefault = valueIs(Op::EqualTo, DSPredicateValue::fromString(QString()));
    const bool categoryRows = columns_are_categories && (columns_are_text || columns_are_numeric);
    if (categoryRows) {
        // The constants already in the predicate seed the list, so a condition on a label that no
        // column has any more can still be shown. The same is done for values below.
        QList<DSPredicateValue> labels = constantsOf(start.predicate, k_label);
        for (DSColumn *column : columns) {
            const QCborMap map = column->category_labels();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                addOnce(labels, DSPredicateValue::fromString(it.value().toString()));
        }
        if (!labels.isEmpty()) {
            sortByText(labels);
            start.templates << Template::popup(k_label, {Op::EqualTo}, labels)
                            << Template::typed(QStringLiteral("string"), k_label, k_partialTextOperators);
        }
        QList<DSPredicateValue> texts, numbers;
        // The predicate already includes the proposed defaults, so these reach the pop-ups even
        // when they occur in none of the columns.
        for (const DSPredicateValue &constant : constantsOf(start.predicate, k_value))
            if (constant.kind() == DSPredicateValue::Kind::String)
                addOnce(texts, constant);
            else if (constant.kind() == DSPredicateValue::Kind::Number)
                addOnce(numbers, constant);
        if (columns_are_text) {
            for (DSColumn *column : columns)
                addDistinctTexts(column, texts);
            if (!texts.isEmpty()) {
                sortByText(texts);
                start.templates << Template::popup(k_value, {Op::EqualTo}, texts)
                                << Template::typed(QStringLiteral("string"), k_value, k_partialTextOperators);
                // The starting row must be one the pop-up can show, so it takes the first text in
                // sorted order.
                startingDefault = valueIs(Op::EqualTo, texts.first());
            }
        } else {
            for (DSColumn *column : columns)
                addDistinctNumbers(column, numbers);
            if (!numbers.isEmpty()) {
                sortByNumber(numbers);
                sortByText(texts);
                // Texts found in the predicate follow the numbers, so a stored text condition on a
                // numeric column keeps its choice.
                start.templates << Template::popup(k_value, k_comparisonOperators, numbers + texts);
                // Proposes an extreme, where codes for missing data tend to lie. With -99, 1 and 2
                // the row is "value <= -99"; with 1, 2 and 99 it is "value >= 99". Only the sign
                // of the smallest number decides, and both ends rely on the sort above.
                startingDefault = numbers.first().numberValue() < 0
                                      ? valueIs(Op::LessThanOrEqualTo, numbers.first())
                                      : valueIs(Op::GreaterThanOrEqualTo, numbers.last());
            }
        }
    } else {
        // Duration is tested before numeric because a duration column sets both flags and would
        // otherwise get plain number rows.
        const QString kind = columns_are_time_of_day ? QStringLiteral("time_of_day")
                             : columns_are_duration  ? QStringLiteral("duration")
                             : columns_are_numeric   ? QStringLiteral("numeric")
                             : columns_are_date      ? QStringLiteral("date")
                                                     : QStringLiteral("string");
        start.templates << Template::typed(kind, k_value, rowOperators());
    }
    if (!start.predicate)
        start.predicate = DSCompoundPredicate::orPredicate({startingDefault});
    return start;
}

void DSMissingValuesSheetDelegate::showSheet(QWidget *window)
{
    DSPredicateEditor *editor = predicate_editor();
    // When the sheet cannot open afresh, the base decides what happens and the editor is left
    // alone, so edits in a sheet already up are not overwritten.
    if (!editor || isShown() || (document() && document()->attached_sheet())) {
        DSStatDocumentSheetDelegate::showSheet(window);
        return;
    }
    Start start = startingEditor();
    // The templates go in before the predicate, since they were built to hold its constants.
    editor->setRowTemplates(std::move(start.templates));
    editor->setObjectValue(start.predicate);
    editor->setEditable(enable_predicate);
    if (QCheckBox *box = apply_predicate_checkbox()) {
        // Without the blocker, setChecked would run setPredicateEnabled through the toggled
        // signal, although the flag and the editor are already in step.
        const QSignalBlocker blocker(box);
        box->setChecked(enable_predicate);
    }
    DSStatDocumentSheetDelegate::showSheet(window);
}

void DSMissingValuesSheetDelegate::setPredicateEnabled(QCheckBox *box)
{
    enable_predicate = box->isChecked();
    if (DSPredicateEditor *editor = predicate_editor())
        editor->setEditable(enable_predicate);
}

void DSMissingValuesSheetDelegate::saveSheet(QObject *sender)
{
    if (!isShown())
        return;
    // With the switch off, the stored predicates are left untouched and rows edited in the sheet
    // are not saved. Each column keeps its former conditions for when the switch is turned on
    // again.
    if (enable_predicate) {
        std::vector<DSPredicatePtr> members;
        // The editor may return a compound, a lone comparison or nothing. The top-level members
        // are taken out and joined again, so whatever the outer operator was, the stored result is
        // an OR. An editor without a predicate gives an OR with no members.
        if (DSPredicatePtr edited = predicate_editor()->objectValue()) {
            if (const DSCompoundPredicate *compound = edited->asCompound())
                members = compound->subpredicates();
            else if (edited->asComparison())
                members.push_back(edited);
        }
        const DSPredicatePtr shared = DSCompoundPredicate::orPredicate(std::move(members));
        for (DSColumn *column : columns)
            column->setMissing_values_predicate(shared);
    }
    // The switch is written and the column purged even when the predicate is off, because turning
    // it off also changes which values are missing. The view is refreshed only after every column
    // is done.
    for (DSColumn *column : columns) {
        column->setApply_missing_values_predicate(enable_predicate);
        column->recursivePurge();
    }
    if (document())
        document()->refreshView(sender);
    DSStatDocumentSheetDelegate::saveSheet(sender);
}

void DSMissingValuesSheetDelegate::didEndSheet(QDialog *sheet, int returnCode)
{
    // The columns are not owned, so the list is not kept past the sheet. The kind flags stay until
    // the next setColumns.
    columns.clear();
    default_values.clear();
    DSStatDocumentSheetDelegate::didEndSheet(sheet, returnCode);
}

void DSMissingValuesSheetDelegate::showForColumns(DSDocumentContext *document, const QList<DSColumn *> &columns,
                                                  const QList<DSPredicateValue> &defaultValues)
{
    auto *sheet = document ? dynamic_cast<DSMissingValuesSheetDelegate *>(
                                 document->sheetDelegate(QStringLiteral("missing_values_sheet_delegate")))
                           : nullptr;
    if (!sheet || columns.isEmpty())
        return;
    // Checked before setColumns, which would otherwise replace the columns of a sheet that is
    // still open.
    if (document->attached_sheet()) {
        document->beep();
        return;
    }
    sheet->setColumns(columns, defaultValues);
    sheet->showSheet(document->windowForSheet());
}
