/*
 * Opens the sheet that edits missing-value predicates on columns built for each test, then checks
 * the rows it offers and what saving or cancelling leaves in the columns. A test inserts columns
 * into a new document's table, stores a predicate in some of them, and passes them to
 * showForColumns() with the categories the user has chosen. The sheet turns both into editor rows,
 * which are read as text and as one predicate. Saving carries the rows back to the columns, where
 * predicates are compared by content. The fixture's one sheet serves the whole test, so a round
 * has to end by closing, saving or cancelling before the next one opens.
 */
#include "sheet_test_support.h"

#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/DSPredicateEditor.h"
#include "ui/sheets/DSMissingValuesSheetDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QCborMap>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimeEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Op = DSPredicateOperatorType;

// Builds the expected comparisons through the editor's own row template, on the key "value", so
// they can be compared directly with what the editor produces.
DSPredicatePtr valueIs(Op type, const DSPredicateValue &value)
{
    return DSPredicateEditorRowTemplate::comparison(QStringLiteral("value"), type, value);
}

DSPredicateValue number(double x)
{
    return DSPredicateValue::fromNumber(x);
}

// Holds one new document window per test. The context, table and sheet pointers are borrowed from
// the document and are not used once it is reset.
class MissingValuesSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = showNewDocumentWindow(&host);
        ASSERT_TRUE(document);
        context = document->managedObjectContext();
        table = ds_object_cast<DSDataTable>(document->active_table());
        // Four rows cover the longest column added here, the four texts of the label test; the
        // numeric columns append three values.
        table->setNum_records(4);
        sheet = dynamic_cast<DSMissingValuesSheetDelegate *>(document->missing_values_sheet_delegate());
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->nibName(), QStringLiteral("MissingValuesSheet"));
    }

    // Some tests finish with the sheet still up, and a failed ASSERT can also leave it so. It is
    // closed while the document it belongs to still exists.
    void TearDown() override
    {
        if (sheet->isShown())
            sheet->closeSheet(nullptr);
        document.reset();
    }

    // Adds a filled column at the end of the table. The values go in before saveAfterImport(), and
    // the category setting follows it. Pending changes are processed last, so none of this set-up
    // is still waiting when a test opens the sheet.
    DSNumericDataColumn *numericColumn(const std::vector<double> &values, bool categories)
    {
        auto *column = context->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        // The cancel test renames a column and expects this name back.
        column->setName(QStringLiteral("code"));
        table->insertNewColumns({column}, table->columns().size());
        for (double x : values)
            column->appendValue(x);
        column->saveAfterImport();
        column->setTreat_as_categories(categories);
        context->processPendingChanges();
        return column;
    }

    // The labels map a stored text to the wording shown for it, so "n" reads as "No". The map may
    // leave out texts the column holds and may name texts it lacks.
    DSColumn *textColumn(const std::vector<const char *> &texts, const QCborMap &labels)
    {
        auto *column = context->insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        column->setName(QStringLiteral("answer"));
        table->insertNewColumns({column}, table->columns().size());
        for (const char *text : texts)
            column->appendTextValue(text);
        column->saveAfterImport();
        column->setTreat_as_categories(true);
        column->setCategory_labels(labels);
        context->processPendingChanges();
        return column;
    }

    // The editor's rows from top to bottom, each as its full sentence, such as "value is 7".
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < sheet->predicate_editor()->rowCount(); ++i)
            texts << sheet->predicate_editor()->rowText(i);
        return texts;
    }

    // Declared before the document, so it is destroyed after the window that was given its
    // address.
    FakeHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSManagedObjectContext *context = nullptr;
    DSDataTable *table = nullptr;
    DSMissingValuesSheetDelegate *sheet = nullptr;
};

// With nothing stored and nothing chosen, the sheet proposes one row from the column's extremes.
// Otherwise it keeps the stored comparisons and adds an equality for each chosen category, in the
// order given.
TEST_F(MissingValuesSheetTest, TheSheetStartsFromTheColumnsValuesAndPredicate)
{
    struct Case
    {
        const char *name;
        std::vector<double> values;
        // Null stands for a column without a predicate.
        DSPredicatePtr stored;
        QList<DSPredicateValue> defaults;
        QStringList rows;
        DSPredicatePtr start;
    };
    // For -99, 1, 2 the least value is negative, so the row is "<= -99"; for 1, 2, 999 no value is
    // negative, so it is ">= 999". In the last case the stored predicate is a bare comparison, not
    // an OR, and has to be wrapped in one before "value is 7" can join it.
    const Case cases[] = {
        {"a negative code starts at value <= the least",
         {-99, 1, 2},
         nullptr,
         {},
         {QStringLiteral("value is less than or equal to -99")},
         DSCompoundPredicate::orPredicate({valueIs(Op::LessThanOrEqualTo, number(-99))})},
        {"positive codes start at value >= the greatest",
         {1, 2, 999},
         nullptr,
         {},
         {QStringLiteral("value is greater than or equal to 999")},
         DSCompoundPredicate::orPredicate({valueIs(Op::GreaterThanOrEqualTo, number(999))})},
        {"two chosen categories beside one stored member",
         {7, 9, 1},
         DSCompoundPredicate::orPredicate({valueIs(Op::EqualTo, number(-1))}),
         {number(7), number(9)},
         {QStringLiteral("value is -1"), QStringLiteral("value is 7"), QStringLiteral("value is 9")},
         DSCompoundPredicate::orPredicate({valueIs(Op::EqualTo, number(-1)), valueIs(Op::EqualTo, number(7)),
                                           valueIs(Op::EqualTo, number(9))})},
        {"a stored lone comparison is kept beside a chosen category",
         {7, 9, 1},
         valueIs(Op::GreaterThan, number(8)),
         {number(7)},
         {QStringLiteral("value is greater than 8"), QStringLiteral("value is 7")},
         DSCompoundPredicate::orPredicate({valueIs(Op::GreaterThan, number(8)), valueIs(Op::EqualTo, number(7))})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Columns from earlier cases stay in the table; only the new one is handed to the sheet.
        DSNumericDataColumn *column = numericColumn(c.values, true);
        column->setMissing_values_predicate(c.stored);
        DSMissingValuesSheetDelegate::showForColumns(document.get(), {column}, c.defaults);
        ASSERT_TRUE(sheet->isShown());
        EXPECT_EQ(rows(), c.rows);
        // Dereferenced on both sides, so the predicates are compared and not their addresses. The
        // row texts alone would not show how the rows are joined.
        EXPECT_EQ(*sheet->predicate_editor()->objectValue(), *c.start)
            << sheet->predicate_editor()->objectValue()->toString().toStdString();
        sheet->closeSheet(nullptr);
    }
}

TEST_F(MissingValuesSheetTest, LabelledTextCategoriesOfferTheLabelRowsFirst)
{
    QCborMap labels;
    labels.insert(QStringLiteral("n"), QStringLiteral("No"));
    labels.insert(QStringLiteral("y"), QStringLiteral("Yes"));
    labels.insert(QStringLiteral("x"), QStringLiteral("Not asked"));
    // The labels name two of the three texts; a blank row offers nothing.
    DSColumn *column = textColumn({"y", "", "n", "dk"}, labels);
    DSMissingValuesSheetDelegate::showForColumns(document.get(), {column}, {});
    ASSERT_TRUE(sheet->columns_are_text);
    const QList<DSPredicateEditorRowTemplate> &templates = sheet->predicate_editor()->rowTemplates();
    // The templates come in pairs, label before value: a pop-up of labels, then text operators on
    // the label, then the same for the value.
    ASSERT_EQ(templates.size(), 4);
    EXPECT_EQ(templates[0].key, QStringLiteral("label"));
    EXPECT_TRUE(templates[0].isPopup());
    EXPECT_EQ(templates[1].key, QStringLiteral("label"));
    EXPECT_EQ(templates[1].operators, (QList<Op>{Op::BeginsWith, Op::Contains, Op::EndsWith}));
    EXPECT_EQ(templates[2].key, QStringLiteral("value"));
    EXPECT_EQ(templates[3].operators, (QList<Op>{Op::BeginsWith, Op::Contains, Op::EndsWith}));
    // The default row is the first value; its key pop-up offers label first.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("value is dk")});
    EXPECT_EQ(sheet->predicate_editor()->rowKeys(0), (QStringList{QStringLiteral("label"), QStringLiteral("value")}));
    // These are the texts the column really holds, sorted: "dk" is listed though it has no label,
    // and the blank is left out.
    EXPECT_EQ(sheet->predicate_editor()->rowPopupValues(0),
              (QStringList{QStringLiteral("dk"), QStringLiteral("n"), QStringLiteral("y")}));
    // The editor is editable only while this box is ticked, so the click comes before a row is
    // added.
    sheet->apply_predicate_checkbox()->click();
    sheet->predicate_editor()->addRow(0);
    // The added row starts on the label key. Its pop-up lists the whole label map, including "Not
    // asked", whose text "x" occurs in no row.
    EXPECT_EQ(sheet->predicate_editor()->rowPopupValues(1),
              (QStringList{QStringLiteral("No"), QStringLiteral("Not asked"), QStringLiteral("Yes")}));
    keepPicture(sheet->sheet(), QStringLiteral("missing_values_sheet_text.png"));
}

TEST_F(MissingValuesSheetTest, ADateColumnGetsOneTypedRowOfComparisons)
{
    auto *column = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    column->setName(QStringLiteral("visit"));
    table->insertNewColumns({column}, 0);
    DSMissingValuesSheetDelegate::showForColumns(document.get(), {column}, {});
    ASSERT_TRUE(sheet->columns_are_date);
    const QList<DSPredicateEditorRowTemplate> &templates = sheet->predicate_editor()->rowTemplates();
    ASSERT_EQ(templates.size(), 1);
    EXPECT_FALSE(templates[0].isPopup());
    EXPECT_EQ(templates[0].attributeType, DSPredicateEditorRowTemplate::DateAttributeType);
    EXPECT_EQ(templates[0].operators,
              (QList<Op>{Op::EqualTo, Op::GreaterThan, Op::GreaterThanOrEqualTo, Op::LessThan, Op::LessThanOrEqualTo}));
    // Dates are seconds from the start of 1 January 2001, so the next day is 86400.
    EXPECT_EQ(templates[0].parse(QStringLiteral("2001-01-02")), DSPredicateValue::fromDate(86400));
    // A day its month does not have is refused, never the day it would
    // carry over to; a leap year's 29 February is a day.
    EXPECT_FALSE(templates[0].parse(QStringLiteral("2023-02-29")));
    // The day is checked in the same way when a time follows it; April has 30 days.
    EXPECT_FALSE(templates[0].parse(QStringLiteral("2023-04-31T10:00:00")));
    // The 23 years from 2001 to 2024 hold 8400 days, five of them leap days, and 29 February comes
    // 59 days after 1 January: 8459 * 86400 = 730857600.
    EXPECT_EQ(templates[0].parse(QStringLiteral("2024-02-29")), DSPredicateValue::fromDate(730857600));
}

// The rounds build on each other: each opens on the predicate and flag that the one before left in
// the columns.
TEST_F(MissingValuesSheetTest, SavingUntickedKeepsThePredicateAndCancellingRestores)
{
    DSNumericDataColumn *first = numericColumn({-99, 1, 2}, true);
    DSNumericDataColumn *second = numericColumn({-99, 3, 4}, true);
    const DSPredicatePtr stored = DSCompoundPredicate::orPredicate({valueIs(Op::EqualTo, number(-99))});
    first->setMissing_values_predicate(stored);
    first->setApply_missing_values_predicate(true);
    context->processPendingChanges();

    // Ticked and saved: one shared predicate in both columns.
    DSMissingValuesSheetDelegate::showForColumns(document.get(), {first, second}, {number(2)});
    // Only the first column has its predicate applied, yet the sheet for both comes up ticked.
    ASSERT_TRUE(sheet->enable_predicate);
    EXPECT_TRUE(sheet->apply_predicate_checkbox()->isChecked());
    EXPECT_TRUE(sheet->predicate_editor()->isEditable());
    keepPicture(sheet->sheet(), QStringLiteral("missing_values_sheet_numeric.png"));
    QTest::mouseClick(sheet->sheet()->findChild<QPushButton *>(QStringLiteral("save_button")), Qt::LeftButton);
    EXPECT_FALSE(sheet->isShown());
    // The stored -99 comes first and the chosen 2 after it. The second column had no predicate and
    // takes over the whole of this one.
    const DSPredicatePtr saved =
        DSCompoundPredicate::orPredicate({valueIs(Op::EqualTo, number(-99)), valueIs(Op::EqualTo, number(2))});
    EXPECT_EQ(*first->missing_values_predicate(), *saved);
    EXPECT_EQ(*second->missing_values_predicate(), *saved);
    EXPECT_TRUE(second->apply_missing_values_predicate());

    // Unticked and saved: the predicates stay, unapplied.
    DSMissingValuesSheetDelegate::showForColumns(document.get(), {first, second}, {});
    sheet->apply_predicate_checkbox()->click();
    EXPECT_FALSE(sheet->predicate_editor()->isEditable());
    // This edit is made with the box unticked, so saving must drop it and clear only the flags.
    sheet->predicate_editor()->removeRow(0);
    sheet->saveSheet(nullptr);
    EXPECT_EQ(*first->missing_values_predicate(), *saved);
    EXPECT_FALSE(first->apply_missing_values_predicate());
    EXPECT_FALSE(second->apply_missing_values_predicate());

    // Ticked, edited, then cancelled: the columns as they were.
    DSMissingValuesSheetDelegate::showForColumns(document.get(), {first}, {});
    sheet->apply_predicate_checkbox()->click();
    sheet->predicate_editor()->removeRow(0);
    sheet->saveSheet(nullptr);
    // This round is saved first. A single undo then has to bring back both the removed row and the
    // cleared flag.
    document->undo();
    EXPECT_EQ(*first->missing_values_predicate(), *saved);
    EXPECT_FALSE(first->apply_missing_values_predicate());
    DSMissingValuesSheetDelegate::showForColumns(document.get(), {first}, {});
    sheet->apply_predicate_checkbox()->click();
    // The name is not something the sheet edits. Cancelling must still restore it, so it rolls
    // back other changes made to the column while the sheet was up.
    first->setName(QStringLiteral("changed while up"));
    QTest::mouseClick(sheet->sheet()->findChild<QPushButton *>(QStringLiteral("cancel_button")), Qt::LeftButton);
    EXPECT_FALSE(sheet->isShown());
    EXPECT_EQ(first->name(), QStringLiteral("code"));
    EXPECT_FALSE(first->apply_missing_values_predicate());
    // A closed sheet keeps no pointers to the columns it was editing.
    EXPECT_TRUE(sheet->columns.isEmpty());
}

// Seconds are converted to a unit for display and back on saving, so the test checks both
// directions.
TEST_F(MissingValuesSheetTest, DurationsShowInTheirLargestWholeUnitAndStoreSeconds)
{
    DSNumericDataColumn *wait = numericColumn({60, 3600, 90}, false);
    // A newly inserted column may have no formatter yet, and the style that makes it a duration is
    // set on the formatter.
    if (!wait->number_formatter())
        wait->makeDependencies();
    ASSERT_TRUE(wait->number_formatter());
    wait->number_formatter()->setNumber_style(500);
    ASSERT_TRUE(wait->isDuration());
    struct Case
    {
        const char *name;
        Op op;
        double seconds;
        const char *shown;
    };
    // The unit is the largest that divides the seconds evenly: 1209600 is 2 * 604800, so 2 weeks,
    // while 90000 is no whole number of days but is 25 * 3600. Zero, negative and fractional
    // values stay in seconds, even -7200, which would be a whole number of hours.
    const Case cases[] = {
        {"two weeks", Op::GreaterThan, 1209600, "value is greater than 2 weeks"},
        {"25 hours, not a whole number of days", Op::EqualTo, 90000, "value is 25 hours"},
        {"90 seconds, not a whole number of minutes", Op::LessThan, 90, "value is less than 90 seconds"},
        {"three days", Op::EqualTo, 259200, "value is 3 days"},
        {"five minutes", Op::EqualTo, 300, "value is 5 minutes"},
        {"zero", Op::EqualTo, 0, "value is 0 seconds"},
        {"a negative value", Op::EqualTo, -7200, "value is -7200 seconds"},
        {"a fraction", Op::EqualTo, 1.5, "value is 1.5 seconds"},
    };
    std::vector<DSPredicatePtr> members;
    // Members keep the order of the cases, so editor row i belongs to cases[i] below.
    for (const Case &c : cases)
        members.push_back(valueIs(c.op, number(c.seconds)));
    wait->setMissing_values_predicate(DSCompoundPredicate::orPredicate(members));
    wait->setApply_missing_values_predicate(true);
    context->processPendingChanges();

    DSMissingValuesSheetDelegate::showForColumns(document.get(), {wait}, {});
    ASSERT_TRUE(sheet->columns_are_duration);
    DSPredicateEditor *editor = sheet->predicate_editor();
    ASSERT_EQ(editor->rowCount(), int(std::size(cases)));
    for (int i = 0; i < editor->rowCount(); ++i) {
        EXPECT_EQ(editor->rowText(i), QString::fromUtf8(cases[i].shown)) << cases[i].name;
        EXPECT_TRUE(editor->rowUnitsButton(i)->isVisibleTo(editor)) << cases[i].name;
        EXPECT_EQ(editor->rowTextField(i)->width(), 60) << "numbers get narrow fields";
    }
    QStringList units;
    // Fixes both the order of the units, largest first, and the number each item carries as its
    // data.
    for (int i = 0; i < editor->rowUnitsButton(0)->count(); ++i)
        units << editor->rowUnitsButton(0)->itemText(i) + QLatin1Char('=') +
                     editor->rowUnitsButton(0)->itemData(i).toString();
    EXPECT_EQ(units, (QStringList{QStringLiteral("weeks=4096"), QStringLiteral("days=16"), QStringLiteral("hours=32"),
                                  QStringLiteral("minutes=64"), QStringLiteral("seconds=128")}));

    // The user types 1.5 hours into the first row; the others go back to
    // the seconds they came from.
    editor->rowTextField(0)->clear();
    // Sent as key presses, so the field changes as it does under a user's typing.
    QTest::keyClicks(editor->rowTextField(0), QStringLiteral("1.5"));
    editor->rowUnitsButton(0)->setCurrentIndex(editor->rowUnitsButton(0)->findText(QStringLiteral("hours")));
    keepPicture(sheet->sheet(), QStringLiteral("missing_values_sheet_duration.png"));
    QTest::mouseClick(sheet->sheet()->findChild<QPushButton *>(QStringLiteral("save_button")), Qt::LeftButton);
    // 1.5 * 3600 = 5400. The row's operator is left alone, and rows that were not touched must
    // convert back exactly, 25 hours to 90000 for example.
    members[0] = valueIs(Op::GreaterThan, number(5400));
    EXPECT_EQ(*wait->missing_values_predicate(), *DSCompoundPredicate::orPredicate(members))
        << wait->missing_values_predicate()->toString().toStdString();
}

TEST_F(MissingValuesSheetTest, TimesOfDayArePickedByHourAndMinute)
{
    auto *clock = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    clock->setName(QStringLiteral("start"));
    clock->setRelative_time_unit(1);
    table->insertNewColumns({clock}, 0);
    // A time of day is stored as seconds after midnight on the reference day: 13:45 is 49500.
    clock->setMissing_values_predicate(
        DSCompoundPredicate::orPredicate({valueIs(Op::EqualTo, DSPredicateValue::fromDate(13 * 3600 + 45 * 60))}));
    // With the predicate applied, the sheet opens ticked and the picker can be used without a
    // click on the box.
    clock->setApply_missing_values_predicate(true);
    context->processPendingChanges();
    DSMissingValuesSheetDelegate::showForColumns(document.get(), {clock}, {});
    ASSERT_TRUE(sheet->columns_are_time_of_day);
    DSPredicateEditor *editor = sheet->predicate_editor();
    ASSERT_EQ(editor->rowCount(), 1);
    QTimeEdit *picker = editor->rowTimePicker(0);
    EXPECT_TRUE(picker->isVisibleTo(editor));
    EXPECT_FALSE(editor->rowTextField(0)->isVisibleTo(editor));
    EXPECT_EQ(picker->displayedSections(), QDateTimeEdit::HourSection | QDateTimeEdit::MinuteSection);
    EXPECT_EQ(editor->rowText(0), QStringLiteral("value is 13:45"));
    picker->setTime(QTime(6, 30));
    sheet->saveSheet(nullptr);
    // The saved value comes from the picker: 6:30 is 23400 seconds, with the equality kept.
    EXPECT_EQ(*clock->missing_values_predicate(),
              *DSCompoundPredicate::orPredicate({valueIs(Op::EqualTo, DSPredicateValue::fromDate(6 * 3600 + 30 * 60))}));
}

} // namespace
