// A cell of the records grid opened and closed with Return, or cut and
// pasted back, keeps its value, tried on files opened in the window as a
// user opens them: numbers to the bit (16-digit identifiers, shown whole,
// 0.1 + 0.2, the huge and the tiny, which show short with an exponent,
// never as 0 or -0), times with the seconds their format does not show,
// texts without a value. An edit undone gives the old double back, and the
// command texts read the file again without a word of typed values; a
// document saved and reopened shows and holds the same numbers.
#include "window_test_support.h"

#include "model/DSColumnSelection.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTimeColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "stats/DSBottomLineReporter.h"
#include "stats/DSBottomLineReporterChain.h"
#include "stats/DSStatisticalTest.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <vector>

namespace {

// One number of the file: its text in the CSV, and, in the United States'
// format a new column has (up to 3 fraction digits, thousands grouped), the
// text the grid shows and the text its editor opens with.
struct NumberCase
{
    const char *csv, *shown, *edited;
};

const NumberCase k_numbers[] = {
    {"4111111111111111", "4,111,111,111,111,111", "4,111,111,111,111,111"},
    {"1000000000000001", "1,000,000,000,000,001", "1,000,000,000,000,001"},
    // 2^53, the last of the whole numbers a double holds every one of (a
    // file's 2^53 + 1 makes its column text, every digit kept).
    {"9007199254740992", "9,007,199,254,740,992", "9,007,199,254,740,992"},
    {"-1234567890123456", "-1,234,567,890,123,456", "-1,234,567,890,123,456"},
    {"999999999999999", "999,999,999,999,999", "999,999,999,999,999"},
    {"0.30000000000000004", "0.3", "0.30000000000000004"},
    {"123456789012345.6", "123,456,789,012,345.6", "123,456,789,012,345.6"},
    {"2.5", "2.5", "2.5"},
    // A double of its own (a file's 12345678901234567, which none is, makes
    // its column text).
    {"12345678901234568", "1.23456789012346E16", "1.2345678901234568E16"},
    {"-1e300", "-1E300", "-1E300"},
    // A value that is not zero and that the column's three fraction digits
    // would show as 0 (or -0) is shown with an exponent, its mantissa to
    // those three digits (its editor opens with all of them); a value they
    // show stays in their form. Zero shows as R prints it, without a sign;
    // its editor keeps the sign, so Return keeps the bits.
    {"1e-300", "1E-300", "1E-300"},
    {"5e-324", "5E-324", "5E-324"},
    {"-1e-300", "-1E-300", "-1E-300"},
    {"1.5e-10", "1.5E-10", "1.5E-10"},
    {"2.25e-10", "2.25E-10", "2.25E-10"},
    {"3e-9", "3E-9", "3E-9"},
    {"-4.75e-10", "-4.75E-10", "-4.75E-10"},
    {"1.23456789e-10", "1.235E-10", "1.23456789E-10"},
    {"0.0004", "4E-4", "4E-4"},
    {"-0.0004", "-4E-4", "-4E-4"},
    {"0.012", "0.012", "0.012"},
    {"-0.004", "-0.004", "-0.004"},
    {"0", "0", "0"},
    {"-0", "0", "-0"},
};
constexpr int k_rows = int(std::size(k_numbers));

// The numbers beside a column of names.
QByteArray numbersCSV()
{
    QByteArray csv = "id,name\n";
    char name = 'a';
    for (const NumberCase &c : k_numbers)
        csv += QByteArray(c.csv) + ',' + name++ + '\n';
    return csv;
}

double csvNumber(const char *text)
{
    double value = NAN;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

uint64_t bits(double value)
{
    return std::bit_cast<uint64_t>(value);
}

// A time as a time column holds it: seconds since 2001 and the precision.
struct Time
{
    double value, interval;
    bool operator==(const Time &) const = default;
};

void PrintTo(const Time &time, std::ostream *out)
{
    *out << std::setprecision(17) << time.value << " (" << time.interval << " s)";
}

class RecordsGridRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        for (DSStatDocumentWindow *open : controller.documents())
            open->close();
        QApplication::clipboard()->clear();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Opens the CSV text as a file in the locale given, with the table open
    // for editing as the padlock opens it.
    void open(const QByteArray &csv, const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        QFile file(dir.filePath(QStringLiteral("values.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(csv);
        file.close();
        QLocale::setDefault(locale);
        document = openTestDocument(controller, file.fileName());
        ASSERT_NE(document, nullptr);
        auto *pane = document->paneOf<DSRecordsViewDelegate>();
        ASSERT_NE(pane, nullptr);
        grid = pane->records_table();
        QTest::mouseClick(window()->findChild<QAbstractButton *>(QStringLiteral("edit_table_button")), Qt::LeftButton);
        ASSERT_TRUE(document->active_table()->edit_data_unlocked());
    }
    void openNumbers(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        ASSERT_NO_FATAL_FAILURE(open(numbersCSV(), locale));
        ids = ds_object_cast<DSNumericDataColumn>(document->active_table()->columnAtIndex(0));
        ASSERT_NE(ids, nullptr) << "the ids are numbers";
        ASSERT_EQ(grid->model()->rowCount(), k_rows);
    }

    QMainWindow *window() const { return document->document_window(); }
    QPoint cellCenter(int row, int column = 1) const
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    QString shown(int row, int column = 1) const { return grid->model()->index(row, column).data().toString(); }

    // The id of the row as stored, or NaN when it cannot be read.
    double stored(int row) const
    {
        const double *values = nullptr;
        return ids->getValues(&values, row, 1) == 1 ? *values : NAN;
    }

    // The grid's open editor (closed ones linger hidden until deleted).
    QLineEdit *openEditor() const
    {
        for (auto *field : grid->viewport()->findChildren<QLineEdit *>())
            if (field->isVisible())
                return field;
        return nullptr;
    }

    // Opens a cell's editor with a double-click (a press and release, then
    // the double-click), as a user does.
    QLineEdit *doubleClick(int row, int column = 1)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(row, column));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(row, column));
        return openEditor();
    }

    // Types the text over a cell's value, in the editor a double-click
    // opens, and stores it with Return.
    void typeOver(int row, const QString &text)
    {
        QLineEdit *editor = doubleClick(row);
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Opens a cell's editor and answers its text; closes it with Return,
    // nothing typed. An editor Return opened below is closed with Escape.
    QString openAndReturn(int row, int column = 1)
    {
        QLineEdit *editor = doubleClick(row, column);
        if (!editor) {
            ADD_FAILURE() << "no editor opened at row " << row << ", column " << column;
            return QString();
        }
        const QString text = editor->text();
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (QLineEdit *below = openEditor()) {
            QTest::keyClick(below, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        return text;
    }

    // Selects every row with a click and a shift-click, cuts them with the
    // keys, checks that the cut emptied them and pastes them back.
    void cutAndPasteBack()
    {
        const int rows = grid->model()->rowCount();
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCenter(rows - 1));
        QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
        for (int row = 0; row < rows; ++row)
            ASSERT_EQ(shown(row), QString()) << "the cut emptied row " << row;
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }

    // Every id as the file has it, to the bit; `when` names the step.
    void expectTheFilesIds(const char *when)
    {
        for (int row = 0; row < k_rows; ++row)
            EXPECT_EQ(bits(stored(row)), bits(csvNumber(k_numbers[row].csv)))
                << k_numbers[row].csv << " " << when << ": " << stored(row);
    }

    QTemporaryDir dir;
    FakeHost host;
    DSDocumentController controller{&host};
    DSStatDocumentWindow *document = nullptr;
    DSRecordsTableView *grid = nullptr;
    DSNumericDataColumn *ids = nullptr;
};

} // namespace

// As a user in the United States sees them: 16-digit numbers whole, the
// grid's short forms for the huge and the tiny, and an editor that opens
// with every digit the cell holds, so Return alone stores the same double.
TEST_F(RecordsGridRoundTripTest, CellsShowWholeIdsAndEditorsOpenWithEveryDigit)
{
    ASSERT_NO_FATAL_FAILURE(openNumbers());
    expectTheFilesIds("as imported");
    for (int row = 0; row < k_rows; ++row) {
        const NumberCase &c = k_numbers[row];
        EXPECT_EQ(shown(row), QString::fromLatin1(c.shown)) << c.csv;
        EXPECT_EQ(openAndReturn(row), QString::fromLatin1(c.edited)) << c.csv;
    }
    expectTheFilesIds("after Return in each cell");

    // Widened to its contents as a user does, with a double-click on the
    // header's divider, the column shows every digit.
    QHeaderView *header = grid->horizontalHeader();
    const QPoint divider(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, divider);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, divider);
    for (int row = 0; row < k_rows; ++row)
        EXPECT_GE(grid->visualRect(grid->model()->index(row, 1)).width(), grid->fontMetrics().horizontalAdvance(shown(row)))
            << shown(row).toStdString();
    keepPicture(window(), QStringLiteral("grid_whole_ids.png"));
}

// Where the decimal point is a comma and the thousands are grouped with
// points, the same cells opened and closed with Return, then cut and
// pasted back with the keys, hold the file's doubles; so do they where the
// point is a point.
TEST_F(RecordsGridRoundTripTest, ReturnAndCutAndPasteKeepEveryBitInEachLocale)
{
    for (const QLocale &locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        ASSERT_NO_FATAL_FAILURE(openNumbers(locale));
        for (int row = 0; row < k_rows; ++row)
            openAndReturn(row);
        expectTheFilesIds("after Return in each cell");
        ASSERT_NO_FATAL_FAILURE(cutAndPasteBack());
        expectTheFilesIds("cut and pasted back");
        document->close();
        QCoreApplication::processEvents();
    }
}

// An edit undone gives the cell its old double back, and a 16-digit number
// pasted from another program's plain text is stored as written.
TEST_F(RecordsGridRoundTripTest, UndoAndAnotherProgramsTextKeepEveryDigit)
{
    ASSERT_NO_FATAL_FAILURE(openNumbers());
    ASSERT_NO_FATAL_FAILURE(typeOver(0, QStringLiteral("7")));
    ASSERT_EQ(stored(0), 7);
    grid->setFocus();
    pressShortcut(window(), QKeySequence::Undo);
    EXPECT_EQ(bits(stored(0)), bits(4111111111111111.0)) << stored(0);

    QApplication::clipboard()->setText(QStringLiteral("9876543210987654\tz\n"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(1));
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(bits(stored(1)), bits(9876543210987654.0)) << stored(1);
    EXPECT_EQ(shown(1), QStringLiteral("9,876,543,210,987,654"));
}

namespace {

// The command texts of the ids' bottom line, R's and SPSS's, as the
// estimation-command window asks the reporter for them.
QStringList idTexts(DSNumericDataColumn *ids)
{
    DSColumnSelection selection;
    selection.addColumn(ids, {});
    DSBottomLineReporterChain chain;
    DSBottomLineReporter *reporter = chain.reporterForColumns(&selection, nullptr);
    const auto result = reporter ? reporter->resultForColumns(&selection, nullptr, nullptr, 0) : nullptr;
    if (!result)
        return {};
    return {reporter->REstimationCommandForResult(result.get(), &selection, nullptr),
            reporter->SPSSEstimationCommandForResult(result.get(), &selection, nullptr)};
}

} // namespace

// A value typed into the grid makes the texts say first that they read the
// file's values; Edit > Undo gives the file's value back and the texts
// read the file as they did; Edit > Redo types it again, and they say so.
TEST_F(RecordsGridRoundTripTest, TheTextsFirstLineSaysWhetherATypedValueStands)
{
    ASSERT_NO_FATAL_FAILURE(openNumbers());
    const QStringList read = idTexts(ids);
    ASSERT_EQ(read.size(), 2);
    for (const QString &text : read)
        ASSERT_FALSE(text.contains(QStringLiteral("typed"))) << text.toStdString();

    ASSERT_NO_FATAL_FAILURE(typeOver(0, QStringLiteral("7")));
    ASSERT_EQ(stored(0), 7);
    const QStringList typed = idTexts(ids);
    ASSERT_EQ(typed.size(), 2);
    EXPECT_TRUE(typed[0].startsWith(QStringLiteral("# The table holds values typed in the window"))) << typed[0].toStdString();
    EXPECT_TRUE(typed[1].startsWith(QStringLiteral("* The table holds values typed in the window"))) << typed[1].toStdString();

    grid->setFocus();
    const EditItems edit = editItems(window());
    ASSERT_TRUE(edit.canUndo);
    clickMenuPath(window(), QStringLiteral("&Edit"), {edit.undo});
    ASSERT_EQ(bits(stored(0)), bits(4111111111111111.0)) << stored(0);
    EXPECT_EQ(idTexts(ids), read) << "the file's values stand again";
    keepPicture(window(), QStringLiteral("grid_typed_value_undone.png"));

    const EditItems undone = editItems(window());
    ASSERT_TRUE(undone.canRedo);
    clickMenuPath(window(), QStringLiteral("&Edit"), {undone.redo});
    ASSERT_EQ(stored(0), 7);
    EXPECT_EQ(idTexts(ids), typed);
}

// Saved with File ▸ Save and reopened as a user reopens a document, every
// number is the file's double, bit for bit, and every cell shows what it
// showed: the tiny with an exponent, zero without a sign.
TEST_F(RecordsGridRoundTripTest, SavedAndReopenedTheCellsHoldAndShowTheSameNumbers)
{
    ASSERT_NO_FATAL_FAILURE(openNumbers());
    for (int row = 0; row < k_rows; ++row)
        openAndReturn(row);
    const QString package = dir.filePath(QStringLiteral("values.ostrel"));
    whenSavePanelShowsChoose(window(), package, QStringLiteral("save_panel"));
    pressShortcut(window(), QKeySequence::Save);
    ASSERT_TRUE(QFileInfo::exists(QDir(package).filePath(QStringLiteral("Storage-006.sqlite"))));
    document->close();
    QCoreApplication::processEvents();

    document = openTestDocument(controller, package);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->isDocumentEdited());
    clickToolbarItem(document, QStringLiteral("raw_data"));
    auto *pane = document->paneOf<DSRecordsViewDelegate>();
    ASSERT_NE(pane, nullptr);
    grid = pane->records_table();
    ids = ds_object_cast<DSNumericDataColumn>(document->active_table()->columnAtIndex(0));
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), k_rows);
    expectTheFilesIds("saved and reopened");
    for (int row = 0; row < k_rows; ++row)
        EXPECT_EQ(shown(row), QString::fromLatin1(k_numbers[row].shown)) << k_numbers[row].csv;
    keepPicture(window(), QStringLiteral("grid_tiny_values_reopened.png"));
}

// Times shown to the minute keep their seconds and fractions, and their
// precision, through Return and a cut pasted back; a text cell without a
// value (shown "-") opens empty and stays without one.
TEST_F(RecordsGridRoundTripTest, TimesKeepTheirSecondsAndTextsTheirMissingValues)
{
    ASSERT_NO_FATAL_FAILURE(open("when,note\n"
                                 "2024-03-01 13:05:09.25,a\n"
                                 "2024-03-02 10:00,\n"
                                 "2024-03-02T10:00:07,c\n"
                                 "2024-03-04,d\n"));
    DSTable *table = document->active_table();
    auto *when = dynamic_cast<DSTimeColumn *>(table->columnAtIndex(0));
    ASSERT_NE(when, nullptr) << "the times are times";
    const int rows = grid->model()->rowCount();
    const auto times = [&] {
        std::vector<Time> read;
        for (int row = 0; row < rows; ++row) {
            Time time{NAN, NAN};
            EXPECT_TRUE(when->readTimeValue(row, &time.value, &time.interval)) << row;
            read.push_back(time);
        }
        return read;
    };
    const std::vector<Time> imported = times();
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[0].interval, 1) << "the file gives the seconds";
    EXPECT_TRUE(shown(0).contains(QLatin1String("1:05")) && !shown(0).contains(QLatin1String("09")))
        << "shown to the minute: " << shown(0).toStdString();
    EXPECT_EQ(shown(1, 2), QStringLiteral("-"));

    for (int row = 0; row < rows; ++row)
        for (int column = 1; column <= 2; ++column)
            openAndReturn(row, column);
    EXPECT_EQ(times(), imported) << "after Return in each cell";
    EXPECT_TRUE(table->columnAtIndex(1)->valueText(1).isNull()) << "still no text";
    EXPECT_EQ(shown(1, 2), QStringLiteral("-"));

    ASSERT_NO_FATAL_FAILURE(cutAndPasteBack());
    EXPECT_EQ(times(), imported) << "cut and pasted back";
    EXPECT_TRUE(table->columnAtIndex(1)->valueText(1).isNull()) << "still no text";
    EXPECT_EQ(table->columnAtIndex(1)->valueText(2), QStringLiteral("c"));
}

// A cell's editor closed with Return and nothing typed is no edit, in each
// kind and for a cell without a value: no undo step, no edited mark, the
// values as they were. A value typed over one still is.
TEST_F(RecordsGridRoundTripTest, ReturnWithNothingTypedChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(open("id,when,note\n"
                                 "4111111111111111,2024-03-01 13:05:09.25,a\n"
                                 ",2024-03-02 10:00,\n"
                                 "0.30000000000000004,,c\n"));
    DSUndoManager *undo = document->active_table()->managedObjectContext()->undoManager();
    ASSERT_NE(undo, nullptr);
    const quint64 mark = undo->stateMark();
    const bool couldUndo = undo->canUndo(), edited = document->isDocumentEdited();
    const QString undoName = undo->undoActionName();
    const int rows = grid->model()->rowCount();
    ASSERT_EQ(rows, 3);
    QStringList before;
    for (int row = 0; row < rows; ++row)
        for (int column = 1; column <= 3; ++column)
            before << shown(row, column);
    for (int row = 0; row < rows; ++row)
        for (int column = 1; column <= 3; ++column) {
            openAndReturn(row, column);
            EXPECT_EQ(undo->stateMark(), mark) << "Return in row " << row << ", column " << column;
        }
    EXPECT_EQ(undo->canUndo(), couldUndo);
    EXPECT_EQ(undo->undoActionName(), undoName);
    EXPECT_EQ(document->isDocumentEdited(), edited);
    EXPECT_EQ(window()->isWindowModified(), edited);
    QStringList after;
    for (int row = 0; row < rows; ++row)
        for (int column = 1; column <= 3; ++column)
            after << shown(row, column);
    EXPECT_EQ(after, before);

    QLineEdit *editor = doubleClick(2, 3);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("d"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_NE(undo->stateMark(), mark) << "a typed value is an edit";
    EXPECT_TRUE(undo->canUndo());
    EXPECT_EQ(shown(2, 3), QStringLiteral("d"));
}

// A date typed into a cell that names a day its month does not have is
// missing, as any text the grid cannot read is, never the day it would
// carry over to: in the ISO and M/D/Y forms, with a time of day, and in the
// form the grid shows the column's date-times in ("2/28/2023, 10:00 AM",
// which the column's own format reads); 29 February of a leap year is
// stored as its day, in each form.
TEST_F(RecordsGridRoundTripTest, ATypedDayThatDoesNotExistIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(open("when\n2023-02-28 10:00\n2024-02-28 10:00\n2024-03-01\n2024-03-02\n2024-03-03\n"
                                 "2024-03-04\n2024-03-05\n2024-03-06\n2024-03-07\n2024-03-08\n"));
    auto *when = dynamic_cast<DSTimeColumn *>(document->active_table()->columnAtIndex(0));
    ASSERT_NE(when, nullptr) << "the dates are times";
    // The grid's own text of a time on 28 February, made the 29th, as a
    // user types it (a plain space for the narrow one before "AM").
    const auto shown29 = [&](int row) {
        return shown(row).replace(QStringLiteral("28"), QStringLiteral("29")).replace(QChar(0x202F), u' ');
    };
    ASSERT_TRUE(shown29(0).startsWith(QStringLiteral("2/29/2023, "))) << shown(0).toStdString();
    const double leapDay = 730857600; // 2024-02-29 00:00 GMT, as R's ISOdatetime counts it
    const struct
    {
        int row;
        QString typed;
        double value;
    } cases[] = {
        {2, QStringLiteral("2023-02-29"), NAN},
        {3, QStringLiteral("2/30/2024"), NAN},
        {4, QStringLiteral("2023-04-31 10:00"), NAN},
        {5, shown29(0), NAN},
        {6, shown29(1), leapDay + 10 * 3600},
        {7, QStringLiteral("2024-02-29"), leapDay},
        {8, QStringLiteral("2/29/2024 1:00 PM"), leapDay + 13 * 3600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ASSERT_NO_FATAL_FAILURE(typeOver(c.row, c.typed));
        double value = NAN, interval = 0;
        const bool held = when->readTimeValue(c.row, &value, &interval);
        if (std::isnan(c.value)) {
            EXPECT_FALSE(held && !std::isnan(value)) << "stored as " << shown(c.row).toStdString();
            EXPECT_EQ(shown(c.row), QString());
        } else {
            EXPECT_TRUE(held);
            EXPECT_EQ(value, c.value) << shown(c.row).toStdString();
        }
    }
    keepPicture(window(), QStringLiteral("grid_typed_days_that_do_not_exist.png"));
}
