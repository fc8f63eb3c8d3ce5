// The compose-date and compose-time sheets of a real document window
// offscreen, opened from the Table menu and from Edit Definition: what
// they offer, and the columns they make checked against R's calendar
// (ISOdate, seq, difftime, strptime).
#include "time_column_test_support.h"

#include "derived/DSTimeCompositionColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/window/DSStatDocumentWindow.h"

#include "../../support/ds_oracles.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

using ComposeSheetsTest = TimeColumnWindowTest;

// Runs an R script of the oracles folder on line(i) of every row i that
// has one ("" for a row left out, which must come out missing); R's
// numbers by row, none for the rows left out. Nothing when R failed (why
// in *error).
std::optional<std::vector<std::vector<double>>> rowsByR(const QString &rscript, const char *script, size_t n,
                                                        const std::function<QByteArray(size_t)> &line,
                                                        QString *error)
{
    // Rows without a line are never sent, so the answers R gives come back closer together than
    // the rows. The vector asked remembers which row each sent line stood for. With rows 0 and 2
    // of three sent, asked is {0, 2}, the second answer goes to row 2, and row 1 keeps its empty
    // vector.
    QByteArray lines;
    std::vector<size_t> asked;
    for (size_t i = 0; i < n; ++i)
        if (const QByteArray l = line(i); !l.isEmpty()) {
            // The callback must end its line with a newline itself, since nothing is added here.
            // Without it two rows would run together into one line.
            lines += l;
            asked.push_back(i);
        }
    // The folder is deleted when this object goes out of scope, so it has to live until R has run.
    QTemporaryDir dir;
    QFile input(dir.filePath(QStringLiteral("input.txt")));
    // A short write counts as a failure too. Otherwise R would be asked about fewer rows than were
    // meant.
    if (!input.open(QIODevice::WriteOnly) || input.write(lines) != lines.size()) {
        *error = QStringLiteral("cannot write the input");
        return std::nullopt;
    }
    // QFile buffers what is written. Closing it here puts all lines on disk before the R process
    // opens the file by name.
    input.close();
    const auto output = runOracle(rscript, {oracleScript(script), input.fileName()}, {}, error);
    if (!output)
        return std::nullopt;
    const std::vector<std::vector<double>> answers = numberLines(*output);
    // Answers are matched to rows by their order alone, so one missing or extra line would shift
    // the rows after it. A differing count is therefore an error and not a partial result.
    if (answers.size() != asked.size()) {
        *error = QStringLiteral("R answered %1 lines for %2").arg(answers.size()).arg(asked.size());
        return std::nullopt;
    }
    // Each row starts as an empty vector, which is how expectComposedRows recognises a row that
    // must be missing.
    std::vector<std::vector<double>> rows(n);
    for (size_t k = 0; k < asked.size(); ++k)
        rows[asked[k]] = answers[k];
    return rows;
}

// The column's rows against R's: missing where R has no row or NA, else
// R's first number exactly, with the interval wantInterval(R's row).
void expectComposedRows(DSColumn *column, const std::vector<std::vector<double>> &expected,
                        const std::function<double(const std::vector<double> &)> &wantInterval)
{
    std::vector<double> intervals;
    const std::vector<double> got = timeValues(column, &intervals);
    // The loop indexes both vectors by the same row, so their lengths have to agree first. A
    // failed assertion leaves this helper but not the test that called it.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const std::vector<double> &want = expected[i];
        // The emptiness test must come first, because want[0] does not exist for a row that R was
        // not asked about.
        if (want.empty() || std::isnan(want[0])) {
            EXPECT_TRUE(std::isnan(got[i])) << "row " << i << " is " << got[i];
            continue;
        }
        // No tolerance is needed, as the values are whole seconds, which a double holds exactly.
        EXPECT_EQ(got[i], want[0]) << "row " << i;
        // wantInterval is called just for rows where R gave a number. A callback may therefore
        // read want[1] without checking for a missing row, provided the script prints a second
        // number.
        EXPECT_EQ(intervals[i], wantInterval(want)) << "row " << i;
    }
}

bool within(double x, double lo, double hi)
{
    // NaN fails both comparisons and gives false, so a value that passes can be converted to an
    // integer. A fraction fails the last test: 2.5 is not equal to its whole part 2.
    return x >= lo && x <= hi && x == std::trunc(x);
}

// Parts of the date compositions by row: four-digit year, two-digit year,
// quarter, month, day of month, ISO week, day count. Out-of-range and
// non-whole parts make rows missing.
struct DateParts
{
    // Row 6 has no year and must be missing in each composition that reads this column. 1900 and
    // 2100 are no leap years although they divide by four, while 2020 and 2024 are.
    std::vector<double> Y{2023, 2024, 2020, 2021, 2023, 1999, NAN, 2024, 1900, 2100};
    // 29 and 30 lie on either side of the start of the first hundred-year window tested below, 49
    // and 50 on either side of the second. 2.5 and 100 are no two-digit years.
    std::vector<double> YY{29, 30, 99, 0, 45, 7, 49, 50, 2.5, 100};
    std::vector<double> Q{4, 1, 2, 3, 4, 5, 1, 0, 2, 3};
    // 13 and 0 are no months. 2.5 is missing for the month alone but counts as 2 once a day of
    // month is used, so the same row checks both rules.
    std::vector<double> M{2, 2, 12, 1, 2, 13, 6, 2, 2.5, 0};
    std::vector<double> D{29, 29, 31, 31, 30, 1, 15, 28, 1, 1};
    // 2020 has 53 ISO weeks, but 2021 and 2024 have 52. Week 53 is still put to R for those years,
    // so the expected result is R's and is not decided in this test.
    std::vector<double> W{1, 53, 53, 53, 52, 0, 10, 1, 1, 53};
    // 366 is the last day of 2024, and 60 in 2020 is 29 February (31 + 29). 400 in 1999 and
    // 3650000 in 2100 run past the end of their year and are still put to R. The two zeros are
    // below the first day.
    std::vector<double> N{1, 366, 60, 0, 365, 400, 10, 1, 59, 3650000};
};

TEST_F(ComposeSheetsTest, DateCompositionsEqualRsCalendar)
{
    DS_SKIP_ORACLE_UNDER_THREAD_SANITIZER();
    DS_FIND_ORACLE(rscript, "Rscript");
    const DateParts p;
    DSColumn *Y = addNumericColumn(table, QStringLiteral("Y"), p.Y);
    addNumericColumn(table, QStringLiteral("YY"), p.YY);
    addNumericColumn(table, QStringLiteral("Q"), p.Q);
    DSColumn *M = addNumericColumn(table, QStringLiteral("M"), p.M);
    addNumericColumn(table, QStringLiteral("D"), p.D);
    addNumericColumn(table, QStringLiteral("W"), p.W);
    addNumericColumn(table, QStringLiteral("N"), p.N);
    addTextColumn(table, QStringLiteral("T"), {"a"});
    const size_t n = p.Y.size();
    table->setNum_records(qint64(n));

    // The sheet's choices; the year and sub-year of each row for R ("" for
    // a row that must be missing); the column's name.
    struct Case
    {
        const char *what;
        // fill works the controls of the sheet that is already up. It must not save, because the
        // loop takes its picture and presses the button afterwards.
        std::function<void()> fill;
        // This states again, apart from the column's own code, which parts are valid. A row the
        // column wrongly accepts or rejects then shows up as a difference.
        std::function<QByteArray(size_t)> rLine;
        const char *name;
        // Further checks of the values and intervals.
        std::function<void(const std::vector<double> &, const std::vector<double> &)> also = {};
    };
    const auto year4 = [&] {
        // The cell comes first because the pop-up is disabled while the constant year is chosen,
        // as the next test checks.
        clickCell("year_matrix", 4);
        choose("four_digit_year_button", QStringLiteral("Y"));
    };
    // Used before y4 in each condition, so the missing year in row 6 is never converted to an
    // integer.
    const auto ok4 = [&](size_t i) { return within(p.Y[i], 0, 9999); };
    const auto y4 = [&](size_t i) { return QByteArray::number(qint64(p.Y[i])); };
    // Builds "kind year part day" with a newline. The month and day of row 1 give "monthday 2024 2
    // 29". Kinds without a day send 0 there, and the conversion to an integer cuts any fraction.
    const auto line = [](const char *kind, const QByteArray &year, double part, double day = 0) -> QByteArray {
        return QByteArray(kind) + ' ' + year + ' ' + QByteArray::number(qint64(part)) + ' ' +
               QByteArray::number(qint64(day)) + '\n';
    };
    const Case cases[] = {
        {"year alone", [&] { year4(); },
         [&](size_t i) { return ok4(i) ? line("year", y4(i), 0) : QByteArray(); }, "date(Y)"},
        {"quarter",
         [&] {
             year4();
             // The ids of these cells follow how many parts a year has: 4 for quarters, 12 for
             // months, 52 for weeks, 365 for days. The id 0 is the year without a smaller part.
             clickCell("subyear_matrix", 4);
             choose("quarter_button", QStringLiteral("Q"));
         },
         [&](size_t i) { return ok4(i) && within(p.Q[i], 1, 4) ? line("quarter", y4(i), p.Q[i]) : QByteArray(); },
         "date(Y, Q)",
         [](const auto &v, const auto &iv) {
             EXPECT_EQ(v[0], since2001(2023, 10, 1));
             // October, November and December have 31 + 30 + 31 = 92 days, and 92 × 86400 seconds
             // is 7948800.
             EXPECT_EQ(iv[0], 7948800) << "the fourth quarter of 2023 lasts 92 days";
         }},
        {"month",
         [&] {
             year4();
             clickCell("subyear_matrix", 12);
             choose("month_button", QStringLiteral("M"));
         },
         [&](size_t i) { return ok4(i) && within(p.M[i], 1, 12) ? line("month", y4(i), p.M[i]) : QByteArray(); },
         "date(Y, M)"},
        {"month and day",
         [&] {
             year4();
             clickCell("subyear_matrix", 12);
             choose("month_button", QStringLiteral("M"));
             // The day of month has no cell of its own. It is a checkbox on top of the month cell,
             // and its pop-up stays disabled until the box is ticked.
             QTest::mouseClick(control<QCheckBox>("day_of_month_checkbox"), Qt::LeftButton);
             choose("day_of_month_button", QStringLiteral("D"));
         },
         // R answers NA for a day the month does not have (2023-02-29); a
         // fractional month is cut to its whole part.
         [&](size_t i) {
             // Row 8 has month 2.5 and is sent as "monthday 1900 2 1". Months 13 and 0 are still
             // left out. The day is not checked here, so 30 February 2023 in row 4 goes to R as
             // well.
             return ok4(i) && std::trunc(p.M[i]) >= 1 && std::trunc(p.M[i]) <= 12
                        ? line("monthday", y4(i), std::trunc(p.M[i]), p.D[i])
                        : QByteArray();
         },
         "date(Y, M, D)",
         [](const auto &v, const auto &) {
             EXPECT_TRUE(std::isnan(v[0])) << "2023-02-29 does not exist";
             EXPECT_EQ(v[1], since2001(2024, 2, 29));
         }},
        {"ISO week",
         [&] {
             year4();
             clickCell("subyear_matrix", 52);
             choose("week_button", QStringLiteral("W"));
         },
         [&](size_t i) { return ok4(i) && within(p.W[i], 1, 53) ? line("week", y4(i), p.W[i]) : QByteArray(); },
         "date(Y, W)"},
        {"day count",
         [&] {
             year4();
             clickCell("subyear_matrix", 365);
             choose("day_of_year_button", QStringLiteral("N"));
         },
         [&](size_t i) {
             // The upper limit is far above 366, so a count beyond the year's end is no reason for
             // a missing row. Row 9 sits exactly on the limit.
             return ok4(i) && within(p.N[i], 1, 3650000) ? line("daycount", y4(i), p.N[i]) : QByteArray();
         },
         "date(Y, N)"},
        {"two-digit years from 1930",
         [&] {
             clickCell("year_matrix", 2);
             choose("two_digit_year_button", QStringLiteral("YY"));
             EXPECT_EQ(control<QSpinBox>("two_digit_year_start_field")->value(), 1930);
             EXPECT_EQ(control<QLineEdit>("two_digit_year_end_field")->text(), QStringLiteral("2029"));
         },
         [&](size_t i) {
             const double yy = p.YY[i];
             // The window runs from 1930 to 2029, so 0 to 29 belong to the 2000s and 30 to 99 to
             // the 1900s: 7 becomes 2007 and 99 becomes 1999.
             return within(yy, 0, 99) ? line("year", QByteArray::number(qint64(yy < 30 ? 2000 + yy : 1900 + yy)), 0)
                                      : QByteArray();
         },
         "date(YY)",
         [](const auto &v, const auto &) {
             EXPECT_EQ(v[0], since2001(2029, 1, 1)) << "29 is 2029";
             EXPECT_EQ(v[1], since2001(1930, 1, 1)) << "30 is 1930";
         }},
        {"two-digit years to 2049",
         [&] {
             clickCell("year_matrix", 2);
             choose("two_digit_year_button", QStringLiteral("YY"));
             QLineEdit *end = control<QLineEdit>("two_digit_year_end_field");
             end->setText(QStringLiteral("2049"));
             // setText does not emit editingFinished, which Qt sends when a user presses Return or
             // leaves the field. It is sent by hand here so that the sheet takes the new end year.
             Q_EMIT end->editingFinished();
             // The window always spans a hundred years, so moving its end to 2049 moves its start
             // to 2049 - 99 = 1950.
             EXPECT_EQ(control<QSpinBox>("two_digit_year_start_field")->value(), 1950);
         },
         [&](size_t i) {
             const double yy = p.YY[i];
             // The border has moved by twenty years: 49 is now 2049 and 50 is 1950. 30 and 45,
             // which were 1930 and 1945 before, become 2030 and 2045.
             return within(yy, 0, 99) ? line("year", QByteArray::number(qint64(yy < 50 ? 2000 + yy : 1900 + yy)), 0)
                                      : QByteArray();
         },
         "date(YY)"},
        {"constant year",
         [&] {
             // No year cell is clicked, since a new sheet starts on the constant year. Row 6,
             // which has no year in Y, gets a date here because only its month is read.
             control<QLineEdit>("constant_year_field")->setText(QStringLiteral("2024"));
             clickCell("subyear_matrix", 12);
             choose("month_button", QStringLiteral("M"));
         },
         [&](size_t i) { return within(p.M[i], 1, 12) ? line("month", "2024", p.M[i]) : QByteArray(); },
         "date(2024, M)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Selected afresh for each case, because saving leaves the new column selected. M has to
        // be the last one, as the new column's place is counted from it.
        select({Y, M});
        chooseTableCommand(QStringLiteral("New Date Column..."));
        ASSERT_TRUE(sheetUp());
        EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("ComposeDateColumnSheet"));
        // A new column: a constant year, January 1.
        EXPECT_EQ(matrix("year_matrix")->checkedId(), 1);
        EXPECT_EQ(matrix("subyear_matrix")->checkedId(), 0);
        c.fill();
        if (QString::fromLatin1(c.what) == QLatin1String("month and day"))
            keepPicture(sheetUp()->sheet(), QStringLiteral("compose_date_sheet.png"));
        clickButton("save_button");
        ASSERT_FALSE(sheetUp());
        // After the last offered column, selected.
        auto *made = dynamic_cast<DSTimeCompositionColumn *>(table->columnAtIndex(M->index() + 1));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name(), QString::fromLatin1(c.name));
        EXPECT_EQ(table->column_selection()->columns(), QList<DSColumn *>{made});

        QString error;
        const auto expected = rowsByR(rscript, "composed_dates.R", n, c.rLine, &error);
        if (!expected)
            DS_ORACLE_FAILED("R failed: " << error.toStdString());
        // R's second number is the length of that row's period. It differs from row to row, for
        // instance 29 days for February 2024 and 31 for December 2020.
        expectComposedRows(made, *expected, [](const std::vector<double> &want) { return want[1]; });
        // Most cases leave this function empty, and calling an empty std::function would throw.
        if (c.also) {
            std::vector<double> intervals;
            const std::vector<double> got = timeValues(made, &intervals);
            c.also(got, intervals);
        }
        // The column is taken out of the table and then deleted from the context. The next case
        // thus finds the original columns again, and its own column right after M.
        document->managedObjectContext()->deleteObject(table->removeColumnFromIndex(made->index()));
    }
}

TEST_F(ComposeSheetsTest, TheDateSheetOffersTheSelectionFirstAndShowsASavedColumnAgain)
{
    DSColumn *Y = addNumericColumn(table, QStringLiteral("Y"), {2023, 2024});
    DSColumn *M = addNumericColumn(table, QStringLiteral("M"), {2, 2});
    addNumericColumn(table, QStringLiteral("D"), {29, 29});
    addTextColumn(table, QStringLiteral("T"), {"a", "b"});
    table->setNum_records(2);
    select({Y, M});
    chooseTableCommand(QStringLiteral("New Date Column..."));
    ASSERT_TRUE(sheetUp());
    // The separator reads as an empty text, like the blank first item. Y and M are listed twice,
    // as selected and among all numeric columns. T is a text column and does not appear.
    QStringList listed;
    for (int i = 0; i < popup("month_button")->count(); ++i)
        listed << popup("month_button")->itemText(i);
    // The blank item, the selection, a separator, every numeric column.
    EXPECT_EQ(listed, (QStringList{"", "Y", "M", "", "Y", "M", "D"}));
    // A constant year: only its field is enabled among the year controls.
    EXPECT_TRUE(control<QLineEdit>("constant_year_field")->isEnabled());
    EXPECT_FALSE(popup("four_digit_year_button")->isEnabled());
    EXPECT_FALSE(popup("month_button")->isEnabled());
    clickCell("year_matrix", 4);
    choose("four_digit_year_button", QStringLiteral("Y"));
    clickCell("subyear_matrix", 12);
    EXPECT_TRUE(popup("month_button")->isEnabled());
    EXPECT_FALSE(popup("day_of_month_button")->isEnabled());
    choose("month_button", QStringLiteral("M"));
    QTest::mouseClick(control<QCheckBox>("day_of_month_checkbox"), Qt::LeftButton);
    EXPECT_TRUE(popup("day_of_month_button")->isEnabled());
    choose("day_of_month_button", QStringLiteral("D"));
    clickButton("save_button");
    auto *made = dynamic_cast<DSTimeCompositionColumn *>(columnNamed("date(Y, M, D)"));
    ASSERT_TRUE(made);
    // 13 is the month cell, 12, with the day of month ticked. It is the stored form of two
    // controls and not the id of a cell.
    EXPECT_EQ(made->subyear_input_type(), 13);
    // 2023-02-29 does not exist; 2024-02-29 does.
    const std::vector<double> got = timeValues(made);
    EXPECT_TRUE(std::isnan(got[0]));
    EXPECT_EQ(got[1], since2001(2024, 2, 29));

    // Edit Definition shows it again: month with the day of month.
    chooseColumnCommand(QStringLiteral("Edit Variable Definition..."));
    // The sheet opens on the selected column, which after saving is the one just made.
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("ComposeDateColumnSheet"));
    EXPECT_EQ(matrix("year_matrix")->checkedId(), 4);
    // The stored 13 is split again into cell 12 and the ticked checkbox.
    EXPECT_EQ(matrix("subyear_matrix")->checkedId(), 12);
    EXPECT_TRUE(control<QCheckBox>("day_of_month_checkbox")->isChecked());
    EXPECT_TRUE(popup("day_of_month_button")->isEnabled());
    EXPECT_EQ(popup("day_of_month_button")->currentText(), QStringLiteral("D"));
    EXPECT_EQ(popup("four_digit_year_button")->currentText(), QStringLiteral("Y"));
    // Turned into a month alone and saved: the same column, redefined.
    QTest::mouseClick(control<QCheckBox>("day_of_month_checkbox"), Qt::LeftButton);
    clickButton("save_button");
    // The same pointer under a new name shows that saving changed the column in place and did not
    // replace it. The name follows the new definition.
    EXPECT_EQ(columnNamed("date(Y, M)"), made);
    // Without the day the first row has a value again: 2023-02-29 was missing, but February 2023
    // starts on the 1st like any month.
    EXPECT_EQ(timeValues(made), (std::vector<double>{since2001(2023, 2, 1), since2001(2024, 2, 1)}));
    // Cancel leaves it alone.
    select({made});
    chooseColumnCommand(QStringLiteral("Edit Variable Definition..."));
    clickCell("subyear_matrix", 0);
    // Cell 0 was chosen in the sheet but not saved, so the column must keep type 12. The table
    // still holds Y, M, D, T and the one made column.
    clickButton("cancel_button");
    EXPECT_EQ(made->subyear_input_type(), 12);
    EXPECT_EQ(table->columns().size(), 5);
}

TEST_F(ComposeSheetsTest, TimeCompositionsEqualRsClock)
{
    DS_SKIP_ORACLE_UNDER_THREAD_SANITIZER();
    DS_FIND_ORACLE(rscript, "Rscript");
    // Hours on both clocks, halves of the day as texts and as labelled
    // codes, minutes and days.
    const std::vector<double> h12{12, 12, 1, 0, 13, 11, 7, 12, 3, 5};
    // The first letter decides, in either case, so "P.M." and "a" are valid. "x" and the empty
    // text name no half and make their rows missing.
    const std::vector<const char *> half{"AM", "PM", "pm", "AM", "PM", "P.M.", "a", "x", "", "am"};
    // 3 has no label among the categories set below and NaN is no code, so rows 7 and 8 are
    // missing.
    const std::vector<double> code{1, 2, 2, 1, 2, 2, 1, 3, NAN, 1};
    // 24 and -1 lie outside 0 to 23, and 7.5 is not a whole hour.
    const std::vector<double> h24{0, 12, 13, 23, 24, 14, 7.5, -1, 3, 18};
    const std::vector<double> minute{0, 5, 0, 59, 0, 5, 30, 60, 1.5, 45};
    // The days run from 1998-01-10 to 2025-10-19. The first lies before 2001 and is negative, so
    // the counting is checked on both sides of zero.
    std::vector<double> days;
    for (int k = 0; k < 10; ++k)
        days.push_back(since2001(1998 + 3 * k, 1 + k, 10 + k));
    DSColumn *H12 = addNumericColumn(table, QStringLiteral("H12"), h12);
    addTextColumn(table, QStringLiteral("half"), half);
    DSNumericDataColumn *halfCode = addNumericColumn(table, QStringLiteral("halfcode"), code);
    // Being categorical with labels is what brings this numeric column into the AM/PM pop-up.
    // Plain numbers such as H12 are not offered there, as the end of this test checks.
    halfCode->setTreat_as_categories(true);
    halfCode->setCategoryLabel(QStringLiteral("am"), 1.0);
    halfCode->setCategoryLabel(QStringLiteral("pm"), 2.0);
    addNumericColumn(table, QStringLiteral("H24"), h24);
    addNumericColumn(table, QStringLiteral("MIN"), minute);
    addTimeColumn(table, QStringLiteral("day"), days, 86400);
    const size_t n = h12.size();
    table->setNum_records(qint64(n));
    // Turns seconds since 2001 back into an ISO date for R. UTC keeps the local time zone and its
    // clock changes from moving a midnight to a neighbouring day.
    const auto dayText = [&](size_t i) {
        return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(days[i])).date()
            .toString(Qt::ISODate).toLatin1();
    };
    // The half of the day a row's text or code names, "" for neither.
    const auto halfOf = [&](size_t i, bool fromCode) -> QByteArray {
        if (fromCode)
            return code[i] == 1 ? "AM" : code[i] == 2 ? "PM" : "";
        // An empty text still has its terminating zero character, so reading the first character
        // is valid and matches neither letter.
        const char first = half[i][0];
        return first == 'A' || first == 'a' ? "AM" : first == 'P' || first == 'p' ? "PM" : "";
    };
    const auto whole = [](double x, double lo, double hi) { return within(x, lo, hi); };

    struct Case
    {
        const char *what;
        std::function<void()> fill;
        // R's line for a row, "" for a row that must be missing.
        std::function<QByteArray(size_t)> rLine;
        const char *name;
        bool timeOfDay;
    };
    const Case cases[] = {
        {"24-hour clock and minute",
         [&] {
             choose("hour24_button", QStringLiteral("H24"));
             choose("minute_button", QStringLiteral("MIN"));
         },
         [&](size_t i) {
             // R's line is the date, hour, minute and half of the day, with "-" for the 24-hour
             // clock. Row 1 gives "2001-01-01 12 5 -". A time of day uses the first day of the
             // count, which adds nothing to the seconds since midnight.
             return whole(h24[i], 0, 23) && whole(minute[i], 0, 59)
                        ? "2001-01-01 " + QByteArray::number(qint64(h24[i])) + ' ' +
                              QByteArray::number(qint64(minute[i])) + " -\n"
                        : QByteArray();
         },
         "time(H24, MIN)", true},
        {"12-hour clock with texts on a day",
         [&] {
             // The 12-hour cell must come first, since the AM/PM pop-up is disabled on the 24-hour
             // clock. The same holds below for the date cell and its pop-up.
             clickCell("hour_matrix", 12);
             choose("hour12_button", QStringLiteral("H12"));
             choose("am_pm_button", QStringLiteral("half"));
             choose("minute_button", QStringLiteral("MIN"));
             clickCell("date_matrix", 1);
             choose("date_button", QStringLiteral("day"));
         },
         [&](size_t i) {
             // Row 0 gives "1998-01-10 12 0 AM", which is midnight, and row 1 has 12 PM, just
             // after noon. These are the hours where the 12-hour clock does not simply add twelve.
             const QByteArray h = halfOf(i, false);
             return whole(h12[i], 1, 12) && whole(minute[i], 0, 59) && !h.isEmpty()
                        ? dayText(i) + ' ' + QByteArray::number(qint64(h12[i])) + ' ' +
                              QByteArray::number(qint64(minute[i])) + ' ' + h + '\n'
                        : QByteArray();
         },
         "time(H12, half, MIN, day)", false},
        {"12-hour clock with labelled codes",
         [&] {
             clickCell("hour_matrix", 12);
             choose("hour12_button", QStringLiteral("H12"));
             choose("am_pm_button", QStringLiteral("halfcode"));
         },
         [&](size_t i) {
             // Without a minute column the minute sent is 0, so rows with a bad minute, such as
             // 60, are not missing for that reason here.
             const QByteArray h = halfOf(i, true);
             return whole(h12[i], 1, 12) && !h.isEmpty()
                        ? "2001-01-01 " + QByteArray::number(qint64(h12[i])) + " 0 " + h + '\n'
                        : QByteArray();
         },
         "time(H12, halfcode)", true},
    };
    // Unlike the dates, these columns stay in the table. Each new one goes right after H12 and
    // pushes the earlier ones along, and the one with a day is opened again after the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        select({H12});
        chooseTableCommand(QStringLiteral("New Time Column..."));
        ASSERT_TRUE(sheetUp());
        EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("ComposeTimeColumnSheet"));
        // A new column: the 24-hour clock, a time of day.
        EXPECT_EQ(matrix("hour_matrix")->checkedId(), 24);
        EXPECT_EQ(matrix("date_matrix")->checkedId(), 0);
        EXPECT_FALSE(popup("date_button")->isEnabled());
        EXPECT_FALSE(popup("am_pm_button")->isEnabled());
        c.fill();
        if (!c.timeOfDay)
            keepPicture(sheetUp()->sheet(), QStringLiteral("compose_time_sheet.png"));
        clickButton("save_button");
        ASSERT_FALSE(sheetUp());
        auto *made = dynamic_cast<DSTimeCompositionColumn *>(table->columnAtIndex(H12->index() + 1));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name(), QString::fromLatin1(c.name));
        EXPECT_EQ(made->isTimeOfDay(), c.timeOfDay);

        QString error;
        const auto expected = rowsByR(rscript, "composed_times.R", n, c.rLine, &error);
        if (!expected)
            DS_ORACLE_FAILED("R failed: " << error.toStdString());
        // The interval follows the finest part given: a minute when there is a minute column,
        // otherwise a full hour. It is the same for every row, so nothing beyond R's first number
        // is used.
        const double interval = made->has_minute_input() ? 60 : 3600;
        expectComposedRows(made, *expected, [interval](const std::vector<double> &) { return interval; });
    }

    // Edit Definition shows the 12-hour composition on its day again.
    select({columnNamed("time(H12, half, MIN, day)")});
    chooseColumnCommand(QStringLiteral("Edit Variable Definition..."));
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("ComposeTimeColumnSheet"));
    EXPECT_EQ(matrix("hour_matrix")->checkedId(), 12);
    EXPECT_EQ(matrix("date_matrix")->checkedId(), 1);
    EXPECT_EQ(popup("am_pm_button")->currentText(), QStringLiteral("half"));
    EXPECT_EQ(popup("date_button")->currentText(), QStringLiteral("day"));
    EXPECT_TRUE(popup("am_pm_button")->isEnabled());
    // The AM/PM pop-up offers texts and labelled categories only; the date
    // pop-up time columns.
    QStringList halves;
    for (int i = 0; i < popup("am_pm_button")->count(); ++i)
        halves << popup("am_pm_button")->itemText(i);
    EXPECT_EQ(halves, (QStringList{"", "half", "halfcode"}));
    // Saved on the date cell without a date column: a time of day.
    choose("date_button", QString());
    // The date cell is still checked but its pop-up is blank. The missing column decides, so the
    // day also disappears from the name.
    clickButton("save_button");
    auto *edited = dynamic_cast<DSTimeCompositionColumn *>(columnNamed("time(H12, half, MIN)"));
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->relative_time_unit(), 1);
}

} // namespace
