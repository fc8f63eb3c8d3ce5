// A column of values near 1e-10 (1.5e-10, 2.25e-10, 3e-9, -4.75e-10, ...)
// written by R's write.csv, imported as File ▸ Import imports it, and
// read in every pane a user reads it in: the summary's statistics outline
// and picture after a click on the column, the bottom line's tests, the
// covariate picture of its means by region, a pivot of those means, a
// linear model of it built with Build Model (its outline and the legend of
// its coefficient picture), and the Predict view. Each number shown stands for R's value
// (fixtures/tiny_values/make_tiny_values.R) to the last digit it shows,
// and none that is not zero shows as 0 or -0. The numbered axes of every
// picture on the way (the histogram, the cells of the means, the
// scatterplot against x, the coefficient picture, the Predict view's
// response picture) stay readable: each label is the number of its tick,
// whole inside its picture, in one form along its axis.

#include "model_pane_window_support.h"
#include "shown_numbers_support.h"
#include "../../pivot/pivot_pane_driver.h"

#include "model/DSStatisticsQueue.h"
#include "platform/graphics/DSRecordingContext.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSPredictionValueView.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "ui/pictures/DSCoefficientPictureView.h"
#include "ui/pictures/DSPredictionEquationView.h"
#include "ui/pictures/DSResponsePictureView.h"
#include "ui/pictures/DSStatPictureView.h"
#include "ui/pivot/DSPivotViewDelegate.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace tiny_values_test {

// R's values by case and name ("summary/mean", "x/p_value").
std::map<std::string, double> readExpected()
{
    std::map<std::string, double> values;
    for (const auto &row : vrw_test_read_csv(OSTREL_TEST_SOURCE_DIR "/fixtures/tiny_values/tiny_values_expected.csv"))
        values[row.at("case") + "/" + row.at("what")] = std::stod(row.at("value"));
    return values;
}

// One number a pane shows and the R value it stands for.
struct Shown
{
    QString where;
    QString text;
    std::string r;
};

// Whether the labels' numbers grow or shrink with one scale along their
// positions, each within its digits of the line through the first and the
// last: each label is the number of the tick it stands at.
bool standAtTheirTicks(const std::vector<DSRecordedPrimitive> &labels, const std::vector<double> &positions)
{
    const size_t last = labels.size() - 1;
    const double first = numberValue(labels[0].text), end = numberValue(labels[last].text);
    const double scale = (end - first) / (positions[last] - positions[0]);
    if (!(scale != 0) || !std::isfinite(scale))
        return false;
    const double ends = labelTolerance(labels[0].text) + labelTolerance(labels[last].text);
    for (size_t i = 0; i < labels.size(); ++i) {
        const double expected = first + (positions[i] - positions[0]) * scale;
        if (!(std::abs(numberValue(labels[i].text) - expected) <= labelTolerance(labels[i].text) + ends))
            return false;
    }
    return true;
}

// The checks of one axis: every label a number a user can read (zero
// without a sign), whole inside the picture, all in one form (all with an
// exponent or none), each the number of its tick (no non-zero tick reads
// 0), no two alike.
void expectReadableAxis(const QString &where, Axis axis, const DSRect &picture)
{
    std::sort(axis.labels.begin(), axis.labels.end(), [&](const auto &a, const auto &b) {
        return axis.vertical ? a.textOrigin.y < b.textOrigin.y : a.textOrigin.x < b.textOrigin.x;
    });
    QStringList texts;
    for (const DSRecordedPrimitive &label : axis.labels)
        texts << label.text;
    SCOPED_TRACE(QStringLiteral("%1, %2 axis: %3")
                     .arg(where, axis.vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"),
                          texts.join(QStringLiteral(" | ")))
                     .toStdString());
    std::cout << where.toStdString() << (axis.vertical ? " vertical" : " horizontal")
              << " axis: " << texts.join(QLatin1Char(' ')).toStdString() << "\n";
    static const QRegularExpression zero(QStringLiteral("^0(?:\\.0+)?$"));
    int exponents = 0, fixed = 0;
    for (const DSRecordedPrimitive &label : axis.labels) {
        const DSRect box = label.bounds;
        EXPECT_TRUE(isWholeInside(box, picture))
            << '"' << label.text.toStdString() << "\" runs past the picture's edge: x " << box.minX() << " to "
            << box.maxX() << " in " << picture.minX() << " to " << picture.maxX();
        if (numberValue(label.text) == 0)
            EXPECT_TRUE(zero.match(label.text).hasMatch()) << "a zero with a sign: " << label.text.toStdString();
        else
            ++(label.text.contains(QLatin1Char('E')) ? exponents : fixed);
    }
    EXPECT_TRUE(exponents == 0 || fixed == 0) << "labels of one axis in two forms";
    EXPECT_EQ(texts.removeDuplicates(), 0) << "two ticks read alike";
    // A vertical axis's labels stand left-aligned beside their ticks; a
    // horizontal axis's start at their ticks or stand centred on them.
    std::vector<double> lefts, middles;
    for (const DSRecordedPrimitive &label : axis.labels) {
        lefts.push_back(axis.vertical ? label.textOrigin.y : label.textOrigin.x);
        middles.push_back(axis.vertical ? label.textOrigin.y : label.bounds.midX());
    }
    EXPECT_TRUE(standAtTheirTicks(axis.labels, lefts) || standAtTheirTicks(axis.labels, middles))
        << "a label is not the number of its tick";
}

// The first drawn text that starts so; empty when there is none.
QString textStartingWith(const QStringList &texts, const QString &start)
{
    for (const QString &text : texts)
        if (text.startsWith(start))
            return text;
    return {};
}

// The text of a view's row (found by its text in the column titled
// `key`) in the column titled `title`, as the view shows it.
QString cellText(QAbstractItemView *view, const QString &key, const QString &name, const QString &title)
{
    QAbstractItemModel *model = view->model();
    int keyColumn = -1, column = -1;
    for (int section = 0; section < model->columnCount(); ++section) {
        const QString header = model->headerData(section, Qt::Horizontal).toString();
        keyColumn = header == key ? section : keyColumn;
        column = header == title ? section : column;
    }
    for (int row = 0; keyColumn >= 0 && column >= 0 && row < model->rowCount(); ++row)
        if (model->index(row, keyColumn).data().toString() == name)
            return model->index(row, column).data().toString();
    ADD_FAILURE() << "no cell " << title.toStdString() << " of " << name.toStdString();
    return {};
}

class TinyValuesTest : public ModelPaneWindowTest
{
protected:
    // What the window does after a click, and the statistics it asked
    // for off its thread, until nothing is left to do.
    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
            DSStatisticsQueue::waitForIdle();
        }
    }

    // The numbers of the summary pane of the tiny column: its outline's
    // row, the picture's estimated mean and interval ends, the bottom line
    // and its diagnostics.
    void readSummary()
    {
        clickToolbarItem(document, QStringLiteral("summary"));
        auto *summary = document->paneOf<DSSummaryViewDelegate>();
        ASSERT_TRUE(summary);
        ASSERT_NO_FATAL_FAILURE(clickColumnInSummary(summary, column("tiny")));
        settle();
        QTreeView *outline = summary->stats_table();
        const auto cell = [&](const char *title) {
            return cellText(outline, QStringLiteral("Column Name"), QStringLiteral("tiny"), QString::fromUtf8(title));
        };
        const QStringList interval = numbersIn(cell("Confidence Interval"));
        ASSERT_EQ(interval.size(), 2) << cell("Confidence Interval").toStdString();
        shown.insert(shown.end(), {{"summary outline: mean", cell("Mean"), "summary/mean"},
                                   {"summary outline: standard deviation", cell("Standard Deviation"), "summary/sd"},
                                   {"summary outline: standard error", cell("Standard Error of the Mean"), "summary/se"},
                                   {"summary outline: interval's lower end", interval[0], "summary/lower"},
                                   {"summary outline: interval's upper end", interval[1], "summary/upper"},
                                   {"summary outline: minimum", cell("Minimum"), "summary/min"},
                                   {"summary outline: maximum", cell("Maximum"), "summary/max"}});

        const QStringList drawn = drawnTexts(summary->stat_picture(), summary->style());
        const QString sentence = textStartingWith(drawn, QStringLiteral("Estimated mean = "));
        const QStringList mean = numbersIn(sentence);
        ASSERT_EQ(mean.size(), 2) << sentence.toStdString();
        // The interval's ends are labelled under the sentence, lower first.
        const qsizetype at = drawn.indexOf(sentence);
        ASSERT_LE(at + 2, drawn.size() - 1) << drawn.join(QStringLiteral(" | ")).toStdString();
        shown.insert(shown.end(), {{"summary picture: estimated mean", mean[0], "summary/mean"},
                                   {"summary picture: ± half width", mean[1], "summary/half_width"},
                                   {"summary picture: interval's lower end", drawn[at + 1], "summary/lower"},
                                   {"summary picture: interval's upper end", drawn[at + 2], "summary/upper"}});

        checkAxes(QStringLiteral("summary picture"), summary->stat_picture(), summary->style(), 1);

        ASSERT_NO_FATAL_FAILURE(readBottomLine(summary, "statistic", "p_value", "Kolmogorov-Smirnov Test"));
        keepPicture(document->document_window(), QStringLiteral("tiny_values_summary.png"));

        // By region, with the covariate picture of the means: each region's
        // mean and half interval, and the bottom line's analysis of variance.
        ASSERT_NO_FATAL_FAILURE(clickCovariateInSummary(summary, column("region")));
        settle();
        DSCovariateViewDelegate *covariates = summary->covariate_delegate();
        ASSERT_NO_FATAL_FAILURE(clickGraphButton(covariates, QStringLiteral("Means")));
        const QStringList cells = drawnTexts(covariates->covariate_picture(), covariates->style());
        for (const char *name : {"east", "north", "south"}) {
            const qsizetype at = cells.indexOf(QString::fromLatin1(name));
            ASSERT_GE(at, 0) << name << ": " << cells.join(QStringLiteral(" | ")).toStdString();
            ASSERT_LT(at + 1, cells.size());
            const QStringList mean = numbersIn(cells[at + 1]);
            ASSERT_EQ(mean.size(), 2) << cells[at + 1].toStdString();
            const QString where = QStringLiteral("covariate picture: %1's ").arg(QLatin1String(name));
            shown.insert(shown.end(), {{where + QStringLiteral("mean"), mean[0], std::string("pivot/") + name},
                                       {where + QStringLiteral("± half width"), mean[1], std::string("half_width/") + name}});
        }
        checkAxes(QStringLiteral("covariate picture of means"), covariates->covariate_picture(), covariates->style(),
                  1);
        ASSERT_NO_FATAL_FAILURE(readBottomLine(summary, "anova_statistic", "anova_p_value", "ANOVA Test"));
        keepPicture(document->document_window(), QStringLiteral("tiny_values_covariate_means.png"));

        // Against x, with Dots: the scatterplot of tiny (up) by x (across).
        ASSERT_NO_FATAL_FAILURE(clickCovariateInSummary(summary, column("x")));
        settle();
        ASSERT_NO_FATAL_FAILURE(clickGraphButton(covariates, QStringLiteral("Dots")));
        checkAxes(QStringLiteral("covariate scatterplot"), covariates->covariate_picture(), covariates->style(), 2);
        keepPicture(document->document_window(), QStringLiteral("tiny_values_covariate_scatterplot.png"));
    }

    // The covariate pane's graph button of that title.
    static void clickGraphButton(DSCovariateViewDelegate *covariates, const QString &title)
    {
        QAbstractButton *found = nullptr;
        for (QAbstractButton *button :
             covariates->outlets().continuousCovariatesButtonsView->findChildren<QAbstractButton *>())
            found = button->text() == title ? button : found;
        ASSERT_TRUE(found && found->isVisible()) << title.toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
        settle();
    }

    // The numbered axes the picture draws, `count` of them, each readable
    // (expectReadableAxis).
    static void checkAxes(const QString &where, DSStatDocumentSubview *view, DSStyle *style, size_t count)
    {
        const std::vector<DSRecordedPrimitive> texts = drawnTextLines(view, style);
        const std::vector<Axis> axes = axesOf(texts);
        QStringList all;
        for (const DSRecordedPrimitive &text : texts)
            all << text.text;
        EXPECT_EQ(axes.size(), count) << where.toStdString() << ": " << all.join(QStringLiteral(" | ")).toStdString();
        for (const Axis &axis : axes)
            expectReadableAxis(where, axis, view->bounds());
    }

    // The bottom line's test of that name, its statistic and p-value as
    // its diagnostics show them (opened with the info button).
    void readBottomLine(DSSummaryViewDelegate *summary, const char *statistic, const char *p, const char *test)
    {
        DSBottomLineViewDelegate *line = summary->the_bottom_line_delegate();
        QTest::mouseClick(line->outlets().theBottomLineInfoButton, Qt::LeftButton);
        ASSERT_TRUE(line->diagnostics_popover()->isVisible());
        EXPECT_EQ(line->outlets().testNameField->text(), QString::fromLatin1(test));
        const QString where = QStringLiteral("bottom line: %1 ").arg(QString::fromLatin1(test));
        // "D = 0.749", "F(2, 45) = 1.756": the statistic's value follows its
        // name.
        const QString value = line->outlets().statisticValueField->text().section(QStringLiteral(" = "), 1);
        shown.push_back({where + QStringLiteral("statistic"), value, std::string("bottom_line/") + statistic});
        shown.push_back({where + QStringLiteral("p-value"), line->outlets().pValueField->text(),
                         std::string("bottom_line/") + p});
        keepPicture(line->diagnostics_popover(), QStringLiteral("tiny_values_bottom_line_%1.png").arg(QLatin1String(statistic)));
        line->diagnostics_popover()->close();
        QCoreApplication::processEvents();
    }

    // View ▸ Pivot, the mean of tiny by region added.
    void readPivot()
    {
        clickMenuPath(document->document_window(), QStringLiteral("&View"), {QStringLiteral("Pivot")});
        auto *pivot = document->paneOf<DSPivotViewDelegate>();
        ASSERT_TRUE(pivot);
        ASSERT_NO_FATAL_FAILURE(ds_pivot_choose_input(pivot, 0, column("region")));
        ASSERT_NO_FATAL_FAILURE(ds_pivot_select_search_columns(pivot, {column("tiny")}));
        ASSERT_NO_FATAL_FAILURE(ds_pivot_choose_function(pivot, 0));
        QTest::mouseClick(pivot->outlets().pivotFunctionAddButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        for (const char *region : {"east", "north", "south"})
            shown.push_back({QStringLiteral("pivot: mean in %1").arg(QLatin1String(region)),
                             cellText(pivot->pivot_table(), QStringLiteral("region"), QString::fromLatin1(region),
                                      QStringLiteral("mean(tiny)")),
                             std::string("pivot/") + region});
        keepPicture(document->document_window(), QStringLiteral("tiny_values_pivot.png"));
    }

    // Build Model of tiny on x, and the model pane's coefficients.
    void readModel()
    {
        clickSidebarRow(document, table);
        ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("tiny"), {column("x")}));
        QCoreApplication::processEvents();
        QTreeView *terms = pane->explanatory_table();
        ASSERT_TRUE(terms && terms->isVisible());
        // Named pairs, not a structured binding: Clang 14 lets no lambda
        // capture one.
        for (const auto &names : {std::pair{"x", "x"}, std::pair{"(constant)", "(Intercept)"}}) {
            const char *const name = names.first, *const r = names.second;
            const auto cell = [&](const char *title) {
                return cellText(terms, QStringLiteral("Variable"), QString::fromLatin1(name), QString::fromUtf8(title));
            };
            const QString where = QStringLiteral("model pane: %1 ").arg(QLatin1String(name));
            const std::string term = std::string(r) + "/";
            const QStringList interval = numbersIn(cell("95% Confidence Interval"));
            ASSERT_EQ(interval.size(), 2) << cell("95% Confidence Interval").toStdString();
            shown.insert(shown.end(), {{where + QStringLiteral("coefficient"), cell("Coefficient"), term + "estimate"},
                                       {where + QStringLiteral("standard error"), cell("Std. Error"), term + "std_error"},
                                       {where + QStringLiteral("p-value"), cell("P-value"), term + "p_value"},
                                       {where + QStringLiteral("interval's lower end"), interval[0], term + "lower"},
                                       {where + QStringLiteral("interval's upper end"), interval[1], term + "upper"}});
        }
        // The coefficient picture of the row selected (x), its legend.
        const QString legend = drawnCoefficientTexts(pane);
        const QRegularExpressionMatch beta = QRegularExpression(QStringLiteral("β = (\\S+)")).match(legend);
        const QRegularExpressionMatch error = QRegularExpression(QStringLiteral("SE = (\\S+)")).match(legend);
        ASSERT_TRUE(beta.hasMatch() && error.hasMatch()) << legend.toStdString();
        shown.insert(shown.end(), {{"model picture: x's β", beta.captured(1), "x/estimate"},
                                   {"model picture: x's SE", error.captured(1), "x/std_error"}});
        checkAxes(QStringLiteral("coefficient picture"), pane->hypothesis_tester(), pane->style(), 1);
        keepPicture(document->document_window(), QStringLiteral("tiny_values_model.png"));
    }

    // The Predict view of the model: its equation (x at its mean) and the
    // predicted value.
    void readPredict()
    {
        clickToolbarItem(document, QStringLiteral("predict"));
        QCoreApplication::processEvents();
        auto *predict = document->paneOf<DSPredictorViewDelegate>();
        ASSERT_TRUE(predict);
        const QStringList equation = drawnTexts(predict->outlets().predictionEquationView, predict->style());
        ASSERT_EQ(equation.size(), 5) << equation.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(equation[1], QStringLiteral("×"));
        EXPECT_EQ(equation[3], QStringLiteral("+"));
        const QStringList value = drawnTexts(predict->outlets().predictionValueView, predict->style());
        ASSERT_EQ(value.size(), 2) << value.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(value[0], QStringLiteral("Predicted tiny ="));
        shown.insert(shown.end(), {{"predict: x's coefficient", equation[0], "x/estimate"},
                                   {"predict: x assumed", equation[2], "predict/x"},
                                   {"predict: constant", equation[4], "(Intercept)/estimate"},
                                   {"predict: predicted tiny", value[1], "predict/fitted"}});
        checkAxes(QStringLiteral("response picture"), predict->outlets().predictionValueCurveView, predict->style(), 2);
        keepPicture(document->document_window(), QStringLiteral("tiny_values_predict.png"));
    }

    std::vector<Shown> shown;
};

TEST_F(TinyValuesTest, EveryPaneShowsRsValuesWhereTheDigitsWouldShowZero)
{
    const std::map<std::string, double> r = readExpected();
    ASSERT_FALSE(r.empty()) << "fixtures/tiny_values/tiny_values_expected.csv (make_tiny_values.R)";
    document->document_window()->resize(1366, 860);
    table = importTestCSVFile(document, QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/tiny_values/tiny_values.csv"));
    ASSERT_TRUE(table && table->num_records() == 48);
    ASSERT_NO_FATAL_FAILURE(readSummary());
    ASSERT_NO_FATAL_FAILURE(readPivot());
    ASSERT_NO_FATAL_FAILURE(readModel());
    ASSERT_NO_FATAL_FAILURE(readPredict());

    ASSERT_EQ(shown.size(), 40u);
    for (const Shown &s : shown) {
        SCOPED_TRACE(s.where.toStdString() + ": \"" + s.text.toStdString() + "\"");
        ASSERT_TRUE(r.count(s.r)) << s.r;
        const double want = r.at(s.r);
        std::cout << s.where.toStdString() << ": " << s.text.toStdString() << " (R " << want << ")\n";
        // A p-value below the digits is shown as their bound.
        if (s.text.contains(QLatin1Char('<'))) {
            EXPECT_LT(want, numbersIn(s.text).value(0).toDouble());
            continue;
        }
        const QStringList numbers = numbersIn(s.text);
        ASSERT_EQ(numbers.size(), 1);
        QString number = numbers[0];
        number.remove(QLatin1Char(','));
        const double value = number.toDouble();
        EXPECT_FALSE(value == 0) << "a value that is not zero shows as zero";
        EXPECT_LE(std::abs(value - want), halfLastPlace(number) * (1 + 1e-9)) << "R: " << want;
    }
}

} // namespace tiny_values_test
