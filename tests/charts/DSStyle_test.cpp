// The style sheet: its stack of levels, the absent values of each kind, the
// line and text styles, and the default sheet every pane controller makes.
#include "../ui/window/window_test_support.h"

#include "charts/DSLineStyle.h"
#include "charts/DSStyle.h"
#include "charts/DSTextStyle.h"
#include "charts/ds_default_style.h"
#include "model/DSAppServices.h"
#include "model/DSSmallNumberFormatter.h"
#include "model/DSStatDocument.h"
#include "model/ds_number_format_options.h"
#include "platform/graphics/DSRecordingContext.h"
#include "ui/document/DSStatDocumentViewDelegate.h"

#include <QRegularExpression>

#include <cmath>
#include <map>
#include <memory>

namespace {

// The application's fourteen result formatters as the application sets
// them up, without the rest of the application.
class FormatterApp : public DSAppServices
{
public:
    // Makes one formatter for each entry of the result format table, in percent style where the
    // entry says so and in decimal style otherwise. The digit limits are worked out from the
    // entry's fallback, with an empty first argument in place of options.
    FormatterApp()
    {
        for (const ds_result_format_entry_s &entry : ds_result_format_entries()) {
            auto formatter = std::make_unique<DSSmallNumberFormatter>(entry.setup == DSResultFormatterSetup::Percent
                                                                          ? DSPlatformNumberFormatter::PercentStyle
                                                                          : DSPlatformNumberFormatter::DecimalStyle);
            formatter->setMinimumFractionDigits(ds_minimum_digits_for_options({}, entry.fallback()));
            formatter->setMaximumFractionDigits(ds_maximum_digits_for_options({}, entry.fallback()));
            // The map owns the formatters and formatterNamed hands out plain pointers to them, so
            // those pointers hold as long as this object lives. The tests compare such pointers
            // for identity, which works because a name keeps the same object throughout.
            m_formatters[QString::fromLatin1(entry.name)] = std::move(formatter);
        }
    }
    VRWContext_s *varrow_context() const override { return nullptr; }
    const DSSmallNumberFormatter *formatterNamed(const QString &name) const override
    {
        const auto found = m_formatters.find(name);
        // An unknown name gives null. expectKey asserts on that, so a misspelt formatter name in
        // the table fails there.
        return found == m_formatters.end() ? nullptr : found->second.get();
    }
    void incrementActionCount() override {}

private:
    std::map<QString, std::unique_ptr<DSSmallNumberFormatter>> m_formatters;
};

// Says which getter of the style a row is checked with and in which notation its value is written;
// expectKey has one branch for each kind.
enum Kind { Formatter, Text, Line, Colour, Double, Integer };

// One row of the expected sheet. The value stays text and is parsed when the row is checked, so a
// row that breaks the notation of its kind shows up as a test failure and not as a compile error.
struct KeyCase
{
    const char *key;
    Kind kind;
    const char *value; // as the sheet's table writes it
};

// The default sheet, key by key.
const KeyCase k_defaultSheet[] = {
    {"SummaryMeanFormatter", Formatter, "DSAppDelegate::mean_values_formatter"},
    {"SummaryStandardDeviationFormatter", Formatter, "DSAppDelegate::standard_deviations_formatter"},
    {"SummaryStandardErrorFormatter", Formatter, "DSAppDelegate::percentages_formatter"},
    {"ValueCountFormatter", Formatter, "DSStatDocument::decimal_formatter"},
    {"ValueCountTextStyle", Text, "LucidaGrande-Regular 18, black"},
    {"SummaryTitleTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"ColumnSummandHighlightColor", Colour, "RGB (0.905452, 0.721741, 1, 1)"},
    {"ColumnRecodeHighlightColor", Colour, "RGB (0.985507, 1, 0.638342, 1)"},
    {"ColumnMinuendHighlightColor", Colour, "RGB (0.561493, 1, 0.71239, 1)"},
    {"ColumnDividendHighlightColor", Colour, "RGB (0.561493, 1, 0.71239, 1)"},
    {"ColumnDivisorHighlightColor", Colour, "RGB (0.561493, 0.942446, 1, 1)"},
    {"ColumnSubtrahendHighlightColor", Colour, "RGB (1, 0.561493, 0.561493, 1)"},
    {"ColumnJoinConditionHighlightColor", Colour, "RGB (0.687776, 0.888175, 0.928431, 1)"},
    {"HistogramCountFormatter", Formatter, "DSStatDocument::decimal_formatter"},
    {"HistogramAxisLine", Line, "black, width 0.5, solid"},
    {"HistogramLeadLine", Line, "black, width 0.5, solid"},
    {"TTestAxisLine", Line, "black, width 0.5, solid"},
    {"PointsAxisLine", Line, "black, width 0.5, solid"},
    {"TTestCIFormatter", Formatter, "DSAppDelegate::mean_values_formatter"},
    {"TTestMeanFormatter", Formatter, "DSAppDelegate::mean_values_formatter"},
    {"TTestPlusMinusFormatter", Formatter, "DSAppDelegate::mean_values_formatter"},
    {"PointsColor", Colour, "RGB (0.4, 0.4, 0.4, 0.4)"},
    {"PointsDefaultRadius", Double, "4"},
    {"TTestCIColor", Colour, "RGB (0.20277, 0.369331, 0.600092, 1)"},
    {"TTestCIOuterColor", Colour, "RGB (0.5662, 0.7064, 0.85686, 1)"},
    {"TTestCILine", Line, "black, width 1, dash 4 2"},
    {"HistogramFillColor", Colour, "RGB (0.452941, 0.0897, 0.106727, 1)"},
    {"TTestMeanTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"HistogramCountTextStyle", Text, "LucidaGrande-Regular 10, black"},
    {"HistogramValueTextStyle", Text, "LucidaGrande-Regular 10, black"},
    {"TTestCITextStyle", Text, "LucidaGrande-Regular 10, black"},
    {"PieChartTitleTextStyle", Text, "LucidaGrande-Regular 16, black"},
    {"PieChartStroke", Line, "black, width 0.5, solid"},
    {"PieChartProportionFormatter", Formatter, "DSAppDelegate::percentages_formatter"},
    {"PieChartLabelTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"PieChartLabelLightTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, RGB (0.7, 0.7, 0.7, 1)"},
    {"BarCharAxisLine", Line, "black, width 0.5, solid"},
    {"BarChartValueCountFormatter", Formatter, "DSStatDocument::decimal_formatter"},
    {"BarChartValueProportionFormatter", Formatter, "DSAppDelegate::percentages_formatter"},
    {"BarChartMissingColor", Colour, "RGB (0.6, 0.6, 0.6, 0.2)"},
    {"BarChartUncertainColor", Colour, "RGB (0.6, 0.6, 0.6, 1)"},
    {"BarChartMissingFontColor", Colour, "RGB (0.6, 0.6, 0.6, 1)"},
    {"TimeBarChartRateFormatter", Formatter, "DSAppDelegate::mean_values_formatter"},
    {"TimeBarChartCountFormatter", Formatter, "DSStatDocument::decimal_formatter"},
    {"BarChartFillColor", Colour, "RGB (0.452941, 0.0897, 0.106727, 1)"},
    {"BarChartValueTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"BarChartLabelTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"TimeBarChartValueTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"ProportionBarsLegendStrokeColor", Line, "black, width 0.5, solid"},
    {"ProportionBarsStrokeWidth", Line, "black, width 0.5, solid"},
    {"ProportionBarsPercentageFormatter", Formatter, "DSAppDelegate::percentages_formatter"},
    {"ProportionBarsLegendTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"ProportionBarsLegendLightTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, RGB (0.7, 0.7, 0.7, 1)"},
    {"ProportionBarsPercentageTextStyle", Text, "LucidaGrande-Regular mini size, black"},
    {"BoxPlotLeftColor", Colour, "RGB (1, 0.962168, 0.598039, 1)"},
    {"BoxPlotRightColor", Colour, "RGB (0.706805, 0.598039, 1, 1)"},
    {"BoxPlotWhiskerHeight", Double, "10"},
    {"BoxPlotBoxHeight", Double, "16"},
    {"BoxPlotLabelTextStyle", Text, "LucidaGrande-Regular mini size, RGB (0.6, 0.6, 0.6, 1)"},
    {"ScatterplotAxisLine", Line, "black, width 0.5, solid"},
    {"ScatterplotFillColor", Colour, "grey (0, 0.4)"},
    {"ScatterplotDefaultRadius", Double, "4"},
    {"QQPlotFillColor", Colour, "RGB (0, 0, 0, 0.4)"},
    {"QQPlotLine", Line, "RGB (0, 0, 0, 0.4), width 1, dash 4 4"},
    {"ScatterplotBestFitLine", Line, "RGB (0, 0, 0, 0.4), width 1, dash 4 4"},
    {"ScatterplotYLabelMinimumGap", Double, "30"},
    {"ScatterplotAxisLabelTextStyle", Text, "LucidaGrande-Regular small size, black"},
    {"ScatterplotYLabelTextStyle", Text, "LucidaGrande-Regular 10, black"},
    {"TimelineFillColorKey", Colour, "RGB (0.743122, 0.39104, 0.141669, 1)"},
    {"TimelineUncertainColorKey", Colour, "RGB (1, 0.808355, 0.618183, 1)"},
    {"TimelineAxisLine", Line, "black, width 0.5, solid"},
    {"TimelineLeadLine", Line, "black, width 0.5, solid"},
    {"TimelineCountFormatter", Formatter, "DSStatDocument::decimal_formatter"},
    {"TimelineRateFormatter", Formatter, "DSAppDelegate::mean_values_formatter"},
    {"TimelineRateLine", Line, "black, width 1, dash 2 2"},
    {"TimelineCountTextStyle", Text, "LucidaGrande-Regular 10, black"},
    {"TimelineValueTextStyle", Text, "LucidaGrande-Regular 10, black"},
    {"TimelineAverageTextStyle", Text, "LucidaGrande-Regular 10, black"},
    {"CovariateCovarianceFormatter", Formatter, "DSAppDelegate::covariances_formatter"},
    {"CovariateCorrelationFormatter", Formatter, "DSAppDelegate::correlations_formatter"},
    {"CovariateRSquaredFormatter", Formatter, "DSAppDelegate::r_squared_formatter"},
    {"CovariatePValueFormatter", Formatter, "DSAppDelegate::p_values_formatter"},
    {"CovariateCellTitleTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"CovariateTitleTextStyle", Text, "LucidaGrande-Regular system size, black"},
    {"CovariateAxisLabelTextStyle", Text, "LucidaGrande-Regular small size, black"},
    {"SurvivorshipConstantHazardLine", Line, "RGB (0, 0, 0, 0.4), width 1, dash 4 4"},
    {"SurvivorshipAxisLine", Line, "black, width 1, solid"},
    {"SurvivorshipStrokeLine", Line, "black, width 1, solid"},
    {"SurvivorshipExtendLine", Line, "black, width 1, dash 2 2"},
    {"SurvivorshipFillColor", Colour, "RGB (0.557532, 0.551029, 0.660555, 1)"},
    {"SurvivorshipUncertainFillColor", Colour, "RGB (0.557532, 0.551029, 0.660555, 0.3)"},
    {"SurvivorshipGridLine", Line, "RGB (0.8, 0.8, 0.8, 1), width 1, solid"},
    {"SurvivorshipGridLineCount", Integer, "2"},
    {"SurvivorshipGridLabelCount", Integer, "2"},
    {"SurvivorshipTitleTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"SurvivorshipLegendTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"SurvivorshipLevelTextStyle", Text, "LucidaGrande-Regular small size, black"},
    {"SurvivorshipTimeTextStyle", Text, "LucidaGrande-Regular small size, black"},
    {"HypothesisFillColor", Colour, "RGB (0.75, 0.9, 1, 1)"},
    {"HypothesisOuterFillColor", Colour, "RGB (0.4, 0.7, 0.9, 1)"},
    {"HypothesisAxisLine", Line, "black, width 1, solid"},
    {"HypothesisZeroLine", Line, "black, width 1, dash 1 1"},
    {"HypothesisAxisMajorTickHeight", Double, "6"},
    {"HypothesisAxisMinorTickHeight", Double, "3"},
    {"HypothesisStandardErrorLine", Line, "RGB (0.4, 0.4, 0.4, 1), width 1, dash 2 2"},
    {"HypothesisCoefficientLine", Line, "black, width 1.5, dash 4 4"},
    {"HypothesisLegendCoefficientLine", Line, "black, width 1.5, dash 4 3"},
    {"HypothesisNonSelectedCategoryColor", Colour, "RGB (0.9, 0.9, 0.9, 1)"},
    {"HypothesisTitleTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"HypothesisLegendLHSTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"HypothesisLegendRHSTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"HypothesisAxisLabelTextStyle", Text, "LucidaGrande-Regular system size, black"},
    {"ModelEquationTextStyle", Text, "Chalkduster 18, black"},
    {"ModelEquationWarningTextStyle", Text, "Chalkduster 18, RGB (1, 0.2, 0.2, 1)"},
    {"ModelErrorTextStyle", Text, "LucidaGrande-Regular 18, black"},
    {"ModelPValueFormatter", Formatter, "DSAppDelegate::p_values_formatter"},
    {"ModelFStatisticFormatter", Formatter, "DSAppDelegate::test_statistics_formatter"},
    {"ModelZScoreFormatter", Formatter, "DSAppDelegate::test_statistics_formatter"},
    {"ModelRSquaredFormatter", Formatter, "DSAppDelegate::r_squared_formatter"},
    {"ModelLogLikelihoodFormatter", Formatter, "DSAppDelegate::log_likelihoods_formatter"},
    {"ModelCoefficientFormatter", Formatter, "DSAppDelegate::coefficients_formatter"},
    {"ModelStandardErrorFormatter", Formatter, "DSAppDelegate::standard_errors_formatter"},
    {"ModelOddsRatioFormatter", Formatter, "DSAppDelegate::odds_ratios_formatter"},
    {"ResidualPictureTitleTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"ResidualAxisTextStyle", Text, "LucidaGrande-Regular system size, black"},
    {"ResidualTickLabelTextStyle", Text, "LucidaGrande-Regular small size, black"},
    {"ResidualYValueFormatter", Formatter, "DSStatDocument::small_decimal_formatter"},
    {"ResidualXValueFormatter", Formatter, "DSStatDocument::small_decimal_formatter"},
    {"ResidualPercentageFormatter", Formatter, "DSAppDelegate::percentages_formatter"},
    {"ResidualFillColor", Colour, "grey (0, 0.2)"},
    {"ResidualCircleRadius", Double, "5"},
    {"ResidualAxisColor", Line, "RGB (0, 0, 0, 0.2), width 1, solid"},
    {"ResidualAxisMinorTickHeight", Double, "3"},
    {"ResidualAxisMajorTickHeight", Double, "6"},
    {"ROCCurveAUCTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"ROCCurveNumberTextStyle", Text, "LucidaGrande-Regular small size, black"},
    {"ROCCurveFillColor", Colour, "RGB (0.813726, 1, 0.784099, 1)"},
    {"ROCCurveGridLine", Line, "RGB (0, 0, 0, 0.1), width 1, solid"},
    {"ROCCurveGridOutline", Line, "RGB (0, 0, 0, 0.4), width 1, solid"},
    {"ROCCurveLegendLine", Line, "RGB (0, 0, 0, 0.4), width 1, solid"},
    {"ROCCurveNoDiscriminationLine", Line, "black, width 1, dash 6 4"},
    {"ResponseProportionsSliceLine", Line, "black, width 1, dash 4 2"},
    {"ResponseProportionsKnobColor", Colour, "black"},
    {"ResponseProportionsKnobRadius", Double, "3"},
    {"PredictionValueCurveIntervalColor", Colour, "RGB (0.6, 0.6, 0.6, 0.2)"},
    {"PredictionValueCurveAxisLine", Line, "black, width 1, solid"},
    {"PredictionValueCurveTitleTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
    {"PredictionEquationTextStyle", Text, "LucidaGrande-Regular system size, black"},
    {"PredictionInputValueTextStyle", Text, "LucidaGrande-Regular small size, black"},
    {"PredictionFittedFormatter", Formatter, "DSAppDelegate::predicted_values_formatter"},
    {"PredictionDefaultFormatter", Formatter, "DSAppDelegate::predicted_values_formatter"},
    {"PredictionChanceFormatter", Formatter, "DSAppDelegate::percentages_formatter"},
    {"PredictionValueCurveCircleRadius", Double, "5"},
    {"PredictionValueCurveLine", Line, "black, width 1.5, solid"},
    {"PredictionBarChartAxisLine", Line, "RGB (0.5, 0.5, 0.5, 1), width 0.5, solid"},
    {"PredictionOutputTitleTextStyle", Text, "LucidaGrande-Regular 14, black"},
    {"PredictionOutputValueTextStyle", Text, "LucidaGrande-Bold 36, black"},
    {"PredictionOutputFormulaTextStyle", Text, "LucidaGrande-Bold 24, black"},
    {"PredictionOutputIntervalTextStyle", Text, "LucidaGrande-Bold 30, black"},
    {"PredictionEquationOutline", Line, "black, width 1, solid"},
    {"StatisticalTestObservedValueLine", Line, "black, width 2, dash 6 2"},
    {"StatisticalTestCriticalValueLine", Line, "RGB (0, 0, 0, 0.4), width 2, dash 2 2"},
    {"BottomLineTestStatisticFormatter", Formatter, "DSAppDelegate::test_statistics_formatter"},
    {"BottomLineCriticalValueFormatter", Formatter, "DSAppDelegate::critical_values_formatter"},
    {"BottomLinePValueFormatter", Formatter, "DSAppDelegate::p_values_formatter"},
    {"StatisticalTestLineLabelTextStyle", Text, "TimesNewRomanPS-ItalicMT 14, black"},
};

// "black", "RGB (r, g, b, a)" or "grey (white, alpha)".
ds_rgba_s parseColour(const QString &text)
{
    // Plain black has no numbers to parse and stands for opaque black.
    if (text == QLatin1String("black"))
        return {0, 0, 0, 1};
    // The first group is the notation and the second the list of numbers. For example, "grey (0,
    // 0.4)" gives the parts 0 and 0.4, and the white value is repeated for red, green and blue:
    // (0, 0, 0, 0.4).
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(RGB|grey) \\(([^)]*)\\)$")).match(text);
    // This has to be EXPECT and not ASSERT, since a fatal assertion can be used only in a function
    // that returns void.
    EXPECT_TRUE(m.hasMatch()) << text.toStdString();
    const QStringList parts = m.captured(2).split(QStringLiteral(", "));
    if (m.captured(1) == QLatin1String("grey"))
        return {parts[0].toDouble(), parts[0].toDouble(), parts[0].toDouble(), parts[1].toDouble()};
    return {parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble()};
}

// Compares the four channels one by one, alpha included. The tolerance is half a unit of the sixth
// decimal: a table value of 0.905452 stands for anything from 0.9054515 to 0.9054525.
void expectColour(const ds_rgba_s &actual, const ds_rgba_s &expected)
{
    // The table gives six significant digits.
    constexpr double tolerance = 5e-7;
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

// Gives each test an application delegate with the result formatters and an initialised document,
// the two sources of the formatters a default sheet refers to. expectKey then checks a single row
// of the table against any style.
class StyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        // The delegate is set before the document and any sheet are made, because a default sheet
        // is expected to hold this delegate's own formatters.
        DSStatDocument::setApp_delegate(&app);
        document = std::make_unique<DSStatDocument>();
        ASSERT_TRUE(document->initWithType(DSStatDocument::nativeType));
    }
    // The delegate is a static pointer to a member of this fixture. Clearing it here keeps it from
    // pointing at a destroyed object once the test ends.
    void TearDown() override { DSStatDocument::setApp_delegate(nullptr); }

    // Checks the key of the sheet against the table's notation.
    void expectKey(const DSStyle &style, const KeyCase &c)
    {
        // All rows go through the same assertions, so the trace is what names the failing key. A
        // fatal assertion below leaves just this function, and the caller's loop goes on with the
        // next row.
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key), value = QString::fromUtf8(c.value);
        switch (c.kind) {
        case Formatter: {
            // Splits the owner from the formatter's name. "DSAppDelegate::mean_values_formatter"
            // gives DSAppDelegate and mean_values, which is looked up in the app;
            // "DSStatDocument::decimal_formatter" gives DSStatDocument and decimal, which selects
            // the document's own formatter.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(DSAppDelegate|DSStatDocument)::(\\w+)_formatter$")).match(value);
            ASSERT_TRUE(m.hasMatch());
            const QString name = m.captured(2);
            // For the document, any name other than decimal falls through to the small decimal
            // formatter. A row naming a third document formatter would need its own branch here.
            const DSPlatformNumberFormatter *expected =
                m.captured(1) == QLatin1String("DSAppDelegate") ? app.formatterNamed(name)
                : name == QLatin1String("decimal")              ? document->decimal_formatter()
                                                                : document->small_decimal_formatter();
            // Without this stop, a null expected pointer would compare equal to a null from a
            // style that lacks the key, and the row would pass.
            ASSERT_TRUE(expected);
            EXPECT_EQ(style.numberFormatterForKey(key), expected) << "the shared formatter itself";
            break;
        }
        case Text: {
            // The groups are the font name, the size and the colour. "LucidaGrande-Regular mini
            // size, black" gives a named size, looked up below as 9, while
            // "TimesNewRomanPS-ItalicMT 14, black" gives the number 14. The font name may not
            // contain a space, as the first space ends it.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(\\S+) (system size|small size|mini size|[\\d.]+), (.*)$"))
                    .match(value);
            ASSERT_TRUE(m.hasMatch());
            // The named control sizes in points. A size not found here is read as a number.
            const std::map<QString, double> sizes = {{QStringLiteral("system size"), 13},
                                                     {QStringLiteral("small size"), 11},
                                                     {QStringLiteral("mini size"), 9}};
            const auto named = sizes.find(m.captured(2));
            const double size = named != sizes.end() ? named->second : m.captured(2).toDouble();
            const auto text = style.textStyleForKey(key);
            ASSERT_TRUE(text);
            // This is the name the sheet was written with, not the installed family that stands in
            // for it; the mapping to installed fonts has its own test below.
            EXPECT_EQ(text->font().name(), m.captured(1));
            EXPECT_EQ(text->font().size(), size);
            expectColour(text->color(), parseColour(m.captured(3)));
            break;
        }
        case Line: {
            // The groups are the colour, the width, the whole dash part and its two lengths.
            // "black, width 1, dash 4 2" gives black, 1, "dash 4 2", 4 and 2, so the expected
            // pattern is {4, 2}. A solid line leaves the last two groups unset and is expected to
            // have an empty pattern.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(black|RGB \\([^)]*\\)), width ([\\d.]+), (solid|dash (\\S+) (\\S+))$"))
                    .match(value);
            ASSERT_TRUE(m.hasMatch());
            const auto line = style.lineStyleForKey(key);
            ASSERT_TRUE(line);
            expectColour(line->color(), parseColour(m.captured(1)));
            // Exact comparison works because the widths in the table, 0.5, 1, 1.5 and 2, have
            // exact binary values.
            EXPECT_EQ(line->width(), m.captured(2).toDouble());
            const std::vector<double> pattern = m.captured(3) == QLatin1String("solid")
                                                    ? std::vector<double>{}
                                                    : std::vector<double>{m.captured(4).toDouble(), m.captured(5).toDouble()};
            EXPECT_EQ(line->pattern(), pattern);
            break;
        }
        case Colour: {
            const auto colour = style.colorForKey(key);
            // The colour is optional, so its presence is asserted before it is dereferenced.
            ASSERT_TRUE(colour);
            expectColour(*colour, parseColour(value));
            break;
        }
        case Double:
            // The table's doubles are whole numbers, so they compare exactly. An absent key
            // answers NaN, which equals nothing and therefore fails here.
            EXPECT_EQ(style.doubleValueForKey(key), value.toDouble());
            break;
        case Integer:
            // An absent key answers -1, which differs from the 2 of the table's integer rows, so a
            // missing key cannot pass.
            EXPECT_EQ(style.integerValueForKey(key), value.toLongLong());
            break;
        }
    }

    // Declared before the document and so destroyed after it. The formatters that sheets refer to
    // live in here.
    FormatterApp app;
    std::unique_ptr<DSStatDocument> document;
};

TEST_F(StyleTest, TheDefaultSheetHoldsItsKeysOfEachKindAndValue)
{
    // Catches a row lost or added by accident. The loop below goes from the table to the sheet, so
    // a key added to the sheet is checked only once it has a row here and this count is raised.
    EXPECT_EQ(std::size(k_defaultSheet), 166u);
    const std::unique_ptr<DSStyle> style = ds_make_default_style(document.get());
    // A finished sheet has a single level. Pushes and pops by its users must balance to come back
    // to it.
    EXPECT_EQ(style->depth(), 1u);
    for (const KeyCase &c : k_defaultSheet)
        expectKey(*style, c);
}

TEST_F(StyleTest, TheSheetFontsMapToInstalledOnes)
{
    const std::unique_ptr<DSStyle> style = ds_make_default_style(document.get());
    struct Case
    {
        const char *key;
        const char *family;
        bool bold, italic;
    };
    // The cases cover the fonts LucidaGrande-Regular, LucidaGrande-Bold, TimesNewRomanPS-ItalicMT
    // and Chalkduster. Bold and italic must survive the change of family, so
    // PredictionOutputValueTextStyle expects DejaVu Sans in bold.
    const Case cases[] = {
        {"ValueCountTextStyle", "DejaVu Sans", false, false},
        {"PredictionOutputValueTextStyle", "DejaVu Sans", true, false},
        {"SummaryTitleTextStyle", "Liberation Serif", false, true},
        {"ModelEquationTextStyle", "Comic Neue", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QFont font = style->textStyleForKey(QString::fromLatin1(c.key))->font().qfont();
        // Looks at the first family of the list, the one Qt tries first. value(0) answers a
        // default string for an empty list, so that case fails the comparison without an out of
        // range access.
        EXPECT_EQ(font.families().value(0), QString::fromLatin1(c.family));
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_EQ(font.italic(), c.italic);
    }
}

TEST_F(StyleTest, AFreshSheetAnswersTheAbsentValueOfEachKind)
{
    // A plain DSStyle, not the default sheet. The key below has the value 2 in the default sheet,
    // so the answers also show that a new object does not come filled with those values.
    DSStyle style;
    const QString key = QStringLiteral("SurvivorshipGridLineCount");
    EXPECT_FALSE(style.lineStyleForKey(key));
    EXPECT_FALSE(style.textStyleForKey(key));
    EXPECT_FALSE(style.fontForKey(key));
    EXPECT_FALSE(style.colorForKey(key));
    EXPECT_FALSE(style.NSColorForKey(key).isValid());
    EXPECT_FALSE(style.numberFormatterForKey(key));
    EXPECT_FALSE(style.dateFormatterForKey(key));
    // Each kind has its own sign of absence: an empty result for objects, NaN for a double, false
    // for a bool and -1 for an integer. An absent bool therefore looks the same as a stored false.
    EXPECT_TRUE(std::isnan(style.doubleValueForKey(key)));
    EXPECT_FALSE(style.boolValueForKey(key));
    EXPECT_EQ(style.integerValueForKey(key), -1);
}

TEST_F(StyleTest, ChangesInAPushedLevelEndWithItsPop)
{
    const std::unique_ptr<DSStyle> style = ds_make_default_style(document.get());
    const QString count = QStringLiteral("SurvivorshipGridLineCount");
    const QString fill = QStringLiteral("HistogramFillColor");
    const QString local = QStringLiteral("HistogramLeadFromTop");
    // Kept as a value before the first push, so that later changes to the sheet cannot alter what
    // the restored colour is compared with.
    const ds_rgba_s before = *style->colorForKey(fill);

    // Changes from here to the pop go to the new top level. The count reads 4 instead of the
    // default 2 meanwhile, and the pop brings the 2 back without any explicit reset.
    style->push();
    style->setIntegerValue(4, count);
    style->setColor(ds_rgba_s{0, 1, 0, 1}, fill);
    style->setDoubleValue(12, local);
    EXPECT_EQ(style->integerValueForKey(count), 4);
    EXPECT_EQ(style->colorForKey(fill)->green, 1);
    EXPECT_EQ(style->doubleValueForKey(local), 12);
    style->pop();
    EXPECT_EQ(style->integerValueForKey(count), 2);
    expectColour(*style->colorForKey(fill), before);
    EXPECT_TRUE(std::isnan(style->doubleValueForKey(local))) << "a key set only in the pushed level";

    style->push();
    // Setting an empty value is not the same as leaving the key alone: it hides the value of the
    // level below, so the lookup finds nothing although the default sheet has this colour.
    style->setColor(std::nullopt, fill);
    style->setTextStyle(nullptr, QStringLiteral("ValueCountTextStyle"));
    EXPECT_FALSE(style->colorForKey(fill));
    EXPECT_FALSE(style->textStyleForKey(QStringLiteral("ValueCountTextStyle")));
    // An empty third level on top of the removal. The lookup must stop at the removal in the
    // second level and not go on to the colour in the first.
    style->push();
    EXPECT_FALSE(style->colorForKey(fill)) << "a level above sees the removal";
    style->pop();
    // The second pop ends the level that holds the removals, and the values of the first level
    // show again.
    style->pop();
    expectColour(*style->colorForKey(fill), before);
    EXPECT_TRUE(style->textStyleForKey(QStringLiteral("ValueCountTextStyle"))) << "the removal was local";
    EXPECT_EQ(style->depth(), 1u);
}

TEST_F(StyleTest, NumbersReadBackAsStored)
{
    DSStyle style;
    const QString key = QStringLiteral("Flag");
    style.setBoolValue(true, key);
    EXPECT_TRUE(style.boolValueForKey(key));
    style.setBoolValue(false, key);
    EXPECT_FALSE(style.boolValueForKey(key));
    // -1 is also the answer for a missing key, so a caller cannot tell a stored -1 from none.
    style.setIntegerValue(-1, key);
    EXPECT_EQ(style.integerValueForKey(key), -1) << "as if absent";
    // Stores a double under a key that held an integer. The integer getter then answers -1, its
    // absent value, and neither the earlier integer nor 2.5 cut down to 2.
    style.setDoubleValue(2.5, key);
    EXPECT_EQ(style.doubleValueForKey(key), 2.5);
    EXPECT_EQ(style.integerValueForKey(key), -1) << "a key holds one kind";
}

TEST_F(StyleTest, TheWidgetColourOfAGreyKeepsItsAlpha)
{
    const std::unique_ptr<DSStyle> style = ds_make_default_style(document.get());
    // The sheet has this colour as grey (0, 0.4): white 0 with alpha 0.4. The widget colour must
    // come out as black in its three channels and still be translucent.
    const QColor grey = style->NSColorForKey(QStringLiteral("ScatterplotFillColor"));
    ASSERT_TRUE(grey.isValid());
    // QColor keeps its channels as 16 bit integers, so 0.4 does not come back exactly and needs a
    // tolerance.
    EXPECT_NEAR(grey.alphaF(), 0.4, 1e-3);
    EXPECT_EQ(grey.red(), 0);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
}

TEST_F(StyleTest, TwoPanesHaveDistinctSheetsWithEqualContents)
{
    DSStatDocumentViewDelegate first, second;
    DSStyle *sheet = first.style();
    EXPECT_EQ(first.style(), sheet) << "made once and kept";
    // Compares addresses: each delegate must have its own sheet, or a push in one pane would show
    // in the other.
    EXPECT_NE(second.style(), sheet);
    DSStatDocument::setApp_delegate(&app);
    for (const KeyCase &c : k_defaultSheet) {
        if (c.kind == Formatter)
            continue; // without a document the document's formatters stand in
        expectKey(*sheet, c);
        // Checks both sheets against the table and not against each other, so the same wrong value
        // in both would still fail.
        expectKey(*second.style(), c);
    }
    sheet->push();
    // Changes the first sheet while the second is watched. The second must still answer the
    // default 2 and not 4.
    sheet->setIntegerValue(4, QStringLiteral("SurvivorshipGridLineCount"));
    EXPECT_EQ(second.style()->integerValueForKey(QStringLiteral("SurvivorshipGridLineCount")), 2);
    // Balances the push above, which leaves the first sheet with its default count again.
    sheet->pop();
}

TEST_F(StyleTest, TheStandardErrorOfASummaryIsFormattedAsAPercentage)
{
    const std::unique_ptr<DSStyle> style = ds_make_default_style(document.get());
    const DSPlatformNumberFormatter *formatter =
        style->numberFormatterForKey(QStringLiteral("SummaryStandardErrorFormatter"));
    // The formatter is used through the pointer below, so a missing key has to end the test here.
    ASSERT_TRUE(formatter);
    const QString text = formatter->stringFromNumber(0.25);
    EXPECT_EQ(text, app.formatterNamed(QStringLiteral("percentages"))->stringFromNumber(0.25));
    // Both comparisons are needed to show which formatter is in use, since the last check, for the
    // digits 25, would also accept the plain text 0.25.
    EXPECT_NE(text, app.formatterNamed(QStringLiteral("standard_errors"))->stringFromNumber(0.25));
    EXPECT_TRUE(text.contains(QLatin1String("25"))) << text.toStdString();
}

TEST_F(StyleTest, ALineStyleSetsTheStrokeItDescribes)
{
    struct Case
    {
        const char *what;
        std::vector<double> pattern;
    };
    // An empty pattern means a solid line; the other case alternates 4 drawn and 2 left out.
    const Case cases[] = {{"solid over an earlier dash", {}}, {"4 on, 2 off", {4, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DSRecordingContext context;
        // Leaves a dash with phase 3 in the context beforehand. A line style that set a dash only
        // for dashed lines would let this one through, and the solid case would fail.
        context.setLineDash(3, {1, 1});
        // configureContext draws nothing itself; it sets up the stroke state, which is why a line
        // is stroked afterwards and the state recorded with it is examined.
        DSLineStyle(ds_rgba_s{0.5, 0, 0, 1}, 1.5, c.pattern).configureContext(&context);
        context.strokeLineSegments({{0, 0}, {10, 0}});
        const auto strokes = context.primitives(DSRecordedPrimitive::Stroke);
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].state.dashLengths, c.pattern);
        // The phase must go back to 0 from the earlier 3 in both cases, otherwise a dashed line
        // would start partway into its pattern.
        EXPECT_EQ(strokes[0].state.dashPhase, 0);
        EXPECT_EQ(strokes[0].state.lineWidth, 1.5);
        EXPECT_EQ(strokes[0].color.red, 0.5);
    }
}

} // namespace
