// The numbers of the Predict view's equation, read as a user reads them at
// every size of the window: the window's first size (900 x 600), 1400 x
// 900 and maximised on the test's screen of 1600 x 1000. Two tables are
// opened with File ▸ Open, each in a window of its own, and a model of each
// built as a user builds it (fixtures/equation_numbers/
// make_equation_numbers.R): lm(yt ~ x) on the response near 1e-10 of
// fixtures/edge_labels, and a model of a table written by R whose
// regressors are a long-named revenue near 5e8 (a coefficient near 3e-8), a
// share near 5e-5 (a coefficient near 2.5e5) and a dose taken as
// categories, with the revenue crossed with the dose. Every row of the
// equation is read back from its drawing: each coefficient, the constant,
// each assumed value and category shows whole inside the view, in the
// order of its row, and stands for R's coefficient or the value the
// prediction assumes to its last digit; a name cut for room is its own
// start and end around an ellipsis. The predicted value beside, in the
// room the equation leaves it, shows whole and reads R's prediction.

#include "model_outline_support.h"
#include "model_pane_window_support.h"
#include "shown_numbers_support.h"

#include "ui/panes/DSPredictionValueView.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/pictures/DSPredictionEquationView.h"

#include <QComboBox>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollArea>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace equation_numbers_test {

const QString k_revenue = QStringLiteral("annual revenue of the household business in dollars");

// R's values by case and name ("business/revenue:dose2.5").
std::map<std::string, double> readExpected()
{
    std::map<std::string, double> values;
    for (const auto &row :
         vrw_test_read_csv(OSTREL_TEST_SOURCE_DIR "/fixtures/equation_numbers/equation_numbers_expected.csv"))
        values[row.at("case") + "/" + row.at("what")] = std::stod(row.at("value"));
    return values;
}

// One row of the equation as it should read: its assumed value's text
// ("%n" a name, "%v" a number; none for the constant's row) with the
// names and the numbers it stands for in their order, and R's coefficient.
struct ExpectedRow
{
    QString value;
    QStringList names;
    std::vector<double> values;
    double coefficient;
};

// One row as drawn: its texts left to right, with where each stands.
using DrawnRow = std::vector<DSRecordedPrimitive>;

// The equation's rows as drawn, top first: its texts grouped by baseline.
std::vector<DrawnRow> drawnRows(DSPredictionEquationView *equation, DSStyle *style)
{
    std::map<double, DrawnRow> byBaseline;
    for (const DSRecordedPrimitive &text : drawnTextLines(equation, style))
        byBaseline[text.textOrigin.y].push_back(text);
    std::vector<DrawnRow> rows;
    // Drawn from the bottom up: the first row has the highest baseline.
    for (auto it = byBaseline.rbegin(); it != byBaseline.rend(); ++it) {
        DrawnRow row = it->second;
        std::sort(row.begin(), row.end(),
                  [](const auto &a, const auto &b) { return a.bounds.minX() < b.bounds.minX(); });
        rows.push_back(row);
    }
    return rows;
}

// Whether the shown name is the name, or the name cut for room: its start
// and its end around an ellipsis.
bool isNameOrItsCut(const QString &shown, const QString &name)
{
    const QStringList around = shown.split(QStringLiteral("…"));
    if (around.size() == 1)
        return shown == name;
    return around.size() == 2 && shown.size() <= name.size() && name.startsWith(around[0]) && name.endsWith(around[1]);
}

// The pattern of an assumed value's text: its own characters as they
// stand, "%n" any name, "%v" a number whole, each captured in its order;
// in kinds, 'n' or 'v' for each capture.
QRegularExpression valuePattern(const QString &value, QString *kinds)
{
    static const QRegularExpression placeholder(QStringLiteral("%[nv]"));
    static const QString number = QStringLiteral("(-?\\d+(?:,\\d{3})*(?:\\.\\d+)?(?:E-?\\d+)?)");
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    for (auto found = placeholder.globalMatch(value); found.hasNext();) {
        const QRegularExpressionMatch at = found.next();
        pattern += QRegularExpression::escape(value.mid(from, at.capturedStart() - from));
        const QChar kind = at.captured().at(1);
        *kinds += kind;
        pattern += kind == QLatin1Char('n') ? QStringLiteral("(.+)") : number;
        from = at.capturedEnd();
    }
    return QRegularExpression(pattern + QRegularExpression::escape(value.mid(from)) + QLatin1Char('$'));
}

class EquationNumbersTest : public ModelPaneWindowTest, public ::testing::WithParamInterface<WindowSize>
{
protected:
    void TearDown() override
    {
        for (DSStatDocumentWindow *opened : controller->documents())
            if (opened != document)
                opened->close();
        ModelPaneWindowTest::TearDown();
    }

    // The fixture file opened with File ▸ Open from the front window, in
    // a new window of the first size, made the case's size; the test's
    // document then.
    void open(const QString &path)
    {
        DSStatDocumentWindow *front = document;
        document = openThroughFileOpen(*controller, front, path);
        ASSERT_TRUE(document);
        table = document->active_table();
        pane = document->paneOf<DSModelViewDelegate>();
        ASSERT_TRUE(table && pane);
        EXPECT_EQ(document->document_window()->size(), QSize(900, 600)) << "a new window's first size";
        sizeWindow();
    }

    // The window at the case's size (maximised: shown so), as a user sizes
    // it.
    void sizeWindow()
    {
        const WindowSize size = GetParam();
        QMainWindow *window = document->document_window();
        settleLayouts();
        if (size.width == 0) {
            window->showMaximized();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        } else {
            window->resize(size.width, size.height);
        }
        settleLayouts();
        EXPECT_EQ(window->size(), size.onScreen()) << "the window takes the size";
    }

    // Predict, from the toolbar.
    void showPredict()
    {
        clickToolbarItem(document, QStringLiteral("predict"));
        QCoreApplication::processEvents();
        predict = document->paneOf<DSPredictorViewDelegate>();
        ASSERT_TRUE(predict);
        ASSERT_TRUE(predict->outlets().predictionEquationView->isVisible());
        // The model pane shown on the way may have widened the window a
        // little; the user makes it the case's size again.
        sizeWindow();
    }

    // The value control of the column of that name (the first of them).
    QComboBox *categoryControl(const QString &name) const
    {
        for (QWidget *control : predict->predictor_value_controls())
            if (auto *popUp = qobject_cast<QComboBox *>(control);
                popUp && popUp->accessibleName() == QStringLiteral("Value of %1").arg(name))
                return popUp;
        return nullptr;
    }

    // Reads every row of the equation against what it should show: each
    // text inside the view and clear of the next, the coefficient (or the
    // constant) one number equal to R's to its last digit, the joiner and
    // the operator, and the assumed value's text with every number whole and
    // equal to the value it stands for, every name whole or cut to its
    // start and end.
    void expectEquation(const char *model, const std::vector<ExpectedRow> &expected)
    {
        DSPredictionEquationView *equation = predict->outlets().predictionEquationView;
        // The equation shows whole in its scroll area, which never scrolls
        // sideways.
        QWidget *viewport = predict->outlets().predictionScrollView->viewport();
        EXPECT_LE(equation->mapTo(viewport, QPoint(equation->width(), 0)).x(), viewport->width());
        const DSRect bounds = equation->bounds();
        const std::vector<DrawnRow> rows = drawnRows(equation, predict->style());
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            QStringList texts;
            for (const DSRecordedPrimitive &text : rows[i])
                texts << text.text;
            const std::string read = texts.join(QStringLiteral(" | ")).toStdString();
            std::cout << model << " at " << GetParam().name << ", row " << i << ": " << read << "\n";
            SCOPED_TRACE(std::string(model) + " row " + std::to_string(i) + ": " + read);
            const ExpectedRow &want = expected[i];
            for (size_t k = 0; k < rows[i].size(); ++k) {
                const DSRect box = rows[i][k].bounds;
                EXPECT_TRUE(isWholeInside(box, bounds)) << '"' << texts[qsizetype(k)].toStdString()
                                                        << "\" runs past the view: x " << box.minX() << " to "
                                                        << box.maxX() << " in " << bounds.minX() << " to "
                                                        << bounds.maxX();
                if (k + 1 < rows[i].size()) {
                    EXPECT_LE(box.maxX(), rows[i][k + 1].bounds.minX()) << "runs into the next text";
                }
            }
            QStringList parts = texts;
            if (i > 0) {
                ASSERT_FALSE(parts.isEmpty());
                EXPECT_EQ(parts.takeFirst(), QStringLiteral("+"));
            }
            ASSERT_EQ(parts.size(), want.value.isNull() ? 1 : 3);
            EXPECT_TRUE(isNumber(parts[0])) << "the coefficient reads " << parts[0].toStdString();
            EXPECT_NEAR(numberValue(parts[0]), want.coefficient, labelTolerance(parts[0])) << "R: " << want.coefficient;
            if (want.value.isNull())
                continue;
            EXPECT_EQ(parts[1], QStringLiteral("×"));
            // The assumed value's text, its names and its numbers.
            QString kinds;
            const QRegularExpressionMatch match = valuePattern(want.value, &kinds).match(parts[2]);
            ASSERT_TRUE(match.hasMatch()) << parts[2].toStdString() << " does not read " << want.value.toStdString()
                                          << " with its numbers whole";
            qsizetype name = 0, value = 0;
            for (qsizetype k = 0; k < kinds.size(); ++k) {
                const QString shown = match.captured(int(k + 1));
                if (kinds.at(k) == QLatin1Char('n')) {
                    const QString &whole = want.names.at(name++);
                    EXPECT_TRUE(isNameOrItsCut(shown, whole))
                        << '"' << shown.toStdString() << "\" for " << whole.toStdString();
                    continue;
                }
                const double assumed = want.values.at(size_t(value++));
                EXPECT_NEAR(numberValue(shown), assumed, labelTolerance(shown)) << "stands for " << assumed;
            }
            EXPECT_EQ(name, want.names.size());
            EXPECT_EQ(size_t(value), want.values.size());
        }
    }

    // The predicted value beside the equation, at the assumed values,
    // shows whole and stands for R's prediction to its last digit.
    void expectPredictedValue(double r)
    {
        DSPredictionValueView *value = predict->outlets().predictionValueView;
        const QString text = DSPredictionValueView::textForPredictionValue(
            value->predicted_value(), predict->active_prediction(), predict->style());
        std::cout << "at " << GetParam().name << ", predicted: " << text.toStdString() << "\n";
        EXPECT_TRUE(drawsWhole(value, predict->style(), text)) << text.toStdString() << " drawn whole";
        EXPECT_NEAR(numberValue(text), r, labelTolerance(text)) << text.toStdString() << ", R: " << r;
    }

    // The test ends with the window at its size and a picture of it.
    void keepWindow(const char *model)
    {
        QMainWindow *window = document->document_window();
        EXPECT_EQ(window->size(), GetParam().onScreen()) << "the window kept its size";
        keepPicture(window, QStringLiteral("equation_numbers_%1_%2.png")
                                .arg(QLatin1String(model), QLatin1String(GetParam().name)));
    }

    DSPredictorViewDelegate *predict = nullptr;
};

// lm(yt ~ x): the coefficients near 1e-10 beside x at its mean.
TEST_P(EquationNumbersTest, ASmallResponsesCoefficientsAndAssumedValueShowWhole)
{
    const std::map<std::string, double> r = readExpected();
    ASSERT_FALSE(r.empty()) << "fixtures/equation_numbers/equation_numbers_expected.csv (make_equation_numbers.R)";
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/edge_labels/edge_labels.csv")));
    ASSERT_EQ(table->num_records(), 60);
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("yt"), {column("x")}));
    ASSERT_NO_FATAL_FAILURE(showPredict());
    ASSERT_NO_FATAL_FAILURE(expectEquation(
        "edge_labels",
        {{QStringLiteral("(%n = %v)"), {QStringLiteral("x")}, {r.at("edge_labels/mean")}, r.at("edge_labels/x")},
         {QString(), {}, {}, r.at("edge_labels/(Intercept)")}}));
    expectPredictedValue(r.at("edge_labels/predicted"));
    keepWindow("edge_labels");
}

// The revenue's tiny coefficient and its long name, the share's huge
// coefficient, the dose's category and the revenue crossed with it, with the
// dose of 2.5 chosen from its pop-up.
TEST_P(EquationNumbersTest, ALongNameIsCutWhileTinyAndHugeNumbersAndCategoriesShowWhole)
{
    const std::map<std::string, double> r = readExpected();
    ASSERT_FALSE(r.empty()) << "fixtures/equation_numbers/equation_numbers_expected.csv (make_equation_numbers.R)";
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/equation_numbers/business.csv")));
    ASSERT_EQ(table->num_records(), 90);
    DSColumn *revenue = column(k_revenue.toUtf8().constData());
    ASSERT_NO_FATAL_FAILURE(treatColumnAs(column("dose"), QStringLiteral("Categories")));
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("y"), {revenue, column("share"), column("dose")}));
    DSRegressionModel *model = table->active_model();
    ASSERT_TRUE(model);
    // The revenue crossed with the dose from the explanatory outline's menu.
    DSExplanatoryOutlineView *outline = pane->explanatory_table();
    const QModelIndex first = outline->outlineDelegate()->itemOfVariable(model->explanatoryVariableAtIndex(0));
    ASSERT_NO_FATAL_FAILURE(clickOutlineRow(outline, first));
    QAction *cross = outlineMenuItem(outline, "Interact With Variable", "dose");
    ASSERT_TRUE(cross);
    cross->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(model->sortedIncludedExplanatoryVariables().size(), 4);
    ASSERT_NO_FATAL_FAILURE(showPredict());
    QComboBox *dose = categoryControl(QStringLiteral("dose"));
    ASSERT_TRUE(dose);
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(dose, QStringLiteral("2.5")));
    const QString doseName = QStringLiteral("dose"), shareName = QStringLiteral("share");
    ASSERT_NO_FATAL_FAILURE(expectEquation(
        "business",
        {{QStringLiteral("(%n = %v)"), {k_revenue}, {r.at("business/mean_revenue")}, r.at("business/revenue")},
         {QStringLiteral("(%n × [%n = %v])"), {k_revenue, doseName}, {2.5}, r.at("business/revenue:dose2.5")},
         {QStringLiteral("(%n = %v)"), {shareName}, {r.at("business/mean_share")}, r.at("business/share")},
         {QStringLiteral("[%n = %v]"), {doseName}, {2.5}, r.at("business/dose2.5")},
         {QString(), {}, {}, r.at("business/(Intercept)")}}));
    expectPredictedValue(r.at("business/predicted"));
    keepWindow("business");
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, EquationNumbersTest,
                         ::testing::Values(WindowSize{900, 600, "900x600"}, WindowSize{1400, 900, "1400x900"},
                                           WindowSize{0, 0, "maximised"}),
                         [](const auto &info) { return std::string("w") + info.param.name; });

} // namespace equation_numbers_test
