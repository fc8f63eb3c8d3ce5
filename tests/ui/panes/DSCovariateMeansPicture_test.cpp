// The Means picture of the covariate pane and the paired-differences mean
// picture, from files opened with File ▸ Open as a user opens them
// (fixtures/covariate_means/make_covariate_means.R): groups whose means lie
// far from the middle of their values' range, one of them known to a
// sliver of it. Each cell's curve stands at its mean on the axis drawn
// under the cells, read in points off the drawing (the peak of the curve
// against the ticks of the axis), and its interval, however narrow, leaves
// a visible mark there. Pictures of the window go to the binary folder.

#include "../window/window_test_support.h"

#include "charts/DSStyle.h"
#include "model/DSColumn.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "platform/graphics/DSRecordingContext.h"
#include "tests/support/ds_recorded_marks.h"
#include "tests/varrow/vrw_test_support.h"
#include "ui/document/DSSplitter.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSPairedDifferencesOptionsViewDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLocale>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace covariate_means_test {

// R's mean and half interval of each group ("groups/A/mean").
std::map<std::string, double> readExpected()
{
    std::map<std::string, double> values;
    for (const auto &row :
         vrw_test_read_csv(OSTREL_TEST_SOURCE_DIR "/fixtures/covariate_means/covariate_means_expected.csv"))
        values[row.at("case") + "/" + row.at("what")] = std::stod(row.at("value"));
    return values;
}

// The number a text writes ("1,000", "-5E-11") as a user in the United
// States reads it; none for a text that is not one number.
std::optional<double> numberIn(const QString &text)
{
    bool ok = false;
    const double value = QLocale(QLocale::English, QLocale::UnitedStates).toDouble(text, &ok);
    return ok ? std::optional(value) : std::nullopt;
}

// A numbered axis as drawn: where it runs (the top of its lead lines) and
// each tick's value and x.
struct Axis
{
    double y = NAN;
    std::vector<std::pair<double, double>> ticks;

    // The x of the value on the line through the first and last ticks.
    double xOf(double value) const
    {
        const auto &[v0, x0] = ticks.front();
        const auto &[v1, x1] = ticks.back();
        return x0 + (value - v0) * (x1 - x0) / (v1 - v0);
    }
};

// The numbered axes of a drawing: each label that is a number with the
// lead line it hangs from (a vertical stroke down to its baseline, just
// left of it), grouped by the lead lines' top.
std::vector<Axis> axesOf(const std::vector<DSRecordedPrimitive> &drawn)
{
    std::map<double, Axis> byTop;
    for (const DSRecordedPrimitive &label : drawn) {
        const std::optional<double> value = numberIn(label.text);
        if (label.kind != DSRecordedPrimitive::Text || !value)
            continue;
        const DSRecordedPrimitive *lead = nullptr;
        for (const DSRecordedPrimitive &stroke : drawn) {
            const DSRect line = stroke.path.boundingBox();
            if (stroke.kind == DSRecordedPrimitive::Stroke && line.width() == 0 && line.height() > 0
                && line.minX() <= label.textOrigin.x && line.minX() >= label.textOrigin.x - 8
                && std::abs(line.minY() - label.textOrigin.y) <= 0.5)
                lead = &stroke;
        }
        if (!lead)
            continue;
        Axis &axis = byTop[lead->path.boundingBox().maxY()];
        axis.y = lead->path.boundingBox().maxY();
        axis.ticks.emplace_back(*value, lead->path.boundingBox().minX());
    }
    std::vector<Axis> axes;
    for (auto &[top, axis] : byTop)
        if (axis.ticks.size() >= 2) {
            std::sort(axis.ticks.begin(), axis.ticks.end());
            axes.push_back(axis);
        }
    return axes;
}

// One cell of a picture of means: its title, R's mean and half interval.
struct Cell
{
    QString title;
    double mean, halfWidth;
};

// Checks that the cell titled so draws its curve peaking at R's mean on
// the axis under it, to within a point, with its interval shaded around
// the mean at least 2 points wide up to the curve's peak; and that the
// label on its title's line, written where the cell is wide enough for it
// (`labelled`), gives R's numbers.
void expectCellAtItsMean(const std::vector<DSRecordedPrimitive> &drawn, const Cell &cell, const DSStyle &style,
                         bool labelled)
{
    SCOPED_TRACE(cell.title.toStdString());
    const DSRecordedPrimitive *title = nullptr;
    for (const DSRecordedPrimitive &text : drawn)
        if (text.kind == DSRecordedPrimitive::Text && text.text == cell.title)
            title = &text;
    ASSERT_TRUE(title) << "no cell titled so";
    // The cell's curve: the first below its title.
    const std::vector<DSRecordedPrimitive> curves =
        ds_fills_of_colour(drawn, *style.colorForKey(QStringLiteral("TTestCIOuterColor")));
    const DSRecordedPrimitive *curve = nullptr;
    for (const DSRecordedPrimitive &fill : curves) {
        const double base = ds_visible_box(fill).minY();
        if (base < title->textOrigin.y && (!curve || base > ds_visible_box(*curve).minY()))
            curve = &fill;
    }
    ASSERT_TRUE(curve) << "no curve under the title";
    const double base = ds_visible_box(*curve).minY();
    // The axis under the cell: the first below its curve.
    const Axis *axis = nullptr;
    const std::vector<Axis> axes = axesOf(drawn);
    for (const Axis &a : axes)
        if (a.y <= base + 0.5 && (!axis || a.y > axis->y))
            axis = &a;
    ASSERT_TRUE(axis) << "no numbered axis under the cell";
    for (const auto &[value, x] : axis->ticks)
        EXPECT_NEAR(x, axis->xOf(value), 0.5) << "the tick of " << value << " is off the axis's line";

    const double at = axis->xOf(cell.mean);
    std::cout << cell.title.toStdString() << ": mean " << cell.mean << " at x " << at << ", curve's peak at "
              << ds_peak_x(curve->path) << "\n";
    EXPECT_NEAR(ds_peak_x(curve->path), at, 1) << "the curve's peak against the axis's " << cell.mean;
    DSRect shaded = DSRect::null();
    for (const DSRecordedPrimitive &fill :
         ds_fills_of_colour(drawn, *style.colorForKey(QStringLiteral("TTestCIColor"))))
        if (std::abs(ds_visible_box(fill).minY() - base) < 0.5)
            shaded = ds_rect_union(shaded, ds_visible_box(fill));
    ASSERT_FALSE(shaded.isNull()) << "no interval shaded";
    EXPECT_GE(shaded.width(), 2 - 1e-9) << "the interval shows";
    EXPECT_NEAR(shaded.maxY(), ds_visible_box(*curve).maxY(), 0.5) << "the interval shaded up to the peak";
    EXPECT_NEAR(shaded.midX(), at, 1) << "the interval stands at the mean";
    const double halfOnAxis = axis->xOf(cell.mean + cell.halfWidth) - at;
    EXPECT_NEAR(shaded.width() / 2, std::max(halfOnAxis, 1.0), 1) << "as wide as the interval, or 2 points";

    // The label on the title's line: "mean ± half width" as R has them.
    for (const DSRecordedPrimitive &text : drawn) {
        const QStringList parts = text.text.split(QStringLiteral(" ± "));
        if (text.kind != DSRecordedPrimitive::Text || parts.size() != 2
            || std::abs(text.textOrigin.y - title->textOrigin.y) > 0.5)
            continue;
        EXPECT_NEAR(numberIn(parts[0]).value_or(NAN), cell.mean, 0.0005 + 1e-9) << text.text.toStdString();
        EXPECT_NEAR(numberIn(parts[1]).value_or(NAN), cell.halfWidth, 0.0005 + 1e-9) << text.text.toStdString();
        return;
    }
    EXPECT_FALSE(labelled) << "no interval written on the title's line";
}

class CovariateMeansTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ensureWindowTestApplication();
        controller = std::make_unique<DSDocumentController>(&host);
        front = controller->openUntitledDocument();
        ASSERT_TRUE(front);
    }

    void TearDown() override
    {
        for (DSStatDocumentWindow *document : controller->documents())
            document->close();
        controller.reset();
        QLocale::setDefault(QLocale::system());
    }

    // What the window does after a click, and the statistics it asked for
    // off its thread, until nothing is left to do.
    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
            DSStatisticsQueue::waitForIdle();
        }
    }

    // The fixture file opened with File ▸ Open, its summary pane shown.
    void open(const char *file)
    {
        document = openThroughFileOpen(
            *controller, front, QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/covariate_means/") + QLatin1String(file));
        ASSERT_TRUE(document);
        ASSERT_NO_FATAL_FAILURE(clickToolbarItem(document, QStringLiteral("summary")));
        summary = document->paneOf<DSSummaryViewDelegate>();
        ASSERT_TRUE(summary);
        covariates = summary->covariate_delegate();
        ASSERT_TRUE(covariates);
        settle();
    }

    DSColumn *column(const char *name) const
    {
        for (DSColumn *column : document->active_table()->sortedColumns())
            if (column->name() == QLatin1String(name))
                return column;
        ADD_FAILURE() << "no column " << name;
        return nullptr;
    }

    // Clicks the graph button of that title among those the pane shows.
    void clickGraphButton(const QString &title)
    {
        QAbstractButton *found = nullptr;
        for (QAbstractButton *button : covariates->outlets().continuousCovariatesOptionsView->findChildren<QAbstractButton *>())
            if (button->text() == title && button->isVisible())
                found = button;
        ASSERT_TRUE(found) << title.toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
        settle();
    }

    // Runs the check on the picture at the window's first size, then wide:
    // the window at 1400 x 900 and the divider between the covariate list
    // and the picture dragged to the left; keeps a picture of the window
    // at each (name_first.png, name_wide.png).
    void atBothSizes(const QString &name, const std::function<void(bool wide)> &check)
    {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(wide ? "wide" : "at the window's first size");
            if (wide) {
                document->document_window()->resize(1400, 900);
                settle();
                dragSplitterHandle(covariates->outlets().covariateSplitter, 150);
                settle();
            }
            check(wide);
            keepPicture(document->document_window(), name + (wide ? QStringLiteral("_wide.png") : QStringLiteral("_first.png")));
        }
    }

    // What the covariate picture draws, in drawing order.
    std::vector<DSRecordedPrimitive> drawnPicture() const
    {
        DSCovariatePictureView *picture = covariates->covariate_picture();
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), covariates->style(), false, &context);
        return context.primitives();
    }

    ResultFormattersHost host;
    std::unique_ptr<DSDocumentController> controller;
    DSStatDocumentWindow *front = nullptr;
    DSStatDocumentWindow *document = nullptr;
    DSSummaryViewDelegate *summary = nullptr;
    DSCovariateViewDelegate *covariates = nullptr;
};

// The Means picture of v by g (A's mean 9.95 ± 0.30, B's 13.75 ± 3.55 with
// a value of 100) and of x by h (4000 rows with a mean of 4.55 ± 0.19 on a
// range of 0 to 192, and 40 with one of 32.6 ± 13.2).
TEST_F(CovariateMeansTest, EachGroupsCurveStandsAtItsMeanOnTheSharedAxis)
{
    const std::map<std::string, double> r = readExpected();
    ASSERT_FALSE(r.empty()) << "fixtures/covariate_means/covariate_means_expected.csv (make_covariate_means.R)";
    const struct
    {
        const char *file, *name, *measure, *covariate;
        std::vector<const char *> groups;
    } cases[] = {{"groups.csv", "groups", "v", "g", {"A", "B"}}, {"skewed.csv", "skewed", "x", "h", {"many", "few"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_NO_FATAL_FAILURE(open(c.file));
        ASSERT_NO_FATAL_FAILURE(clickColumnInSummary(summary, column(c.measure)));
        settle();
        ASSERT_NO_FATAL_FAILURE(clickCovariateInSummary(summary, column(c.covariate)));
        settle();
        ASSERT_NO_FATAL_FAILURE(clickGraphButton(QStringLiteral("Means")));
        atBothSizes(QStringLiteral("covariate_means_%1").arg(QLatin1String(c.name)), [&](bool wide) {
            const std::vector<DSRecordedPrimitive> drawn = drawnPicture();
            for (const char *group : c.groups) {
                const std::string key = std::string(c.name) + "/" + group;
                expectCellAtItsMean(drawn, {QString::fromLatin1(group), r.at(key + "/mean"), r.at(key + "/half_width")},
                                    *covariates->style(), wide);
            }
        });
    }
}

// Two columns selected, paired differences shown from the pane's Options…
// popover, Mean: the "Estimated mean difference" cell's curve stands at the
// mean difference on its axis (symmetric about 0), for w - v (0.53 ± 0.07)
// and for the skewed y - x (1.90 ± 0.18, differences from -22 to 113).
TEST_F(CovariateMeansTest, TheMeanDifferenceStandsAtItsValueOnItsAxis)
{
    const std::map<std::string, double> r = readExpected();
    ASSERT_FALSE(r.empty()) << "fixtures/covariate_means/covariate_means_expected.csv (make_covariate_means.R)";
    const struct
    {
        const char *file, *name, *first, *second;
    } cases[] = {{"groups.csv", "groups", "v", "w"}, {"skewed.csv", "skewed", "x", "y"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_NO_FATAL_FAILURE(open(c.file));
        ASSERT_NO_FATAL_FAILURE(clickColumnInSummary(summary, column(c.first)));
        ASSERT_NO_FATAL_FAILURE(clickColumnInSummary(summary, column(c.second), Qt::ControlModifier));
        settle();
        QToolButton *options = covariates->outlets().covariatePartitionButton;
        ASSERT_TRUE(options->isVisible() && options->isEnabled());
        QTest::mouseClick(options, Qt::LeftButton);
        DSPairedDifferencesOptionsViewDelegate *paired = covariates->paired_differences_options_delegate();
        ASSERT_TRUE(paired && paired->popover()->isVisible());
        QCheckBox *show = paired->outlets().showPairedDifferencesButton;
        ASSERT_FALSE(show->isChecked());
        QTest::mouseClick(show, Qt::LeftButton);
        ASSERT_TRUE(show->isChecked());
        QTest::keyClick(paired->popover(), Qt::Key_Escape);
        settle();
        ASSERT_NO_FATAL_FAILURE(clickGraphButton(QStringLiteral("Mean")));
        const std::string key = std::string(c.name) + "/difference";
        atBothSizes(QStringLiteral("covariate_mean_difference_%1").arg(QLatin1String(c.name)), [&](bool wide) {
            expectCellAtItsMean(drawnPicture(),
                                {QStringLiteral("Estimated mean difference"), r.at(key + "/mean"),
                                 r.at(key + "/half_width")},
                                *covariates->style(), wide);
        });
    }
}

} // namespace covariate_means_test
