/*
 * Exercises the statistics outline of the summary pane through a whole shown document: tests add
 * columns to the document's table, reload the pane, then compare the text, colours, selection,
 * drag data and row structure the outline's model gives back. The fixture looks up pane, outline
 * view and model once, and its helpers turn a column and a cell identifier into a model index.
 * Changes made directly to the table reach the outline only after show(), which flushes the object
 * context and then refreshes the document. Derived fixtures put their formatters or row filters in
 * place before that setup runs. File-level lists collect the statistics requests and Qt warnings a
 * test provokes.
 */
#include "../sheets/shown_document_support.h"

#include "charts/DSStyle.h"
#include "derived/DSNumericRecodeColumn.h"
#include "filter/DSTableFilterSet.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataTable.h"
#include "model/DSNumericColumnCategory.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/calendar/DSPlatformDateFormatter.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSObjectFactory.h"
#include "ui/panes/ds_summary_table_columns.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSStatsOutlineView.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "model/DSRowFilter.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "tests/support/ds_model_tester.h"
#include "tests/support/ds_test_sizes.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// The option words of every statistics request of the spy columns.
std::vector<uint64_t> g_requests;

// Stands in for the numeric column class: it notes the option word of each request and passes the
// call on unchanged, so the computed values stay real. It comes into use only for columns created
// after it is registered under the entity name DSNumericDataColumn.
class SpyNumericColumn : public DSNumericDataColumn
{
public:
    ds_stats_s calculateStatsWithMask(const uint8_t *mask, qint64 length, uint64_t options) override
    {
        // The word is noted before the base class computes, so the list keeps the order in which
        // the requests arrive.
        g_requests.push_back(options);
        return DSNumericDataColumn::calculateStatsWithMask(mask, length, options);
    }
};

// Sets bits 0 to 15 of the column mask, so each summary column whose mask is one of those bits is
// shown.
constexpr qint64 k_everyStatistic = 0xFFFF;

// The first filter of the pane lets every row through but the first.
class RejectFirstRow : public DSRowFilter
{
public:
    // Inverting the filter turns it off: with excluded set it claims to clear nothing, and the
    // clearing method below asks this one first, so the two cannot disagree.
    bool willClearBits(bool excluded, uint32_t) const override { return !excluded; }
    void clearUnmatchingBitsFromMask(uint8_t *mask, int64_t length, bool excluded, uint32_t flags) const override
    {
        // Rows are bits, the first row being the lowest bit of byte 0, so a mask byte 0xFF becomes
        // 0xFE. The length test comes first because an empty mask has no byte 0 to write.
        if (length > 0 && willClearBits(excluded, flags))
            mask[0] &= uint8_t(~1u);
    }
};

// The warnings Qt writes while a test runs.
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The message prefix narrows the catch to the item view's own complaints. Other messages that
    // arrive while this handler is installed are dropped rather than printed.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QAbstractItemView")))
        g_warnings.append(message);
}

// Shared ground for the outline tests. The document, table and context come from the base fixture;
// the three pointers kept here are plain, non-owning views into the document's pane, valid from
// the end of SetUp until the base TearDown.
class StatsOutlineTest : public ShownDocumentTest<>
{
protected:
    void SetUp() override
    {
        // A fatal assertion only returns from the function it stands in, so the base setup has to
        // be wrapped; otherwise a failure there would carry on into a document that may not exist.
        ASSERT_NO_FATAL_FAILURE(ShownDocumentTest::SetUp());
        pane = document->paneOf<DSSummaryViewDelegate>();
        // The assertions run in order of dependence: the outline is asked of the pane, and the
        // model after the outline is known to be of the right class.
        ASSERT_TRUE(pane);
        outline = dynamic_cast<DSStatsOutlineView *>(pane->stats_table());
        ASSERT_TRUE(outline) << "the pane's outline is the statistics outline view";
        ASSERT_TRUE(outline->inherits("DSStatsOutlineView")) << "the sidebar tells its drags by class name";
        model = pane->stats_outline_delegate();
        document->document_window()->resize(1100, 700);
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    }

    void TearDown() override
    {
        ShownDocumentTest::TearDown();
        // The class registry outlives a single test, so the real class is put back after each one,
        // whether or not the test swapped it. Without this, later tests would create spy columns.
        DSObjectFactory::registerClass<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        g_requests.clear();
    }

    DSNumericDataColumn *numbers(const QString &name, const std::vector<double> &values)
    {
        // The table is made long enough before the column is filled. A column shorter than the
        // table leaves the rest of its rows without values, which several tests count on.
        grow(qint64(values.size()));
        return addNumericColumn(table, name, values);
    }

    DSTextDataColumn *texts(const QString &name, const std::vector<const char *> &values)
    {
        grow(qint64(values.size()));
        return addTextColumn(table, name, values);
    }

    // Only ever lengthens the table: adding 4 values to a table of 8 rows leaves it at 8, so
    // columns of different lengths can be added in any order.
    void grow(qint64 rows)
    {
        if (rows > table->num_records())
            table->setNum_records(rows);
    }

    // Writes the mask of shown columns straight into the table under its key. Callers follow it
    // with show() so that the outline takes it up.
    void showColumns(qint64 mask)
    {
        table->setPrimitiveValue(qlonglong(mask), QStringLiteral("summary_table_column_mask"));
    }

    // The order matters: pending changes of the context are processed first, so the refresh
    // reloads the outline from a table that is already up to date.
    void show()
    {
        context->processPendingChanges();
        document->refreshView(nullptr);
    }

    // Rows are addressed through any of their cells; the identifier picks the section, so tests do
    // not depend on the order of the outline's columns.
    QModelIndex cell(const QModelIndex &item, const char *identifier) const
    {
        return item.siblingAtColumn(model->sectionOfIdentifier(QString::fromLatin1(identifier)));
    }
    QString text(const QModelIndex &item, const char *identifier) const
    {
        return model->data(cell(item, identifier), Qt::DisplayRole).toString();
    }
    // A cell without a foreground colour yields an invalid QColor, which does not equal grey, so
    // ordinary cells answer false.
    bool grey(const QModelIndex &item, const char *identifier) const
    {
        return model->data(cell(item, identifier), Qt::ForegroundRole).value<QColor>() == QColor(Qt::gray);
    }
    // Expanding comes first, so the category rows are open in the view and can be edited, selected
    // or painted. The place counts from 0 in the order the categories are shown.
    QModelIndex categoryRow(DSColumn *column, qint64 place) const
    {
        outline->expand(model->itemOfColumn(column));
        return model->itemOfCategory(column, place);
    }
    // Reads the order from the table, not from the outline, so it shows what a drag or a Delete
    // really did to the data.
    QStringList columnNames() const
    {
        QStringList names;
        for (DSColumn *column : table->sortedColumns())
            names.append(column->name());
        return names;
    }

    // Types the text into the cell's editor and ends the edit with the key.
    void typeInto(const QModelIndex &item, const char *identifier, const QString &typed, Qt::Key end)
    {
        const QModelIndex target = cell(item, identifier);
        // The cell becomes current before it is edited because editedCell() looks for an editor at
        // the current index only.
        outline->setCurrentIndex(target);
        outline->edit(target);
        auto *editor = qobject_cast<QLineEdit *>(outline->indexWidget(target));
        // When no editor opens, this returns from the helper alone; the calling test goes on to
        // its own checks.
        ASSERT_TRUE(editor) << "an editor opens on " << identifier;
        // Selecting the old text lets the typed text replace it. With an empty string nothing is
        // typed and the old text stays in the editor.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, end);
        settle();
    }
    // The editor commits its text in a queued call, and the next edit
    // starts in a timer of its own.
    static void settle()
    {
        // One pass is not enough: the first can deliver the queued commit, whose handling starts
        // the timer for the next edit, which a later pass then fires.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The cell being edited, or an invalid index.
    QModelIndex editedCell() const
    {
        // An index with no widget counts as not being edited, so a plain current cell left behind
        // by a finished edit gives an invalid index.
        const QModelIndex current = outline->currentIndex();
        return outline->indexWidget(current) ? current : QModelIndex();
    }

    DSSummaryViewDelegate *pane = nullptr;
    DSStatsOutlineView *outline = nullptr;
    DSStatsOutlineDelegate *model = nullptr;
};

// Checks the cost of painting: the columns that are shown decide which statistics are asked for,
// and they are asked for together.
TEST_F(StatsOutlineTest, ShownStatisticsAloneAreComputed)
{
    // The swap has to come before the column is made, since the factory picks the class at
    // creation; the cast two lines below confirms that it took effect.
    DSObjectFactory::registerClass<SpyNumericColumn>(QStringLiteral("DSNumericDataColumn"));
    DSColumn *x = numbers(QStringLiteral("x"), {3, 1, 4, 1, 5, 9, 2, 6});
    ASSERT_TRUE(dynamic_cast<SpyNumericColumn *>(x));

    // What the shown cells need comes in one request (one pass over the
    // values), then from the caches; the picture takes the extremes the
    // scan of the stored values found, and asks for none.
    struct Case
    {
        qint64 mask;
        std::vector<uint64_t> requests;
    };
    const Case cases[] = {
        {1 | 8, {ds_stats_extremes}},                             // name and count
        {1 | 8 | 16 | 32, {ds_stats_extremes | ds_stats_moments}}, // and mean, deviation
        {1 | 1024, {ds_stats_quartiles}},                         // the median alone
        {k_everyStatistic & ~qint64(4), {ds_stats_extremes | ds_stats_moments | ds_stats_quartiles}},
        {k_everyStatistic, {ds_stats_extremes | ds_stats_moments | ds_stats_quartiles}},
    };
    for (const Case &c : cases) {
        // Cached statistics would answer the cells without a request, so they are dropped for each
        // case. The list is emptied after that, leaving only what this case's reload and painting
        // ask for.
        x->purgeStats();
        g_requests.clear();
        showColumns(c.mask);
        show();
        outline->grab();  // paints the visible cells, which ask for their values
        // Comparing whole lists checks the number of passes as well as their options: two requests
        // for extremes and moments separately would fail against one request holding both.
        EXPECT_EQ(g_requests, c.requests) << "mask " << c.mask;
    }
}

// Builds one column of each kind in a table that ends up 8 rows long: plain text, numbers treated
// as categories, a single number, and dates. A dash in grey marks a statistic that does not apply,
// while an empty cell marks one that applies but has no value.
TEST_F(StatsOutlineTest, CellsByKindOfColumnAndRow)
{
    DSColumn *words = texts(QStringLiteral("words"), {"a", "b", "c", "d"});
    // Set explicitly on the text and number columns, so the test does not depend on how a column
    // would classify itself from its values.
    words->setTreat_as_categories(false);
    DSColumn *codes = numbers(QStringLiteral("codes"), {1, 2, 2, 3, 5, 8, NAN, NAN});
    codes->setTreat_as_categories(true);
    DSColumn *single = numbers(QStringLiteral("single"), {4});
    single->setTreat_as_categories(false);
    // Five days from 2001-01-01, one day apart.
    auto *days = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
    days->setName(QStringLiteral("days"));
    table->insertNewColumns({days}, table->columns().size());
    for (int i = 0; i < 5; ++i)
        days->appendTimeValue(i * 86400.0, 86400);
    days->saveAfterImport();
    showColumns(k_everyStatistic);
    show();

    const QModelIndex wordsRow = model->itemOfColumn(words);
    const QModelIndex codesRow = model->itemOfColumn(codes);
    const QModelIndex singleRow = model->itemOfColumn(single);
    const QModelIndex daysRow = model->itemOfColumn(days);
    // This read is also a step of the setup: it makes the model build the summary that
    // temp_summary() hands out below.
    EXPECT_EQ(text(codesRow, "count"), QStringLiteral("6"));
    const auto summary = codes->temp_summary();
    ASSERT_TRUE(summary) << "a column treated as categories has its summary once its cells are read";
    // The missing category is counted among the non-empty ones: 1, 2, 3, 5, 8 and missing make 6,
    // so the last place is 5.
    const qint64 lastPlace = summary->numberOfNonEmptyCategories() - 1;
    const QModelIndex missingRow = categoryRow(codes, lastPlace);
    ASSERT_TRUE(model->categoryOfItem(missingRow)->is_missing()) << "the missing category comes last";

    struct Case
    {
        QModelIndex row;
        const char *identifier;
        QString shown;
        bool grey;
    };
    const QString dash = QStringLiteral("-");
    std::vector<Case> cases;
    // Count has mask 8, and the columns from there on hold statistics, so a plain text column must
    // show a grey dash in each of them. Name and picture lie below that limit.
    for (const ds_table_column_info_s &info : ds_summary_table_columns())
        if (info.mask >= 8)
            cases.push_back({wordsRow, info.identifier, dash, true});
    // Codes treated as categories keep their order statistics but lose what needs arithmetic on
    // the values, such as a mean or a deviation.
    for (const char *identifier : {"mean", "stddev", "stderr", "confidence-interval", "mad"})
        cases.push_back({codesRow, identifier, dash, true});
    // Codes hold 1, 2, 2, 3, 5, 8 and two missing values: 6 count, the quartiles are 2 and 5, and
    // missing is 2 of all 8 rows, shown as (0.25). One value has a mean but no deviation, since n
    // - 1 is 0, so those cells are empty rather than dashed.
    cases.insert(cases.end(), {
                                  {wordsRow, "name", QStringLiteral("words"), false},
                                  {codesRow, "count", QStringLiteral("6"), false},
                                  {codesRow, "min", QStringLiteral("1"), false},
                                  {codesRow, "max", QStringLiteral("8"), false},
                                  {codesRow, "range", QStringLiteral("(1, 8)"), false},
                                  {codesRow, "iqr", QStringLiteral("(2, 5)"), false},
                                  {missingRow, "name", QStringLiteral("Missing"), true},
                                  {missingRow, "count", QStringLiteral("2"), true},
                                  {missingRow, "mean", QStringLiteral("(0.25)"), true},
                                  {missingRow, "confidence-interval", dash, true},
                                  {singleRow, "count", QStringLiteral("1"), false},
                                  {singleRow, "mean", QStringLiteral("4"), false},
                                  {singleRow, "stddev", QStringLiteral(""), false},
                                  {singleRow, "stderr", QStringLiteral(""), false},
                                  {singleRow, "confidence-interval", QStringLiteral(""), false},
                                  {daysRow, "count", QStringLiteral("5"), false},  // of 8 rows
                                  {daysRow, "mean", dash, true},
                                  {daysRow, "range", dash, true},
                              });
    for (const Case &c : cases) {
        SCOPED_TRACE(model->columnOfItem(c.row)->name().toStdString() + " " + c.identifier);
        EXPECT_EQ(text(c.row, c.identifier), c.shown);
        EXPECT_EQ(grey(c.row, c.identifier), c.grey);
    }
    EXPECT_FALSE(model->data(cell(missingRow, "preview"), Qt::DecorationRole).isValid())
        << "the missing category has no chart";
    // Dates at the precision of the data: days.
    EXPECT_TRUE(text(daysRow, "min").contains(QStringLiteral("2001"))) << text(daysRow, "min").toStdString();
    // The first and last day lie 4 * 86400 seconds apart, so at day precision their texts must
    // differ.
    EXPECT_NE(text(daysRow, "min"), text(daysRow, "max"));
    // The days are 0 to 4, so the median is day 2. The expected text comes from the model's own
    // formatter and thus holds whatever date style is in use.
    EXPECT_EQ(text(daysRow, "median"), model->dateFormatterForItem(daysRow, {}, nullptr)->stringFromTime(2 * 86400.0));
    const QModelIndex first = categoryRow(codes, 0);
    // The first category is the code 1, the column's lowest value and not its highest: a tick
    // under min and nothing under max. Its share is 1 of 6 non-missing rows, 0.167, whereas the
    // missing row above is measured against all 8.
    EXPECT_EQ(text(first, "min"), QStringLiteral("✓"));
    EXPECT_EQ(text(first, "max"), QStringLiteral(""));
    EXPECT_EQ(text(first, "mean"), QStringLiteral("0.167")) << "a share of the non-missing rows";
}

// Compares the shown texts with reference results for the same 1000 values, read from two fixture
// files.
TEST_F(StatsOutlineTest, MeanDeviationErrorAndIntervalAgreeWithRsTTest)
{
    std::vector<double> values;
    std::ifstream in(OSTREL_TEST_SOURCE_DIR "/fixtures/t_test_values.txt");
    // Reading stops at the end of the file or at the first word that is not a number, so the size
    // check below also catches a missing or damaged fixture.
    for (double x; in >> x;)
        values.push_back(x);
    ASSERT_EQ(values.size(), 1000u);
    std::map<std::string, double> r;
    std::ifstream expected(OSTREL_TEST_SOURCE_DIR "/fixtures/t_test_expected.txt");
    std::string key;
    for (double x; expected >> key >> x;)
        r[key] = x;
    // The five names are mean, sd, se, lower and upper. A repeated name would overwrite its
    // earlier value and leave fewer entries.
    ASSERT_EQ(r.size(), 5u);

    DSColumn *x = numbers(QStringLiteral("x"), values);
    table->setConfidence_level(0.95);
    showColumns(k_everyStatistic);
    show();
    const QModelIndex row = model->itemOfColumn(x);
    // Formats a reference number just as the outline would format its own for that cell, so the
    // comparison holds at the precision shown. A digit count of 0 means that the formatter's own
    // settings apply.
    auto shown = [&](const char *identifier, double value) {
        const auto *formatter = model->numberFormatterForItem(row, QString::fromLatin1(identifier), pane->style());
        const int digits = model->minimumSignificantDigits(row, QString::fromLatin1(identifier));
        return digits ? formatter->stringFromNumberWithSignificantDigits(value, digits) : formatter->stringFromNumber(value);
    };
    EXPECT_EQ(text(row, "mean"), shown("mean", r["mean"]));
    EXPECT_EQ(text(row, "stddev"), QStringLiteral("(%1)").arg(shown("stddev", r["sd"])));
    EXPECT_EQ(text(row, "stderr"), shown("stderr", r["se"]));
    EXPECT_EQ(text(row, "confidence-interval"),
              QStringLiteral("(%1, %2)").arg(shown("confidence-interval", r["lower"]),
                                             shown("confidence-interval", r["upper"])));
    // Takes everything after the first decimal point and wants at least two characters. A text
    // without a point gives an empty part and fails.
    EXPECT_GE(text(row, "stderr").section(QLatin1Char('.'), 1).size(), 2) << text(row, "stderr").toStdString();
    std::cout << "mean " << text(row, "mean").toStdString() << ", sd " << text(row, "stddev").toStdString()
              << ", se " << text(row, "stderr").toStdString() << ", interval "
              << text(row, "confidence-interval").toStdString() << std::endl;
}

// Standard errors of a long column are small: each shows its two
// significant digits, never a bare 0 under the one fraction digit its
// formatter keeps.
// The outline formatting through the application's result formatters (the
// panes take them when they are made): the standard errors take the one
// fraction digit of its percentages formatter.
class FormattedStatsOutlineTest : public StatsOutlineTest
{
protected:
    // A member is constructed with the fixture, before SetUp looks up the pane, and is destroyed
    // only after TearDown, so its formatters are in place for the whole test.
    const ResultFormattersHost application;
};

TEST_F(FormattedStatsOutlineTest, SmallStandardErrorsShowTwoSignificantDigits)
{
    // The plain build takes a million rows; the sanitizer builds fewer.
    const qint64 n = ds_test_under_sanitizer ? 10000 : 1000000;
    struct Case
    {
        double standardError;
        const char *shown;
    };
    // With one fraction digit the first three would all read 0.0. At two significant digits they
    // stay as they are, while 1.26 rounds to 1.3.
    const Case cases[] = {{0.0011, "0.0011"}, {0.012, "0.012"}, {0.029, "0.029"}, {1.26, "1.3"}};
    std::vector<DSColumn *> columns;
    for (const Case &c : cases) {
        // ±a about 0: the unbiased variance is n a² / (n - 1), so the
        // standard error is a / sqrt(n - 1).
        const double a = c.standardError * std::sqrt(double(n - 1));
        std::vector<double> values(size_t(n), 0.0);
        for (qint64 i = 0; i < n; ++i)
            values[size_t(i)] = i % 2 ? a : -a;
        // The column is named after the text it should show, which labels its row in the picture.
        columns.push_back(numbers(QString::fromLatin1(c.shown), values));
        // Two values would make it a column of categories.
        columns.back()->setTreat_as_categories(false);
    }
    showColumns(k_everyStatistic);
    show();
    document->document_window()->resize(1600, 500);
    // Columns and cases were filled in the same order, so one index serves both.
    for (size_t i = 0; i < columns.size(); ++i) {
        const QModelIndex row = model->itemOfColumn(columns[i]);
        EXPECT_EQ(text(row, "stderr"), QString::fromLatin1(cases[i].shown));
    }
    outline->scrollTo(cell(model->itemOfColumn(columns.front()), "confidence-interval"));
    keepPicture(outline, QStringLiteral("stats_outline_small_errors.png"));
}

// Return in a description opens the next column's description only when that one is still empty,
// so a run of undescribed columns can be filled in without the mouse.
TEST_F(StatsOutlineTest, ReturnAfterADescriptionMovesOnToAnEmptyNextOne)
{
    DSColumn *a = numbers(QStringLiteral("a"), {1, 2});
    DSColumn *b = numbers(QStringLiteral("b"), {1, 2});
    DSColumn *c = numbers(QStringLiteral("c"), {1, 2});
    DSColumn *d = numbers(QStringLiteral("d"), {1, 2});
    // Only b starts with a description, so Return on a must stop, while Return on c finds d empty
    // and goes on.
    b->setTitle(QStringLiteral("described"));
    show();

    typeInto(model->itemOfColumn(a), "title", QStringLiteral("first"), Qt::Key_Return);
    EXPECT_EQ(a->title(), QStringLiteral("first"));
    EXPECT_FALSE(editedCell().isValid()) << "the next column has a description";

    typeInto(model->itemOfColumn(c), "title", QStringLiteral("third"), Qt::Key_Tab);
    EXPECT_EQ(c->title(), QStringLiteral("third"));
    EXPECT_NE(editedCell(), cell(model->itemOfColumn(d), "title")) << "only Return moves on";
    // Whatever editor is still open at the current cell after Tab is closed here, so the next
    // typing starts from a cell that is not being edited.
    outline->closePersistentEditor(outline->currentIndex());
    QCoreApplication::processEvents();

    typeInto(model->itemOfColumn(c), "title", QStringLiteral("third again"), Qt::Key_Return);
    // Moving on changes the table's selection too, not just the view's current cell: d alone is
    // selected.
    EXPECT_EQ(table->column_selection()->columnNames(), QStringList{QStringLiteral("d")});
    EXPECT_EQ(editedCell(), cell(model->itemOfColumn(d), "title")) << "editing goes on one row below";

    // The model opened this editor itself, so the keys go straight to it instead of through
    // typeInto(), which would open one of its own.
    auto *editor = qobject_cast<QLineEdit *>(outline->indexWidget(editedCell()));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("last"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(d->title(), QStringLiteral("last"));
    EXPECT_FALSE(editedCell().isValid()) << "never past the last column";
}

// The same walk over category rows: Return on apple goes on to pear, and Return on plum, the last
// category, leaves the categories and selects the column itself.
TEST_F(StatsOutlineTest, ReturnAfterACategoryLabel)
{
    DSColumn *fruit = texts(QStringLiteral("fruit"), {"apple", "pear", "plum", "apple"});
    fruit->setTreat_as_categories(true);
    show();
    // Four values make three categories because apple occurs twice; they are listed as apple,
    // pear, plum, the places used below.
    ASSERT_EQ(model->rowCount(model->itemOfColumn(fruit)), 3);

    typeInto(categoryRow(fruit, 0), "title", QStringLiteral("Apfel"), Qt::Key_Return);
    // Labels are stored on the column under the category's value, so the value itself stays apple
    // and only its label changes.
    EXPECT_EQ(fruit->category_labels().value(QStringLiteral("apple")).toString(), QStringLiteral("Apfel"));
    ASSERT_EQ(table->column_selection()->count(), 1);
    // Moving to a category selects its column with that one category, so the selection has one
    // column holding one category.
    ASSERT_EQ(table->column_selection()->numberOfCategoriesAtIndex(0), 1);
    EXPECT_EQ(table->active_column_category()->formattedValue(), QStringLiteral("pear"));
    EXPECT_EQ(editedCell(), cell(categoryRow(fruit, 1), "title")) << "the next unlabelled category";
    outline->closePersistentEditor(outline->currentIndex());
    QCoreApplication::processEvents();

    typeInto(categoryRow(fruit, 2), "title", QStringLiteral("Pflaume"), Qt::Key_Return);
    EXPECT_EQ(fruit->category_labels().value(QStringLiteral("plum")).toString(), QStringLiteral("Pflaume"));
    EXPECT_EQ(table->column_selection()->columnNames(), QStringList{QStringLiteral("fruit")});
    EXPECT_EQ(table->column_selection()->numberOfCategoriesAtIndex(0), 0) << "the column alone";
    EXPECT_FALSE(editedCell().isValid());
    // The view's own selection has to follow the table's: the column row is selected and no
    // category row is left over.
    const QModelIndexList selected = outline->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first(), model->itemOfColumn(fruit));

    typeInto(categoryRow(fruit, 0), "title", QString(), Qt::Key_Escape);
    EXPECT_EQ(fruit->category_labels().value(QStringLiteral("apple")).toString(), QStringLiteral("Apfel"))
        << "a cancelled edit stores nothing";
}

// Ending an edit with Tab or Backtab must store the text, open no other editor, and not make Qt
// complain about an editor that is closed or committed twice.
TEST_F(StatsOutlineTest, TabEndsAnEditInPlaceWhileTheViewClosesItsEditor)
{
    DSColumn *a = numbers(QStringLiteral("a"), {1, 2});
    // Gives the outline a second row, so that there is another description Tab could wrongly move
    // to.
    numbers(QStringLiteral("b"), {1, 2});
    show();
    struct Case
    {
        const char *identifier;
        Qt::Key end;
        QString typed;
    };
    const Case cases[] = {
        {"title", Qt::Key_Tab, QStringLiteral("first")},
        {"title", Qt::Key_Backtab, QStringLiteral("second")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + (c.end == Qt::Key_Tab ? " Tab" : " Backtab"));
        g_warnings.clear();
        // The message handler is global to the process, so it is installed only around the typing
        // and the previous one put back at once. A failed assertion inside typeInto() returns only
        // from there, so the handler is restored in that case too.
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        typeInto(model->itemOfColumn(a), c.identifier, c.typed, c.end);
        qInstallMessageHandler(previous);
        EXPECT_EQ(model->data(cell(model->itemOfColumn(a), c.identifier), Qt::DisplayRole).toString(), c.typed);
        EXPECT_FALSE(editedCell().isValid()) << "no other cell is edited";
        EXPECT_EQ(g_warnings, QStringList());
    }
}

// Drops are tried between rows, then under a search, then onto the upper and lower half of a row.
// The table's column order is the result checked each time.
TEST_F(StatsOutlineTest, DroppedColumnsLandWhereTheyAreShown)
{
    QList<DSColumn *> c;
    for (int i = 0; i < 7; ++i)
        c.append(numbers(QStringLiteral("c%1").arg(i), {1, 2}));
    show();
    // Encodes the columns the way a drag from the outline would. The caller owns the data and gets
    // a null pointer when the rows cannot be dragged together.
    auto drag = [&](std::initializer_list<DSColumn *> columns) {
        QModelIndexList items;
        for (DSColumn *column : columns)
            items.append(model->itemOfColumn(column));
        return std::unique_ptr<QMimeData>(model->mimeData(items));
    };
    auto order = [&](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *name : names)
            list.append(QString::fromLatin1(name));
        return list;
    };
    struct Case
    {
        int position;
        QStringList order;
    };
    // The position is a gap counted before the dragged columns are taken out: 5 is the gap before
    // c5, so c2 and c3 end up between c4 and c5, and 7 is the gap after the last row.
    const Case cases[] = {
        {2, order({"c0", "c1", "c3", "c2", "c4", "c5", "c6"})},
        {5, order({"c0", "c1", "c4", "c2", "c3", "c5", "c6"})},
        {7, order({"c0", "c1", "c4", "c5", "c6", "c2", "c3"})},
    };
    for (const Case &test : cases) {
        // Going upwards restores the starting order from any other: after step i the places 0 to i
        // hold c0 to ci, and later moves only bring columns in from further right.
        for (int i = 0; i < 7; ++i)
            table->moveColumnAtIndex(c[i]->index(), i);
        show();
        const auto data = drag({c[2], c[3]});
        ASSERT_TRUE(data);
        // The drag carries the places of the columns as a range, so the reload above has to come
        // first for the places to be current.
        EXPECT_EQ(QString::fromUtf8(data->data(QString::fromLatin1(DSStatsOutlineDelegate::k_columnsType))),
                  QStringLiteral("2-3"));
        ASSERT_TRUE(model->canDropMimeData(data.get(), Qt::CopyAction, test.position, 0, {}));
        EXPECT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, test.position, 0, {}));
        EXPECT_EQ(columnNames(), test.order) << "at " << test.position;
    }

    // Under a search, positions are places in the list as shown.
    for (int i = 0; i < 7; ++i)
        table->moveColumnAtIndex(c[i]->index(), i);
    c[1]->setName(QStringLiteral("other1"));
    c[3]->setName(QStringLiteral("other3"));
    show();
    // The names other1 and other3 contain no c, so the search hides those two columns while they
    // stay in the table at their places.
    pane->outlets().columnFilterField->setText(QStringLiteral("c"));
    model->updateFilter(QStringLiteral("c"));
    ASSERT_EQ(model->rowCount(), 5);  // c0 c2 c4 c5 c6
    {
        const auto data = drag({c[0]});
        EXPECT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, 2, 0, {}));  // the gap before c4
    }
    // Before the drop the table read c0, other1, c2, other3, c4, c5, c6. The shown gap 2 lies
    // before c4, so c0 lands directly in front of c4 and behind the hidden other3.
    EXPECT_EQ(columnNames(), order({"other1", "c2", "other3", "c0", "c4", "c5", "c6"}));
    {
        // Onto the upper half of c6's row: before c6.
        const QModelIndex target = model->itemOfColumn(c[6]);
        outline->scrollTo(target);
        // A drop onto a row carries position -1 and the row as parent, so only the point tells
        // before from after. One pixel below the row's top edge is in its upper half.
        model->setDropPoint(outline->visualRect(target).topLeft() + QPoint(4, 1));
        const auto data = drag({c[2]});
        EXPECT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, -1, 0, target));
    }
    EXPECT_EQ(columnNames(), order({"other1", "other3", "c0", "c4", "c5", "c2", "c6"}));
    {
        // Onto the lower half of c0's row: after c0.
        const QModelIndex target = model->itemOfColumn(c[0]);
        // Nothing reloads between these drops, so the row of c0 is found only because the model
        // has kept up with the moves it made itself.
        model->setDropPoint(outline->visualRect(target).bottomLeft() + QPoint(4, -1));
        const auto data = drag({c[6]});
        EXPECT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, -1, 0, target));
    }
    EXPECT_EQ(columnNames(), order({"other1", "other3", "c0", "c6", "c4", "c5", "c2"}));
}

// Categories can be reordered within their column and nowhere else, and a drag mixing kinds or
// columns is refused when its data is made.
TEST_F(StatsOutlineTest, CategoriesDropOnlyAmongTheirOwnColumn)
{
    DSColumn *fruit = texts(QStringLiteral("fruit"), {"apple", "pear", "plum", "fig"});
    DSColumn *veg = texts(QStringLiteral("veg"), {"kale", "leek", "kale", "leek"});
    fruit->setTreat_as_categories(true);
    veg->setTreat_as_categories(true);
    show();
    auto names = [&] {
        QStringList list;
        for (const auto &category : fruit->temp_summary()->nonempty_categories())
            list.append(category->formattedValue());
        return list;
    };
    const QModelIndex fruitRow = model->itemOfColumn(fruit);
    // The count is not needed here; asking for it makes the model look at fruit's categories
    // before names() dereferences the summary. The same is done after the drop.
    model->rowCount(fruitRow);
    EXPECT_EQ(names(), (QStringList{"apple", "fig", "pear", "plum"}));
    // Places 2 and 3 are pear and plum. Dropped at place 1 they come between apple and fig, still
    // in their order.
    const std::unique_ptr<QMimeData> data(model->mimeData({categoryRow(fruit, 2), categoryRow(fruit, 3)}));
    ASSERT_TRUE(data);
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::CopyAction, 0, 0, model->itemOfColumn(veg)));
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::CopyAction, 0, 0, {})) << "nor among the columns";
    EXPECT_FALSE(std::unique_ptr<QMimeData>(model->mimeData({fruitRow, categoryRow(fruit, 0)})))
        << "columns and categories do not drag together";
    EXPECT_FALSE(std::unique_ptr<QMimeData>(model->mimeData({categoryRow(fruit, 0), categoryRow(veg, 0)})));

    ASSERT_TRUE(model->canDropMimeData(data.get(), Qt::CopyAction, 1, 0, model->itemOfColumn(fruit)));
    EXPECT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, 1, 0, model->itemOfColumn(fruit)));
    model->rowCount(model->itemOfColumn(fruit));
    EXPECT_EQ(names(), (QStringList{"apple", "pear", "plum", "fig"}));
}

// Delete acts on selected column rows only. Afterwards the column that moved into the freed place
// is selected, so that d follows c.
TEST_F(StatsOutlineTest, DeleteTakesColumnsNotCategories)
{
    DSColumn *fruit = texts(QStringLiteral("fruit"), {"apple", "pear"});
    fruit->setTreat_as_categories(true);
    numbers(QStringLiteral("b"), {1, 2});
    DSColumn *c = numbers(QStringLiteral("c"), {1, 2});
    numbers(QStringLiteral("d"), {1, 2});
    show();

    const QModelIndex apple = categoryRow(fruit, 0);
    outline->selectionModel()->select(apple, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline->setFocus();
    QTest::keyClick(outline, Qt::Key_Delete);
    EXPECT_EQ(columnNames(), (QStringList{"fruit", "b", "c", "d"})) << "a category row deletes nothing";

    outline->selectionModel()->select(model->itemOfColumn(c), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(outline, Qt::Key_Delete);
    EXPECT_EQ(columnNames(), (QStringList{"fruit", "b", "d"}));
    EXPECT_EQ(table->column_selection()->columnNames(), QStringList{QStringLiteral("d")});
    const QModelIndexList selected = outline->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(model->columnOfItem(selected.first())->name(), QStringLiteral("d"));
}

// Between a change to the table and the next reload the outline still has its old rows. Each of
// these must answer either with the column it was made for, while that one is in its old place, or
// with none.
TEST_F(StatsOutlineTest, RowsWhoseColumnWentOrMovedBeforeTheReloadShowNoColumn)
{
    DSColumn *fruit = texts(QStringLiteral("fruit"), {"apple", "pear", "plum", "apple"});
    DSColumn *b = numbers(QStringLiteral("b"), {1, 2, 3, 4});
    DSColumn *veg = texts(QStringLiteral("veg"), {"kale", "leek", "kale", "leek"});
    fruit->setTreat_as_categories(true);
    veg->setTreat_as_categories(true);
    show();
    outline->expand(model->itemOfColumn(veg));
    auto columnsOfRows = [&] {
        QList<DSColumn *> columns;
        for (int row = 0; row < model->rowCount(); ++row)
            columns.append(model->columnOfItem(model->index(row, 0)));
        return columns;
    };

    // The records grid deletes a column; the outline reloads later.
    context->deleteObject(b);
    // Only half of show() on purpose: the table has lost b, but the document is not refreshed, so
    // the outline still has three rows.
    context->processPendingChanges();
    // Painting now asks the stale rows for their cells, so those requests have to cope with rows
    // that have no column.
    outline->grab();
    // Fruit is still at place 0. The column of row 1 is gone, and veg now stands at place 1 while
    // its row is 2, so both of those rows answer null.
    EXPECT_EQ(columnsOfRows(), (QList<DSColumn *>{fruit, nullptr, nullptr})) << "b's row does not turn into veg's";
    EXPECT_FALSE(model->itemOfColumn(veg).isValid());
    EXPECT_EQ(model->categoryOfItem(model->index(0, 0, model->index(2, 0))), nullptr);
    show();
    EXPECT_EQ(columnsOfRows(), (QList<DSColumn *>{fruit, veg}));

    table->moveColumnAtIndex(veg->index(), 0);
    outline->grab();
    // The move changed both places, veg from 1 to 0 and fruit from 0 to 1, so neither row matches
    // its column until the reload.
    EXPECT_EQ(columnsOfRows(), (QList<DSColumn *>{nullptr, nullptr}));
    show();
    EXPECT_EQ(columnsOfRows(), (QList<DSColumn *>{veg, fruit}));
    EXPECT_EQ(model->itemOfColumn(fruit).row(), 1);
}

// The outline through a user's session under Qt's model tester: a typed
// description, a new column, a drag, a Delete and another table, each
// announced as what it is; only the other table resets.
TEST_F(StatsOutlineTest, TheOutlineAnnouncesEachStepOfTheUsersPath)
{
    using Announced = DSModelTesterScope::Announced;
    // The steps build on each other: fruit, b, c gains d, then c goes to the top, then b is
    // deleted, which leaves c, fruit, d. Changing one step changes what the later ones must
    // expect.
    DSColumn *fruit = texts(QStringLiteral("fruit"), {"apple", "pear", "plum", "apple"});
    fruit->setTreat_as_categories(true);
    DSColumn *b = numbers(QStringLiteral("b"), {1, 2, 3, 4});
    DSColumn *c = numbers(QStringLiteral("c"), {4, 3, 2, 1});
    show();
    outline->expand(model->itemOfColumn(fruit));
    // Another table last left with its summary shown.
    DSTable *other = addTestTable(*document, QStringLiteral("Other"));
    other->setShowSummary(true);
    // Each step has a name, an action and a member of Announced, the kind of announcement that the
    // action has to cause.
    expectModelSteps(model, {
        {"a description typed",
         [&] {
             // Tab rather than Return: c has no description, so Return would move on and open an
             // editor there in the middle of the step.
             typeInto(model->itemOfColumn(b), "title", QStringLiteral("bee"), Qt::Key_Tab);
             EXPECT_EQ(text(model->itemOfColumn(b), "title"), QStringLiteral("bee"));
         },
         &Announced::changed},
        {"a column added",
         [&] {
             numbers(QStringLiteral("d"), {0, 0, 1, 1});
             show();
             EXPECT_EQ(model->rowCount(), 4);
         },
         &Announced::inserted},
        {"a column dragged to the top",
         [&] {
             const std::unique_ptr<QMimeData> data(model->mimeData({model->itemOfColumn(c)}));
             ASSERT_TRUE(data);
             ASSERT_TRUE(model->dropMimeData(data.get(), Qt::CopyAction, 0, 0, {}));
             EXPECT_EQ(model->columnOfItem(model->index(0, 0)), c);
             EXPECT_EQ(model->rowCount(model->itemOfColumn(fruit)), 3) << "fruit's categories stay open";
         },
         &Announced::moved},
        {"a column deleted",
         [&] {
             outline->selectionModel()->select(model->itemOfColumn(b),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             outline->setFocus();
             QTest::keyClick(outline, Qt::Key_Delete);
             EXPECT_EQ(columnNames(), (QStringList{"c", "fruit", "d"}));
         },
         &Announced::removed},
        {"another table",
         [&] {
             // The other table gets its one column before it is clicked in the sidebar, so the
             // single row counted below can only come from the switch.
             addTestColumn(other, QStringLiteral("z"));
             show();
             clickSidebarRow(document.get(), other);
             ASSERT_EQ(document->active_table(), other);
             EXPECT_EQ(model->rowCount(), 1);
         },
         &Announced::resets},
    });
}

// With a derived column selected, the name cells of its input columns take the colour of the part
// they play in it.
TEST_F(StatsOutlineTest, InputsOfTheActiveColumnAreTintedByTheirRole)
{
    DSColumn *a = numbers(QStringLiteral("a"), {1, 2, 3, 4});
    DSColumn *b = numbers(QStringLiteral("b"), {2, 2, 3, 3});
    DSColumn *c = numbers(QStringLiteral("c"), {1, 1, 2, 2});
    // The inputs are attached before the column enters the table, and their order sets their
    // roles: for a quotient the first is the dividend and the second the divisor.
    auto derived = [&](const char *entity, std::initializer_list<DSColumn *> inputs) {
        auto *column = context->insertNewObject<DSColumn>(QString::fromLatin1(entity));
        for (DSColumn *input : inputs)
            column->addInputColumn(input);
        table->insertNewColumns({column}, table->columns().size());
        return column;
    };
    DSColumn *quotient = derived("DSComputeDivisionColumn", {a, b});
    DSColumn *sum = derived("DSComputeSumColumn", {a, c});
    auto *recode = static_cast<DSNumericRecodeColumn *>(derived("DSNumericRecodeColumn", {c}));
    recode->setTreat_as_categories(true);
    // The new value comes first and the input value second: the 2 in c is recoded to 7.
    recode->setValueMapping(QCborValue(7), QCborValue(2.0));
    c->setTreat_as_categories(true);
    show();
    auto colour = [&](DSColumn *column, const char *identifier = "name") {
        return model->data(cell(model->itemOfColumn(column), identifier), Qt::BackgroundRole).value<QColor>();
    };
    // Converts the style's colour into a QColor through float, so that it can be compared with the
    // one the model returns. The key must exist in the style, because the result is dereferenced.
    auto styled = [&](const char *key) {
        const ds_rgba_s rgba = *pane->style()->colorForKey(QString::fromLatin1(key));
        return QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue));
    };

    table->column_selection()->resetWithColumn(quotient);
    EXPECT_EQ(colour(a), styled("ColumnDividendHighlightColor"));
    EXPECT_EQ(colour(b), styled("ColumnDivisorHighlightColor"));
    EXPECT_FALSE(colour(c).isValid());
    EXPECT_FALSE(colour(a, "title").isValid()) << "only the name cell";

    table->column_selection()->resetWithColumn(sum);
    EXPECT_EQ(colour(a), styled("ColumnSummandHighlightColor"));
    EXPECT_FALSE(colour(b).isValid());
    EXPECT_EQ(colour(c), styled("ColumnSummandHighlightColor"));

    table->column_selection()->resetWithColumn(recode);
    EXPECT_EQ(colour(c), styled("ColumnRecodeHighlightColor"));
    // A chosen category of the recode lights up the input categories
    // recoded into it, in its hue.
    outline->expand(model->itemOfColumn(recode));
    const auto seven = model->categoryOfItem(categoryRow(recode, 0));
    ASSERT_EQ(std::static_pointer_cast<DSNumericColumnCategory>(seven)->value(), 7);
    // Recode is already selected; this adds its category 7 to the selection, so the highlight
    // narrows from the whole input column to the categories behind 7.
    table->column_selection()->addColumn(recode, {seven});
    // Fetching these rows also opens c in the outline, and that is what makes the column's own
    // name cell lose its tint below.
    const QModelIndex one = categoryRow(c, 0), two = categoryRow(c, 1);
    ASSERT_EQ(std::static_pointer_cast<DSNumericColumnCategory>(model->categoryOfItem(two))->value(), 2);
    EXPECT_FALSE(model->data(cell(one, "name"), Qt::BackgroundRole).isValid());
    // QColor equality also compares the colour model, so the expected colour is built from hue,
    // saturation and lightness rather than from RGB.
    EXPECT_EQ(model->data(cell(two, "name"), Qt::BackgroundRole).value<QColor>(),
              QColor::fromHslF(float(seven->hue()), 0.86f, 0.7f));
    EXPECT_FALSE(colour(c).isValid()) << "the open input column gives way to its categories";
}

// Makes a picture for the eye rather than checking values: one column of each kind, an open
// category column with a missing value, and a selected row.
TEST_F(StatsOutlineTest, PictureOfTheOutlineWithEveryStatistic)
{
    std::vector<double> heights;
    // The remainder spreads 40 different steps over 0 to 44 without random numbers, so the picture
    // is the same on each run: 150, 187.5, 180 and so on, all from 150 to 195.
    for (int i = 0; i < 40; ++i)
        heights.push_back(150 + (i * 37) % 45 + 0.5 * (i % 3));
    numbers(QStringLiteral("height"), heights);
    DSColumn *size = numbers(QStringLiteral("size"), {1, 2, 2, 3, 3, 3, NAN, 4});
    size->setTreat_as_categories(true);
    size->setTitle(QStringLiteral("Shoe size class"));
    texts(QStringLiteral("comment"), {"ok", "fine", "good"})->setTreat_as_categories(false);
    texts(QStringLiteral("colour"), {"red", "blue", "red"});
    DSColumn *single = numbers(QStringLiteral("single"), {7});
    showColumns(k_everyStatistic);
    table->setShowSummaryCharts(false);
    document->document_window()->resize(1900, 520);
    show();
    outline->expand(model->itemOfColumn(size));
    // Done after the category rows are open, so that their texts count towards the widths too.
    for (int section = 0; section < model->columnCount(); ++section)
        outline->resizeColumnToContents(section);
    pane->refreshSummaryTableSelection(nullptr);
    outline->selectionModel()->select(model->itemOfColumn(single), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    keepPicture(document->document_window(), QStringLiteral("stats_outline.png"));
}

class StatsOutlineFilterTest : public StatsOutlineTest
{
protected:
    void SetUp() override
    {
        // Registered by address, so the filter is static and outlives each document that may refer
        // to it. Registration comes before the base setup, so the filter is there when the pane is
        // looked up.
        static const RejectFirstRow first;
        registerTestRowFilters({&first});
        StatsOutlineTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the document goes first, then the filter list is emptied.
        StatsOutlineTest::TearDown();
        registerTestRowFilters({});
    }
};

// Adds a record while a filter is active, then makes the outline compute its cells afresh, to see
// that it reads the document's current row mask and not the one from its last reload.
TEST_F(StatsOutlineFilterTest, ARowAddedInTheRecordsGridIsReadUnderTheNewMask)
{
    DSColumn *x = numbers(QStringLiteral("x"), {10, 1, 2, 3, 4, 5, 6, 7});
    DSColumn *fruit = texts(QStringLiteral("fruit"), {"fig", "pear", "plum", "pear", "kiwi", "pear", "lime", "plum"});
    fruit->setTreat_as_categories(true);
    table->show_filters = true;
    table->setActive_filter_set(ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0)));
    showColumns(1 | 8 | 16);  // name, count and mean
    show();
    outline->grab();
    const QModelIndex xRow = model->itemOfColumn(x), fruitRow = model->itemOfColumn(fruit);
    // Without the first row x has the values 1 to 7, 28 over 7 rows, so the mean is 4. With the 10
    // counted it would be 38 over 8, or 4.75, so the mean shows that the mask was applied.
    ASSERT_EQ(text(xRow, "count"), QStringLiteral("7")) << "the first row is filtered out";
    ASSERT_EQ(text(xRow, "mean"), QStringLiteral("4"));
    ASSERT_EQ(text(fruitRow, "count"), QStringLiteral("7"));

    // Tab past the last record: the grid adds a row, for which the document
    // builds its mask again and frees the one the outline fetched at its
    // reload (ASan: heap-use-after-free when it is still read).
    auto *records = document->paneOf<DSRecordsViewDelegate>();
    ASSERT_TRUE(records);
    records->addRecordAndEdit(0);
    QCoreApplication::processEvents();
    ASSERT_EQ(table->num_records(), 9);
    // Cached statistics would give the right texts without touching the mask, so they are dropped
    // to force a new pass over the values.
    x->purgeStats();
    fruit->purgeStats();
    outline->grab();
    EXPECT_EQ(text(xRow, "count"), QStringLiteral("7")) << "the new row has no value";
    EXPECT_EQ(text(xRow, "mean"), QStringLiteral("4"));
    EXPECT_EQ(text(fruitRow, "count"), QStringLiteral("7"));
    // Held in a variable so that the mask stays referenced while its address is compared.
    const DSRowMaskRef current = document->getMask();
    const uint8_t *fresh = ds_mask_data(current);
    EXPECT_EQ(model->temp_include_mask_len(), ds_mask_length(current));
    // Compares the addresses, not the contents: the model has to point at the very buffer the
    // document uses now, since an older mask could hold the same bits for the first 8 rows.
    EXPECT_EQ(model->temp_include_mask(), fresh);
}

} // namespace
