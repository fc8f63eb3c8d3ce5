// The coefficient picture of the model pane and the Predict view's survival
// and coefficient pictures, on fits of the regression driver's data
// (../regression/fixtures) run through the model, against R
// (fixtures/make_coefficient_pictures.R). The panes that will own them are
// stood in for by pane controllers of a real document window that answer
// the owners' questions; pictures go to the binary folder.
#include "../ui/window/window_test_support.h"
#include "coefficient_picture_fixtures.h"

#include "charts/DSCoefficientEstimatePainter.h"
#include "charts/DSCoefficientJointSignificancePainter.h"
#include "charts/DSCoefficientMultipleEstimatePainter.h"
#include "charts/DSCoefficientPictureOwner.h"
#include "ui/pictures/DSCoefficientPictureView.h"
#include "ui/pictures/DSPredictionCoefficientDistributionView.h"
#include "ui/pictures/DSPredictionCoefficientHypothesisView.h"
#include "charts/DSPredictionPictureOwner.h"
#include "charts/DSStyle.h"
#include "charts/ds_picture_axes.h"
#include "model/DSColumnCategory.h"
#include "model/DSDataTable.h"
#include "model/DSDurationFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/util/ds_colors.h"
#include "model/util/ds_labels.h"
#include "model/util/ds_text_drawing.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/graphics/DSRecordingContext.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/sterna/sterna.h"
#include "regression/DSCoxRegression.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegression.h"
#include "regression/DSRegressionModel.h"
#include "regression/ds_load_vrw_programs.h"
#include "tests/varrow/vrw_test_support.h"
#include "ui/document/DSStatDocumentViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <iostream>
#include <map>
#include <string>

namespace {


// The application side with the result formatters and a fitting context.
class FittingHost : public ResultFormattersHost
{
public:
    // Hands out the context the fixture owns. It is null until SetUp has stored one, so a window
    // that is to fit models has to be built on this host after that.
    VRWContext_s *varrow_context() const override { return context; }
    // Borrowed: the fixture's vrw owns the context and is declared before the host, so it outlives
    // it.
    VRWContext_s *context = nullptr;
};

// The model pane as the coefficient picture sees it: the outline's selected
// rows, counted refreshes, a condition and a mask it is told.
class ModelPane : public DSStatDocumentViewDelegate, public DSCoefficientPictureOwner
{
public:
    // Returns what select() stored. The view asks again at each use, so a test changes the
    // selection by replacing the list, without telling the view.
    QList<DSExplanatoryOutlineItem> selectedExplanatoryItems() const override { return items; }
    void refreshExplanatoryView(QObject *) override { ++refreshes; }
    QString pictureConditionString() const override { return condition; }
    // Without a told mask the document's own filter applies. The tests of failing fits set one to
    // leave out rows, and a null mask brings the document's rows back.
    DSRowMaskRef pictureMask() override { return mask ? mask : DSStatDocumentViewDelegate::pictureMask(); }
    // A told mask is the one the fit runs over too.
    bool fitPictureModel(DSRegressionModel *model, DSError *error) override
    {
        // Both bases offer this function. The class-qualified calls pick one of them and bypass
        // virtual dispatch, which would lead straight back here.
        return mask ? DSPictureOwner::fitPictureModel(model, error)
                    : DSStatDocumentViewDelegate::fitPictureModel(model, error);
    }

    QList<DSExplanatoryOutlineItem> items;
    // Goes up with each refresh of the outline the view asks for; the click test compares it
    // before and after a click, so its absolute value carries no meaning.
    int refreshes = 0;
    QString condition;
    DSRowMaskRef mask;
};

// The Predict view as its pictures see it: a column variable's estimate is
// its first, or the assumed category's; clicks are counted.
class PredictPane : public DSStatDocumentViewDelegate, public DSPredictionPictureOwner
{
public:
    // Answers in three steps: the variable named in withoutEstimate gets null, which makes its row
    // empty; a variable without categories gets its first estimate that is not excluded by design;
    // a categorical one gets the estimate at the assumed category's value.
    const DSRegressionEstimate *estimateForVariable(DSExplanatoryVariable *variable, DSPrediction *prediction) override
    {
        if (variable == withoutEstimate)
            return nullptr;
        if (!variable->hasCategories())
            return variable->estimateAtIndex(0, DSEstimateExcludeByDesign);
        const DSPredictionAssumption *assumption = prediction->assumptionForVariable(variable);
        // The category's value serves as the index, so an assumption of g = 2 reads the estimate
        // at index 2. Without an assumption for the variable the index falls back to 0.
        return variable->estimateAtIndex(assumption ? assumption->category_value() : 0);
    }
    void predictionEquationMouseDown(QMouseEvent *) override { ++clicks; }

    int clicks = 0;
    // Null matches no variable, so by default each one is answered. A test that sets it has to
    // clear it again before it reuses the pane.
    const DSExplanatoryVariable *withoutEstimate = nullptr;
};

// Returns the PDF's text as lines by writing it to a temporary file and running pdftotext on that,
// with "-" sending the result to standard output. A file that cannot be written gives an empty
// list, so the callers' searches for a text fail rather than pass unnoticed.
QStringList pdfText(const QByteArray &pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("picture.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    // Closing flushes the buffered bytes; the other process opens the file by name and would
    // otherwise find it short. The folder and the file go when this function returns, after the
    // output has been read.
    file.close();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")});
    // Waits for at most 20 seconds. If the tool has not delivered by then, the caller gets
    // whatever text has arrived, possibly none.
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// The highest point of the path's outline between x0 and x1 (its segments
// cut at both), or -infinity where it does not pass.
double heightWithin(const DSPath &path, double x0, double x1)
{
    // Minus infinity compares below any box, so a path that stays outside the range passes the
    // caller's "lower than the legend" check by itself.
    double top = -INFINITY;
    // Height of the straight line through a and b at x: from (0, 0) to (10, 20), x = 4 gives 0 +
    // 20 * 4 / 10 = 8. It divides by b.x - a.x, so vertical edges must be dealt with before it is
    // called.
    const auto yAt = [](DSPoint a, DSPoint b, double x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
    for (const auto &polygon : path.polygons())
        for (size_t i = 0; i < polygon.size(); ++i) {
            // The modulo joins the last point to the first, so the closing edge of the outline is
            // measured like the others.
            const DSPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            // Cuts the edge to the range: one running from x = 0 to 10 against a range of 4 to 20
            // leaves lo = 4 and hi = 10.
            const double lo = std::max(x0, std::min(a.x, b.x)), hi = std::min(x1, std::max(a.x, b.x));
            // An edge beside the range leaves lo above hi. One that just touches a border has lo
            // equal to hi and still counts.
            if (lo > hi)
                continue;
            // A vertical edge has no single height at its x, so both of its ends are taken.
            if (a.x == b.x) {
                top = std::max({top, a.y, b.y});
                continue;
            }
            // A straight edge is highest at one end of the piece that is left, so its two cut ends
            // are enough.
            top = std::max({top, yAt(a, b, lo), yAt(a, b, hi)});
        }
    return top;
}

// Gives each test a fresh document window with the regression data as columns, a coefficient
// picture owned by modelPane, and helpers that go in one order: fit() builds a model and runs it
// through the view, select() chooses rows, and drawnTexts() or a recording context shows what was
// drawn. The estimates exist after fit() and belong to that fit's model, so a test selects again
// after each one.
class CoefficientPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, and both the window and
        // the pictures are widgets.
        ensureWindowTestApplication();
        vrw.reset(vrw_test_context(0));
        ASSERT_TRUE(vrw);
        // Stored before the window is built on this host, so that whatever asks for the context
        // while the document is set up finds it.
        host.context = vrw.get();
        document = std::make_unique<DSStatDocumentWindow>(&host);
        ASSERT_TRUE(document->initWithType(DSStatDocument::nativeType));
        table = document->active_table();
        // Turns the CSV's rows into one vector a column, keyed by the column's name; the order of
        // the rows is kept, so equal indices belong to the same observation.
        std::map<std::string, std::vector<double>> data;
        for (const auto &row : vrw_test_read_csv(std::string(OSTREL_TEST_SOURCE_DIR)
                                                 + "/../regression/fixtures/regressions.csv"))
            for (const auto &[name, text] : row)
                data[name].push_back(std::stod(text));
        // The line above used std::stod, which throws on text that is no number, an empty cell or
        // "NA" included; a fixture file with such a cell ends the setup here.
        ASSERT_TRUE(ds_object_cast<DSDataTable>(table));
        // The table learns its number of rows, taken from x1, before the first column is added to
        // it.
        ds_object_cast<DSDataTable>(table)->setNum_records(qint64(data.at("x1").size()));
        // A std::map is walked in the order of its keys, so the columns enter the table sorted by
        // name and not in the order of the file.
        for (auto &[name, values] : data)
            columns[name] = addNumericColumn(table, QString::fromStdString(name), values);
        // Four categories from the signs of x1 and x2.
        std::vector<double> quadrant;
        // The two signs make a number from 0 to 3: x1 = 0.3 with x2 = -1 gives 1 + 0 = 1, both
        // positive gives 1 + 2 = 3. A value of exactly 0 counts as not positive.
        for (size_t i = 0; i < data.at("x1").size(); ++i)
            quadrant.push_back((data.at("x1")[i] > 0) + 2 * (data.at("x2")[i] > 0));
        columns["q"] = addNumericColumn(table, QStringLiteral("q"), quadrant);
        view = std::make_unique<DSCoefficientPictureView>();
        // Both panes get the document before the view gets its owner, since the answers they
        // inherit come from that document.
        modelPane.setDocument(document.get());
        predictPane.setDocument(document.get());
        view->setOwner(&modelPane);
        // The numbers in the tests rest on this size: 240 as the middle, 150 as half the height
        // and 480 as the right edge. A test that changes the frame has to put it back or use its
        // own numbers.
        view->setFrame(ds_rect_make(0, 0, 480, 300));
    }

    // A model of x1, x2 and the categories of `categorical` for the outcome
    // column, fitted by the picture's refresh; the model is the table's
    // active one and the outcome its active outcome.
    DSOutcomeVariable *fit(const char *outcomeColumn, qint64 code, const char *categorical = "g",
                           bool oddsRatios = false)
    {
        // Each call makes a further model at the end of the table's list and leaves the earlier
        // ones in place. Pointers to estimates taken before the call still refer to the former
        // model.
        auto *made = ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
        made->setName(QStringLiteral("Model"));
        table->insertRegressionModel(made, table->sortedRegressionModels().size());
        made->setTable(table);
        model = made;
        // The list is rebuilt in a fixed order that the tests index into: 0 is x1, 1 is x2, and 2
        // is the categorical variable, which is missing when `categorical` is null.
        variables.clear();
        for (const char *name : {"x1", "x2"})
            variables.push_back(model->insertNewExplanatoryVariableWithColumn(columns.at(name)));
        if (categorical) {
            variables.push_back(model->insertNewExplanatoryVariableWithColumn(columns.at(categorical)));
            // With this the column gives a coefficient for each category but the omitted one,
            // instead of one slope over its numbers: two for g and three for q.
            ds_object_cast<DSExplanatoryColumnVariable>(variables.back())->setTreat_as_categories(true);
        }
        model->setReport_odds_ratios(oddsRatios);
        auto *outcome = ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        outcome->setColumn(columns.at(outcomeColumn));
        model->insertOutcomeVariable(outcome, 0);
        outcome->setModel(model);
        // Of the codes passed to fit(), the logit alone needs its outcome read as categories; the
        // linear and Cox fits take the column's numbers.
        outcome->setTreat_as_categories(code == DSOutcomeModelLogit);
        // The same code goes into all three settings, so the callers need not know which of them
        // counts for the kind of outcome: 0 for y, DSOutcomeModelLogit for b, DSOutcomeModelCox
        // for t.
        outcome->setBinary_model(code);
        outcome->setCardinal_model(code);
        outcome->setCategory_model(code);
        // The model and its outcome are made active before the refresh, because the view works on
        // the table's active model and that model's active outcome.
        table->setActive_model(model);
        model->setActive_outcome(outcome);
        // The flag is what makes the refresh run the model. Drawing does not run it: a picture
        // whose model still has the flag set stays empty.
        model->setNeeds_regression(true);
        view->refreshView();
        return outcome;
    }

    // A multinomial logit of m on the same regressors as the model's second
    // outcome, made active and fitted: its sets start past the first
    // outcome's.
    DSOutcomeVariable *addMultinomialOutcome()
    {
        auto *multinomial =
            ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
        multinomial->setColumn(columns.at("m"));
        // Inserted after the outcomes already there, which puts its coefficient sets behind
        // theirs. OutcomeCategoriesGetTheirTitles depends on that order.
        model->insertOutcomeVariable(multinomial, model->sortedOutcomeVariables().size());
        multinomial->setModel(model);
        multinomial->setTreat_as_categories(true);
        // The category setting is the one that counts for an outcome treated as categories, so the
        // other two model settings are left alone here.
        multinomial->setCategory_model(DSOutcomeModelMultinomialLogit);
        model->setActive_outcome(multinomial);
        // A new outcome needs its column in the matrix.
        model->unloadDataMatrix();
        model->setNeeds_regression(true);
        view->refreshView();
        return multinomial;
    }

    // Selects the rows: the active variable is the first variable row's
    // variable, or the estimates' variable.
    void select(const QList<DSExplanatoryOutlineItem> &items, DSExplanatoryVariable *active)
    {
        // The selected rows live in the pane and the active variable in the model, and neither
        // follows from the other, so both are set together. Estimates of several variables go with
        // a null active variable.
        modelPane.items = items;
        model->setActive_explanatory_variable(active);
    }
    // A row holds either a variable or an estimate, with the other pointer null; the two overloads
    // keep to that.
    static DSExplanatoryOutlineItem row(DSExplanatoryVariable *variable) { return {variable, nullptr}; }
    static DSExplanatoryOutlineItem row(const DSRegressionEstimate *estimate) { return {nullptr, estimate}; }
    DSRegressionEstimate *estimate(int variable, qint64 i) const
    {
        // The index counts the estimates that are not excluded by design, so for g index 0 is [g =
        // 1], and for q index 2 is [q = 3].
        return variables[variable]->estimateAtIndex(i, DSEstimateExcludeByDesign);
    }

    // Draws the picture into a recording context and returns its texts in drawing order. A legend
    // row comes as two entries, its label "p " and its value "= 0.027", so a search has to name
    // one or the other and not the whole row.
    std::vector<QString> drawnTexts()
    {
        DSRecordingContext context;
        view->drawRect(view->bounds(), modelPane.style(), false, &context);
        std::vector<QString> texts;
        for (const auto &text : context.primitives(DSRecordedPrimitive::Text))
            texts.push_back(text.text);
        return texts;
    }

    // Formats with the pane's own style, so an expected text follows the same digits and rounding
    // as the picture and a change of style does not break the comparison.
    QString formatted(const char *key, double value)
    {
        return modelPane.style()->numberFormatterForKey(QString::fromLatin1(key))->stringFromNumber(value);
    }
    // The legend's p-value after its "p": "= 0.027", or "< 0.001" below the
    // formatter's three digits.
    QString pRelation(double value)
    {
        // 0.0004 becomes "< 0.001", while exactly 0.001 still goes through the formatter and gets
        // the equals sign.
        return value < 0.001 ? QStringLiteral("< 0.001") : QStringLiteral("= ") + formatted("ModelPValueFormatter", value);
    }

    // Writes the picture next to the test program and prints its path. A failed write ends this
    // helper and marks the test as failed, but the calling test runs on, since ASSERT_TRUE returns
    // from the function it stands in.
    void keep(DSStatDocumentSubview &picture, const QString &name)
    {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        ASSERT_TRUE(picture.writePNGToURL(path, false));
        std::cout << "picture: " << path.toStdString() << std::endl;
    }

    // Members are destroyed from the last to the first, so the view goes before the panes it
    // points to, the panes before the document, and the context after the host and the window that
    // use it. Keep this order when adding members.
    std::unique_ptr<VRWContext_s, VRWContextFree> vrw;
    FittingHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    // The table, the columns, the model and the variables are borrowed pointers into the
    // document's objects; they are of no use once the document is gone.
    DSTable *table = nullptr;
    std::map<std::string, DSNumericDataColumn *> columns;
    ModelPane modelPane;
    PredictPane predictPane;
    std::unique_ptr<DSCoefficientPictureView> view;
    DSRegressionModel *model = nullptr;
    QList<DSExplanatoryVariable *> variables;
};

} // namespace

// Each selection goes to its painter, whose title and legend print R's
// figures; the PDF export carries the same texts.
TEST_F(CoefficientPictureTest, SelectionsDrawTheirPaintersWithRFigures)
{
    // The skip covers the whole test, the checks on the drawn texts included, because each case
    // compares both the drawing and the PDF.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    struct Case
    {
        const char *what;
        const char *outcome;
        qint64 code;
        bool oddsRatios;
        // Run after the case's fit. The lambdas capture by reference, so they read the variables
        // and estimates of the model just made, which do not exist yet when the table of cases is
        // built.
        std::function<void()> choose;
        QString title;
        std::vector<QString> legend; // value texts of the rows, in order
    };
    const auto &lin = coefficientPictureFixtures();
    // A p-value goes on its legend row as "= 0.027" or "< 0.001".
    auto p = [&](double value) -> QString { return pRelation(value); };
    // The value part of a legend row is "= " and the formatted number. Each kind of figure has its
    // own formatter key, so the statistic, the coefficient, the odds ratio and the standard error
    // can have different digits.
    auto stat = [&](double value) -> QString { return QStringLiteral("= ") + formatted("ModelFStatisticFormatter", value); };
    auto coef = [&](double value) -> QString { return QStringLiteral("= ") + formatted("ModelCoefficientFormatter", value); };
    auto odds = [&](double value) -> QString { return QStringLiteral("= ") + formatted("ModelOddsRatioFormatter", value); };
    auto se = [&](double value) -> QString { return QStringLiteral("= ") + formatted("ModelStandardErrorFormatter", value); };
    // A single estimate's entry holds the coefficient (or odds ratio), its standard error and its
    // p-value at 0, 1 and 2. A joint test's entry holds the statistic at 0 and the p-value at 1.
    const std::vector<double> g1 = lin.at("linear_fit/g1"), lg1 = lin.at("logit_fit/g1");
    const std::vector<double> Fg = lin.at("linear_fit/F_g"), Fx = lin.at("linear_fit/F_x1x2");
    const std::vector<double> chi = lin.at("logit_fit/chisq_g");
    const Case cases[] = {
        {"one estimate of a linear fit", "y", 0, false, [&] { select({row(estimate(2, 0))}, variables[2]); },
         QStringLiteral("[g = 1] estimated coefficient"), {p(g1[2]), coef(g1[0]), se(g1[1])}},
        {"a categorical variable", "y", 0, false, [&] { select({row(variables[2])}, variables[2]); },
         QStringLiteral("g estimated coefficients"), {p(Fg[1]), stat(Fg[0])}},
        {"two estimates of two variables", "y", 0, false,
         [&] {
             // Code 2 is the combined significance test. It is set after the fit because fit()
             // makes a new model, and a code set earlier would stay with the old one.
             model->setNull_hypothesis(2);
             select({row(estimate(0, 0)), row(estimate(1, 0))}, nullptr);
         },
         QStringLiteral("Combined significance test for 2 selected coefficients"), {p(Fx[1]), stat(Fx[0])}},
        {"an odds ratio of a logit", "b", DSOutcomeModelLogit, true,
         [&] { select({row(estimate(2, 0))}, variables[2]); },
         QStringLiteral("[g = 1] estimated odds ratio"), {p(lg1[2]), odds(lg1[0]), se(lg1[1])}},
        {"a logit's categorical variable", "b", DSOutcomeModelLogit, false,
         [&] { select({row(variables[2])}, variables[2]); }, QStringLiteral("g estimated coefficients"),
         {p(chi[1]), stat(chi[0])}},
    };
    const QStringList names = {QStringLiteral("p"), QStringLiteral("β"), QStringLiteral("exp(β)"),
                               QStringLiteral("SE"), QStringLiteral("F(2, 245)"), QStringLiteral("χ²(2)")};
    for (const Case &c : cases) {
        // Each case fits its own model, so a hypothesis code or a selection of one case does not
        // reach the next.
        fit(c.outcome, c.code, "g", c.oddsRatios);
        // A run clears the flag. Were it still set, the picture would be empty and the text checks
        // below would fail without showing the reason.
        ASSERT_FALSE(model->needs_regression()) << c.what;
        c.choose();
        const std::vector<QString> texts = drawnTexts();
        QStringList all(texts.begin(), texts.end());
        // The title has to equal one whole drawn text, so a title cut short by the legend fails
        // here.
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.title), texts.end())
            << c.what << ": " << all.join(QStringLiteral(" | ")).toStdString();
        for (const QString &value : c.legend)
            EXPECT_NE(std::find(texts.begin(), texts.end(), value), texts.end())
                << c.what << ": " << value.toStdString();
        // In the PDF the texts are looked for as parts of the joined lines, because pdftotext lays
        // label, value and title out on common lines.
        const QString pdf = pdfText(view->PDFData()).join(QLatin1Char('\n'));
        EXPECT_TRUE(pdf.contains(c.title)) << c.what << "\n" << pdf.toStdString();
        for (const QString &value : c.legend)
            EXPECT_TRUE(pdf.contains(value)) << c.what << ": " << value.toStdString() << "\n" << pdf.toStdString();
    }
    // The test names of both joint tests and the labels of the single one.
    const QString linearPdf = [&] {
        // The lambda is called on the spot. It fits, selects and exports in that order, and its
        // result stays constant for the checks.
        fit("y", 0);
        select({row(variables[2])}, variables[2]);
        return pdfText(view->PDFData()).join(QLatin1Char('\n'));
    }();
    // g has three categories and one is omitted, so the test has 2 restrictions; 245 is the
    // residual degrees of freedom of the linear fit. In the PDF the label and its value stand
    // together, which is why the text runs through the equals sign.
    EXPECT_TRUE(linearPdf.contains(QStringLiteral("F(2, 245) = "))) << linearPdf.toStdString();
    // A logit's joint test is a chi-square with the restrictions as its one parameter, so the same
    // variable now reads χ²(2) without a second number.
    fit("b", DSOutcomeModelLogit);
    select({row(variables[2])}, variables[2]);
    EXPECT_TRUE(pdfText(view->PDFData()).join(QLatin1Char('\n')).contains(QStringLiteral("χ²(2) = ")));
    select({row(estimate(0, 0))}, variables[0]);
    const QString single = pdfText(view->PDFData()).join(QLatin1Char('\n'));
    // The first label expects "<", so the p-value of x1 in the logit has to lie below 0.001.
    for (const char *label : {"p < ", "β = ", "SE = "})
        EXPECT_TRUE(single.contains(QString::fromUtf8(label))) << label << "\n" << single.toStdString();
    // The same selection in a model that reports odds ratios has to label its figure exp(β)
    // instead of β.
    fit("b", DSOutcomeModelLogit, "g", true);
    select({row(estimate(0, 0))}, variables[0]);
    EXPECT_TRUE(pdfText(view->PDFData()).join(QLatin1Char('\n')).contains(QStringLiteral("exp(β) = ")));
}

// One fit serves all the codes. The hypothesis is a matter of the test and not of the estimates,
// so the picture changes its title without a refresh; if setting the code asked for a new run, the
// picture would be empty and the titles missing.
TEST_F(CoefficientPictureTest, VectorHypothesisCodesTitleTheJointTest)
{
    fit("y", 0);
    // One coefficient from each of the three variables, with no active variable, so the picture
    // has to take the joint test and count 3 coefficients.
    select({row(estimate(0, 0)), row(estimate(1, 0)), row(estimate(2, 0))}, nullptr);
    const std::pair<qint64, const char *> cases[] = {
        {2, "Combined significance test for 3 selected coefficients"},
        {3, "Equality test for 3 selected coefficients"},
        {4, "Sum-to-zero test for 3 selected coefficients"},
        {5, "Sum-to-one test for 3 selected coefficients"},
    };
    for (const auto &[code, title] : cases) {
        model->setNull_hypothesis(code);
        const auto texts = drawnTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromUtf8(title)), texts.end()) << code;
    }
    model->setNull_hypothesis(2);
    // A condition is added to the end of the title in brackets. It is read when the picture is
    // drawn, so no refresh is needed.
    modelPane.condition = QStringLiteral("x1 > 0");
    auto texts = drawnTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        QStringLiteral("Combined significance test for 3 selected coefficients [x1 > 0]")),
              texts.end());
}

// A fit counts rows whose weights are not whole numbers as 0: the title
// says how many there are.
TEST_F(CoefficientPictureTest, TheTitleSaysWhichWeightsAreNotWholeNumbers)
{
    // One weight a row, all 1 apart from the first three. The fraction, the negative number and
    // the missing value are counted alike, which makes the 3 in the note.
    std::vector<double> weights(size_t(table->num_records()), 1);
    weights[0] = 1.5;
    weights[1] = -1;
    weights[2] = NAN;
    // The column and its switch are set before the fit, so the run already uses the weights.
    table->setFrequency_weights_column(addNumericColumn(table, QStringLiteral("w"), weights));
    table->setApply_frequency_weights(true);
    fit("y", 0);
    select({row(estimate(0, 0))}, variables[0]);
    const QString note = QStringLiteral("3 rows have weights that are not whole numbers; they count as 0");
    // Under the title, on as many as two lines beside the legend.
    const auto texts = drawnTexts();
    // The note may be broken over two lines, which are separate texts. Joining them with spaces
    // and collapsing double spaces gives the same string wherever the break falls.
    const QString drawn = QStringList(texts.begin(), texts.end()).join(QLatin1Char(' ')).simplified();
    EXPECT_TRUE(drawn.contains(QStringLiteral("x1 estimated coefficient ") + note)) << drawn.toStdString();
    keep(*view, QStringLiteral("coefficient_weights_not_whole.png"));
}

// Checks two levels: the titles that specialTitleForEstimates gives for an omitted estimate, and
// that the drawing then shows this title without legend or condition.
TEST_F(CoefficientPictureTest, SpecialTitlesReplaceThePicture)
{
    fit("y", 0);
    struct Case
    {
        const char *what;
        // The lambdas below capture nothing, so they convert to this plain function pointer. Each
        // sets one reason for the omission.
        void (*flag)(DSRegressionEstimate &);
        const char *title;
    };
    const Case cases[] = {
        {"lack of data", [](DSRegressionEstimate &e) { e.is_omitted_due_to_lack_of_data = true; },
         "[g = 1] omitted. Too much data was missing to estimate the effect."},
        {"constant", [](DSRegressionEstimate &e) { e.is_omitted_constant = true; },
         "[g = 1] omitted. The intercept term is constrained to zero."},
        {"category", [](DSRegressionEstimate &e) { e.is_omitted_category = true; },
         "[g = 1] omitted. Other estimates are relative to this category."},
        {"interaction", [](DSRegressionEstimate &e) { e.is_omitted_interaction = true; }, "[g = 1] omitted."},
        {"fixed effects", [](DSRegressionEstimate &e) { e.is_omitted_due_to_fixed_effects = true; },
         "[g = 1] omitted due to the presence of fixed effects."},
    };
    for (const Case &c : cases) {
        // The flag goes on a copy, so the fitted estimate stays as it was and each case has
        // exactly one reason set.
        DSRegressionEstimate copy = *estimate(2, 0);
        c.flag(copy);
        EXPECT_EQ(view->specialTitleForEstimates({&copy}), QString::fromUtf8(c.title)) << c.what;
        // The null string means that there is no special title. Two estimates give it even when
        // both are omitted, and an ordinary joint test follows.
        EXPECT_TRUE(view->specialTitleForEstimates({&copy, &copy}).isNull()) << "only for one estimate";
    }
    // A condition never joins a special title.
    DSRegressionEstimate omitted = *estimate(2, 0);
    omitted.is_omitted_category = true;
    // The row holds the address of the local copy, so `omitted` has to live until the picture is
    // drawn below.
    select({row(&omitted)}, variables[2]);
    modelPane.condition = QStringLiteral("x1 > 0");
    const auto texts = drawnTexts();
    // The special title is the last text drawn. Comparing the whole text shows that the condition
    // "[x1 > 0]" was not added.
    EXPECT_EQ(texts.back(), QStringLiteral("[g = 1] omitted. Other estimates are relative to this category."));
    EXPECT_EQ(std::find(texts.begin(), texts.end(), QStringLiteral("p ")), texts.end()) << "no legend";

    // A variable included as fixed effects shows only its title.
    model->setPanel_column(columns.at("g"));
    // The panel column is the one that the selected variable stands on, so g is covered by the
    // fixed effects. No refresh follows, as the title depends on the settings alone.
    model->setFixed_effects(true);
    select({row(variables[2])}, variables[2]);
    // The whole list is compared, so a legend or an axis label beside the title would fail the
    // test.
    EXPECT_EQ(drawnTexts(), std::vector<QString>({QStringLiteral("g included as fixed effects.")}));
}

// The base outcome of a multinomial outcome, also when it is a later
// outcome whose sets start past the model's first ones; an active category
// without rows.
TEST_F(CoefficientPictureTest, OutcomeCategoriesGetTheirTitles)
{
    DSOutcomeVariable *first = fit("y", 0);
    DSOutcomeVariable *multinomial = addMultinomialOutcome();
    ASSERT_FALSE(model->needs_regression());
    ASSERT_TRUE(multinomial->hasMultipleCoefficientSets());
    // Guards what the test is about: with an offset no larger than the first outcome's, reading
    // the wrong sets could go unnoticed.
    ASSERT_GT(multinomial->coefficient_offset(), first->coefficient_offset());
    select({row(variables[0])}, variables[0]);
    for (qint64 i = 0; i < multinomial->category_count(); ++i) {
        // Each category is made active in turn. One of them is the base and gets the title; the
        // others have coefficients of their own and get the null string.
        multinomial->setActive_category(multinomial->categoryAtIndex(i));
        const QString value = multinomial->categoryAtIndex(i)->longValue();
        // category_lookup turns the position in the list into the category's code, and
        // base_category is such a code. Comparing the position itself would be wrong where codes
        // do not run from 0.
        const bool base = multinomial->category_lookup()[size_t(i)] == double(multinomial->base_category());
        const QString title = view->specialTitleForOutcome(multinomial, variables[0]);
        if (base)
            EXPECT_EQ(title, QStringLiteral("[m = %1] is the base outcome. All coefficients are zero.").arg(value));
        else
            EXPECT_TRUE(title.isNull()) << i;
    }
    multinomial->setActive_category(multinomial->categoryAtIndex(1));
    // The count is overwritten by hand and nothing is fitted again: the title follows from the
    // category's count being 0.
    multinomial->categoryAtIndex(1)->setCount(0);
    EXPECT_EQ(view->specialTitleForOutcome(multinomial, variables[0]),
              QStringLiteral("[m = %1] omitted. Not enough data to include in the model.")
                  .arg(multinomial->categoryAtIndex(1)->longValue()));
    // No active category: the variable's coefficients across the sets.
    multinomial->setActive_category(nullptr);
    model->setNull_hypothesis(2);
    const auto texts = drawnTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        QStringLiteral("Combined significance test for x1 (2 coefficients)")),
              texts.end());
}

// A multinomial outcome with no active category tests across its sets
// beside the base outcome's: x1's two coefficients, and x1 with x2 selected
// as estimates; the statistics and p-values equal R's Wald tests on
// nnet::multinom.
TEST_F(CoefficientPictureTest, AMultinomialWithoutActiveCategoryTestsAcrossItsSets)
{
    // The linear outcome comes first, so the multinomial's sets again do not start at the
    // beginning of the model's coefficients.
    fit("y", 0);
    DSOutcomeVariable *multinomial = addMultinomialOutcome();
    ASSERT_FALSE(model->needs_regression());
    // Each selected regressor brings 2 restrictions, one for each set beside the base outcome's.
    // The q values of the cases below build on this.
    ASSERT_EQ(multinomial->temp_number_of_restrictions(), 2);
    multinomial->setActive_category(nullptr);
    // -1 stands for no single set, which is what sends the test across the sets.
    ASSERT_EQ(multinomial->active_coefficient_set(), -1);
    model->setNull_hypothesis(2);
    struct Case
    {
        const char *what;
        std::function<void()> choose;
        const char *oracle;
        // Restrictions tested: one regressor times 2 sets is 2, two regressors times 2 sets is 4.
        int64_t q;
        QString title;
    };
    const Case cases[] = {
        {"x1 across the sets", [&] { select({row(variables[0])}, variables[0]); }, "multinomial_fit/chisq_x1", 2,
         QStringLiteral("Combined significance test for x1 (2 coefficients)")},
        {"x1 and x2 across the sets", [&] { select({row(estimate(0, 0)), row(estimate(1, 0))}, nullptr); },
         "multinomial_fit/chisq_x1x2", 4, QStringLiteral("Combined significance test for 4 selected coefficients")},
    };
    for (const Case &c : cases) {
        c.choose();
        const std::vector<double> &r = coefficientPictureFixtures().at(c.oracle);
        // painterFor reads the selection just made, and the cast fails if the view picks a painter
        // for single estimates instead of the joint test.
        auto *painter = dynamic_cast<DSCoefficientJointSignificancePainter *>(
            view->painterFor(multinomial, view->activeVariable(), view->selectedEstimates()));
        ASSERT_TRUE(painter) << c.what;
        int64_t q = 0;
        // Returns the Wald statistic and writes the number of restrictions to q, which then serves
        // as the degrees of freedom of the p-value.
        const double W =
            painter->testStatisticForNullHypothesis(2, multinomial, view->activeVariable(), view->selectedEstimates(), &q);
        EXPECT_EQ(q, c.q) << c.what;
        // The tolerance is relative, one part in a million of R's figure, so it suits a large
        // statistic as well as a very small p-value.
        EXPECT_NEAR(W, r[0], 1e-6 * r[0]) << c.what;
        EXPECT_NEAR(ds_p_value_chi_square(W, q), r[1], 1e-6 * r[1]) << c.what;
        const std::vector<QString> texts = drawnTexts();
        // The label and the value of a legend row are drawn as separate texts, so the statistic's
        // name and its number are looked up one by one.
        for (const QString &text : QStringList{c.title, QStringLiteral("χ²(%1) ").arg(c.q), QStringLiteral("= ") + formatted("ModelFStatisticFormatter", r[0]),
              pRelation(r[1])})
            EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << c.what << ": " << text.toStdString();
    }
}

// Starts with a legend built by hand, whose sizes are known, and goes on to the legends of fitted
// pictures, where the title has to make room.
TEST_F(CoefficientPictureTest, LegendRowsStandFromTheTopRight)
{
    DSCoefficientPictureLegend legend;
    for (const char *label : {"p ", "β ", "SE "})
        legend.addEntry({QString::fromUtf8(label), QStringLiteral("= 1"), nullptr, std::nullopt});
    // The label column is 37 wide and the value column 70; both are 60 high, which is three rows
    // of 20.
    legend.setLeft_size({37, 60});
    legend.setRight_size({70, 60});
    DSRecordingContext context;
    const DSRect bounds = ds_rect_make(0, 0, 480, 300);
    DSCoefficientPictureView::drawLegend(legend, bounds, modelPane.style(), &context);
    const auto texts = context.primitives(DSRecordedPrimitive::Text);
    // Three rows of two texts, label before value, so row i has its label at 2 * i and its value
    // at 2 * i + 1.
    ASSERT_EQ(texts.size(), 6u);
    // Baselines at 276, 256 and 236: y grows upwards, the first row lies 24 below the top, and
    // each further one is 20 lower.
    const double heights[] = {300 - 24, 300 - 44, 300 - 64};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[2 * i].textOrigin.y, heights[i]) << i;
        // The two columns meet at 480 - 4 - 70 = 406: labels end there and values begin there,
        // with 4 left to the picture's right edge.
        EXPECT_NEAR(texts[2 * i].textOrigin.x + texts[2 * i].textWidth, 480 - 4 - 70, 1e-9) << "label right-aligned";
        EXPECT_EQ(texts[2 * i + 1].textOrigin.x, 480 - 4 - 70) << "value left-aligned";
    }
    // The title loses the legend's width and 4: a long title is cut there.
    fit("y", 0);
    select({row(estimate(0, 0))}, variables[0]);
    DSRecordingContext picture;
    view->drawRect(view->bounds(), modelPane.style(), false, &picture);
    // Stays 0 if no text starts with the title's words, and the check after the loop then fails
    // instead of comparing nothing.
    double titleEnd = 0;
    for (const auto &text : picture.primitives(DSRecordedPrimitive::Text))
        if (text.text.startsWith(QStringLiteral("x1 estimated")))
            titleEnd = text.textOrigin.x + text.textWidth;
    EXPECT_GT(titleEnd, 0);
    // The bound is the left edge of the value column, 4 from the right edge less that column's
    // width.
    const double legendLeft = 480 - 4 - DSCoefficientEstimatePainter::layoutRightLegendForCoefficient(0, 0, 0, modelPane.style()).width;
    EXPECT_LE(titleEnd, legendLeft);

    // A title too long for the room beside the legend is cut after the last
    // word that fits the picture's width less the legend's width + 4 and
    // the title's margins (10 left, 14 right), and "…" follows.
    const QString name = QStringLiteral("x2, the second regressor, measured at every site over the whole period");
    // The column is renamed before the new fit, so both the title and the model's variable carry
    // the long name.
    columns.at("x2")->setName(name);
    DSOutcomeVariable *outcome = fit("y", 0);
    select({row(estimate(1, 0))}, variables[1]);
    DSCoefficientPicturePainter *painter = view->painterFor(outcome, variables[1], view->selectedEstimates());
    ASSERT_TRUE(painter);
    const auto legend2 = painter->legendForOutcome(outcome, variables[1], view->selectedEstimates(), modelPane.style());
    ASSERT_TRUE(legend2);
    // The legend's width is its label column of 37 plus the value column, and the room for the
    // title is worked out from this sum.
    EXPECT_EQ(legend2->width(), 37 + legend2->right_size().width);
    DSRecordingContext cut;
    view->drawRect(view->bounds(), modelPane.style(), false, &cut);
    const auto cutTexts = cut.primitives(DSRecordedPrimitive::Text);
    const auto title = std::find_if(cutTexts.begin(), cutTexts.end(),
                                    [](const auto &text) { return text.text.startsWith(QStringLiteral("x2, the")); });
    ASSERT_NE(title, cutTexts.end());
    ASSERT_NE(title + 1, cutTexts.end());
    // The ellipsis is a text of its own, drawn directly after the shortened title, so the width
    // checked below is that of the title's words alone.
    EXPECT_EQ((title + 1)->text, QStringLiteral("…"));
    EXPECT_EQ(title->textOrigin.x, 10);
    // With a value column of 70, for example, the legend is 107 wide and the room is 480 - 111 -
    // 24 = 345.
    const double room = 480 - (legend2->width() + 4) - 24;
    EXPECT_LE(title->textWidth, room + 1e-9);
    // What the cut left of the name. It has to be non-empty, so the cut falls inside the name and
    // the next word can be taken from there.
    const QString rest = name.mid(title->text.size()).trimmed();
    ASSERT_FALSE(rest.isEmpty());
    const QString withNextWord = title->text + rest.section(QLatin1Char(' '), 0, 0);
    const auto font = modelPane.style()->textStyleForKey(QStringLiteral("HypothesisTitleTextStyle"))->font();
    // The earlier check shows that the title is not too long; this one shows that it was not cut
    // too soon, by adding one more word in the title's own font.
    EXPECT_GT(ds_text_width(withNextWord, font), room) << "the next word would not fit";
}

// No curve runs under the legend: each single estimate, category set and
// joint test, in the picture of a roomy window and in the short ones of a
// small screen or of scale 2, keeps its curves out of the legend's box.
TEST_F(CoefficientPictureTest, NoCurveRunsUnderTheLegend)
{
    struct Selection
    {
        const char *what;
        std::function<void()> choose;
    };
    const Selection selections[] = {
        {"x1", [&] { select({row(estimate(0, 0))}, variables[0]); }},
        {"x2", [&] { select({row(estimate(1, 0))}, variables[1]); }},
        {"q = 1", [&] { select({row(estimate(2, 0))}, variables[2]); }},
        {"q = 3", [&] { select({row(estimate(2, 2))}, variables[2]); }},
        {"q", [&] { select({row(variables[2])}, variables[2]); }},
        {"x1 and x2", [&] { select({row(estimate(0, 0)), row(estimate(1, 0))}, nullptr); }},
    };
    const DSSize frames[] = {{480, 300}, {560, 200}, {420, 170}};
    // One fit serves all the frames and selections, since neither changes the estimates. q gives
    // three category curves with different widths and positions.
    DSOutcomeVariable *outcome = fit("y", 0, "q");
    ASSERT_FALSE(model->needs_regression());
    int legends = 0;
    for (const DSSize frame : frames)
        for (const Selection &selection : selections) {
            // Adds the selection and the frame to the message of any check that fails inside this
            // loop.
            SCOPED_TRACE(testing::Message() << selection.what << " at " << frame.width << " x " << frame.height);
            // The frame is set before the legend and the picture are drawn, as both are placed
            // from the view's bounds.
            view->setFrame(ds_rect_make(0, 0, frame.width, frame.height));
            selection.choose();
            const DSEstimateList estimates = view->selectedEstimates();
            DSCoefficientPicturePainter *painter = view->painterFor(outcome, model->active_explanatory_variable(), estimates);
            ASSERT_TRUE(painter);
            const auto legend = painter->legendForOutcome(outcome, model->active_explanatory_variable(), estimates,
                                                          modelPane.style());
            // A painter may have no legend for a selection, and then nothing can run under it. The
            // count after the loop makes sure that not all cases went this way.
            if (!legend)
                continue;
            ++legends;
            // Drawing the legend by itself and joining the bounds of what was drawn gives its real
            // box, independent of the depth the painters reckon with.
            DSRecordingContext legendOnly;
            DSCoefficientPictureView::drawLegend(*legend, view->bounds(), modelPane.style(), &legendOnly);
            // The null rectangle is the neutral start of the union; starting from a zero rectangle
            // would pull the box to the corner of the picture.
            DSRect box = DSRect::null();
            for (const DSRecordedPrimitive &drawn : legendOnly.primitives())
                box = ds_rect_union(box, drawn.bounds);
            ASSERT_FALSE(box.isNull());
            // The box's depth is measured from the top of the picture. legendDepth, by which the
            // curves are lowered, may exceed it by one point at most.
            EXPECT_GE(view->bounds().maxY() - box.minY(), DSCoefficientPictureView::legendDepth(*legend, modelPane.style()) - 1);

            DSRecordingContext picture;
            view->drawRect(view->bounds(), modelPane.style(), false, &picture);
            // The curves are drawn on their own transform; the legend,
            // title and axis on the picture's.
            int curves = 0;
            for (const DSRecordedPrimitive &drawn : picture.primitives())
                if ((drawn.kind == DSRecordedPrimitive::Fill || drawn.kind == DSRecordedPrimitive::Stroke)
                    && !(drawn.state.ctm.a == 1 && drawn.state.ctm.d == 1)) {
                    ++curves;
                    // The highest point is taken over the box's width alone, so a peak that rises
                    // beside the legend is allowed.
                    const double top = heightWithin(drawn.path, box.minX(), box.maxX());
                    EXPECT_LT(top, box.minY()) << "a curve reaches " << top << " under the legend, down to "
                                               << box.minY() << " from x = " << box.minX();
                }
            // Without a recognised curve the loop above would have checked nothing and passed.
            EXPECT_GT(curves, 0);
        }
    EXPECT_GT(legends, 0);
    view->setFrame(ds_rect_make(0, 0, 560, 200));
    select({row(estimate(0, 0))}, variables[0]);
    keep(*view, QStringLiteral("coefficient_legend_short_x1.png"));
    select({row(estimate(2, 2))}, variables[2]);
    keep(*view, QStringLiteral("coefficient_legend_short_q3.png"));
    view->setFrame(ds_rect_make(0, 0, 480, 300));
    keep(*view, QStringLiteral("coefficient_legend_q3.png"));
}

// Uses a mask without rows to make the run fail, then follows the failure through the error shown,
// the beep, the cleared flag and the text in the picture.
TEST_F(CoefficientPictureTest, AFailedRunShowsOneErrorWithOneBeep)
{
    // One bit a row, rounded up to whole bytes: 250 rows would need (250 + 7) / 8 = 32. With all
    // bits 0 no row takes part.
    const std::vector<uint8_t> none(size_t((table->num_records() + 7) / 8), 0);
    modelPane.mask = ds_row_mask_copy(none.data(), qint64(none.size()), table->num_records());
    // The spy is set up and the beeps are zeroed before the fit, so what the run itself presents
    // is counted.
    QSignalSpy errors(document.get(), &DSStatDocument::errorPresented);
    host.beeps = 0;
    fit("y", 0);
    EXPECT_FALSE(model->needs_regression()) << "a failed run is not retried at each redraw";
    // Delivers what was posted and lets the event loop run for a moment, so an error that is
    // presented from the loop, or a second one, is in the counts.
    QCoreApplication::sendPostedEvents();
    QTest::qWait(10);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(host.beeps, 1);
    select({row(estimate(0, 0))}, variables[0]);
    DSRecordingContext context;
    view->drawRect(view->bounds(), modelPane.style(), false, &context);
    const auto texts = context.primitives(DSRecordedPrimitive::Text);
    // The message is the one text: no title, axis label or legend is drawn with it, although an
    // estimate is selected.
    ASSERT_EQ(texts.size(), 1u);
    // The filter leaves no row: the fit says so, in its own words.
    EXPECT_EQ(texts[0].text, QStringLiteral("No observations"));
    EXPECT_NEAR(texts[0].textOrigin.x + texts[0].textWidth / 2, 240, 1e-9);
    keep(*view, QStringLiteral("coefficient_error.png"));
    // A picture whose model still needs a run draws nothing and runs nothing.
    model->setNeeds_regression(true);
    DSRecordingContext waiting;
    view->drawRect(view->bounds(), modelPane.style(), false, &waiting);
    EXPECT_TRUE(waiting.primitives().empty());
    // The flag is still set after drawing, which shows that the drawing did not start a run.
    EXPECT_TRUE(model->needs_regression());
}

// Fits that fail in the ways a user meets: each shows only why, centred on
// the picture: the fit's own reason where it gives one (no rows, the
// redundant columns named, on two lines when one would not fit), else the
// message of its code. A run that reports an error (no rows) presents it
// once with one beep; a fit that only keeps its code (nothing to estimate,
// redundant columns) lets the picture and the outline tell the user.
TEST_F(CoefficientPictureTest, FailedFitsShowOnlyTheirMessageCentred)
{
    struct Case
    {
        const char *what;
        // Changes the model, the columns or the mask so that the next run fails. It has to be
        // repeatable on a fresh model, as each case starts with a new fit.
        std::function<void()> spoil; // after a good fit; the model is run again
        const char *message;
        int presented; // errors presented, each with a beep
    };
    const qint64 rows = table->num_records();
    auto firstRows = [&](qint64 n) {
        // Builds a mask of the first n rows, lowest bit first: row 10 is bit 2 of byte 1. With n =
        // 0 no bit is set.
        std::vector<uint8_t> bits(size_t((rows + 7) / 8), 0);
        for (qint64 i = 0; i < n; ++i)
            bits[size_t(i / 8)] |= uint8_t(1u << (i % 8));
        modelPane.mask = ds_row_mask_copy(bits.data(), qint64(bits.size()), rows);
    };
    const double *x1 = nullptr;
    // Yields a pointer to the column's own numbers and their count. The count is checked before it
    // is used as the length of the copy below.
    ASSERT_EQ(columns.at("x1")->getValues(&x1), rows);
    // The same numbers under another name make a column that is exactly redundant with x1,
    // whatever the data are.
    DSNumericDataColumn *x1Again =
        addNumericColumn(table, QStringLiteral("x1 again"), std::vector<double>(x1, x1 + rows));
    const Case cases[] = {
        {"no column and no constant",
         [&] {
             model->setInclude_constant(false);
             for (DSExplanatoryVariable *variable : variables)
                 variable->setIs_included(false);
         },
         "Not enough columns. Try including more.", 0},
        {"no row left by the filter", [&] { firstRows(0); }, "No observations", 1},
        {"x1 twice",
         [&] {
             model->insertNewExplanatoryVariableWithColumn(x1Again);
             // The data matrix was built for the good fit without the new column, so it is dropped
             // and built again in the next run.
             model->unloadDataMatrix();
         },
         "x1 and x1 again are redundant: one of them is a combination of the others. Leave one out.", 0},
    };
    QSignalSpy errors(document.get(), &DSStatDocument::errorPresented);
    for (const Case &c : cases) {
        // Clears the mask that the former case may have left, so the first fit of this one runs
        // over the document's rows.
        modelPane.mask = nullptr;
        fit("y", 0, nullptr);
        // Shows that the model was sound before it was spoiled, so the message checked below comes
        // from the case's own change.
        ASSERT_FALSE(model->active_outcome()->temp_regression()->error_code()) << c.what;
        c.spoil();
        // The counts are reset after the good fit and right before the failing run, so they belong
        // to this case alone.
        errors.clear();
        host.beeps = 0;
        model->setNeeds_regression(true);
        view->refreshView();
        QCoreApplication::sendPostedEvents();
        QTest::qWait(10);
        EXPECT_EQ(errors.count(), c.presented) << c.what;
        EXPECT_EQ(host.beeps, c.presented) << c.what;
        // Nothing is selected, so the message has to appear without help from a row in the
        // outline.
        select({}, nullptr);
        DSRecordingContext context;
        view->drawRect(view->bounds(), modelPane.style(), false, &context);
        const auto texts = context.primitives(DSRecordedPrimitive::Text);
        ASSERT_FALSE(texts.empty()) << c.what;
        QStringList lines;
        for (const auto &text : texts) {
            lines << text.text.trimmed();
            EXPECT_NEAR(text.textOrigin.x + text.textWidth / 2, 240, 1) << c.what << ": centred";
            EXPECT_GE(text.textOrigin.x, 0) << c.what << ": inside the picture";
            EXPECT_LE(text.textOrigin.x + text.textWidth, 480) << c.what << ": inside the picture";
        }
        // The lines are trimmed and joined by one space, which gives the full message again
        // whether it stood on one line or two.
        EXPECT_EQ(lines.join(u' '), QString::fromUtf8(c.message)) << c.what;
        if (texts.size() == 1) {
            // A single line lies at half the picture's height of 300. Two lines are placed around
            // it, so the check is left out for them.
            EXPECT_NEAR(texts[0].textOrigin.y, 150, 1e-9) << c.what;
        }
        EXPECT_TRUE(context.primitives(DSRecordedPrimitive::Fill).empty()) << c.what << ": no curve";
    }
    modelPane.mask = nullptr;
}

// Clicks on a categorical variable's curves: the selected curve keeps its
// estimate; beside every curve the single painter clears it and the
// multiple painter keeps it; on a wider, lower curve that category's
// estimate becomes active.
TEST_F(CoefficientPictureTest, ClicksPickTheCurveUnderThePoint)
{
    DSOutcomeVariable *outcome = fit("y", 0, "q");
    DSExplanatoryVariable *q = variables[2];
    // q has four categories and one is omitted, which leaves three curves to click on.
    ASSERT_EQ(q->temp_number_of_restrictions(), 3);
    const qint64 set = outcome->active_coefficient_set();
    const double df = double(outcome->temp_regression()->df());
    // The active estimate is set by a counted reference, while the tests work with plain pointers.
    // This finds the variable's own reference to an estimate and returns an empty one if the
    // estimate is not among them.
    auto ref = [&](const DSRegressionEstimate *e) {
        for (const auto &estimate : q->estimates())
            if (estimate.get() == e)
                return estimate;
        return DSExplanatoryVariable::EstimateRef();
    };
    // The narrowest estimate selected; a point under a wider curve only.
    const DSRegressionEstimate *narrow = nullptr, *wide = nullptr;
    // Picks the estimates with the smallest and the largest standard error: the first has the
    // tallest and narrowest curve, the second the lowest and widest.
    for (qint64 i = 0; i < 3; ++i) {
        const DSRegressionEstimate *e = q->estimateAtIndex(i, 255);
        if (!narrow || e->standardErrorForCoefficientSet(set) < narrow->standardErrorForCoefficientSet(set))
            narrow = e;
        if (!wide || e->standardErrorForCoefficientSet(set) > wide->standardErrorForCoefficientSet(set))
            wide = e;
    }
    ASSERT_NE(narrow, wide);
    select({row(narrow)}, q);
    q->setActive_estimate(ref(narrow));
    DSRecordingContext context;
    // Clicks are judged by the transform that the last drawing stored, so the picture is drawn
    // before the first click and again after each change of selection.
    view->drawRect(view->bounds(), modelPane.style(), false, &context);
    // The view hands back the painter that has just drawn, so its temp_transform maps the curves'
    // coordinates to points of the picture.
    auto *painter = dynamic_cast<DSCoefficientEstimatePainter *>(view->painterFor(outcome, q, {narrow}));
    ASSERT_TRUE(painter);
    const DSAffineTransform t = painter->temp_transform;
    // Height of an estimate's curve at x before the transform: Student's density at (x -
    // coefficient) / se, divided by se. Halving the standard error doubles the peak, so all the
    // curves enclose the same area.
    auto height = [&](const DSRegressionEstimate *e, double x) {
        const double se = e->standardErrorForCoefficientSet(set);
        return DSCoefficientEstimatePainter::standardDensity(1, df, (x - e->coefficientForCoefficientSet(set)) / se) / se;
    };
    auto at = [&](double x, double y) { return ds_point_apply({x, y}, t); };

    const int before = modelPane.refreshes;
    // The point is straight below the peak at half its height, which is inside the selected curve
    // however the picture is scaled.
    view->mouseDownAtPoint(at(narrow->coefficientForCoefficientSet(set), 0.5 * height(narrow, narrow->coefficientForCoefficientSet(set))));
    EXPECT_EQ(q->active_estimate().get(), narrow) << "inside the selected curve";
    EXPECT_EQ(modelPane.refreshes, before + 1) << "the outline is refreshed after a click";

    double x = NAN;
    const double c = wide->coefficientForCoefficientSet(set), s = wide->standardErrorForCoefficientSet(set);
    // Walks from 3 standard errors left of the centre to 3 right, in steps of a fiftieth, and
    // stops at the first x where the point at half the wide curve's height lies in no other curve
    // examined.
    for (double v = c - 3 * s; v <= c + 3 * s && std::isnan(x); v += s / 50) {
        bool inAnother = false;
        for (qint64 i = 0; i < 3; ++i) {
            const DSRegressionEstimate *e = q->estimateAtIndex(i, 255);
            if (e != wide && e->standardErrorForCoefficientSet(set) > s * 0.999)
                continue;
            // Another curve covers the point when it is at least half as high as the wide one at
            // the same x, since the click is made at that height.
            inAnother = inAnother || (e != wide && height(e, v) >= 0.5 * height(wide, v));
        }
        if (!inAnother)
            x = v;
    }
    // x is still NaN if the loop found no such place, and the click below would then have no
    // meaning.
    ASSERT_FALSE(std::isnan(x)) << "a point under the widest curve alone";
    view->mouseDownAtPoint(at(x, 0.5 * height(wide, x)));
    EXPECT_EQ(q->active_estimate().get(), wide) << "the wider, lower curve's category";

    select({row(narrow)}, q);
    view->drawRect(view->bounds(), modelPane.style(), false, &context);
    // A point 5 from the left and 5 from the top, as y grows upwards; it lies above the curves,
    // which are low at the picture's edge.
    view->mouseDownAtPoint({5, view->bounds().height() - 5});
    EXPECT_FALSE(q->active_estimate()) << "the single painter clears it beside every curve";

    select({row(q)}, q);
    // Selecting the variable's row alone does not choose an estimate, so one is set by hand to see
    // whether the click beside the curves keeps it.
    q->setActive_estimate(ref(wide));
    view->drawRect(view->bounds(), modelPane.style(), false, &context);
    ASSERT_TRUE(dynamic_cast<DSCoefficientMultipleEstimatePainter *>(view->painterFor(outcome, q, view->selectedEstimates())));
    view->mouseDownAtPoint({5, view->bounds().height() - 5});
    EXPECT_EQ(q->active_estimate().get(), wide) << "the multiple painter keeps it";
}

// One category's estimate of a four-category variable: the other two
// estimates behind it in the neutral colour, all three at minSE / their own
// standard error of one height, on one transform; the selected curve in its
// category's colour; the transform kept for clicks scaled by minSE.
TEST_F(CoefficientPictureTest, CategoryCurvesStandInverseToTheirStandardErrors)
{
    DSOutcomeVariable *outcome = fit("y", 0, "q");
    DSExplanatoryVariable *q = variables[2];
    const qint64 set = outcome->active_coefficient_set();
    const double df = double(outcome->temp_regression()->df());
    struct Curve
    {
        const DSRegressionEstimate *estimate;
        double c, se;
    };
    std::vector<Curve> curves;
    // The plain index also runs over the omitted category, so it is filtered out; three of the
    // four are left.
    for (qint64 i = 0; i < q->number_of_estimates(); ++i)
        if (const DSRegressionEstimate *e = q->estimateAtIndex(i); e && !e->is_omitted())
            curves.push_back({e, e->coefficientForCoefficientSet(set), e->standardErrorForCoefficientSet(set)});
    ASSERT_EQ(curves.size(), 3u);
    // All the curves share one axis and one height scale: the axis reaches as far as the widest
    // demand among them, and minSE is the standard error of the tallest curve.
    double xmax = 0, minSE = INFINITY;
    for (const Curve &curve : curves) {
        xmax = std::max(xmax, 1.2 * ds_coefficient_axis_extent(curve.c, curve.se)); // a tenth of 2e beyond e
        minSE = std::min(minSE, curve.se);
    }
    // The highest value of the density for these degrees of freedom; dividing by it makes the
    // tallest curve fill the height that is left.
    const double peak = DSCoefficientEstimatePainter::tPeak(df);
    // The peaks stand 39.5 below the top, lowered further while the legend
    // reaches deeper than 4 above them.
    const Curve selected = curves[1];
    DSCoefficientPicturePainter *drawing = view->painterFor(outcome, q, {selected.estimate});
    ASSERT_TRUE(drawing);
    const auto legend = drawing->legendForOutcome(outcome, q, {selected.estimate}, modelPane.style());
    ASSERT_TRUE(legend);
    // A legend 50 deep gives 50 + 4 - 39.5 = 14.5, so the curves lose that much height. One of
    // 35.5 or less lowers nothing.
    const double lowered = std::max(0.0, DSCoefficientPictureView::legendDepth(*legend, modelPane.style()) + 4 - 39.5);
    // The axis lies 40.5 above the bottom, and 300 - 40.5 - 39.5 leaves 220 for the peak. With
    // xmax = 2.4 a unit is 480 / 4.8 = 100 points wide and zero lies in the middle, at 240.
    const DSAffineTransform T{480 / (2 * xmax), 0, 0, (220 - lowered) / peak, xmax * 480 / (2 * xmax), 40.5};
    // Scales are compared relative to their size, as the height scale depends on the data; the
    // offsets are plain points and get absolute limits.
    auto near = [](const DSAffineTransform &got, const DSAffineTransform &want) {
        return std::fabs(got.a - want.a) < 1e-9 * want.a && std::fabs(got.d - want.d) < 1e-9 * want.d
            && std::fabs(got.tx - want.tx) < 1e-9 && std::fabs(got.ty - want.ty) < 1e-12;
    };

    select({row(selected.estimate)}, q);
    DSRecordingContext context;
    view->drawRect(view->bounds(), modelPane.style(), false, &context);
    const auto fills = context.primitives(DSRecordedPrimitive::Fill);
    std::vector<Curve> behind = {curves[0], curves[2]};
    // Among the curves behind, the one with the smaller standard error is drawn first, so the
    // taller curve does not cover the lower one.
    std::sort(behind.begin(), behind.end(), [](const Curve &a, const Curve &b) { return a.se < b.se; });
    const ds_rgba_s grey = *modelPane.style()->colorForKey(QStringLiteral("HypothesisNonSelectedCategoryColor"));
    // The selected curve's colour is made from its category's hue with a fixed saturation of 0.7
    // and lightness of 0.86.
    ds_rgba_s tint;
    ds_hsl_to_rgb(&tint, selected.estimate->hue(), 0.7, 0.86);
    // The order is part of the check: the two grey curves first and the selected one last, so that
    // it lies on top.
    const std::vector<std::pair<Curve, ds_rgba_s>> wanted = {{behind[0], grey}, {behind[1], grey}, {selected, tint}};
    // Fills not in the legend's box: the curves, in drawing order.
    std::vector<DSRecordedPrimitive> drawn;
    for (const auto &fill : fills)
        if (!(fill.state.ctm.a == 1 && fill.state.ctm.d == 1))
            drawn.push_back(fill);
    ASSERT_EQ(drawn.size(), 4u) << "two behind, and the selected one with its region beyond the null";
    for (size_t i = 0; i < 3; ++i) {
        // The curve with the smallest standard error keeps the full height, and one with twice
        // that standard error stands half as high.
        const DSAffineTransform want = ds_affine_scale(T, 1, minSE / wanted[i].first.se);
        EXPECT_TRUE(near(drawn[i].state.ctm, want))
            << i << ": " << drawn[i].state.ctm.a << " " << drawn[i].state.ctm.d << " " << drawn[i].state.ctm.tx
            << " wanted " << want.a << " " << want.d << " " << want.tx;
        EXPECT_NEAR(drawn[i].color.red, wanted[i].second.red, 1e-12) << i;
        EXPECT_NEAR(drawn[i].color.blue, wanted[i].second.blue, 1e-12) << i;
    }
    auto *painter = dynamic_cast<DSCoefficientEstimatePainter *>(view->painterFor(outcome, q, {selected.estimate}));
    ASSERT_TRUE(painter);
    // The click code works with densities already divided by their standard error. Multiplying by
    // minSE gives minSE / se, the height at which the curve was drawn.
    EXPECT_TRUE(near(painter->temp_transform, ds_affine_scale(T, 1, minSE)));
}

// Has no expectations on the content. It fails if a picture cannot be written and otherwise leaves
// images to be looked at.
TEST_F(CoefficientPictureTest, PicturesForALook)
{
    fit("y", 0, "q");
    select({row(variables[2])}, variables[2]);
    keep(*view, QStringLiteral("coefficient_four_categories.png"));
    select({row(estimate(0, 0))}, variables[0]);
    keep(*view, QStringLiteral("coefficient_estimate.png"));
    model->setNull_hypothesis(2);
    select({row(estimate(0, 0)), row(estimate(1, 0))}, nullptr);
    keep(*view, QStringLiteral("coefficient_f_test.png"));
    // All three coefficients of q make a joint test within one variable, with no active variable
    // set, next to the test across x1 and x2.
    select({row(estimate(2, 0)), row(estimate(2, 1)), row(estimate(2, 2))}, nullptr);
    keep(*view, QStringLiteral("coefficient_f_test_inside.png"));
    fit("b", DSOutcomeModelLogit, "g", true);
    select({row(estimate(2, 0))}, variables[2]);
    keep(*view, QStringLiteral("coefficient_odds_ratio.png"));
    select({row(variables[2])}, variables[2]);
    keep(*view, QStringLiteral("coefficient_odds_ratio_categories.png"));
    fit("b", DSOutcomeModelLogit);
    model->setNull_hypothesis(2);
    select({row(estimate(0, 0)), row(estimate(2, 0))}, nullptr);
    keep(*view, QStringLiteral("coefficient_chi_square_test.png"));
}

// The predicted survival of a Cox fit at x1 = 0.5, x2 = -0.2 (g = 2)
// equals survfit(coxph(..., ties = "breslow"), newdata) at every failure
// time, stratified too; any other fit leaves the picture white.
TEST_F(CoefficientPictureTest, PredictedSurvivalEqualsSurvfit)
{
    struct Case
    {
        const char *what;
        bool stratified;
        const char *oracle;
    };
    const Case cases[] = {{"g as a regressor", false, "cox"}, {"g as strata, stratum g = 1", true, "cox_stratum1"}};
    DSPredictionCoefficientDistributionView picture;
    picture.setOwner(&predictPane);
    picture.setFrame(ds_rect_make(0, 0, 400, 260));
    for (const Case &c : cases) {
        // With g as strata it must not be a regressor as well, so the stratified case fits x1 and
        // x2 alone.
        DSOutcomeVariable *outcome = fit("t", DSOutcomeModelCox, c.stratified ? nullptr : "g");
        if (c.stratified) {
            outcome->setStratification_column(columns.at("g"));
            outcome->setApply_stratification(true);
            // fit() has already run the model without strata. The matrix is dropped and the flag
            // set so that the refresh fits it again with the strata column.
            model->unloadDataMatrix();
            model->setNeeds_regression(true);
            view->refreshView();
        }
        ASSERT_TRUE(dynamic_cast<DSCoxRegression *>(outcome->temp_regression())) << c.what;
        auto *prediction = ds_object_cast<DSPrediction>(model->insertNewObjectOfEntity(QStringLiteral("DSPrediction")));
        model->insertPrediction(prediction, model->sortedPredictions().size());
        prediction->setModel(model);
        // The model and the outcome are set before the assumptions are created, since those are
        // made for the variables of that model.
        prediction->setOutcome_variable(outcome);
        prediction->createMissingPredictionAssumptions();
        for (int i = 0; i < 2; ++i) {
            DSPredictionAssumption *assumption = prediction->assumptionForVariable(variables[i]);
            assumption->setNumeric_value(i == 0 ? 0.5 : -0.2);
            assumption->setTemp_numeric_value(i == 0 ? 0.5 : -0.2);
        }
        // The third condition of the prediction is either the stratum, whose own baseline curve is
        // used, or the category of g as a regressor.
        if (c.stratified)
            prediction->setOutcome_stratum(1);
        else
            prediction->assumptionForVariable(variables[2])->setCategory_value(2);
        model->setActive_prediction(prediction);

        // The curve is computed without a picture, so its numbers can be compared with R's before
        // anything is scaled to points.
        const auto survival = DSPredictionCoefficientDistributionView::predictedSurvival(prediction, predictPane.style());
        ASSERT_TRUE(survival) << c.what;
        const std::vector<double> &times = coefficientPictureFixtures().at(std::string(c.oracle) + "/time");
        const std::vector<double> &levels = coefficientPictureFixtures().at(std::string(c.oracle) + "/survival");
        // A step curve has one starting point and two points for each failure time, the end of the
        // level and the bottom of the drop. Three times would give 7 points.
        ASSERT_EQ(survival->points.size(), 2 * times.size() + 1) << c.what;
        EXPECT_EQ(survival->points[0].y, 1);
        for (size_t j = 0; j < times.size(); ++j) {
            // Point 2j + 1 is at the failure time on the level before it, and point 2j + 2 is on
            // the level after it. The first time ends the level of 1.
            EXPECT_NEAR(survival->points[2 * j + 1].x, times[j], 1e-9) << c.what << " time " << j;
            EXPECT_NEAR(survival->points[2 * j + 2].y, levels[j], 1e-6) << c.what << " level " << j;
            EXPECT_EQ(survival->points[2 * j + 1].y, j == 0 ? 1 : survival->points[2 * j].y);
        }
        EXPECT_EQ(survival->min, 0);
        // The time axis ends at the same longest time in both cases, also when the curve is that
        // of stratum 1 alone.
        EXPECT_NEAR(survival->max, coefficientPictureFixtures().at("cox_stratified/longest")[0], 1e-9) << "the longest stratum";

        DSRecordingContext context;
        picture.drawRect(picture.bounds(), predictPane.style(), false, &context);
        const auto strokes = context.primitives(DSRecordedPrimitive::Stroke);
        ASSERT_FALSE(strokes.empty());
        // The second stroke is the curve. Its path has one element for each point, a move and then
        // lines, so no point was merged or left out on the way to the picture.
        EXPECT_EQ(strokes[1].path.elements().size(), survival->points.size()) << c.what << ": no vertical runs here";
        std::vector<QString> texts;
        for (const auto &text : context.primitives(DSRecordedPrimitive::Text))
            texts.push_back(text.text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("predicted survival by t")), texts.end());
        EXPECT_EQ(picture.suggestedFileName(), QStringLiteral("t survival curve"));
        // The time labels 14 points below the plot (44, 24, 336, 202): the
        // first time under its left edge, the last under its right edge or,
        // wider than 40, ending 20 points right of it.
        const auto formatter = columns.at("t")->NSNumberFormatter();
        const QString first = ds_format_number(formatter.get(), survival->min);
        const QString last = ds_format_number(formatter.get(), survival->max);
        const auto labels = context.primitives(DSRecordedPrimitive::Text);
        auto label = [&](const QString &text) {
            return std::find_if(labels.begin(), labels.end(), [&](const auto &t) { return t.text == text; });
        };
        ASSERT_NE(label(first), labels.end()) << first.toStdString();
        ASSERT_NE(label(last), labels.end()) << last.toStdString();
        // 44 is the plot's left edge, and the baseline is 24 - 14 = 10.
        EXPECT_NEAR(label(first)->textOrigin.x + label(first)->textWidth / 2, 44, 1e-9);
        EXPECT_NEAR(label(first)->textOrigin.y, 10, 1e-9);
        EXPECT_NEAR(label(last)->textOrigin.y, 10, 1e-9);
        // The right edge is 44 + 336 = 380 in a picture 400 wide. A centred label wider than 40
        // would reach past 400, so it is set to end there instead.
        if (label(last)->textWidth > 40)
            EXPECT_NEAR(label(last)->textOrigin.x + label(last)->textWidth, 380 + 20, 1e-9);
        else
            EXPECT_NEAR(label(last)->textOrigin.x + label(last)->textWidth / 2, 380, 1e-9);
        keep(picture, c.stratified ? QStringLiteral("predicted_survival_stratum.png")
                                   : QStringLiteral("predicted_survival.png"));
    }

    // The same view now meets a linear outcome. Its prediction is made active, so the empty
    // picture comes from the kind of model and not from a missing prediction.
    fit("y", 0);
    auto *linear = ds_object_cast<DSPrediction>(model->insertNewObjectOfEntity(QStringLiteral("DSPrediction")));
    model->insertPrediction(linear, 0);
    linear->setModel(model);
    linear->setOutcome_variable(model->active_outcome());
    model->setActive_prediction(linear);
    DSRecordingContext white;
    picture.drawRect(picture.bounds(), predictPane.style(), false, &white);
    EXPECT_TRUE(white.primitives().empty()) << "not a Cox model";
}

// One row per variable, each with its separator; a variable without a
// coefficient gets an empty row; a click goes to the equation.
TEST_F(CoefficientPictureTest, PredictRowsStackOnePerVariable)
{
    DSOutcomeVariable *outcome = fit("y", 0);
    auto *prediction = ds_object_cast<DSPrediction>(model->insertNewObjectOfEntity(QStringLiteral("DSPrediction")));
    model->insertPrediction(prediction, 0);
    prediction->setModel(model);
    prediction->setOutcome_variable(outcome);
    prediction->createMissingPredictionAssumptions();
    // The third row's estimate is picked by this category: PredictPane uses the 2 as its index.
    prediction->assumptionForVariable(variables[2])->setCategory_value(2);
    model->setActive_prediction(prediction);
    DSPredictionCoefficientHypothesisView rows;
    rows.setOwner(&predictPane);
    rows.setFrame(ds_rect_make(0, 0, 300, 120));
    // The view has no background of its own, so what lies behind it shows through between the
    // rows.
    EXPECT_EQ(rows.backgroundColor().alpha, 0);
    DSRecordingContext context;
    rows.drawRect(rows.bounds(), predictPane.style(), false, &context);
    int separators = 0, fills = 0;
    for (const auto &stroke : context.primitives(DSRecordedPrimitive::Stroke)) {
        const DSRect box = stroke.path.boundingBox();
        // A separator is told from the other strokes by its shape: flat and as wide as the view.
        if (box.height() == 0 && box.width() == 300)
            ++separators;
    }
    for (const auto &fill : context.primitives(DSRecordedPrimitive::Fill))
        fills += fill.path.isEmpty() ? 0 : 1;
    EXPECT_EQ(separators, 3) << "one separator a row, in half-scale drawing of doubled rows";
    // Three rows with at least two fills each, the curve and the region beyond the null.
    EXPECT_GE(fills, 6) << "each row's curve and its region beyond the null";
    // Sends a real mouse event through the widget, unlike the direct calls to mouseDownAtPoint
    // above, so the event handler is tested as well.
    QTest::mouseClick(&rows, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(predictPane.clicks, 1);
    keep(rows, QStringLiteral("predict_rows.png"));

    // x2 without a coefficient: its row (the second, 40 to 80 from the
    // bottom) keeps only its separator, a quarter point above its inset
    // bottom in the half-scale drawing of doubled rows.
    predictPane.withoutEstimate = variables[1];
    DSRecordingContext missing;
    rows.drawRect(rows.bounds(), predictPane.style(), false, &missing);
    std::vector<double> lines;
    for (const auto &stroke : missing.primitives(DSRecordedPrimitive::Stroke)) {
        const DSRect box = stroke.path.boundingBox();
        if (box.height() == 0 && box.width() == 300)
            lines.push_back(box.minY());
    }
    // Three variables share a height of 120, so the rows begin at 80, 40 and 0. The separators
    // stand 10.25 above these, and the first variable's row is the top one.
    EXPECT_EQ(lines, (std::vector<double>{90.25, 50.25, 10.25}));
    int inRow = 0, elsewhere = 0;
    for (const auto &fill : missing.primitives(DSRecordedPrimitive::Fill)) {
        const DSRect box = fill.path.boundingBox();
        if (fill.path.isEmpty())
            continue;
        (box.minY() >= 40 && box.maxY() <= 80 ? inRow : elsewhere) += 1;
    }
    EXPECT_EQ(inRow, 0) << "an empty row";
    // Two rows are left with two fills each. This also shows that the empty row did not stop the
    // drawing of the one after it.
    EXPECT_GE(elsewhere, 4) << "the other rows keep their curves";
    predictPane.withoutEstimate = nullptr;
}
