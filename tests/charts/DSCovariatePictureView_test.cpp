// The covariate picture: its titles, frame and usable bounds, the model
// equation's preview and its clicks, the paired-differences and survival
// painters it holds, and the survival cells, drawn offscreen with a
// recording context and driven by QTest; the constant-hazard curve against
// R's Nelson-Aalen hazard (fixtures/make_one_variable_pictures.R).
#include "covariate_picture_support.h"
#include "../stats/fixture_lines.h"

#include "charts/DSCovariateCellSurvivalCurvePainter.h"
#include "charts/DSCovariateMedianPairedDifferencesPainter.h"
#include "charts/DSCovariateMeanPairedDifferencesPainter.h"
#include "charts/DSCovariatePictureOwner.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "charts/DSCovariateSurvivalCurvePainter.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/util/ds_text_drawing.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <optional>
#include <typeinfo>

namespace {

TEST_F(CovariatePictureTest, TitlesFollowThePadlockAndTheSelections)
{
    struct Case
    {
        const char *name;
        bool unlocked;
        QList<DSColumn *> columns, covariates;
        qint64 pairedGraphType; // -1: paired differences off
        QString title, subtitle; // null for none
    };
    // A default QString is null, and isNull() tells it from an empty title. The checks below rely
    // on that difference.
    const QString none;
    const Case cases[] = {
        {"open, text column", true, {words}, {}, -1, QStringLiteral("words can't be modeled"), none},
        {"open, one column", true, {a}, {u}, -1, QStringLiteral("a model equation"), none},
        {"open, no column", true, {}, {u}, -1, none, none},
        {"open, two columns", true, {a, b}, {}, -1, QStringLiteral("multiple model equation"), none},
        {"closed, text column", false, {words}, {}, -1, none, none},
        {"closed, no column", false, {}, {u}, -1, none, none},
        {"closed, one covariate", false, {a}, {u}, -1, QStringLiteral("a"), QStringLiteral("by u")},
        {"closed, two covariates", false, {a}, {u, v}, -1, QStringLiteral("a"), QStringLiteral("by (u, v)")},
        {"closed, paired differences", false, {a, b}, {}, 3, QStringLiteral("b minus a"), none},
        // The cells draw several columns, the covariates playing no part.
        {"closed, two columns by a covariate", false, {a, b}, {u}, -1, QStringLiteral("a and b"), none},
        {"closed, three columns by a covariate", false, {a, b, c}, {u}, -1, QStringLiteral("3 selected columns"),
         none},
        {"closed, three columns' paired differences", false, {a, b, c}, {}, 2, QStringLiteral("3 selected columns"),
         QStringLiteral("Paired differences")},
        {"closed, text column by a covariate", false, {words}, {u}, -1, none, none},
    };
    // Every case sets the padlock, both paired-difference settings and both selections, because
    // the table and view are shared and would otherwise carry over the state of the case before.
    for (const Case &k : cases) {
        table->setBuild_model_unlocked(k.unlocked);
        table->setValue(k.pairedGraphType >= 0, QStringLiteral("show_paired_differences"));
        // The -1 that stands for "off" is raised to 0, so the stored graph type is never negative;
        // whether differences are shown is decided by the flag above.
        table->setValue(qlonglong(std::max<qint64>(k.pairedGraphType, 0)),
                        QStringLiteral("paired_differences_graph_type"));
        selectColumns(k.columns);
        selectCovariates(k.covariates);
        const DSCovariatePictureView::Titles t = view->titles();
        EXPECT_EQ(t.title, k.title) << k.name;
        // A painter's second line, where the case has a painter, is its own.
        if (!k.subtitle.isNull()) {
            EXPECT_EQ(t.subtitle, k.subtitle) << k.name;
        } else if (k.unlocked || k.title.isNull()) {
            EXPECT_TRUE(t.subtitle.isNull()) << k.name;
        }
        // The drawn titles: the title 20 points under the top, the subtitle
        // 18 lower, each centred while it fits.
        const auto texts = draw().primitives(DSRecordedPrimitive::Text);
        if (!k.title.isNull()) {
            // The assertion comes before texts[0] is read, since indexing an empty vector is
            // undefined. The title must also be the first text drawn, and the subtitle the second.
            ASSERT_FALSE(texts.empty()) << k.name;
            EXPECT_EQ(texts[0].text, k.title) << k.name;
            // y grows upwards in the recorded drawing, so 20 points under the top of a view 360
            // high is 340, and 240 is the middle of its 480 points.
            EXPECT_EQ(texts[0].textOrigin.y, 360 - 20) << k.name;
            EXPECT_NEAR(texts[0].textOrigin.x + texts[0].textWidth / 2, 240, 1e-9) << k.name;
        }
        if (!k.subtitle.isNull()) {
            ASSERT_GE(texts.size(), 2u) << k.name;
            EXPECT_EQ(texts[1].text, k.subtitle) << k.name;
            EXPECT_EQ(texts[1].textOrigin.y, 360 - 38) << k.name;
        }
    }
}

// A painter that draws two columns or more, titled by a second line of its
// own.
class PairPainter : public DSCovariatePicturePainter
{
public:
    bool willDrawColumns(const DSColumnSelection &columns, const DSColumnSelection &) override
    {
        return columns.count() >= 2;
    }
    QString secondaryTitleForColumns(const DSColumnSelection &, const DSColumnSelection &) override
    {
        return QStringLiteral("by pairs");
    }
};

// Replacing the list of painter classes leaves PairPainter as the sole candidate, so the second
// line checked below can't come from one of the picture's usual painters.
class PairPicture : public DSCovariatePictureView
{
protected:
    std::vector<PainterClass> painterClasses() const override { return {painterClass<PairPainter>()}; }
};

TEST_F(CovariatePictureTest, SeveralColumnsAreTitledByNamesOrCountAndThePaintersSecondLine)
{
    PairPicture picture;
    picture.setOwner(pane.get());
    selectColumns({a, b});
    selectCovariates({u});
    const DSCovariatePictureView::Titles t = picture.titles();
    EXPECT_EQ(t.title, QStringLiteral("a and b"));
    EXPECT_EQ(t.subtitle, QStringLiteral("by pairs"));
    // The column is added to the live selection, with no redraw in between: titles() has to work
    // from the current selection each time. Two names are written out; from three on they give way
    // to a count, while the painter's second line stays.
    table->column_selection()->addColumn(c);
    EXPECT_EQ(picture.titles().title, QStringLiteral("3 selected columns"));
    EXPECT_EQ(picture.titles().subtitle, QStringLiteral("by pairs"));
}

TEST_F(CovariatePictureTest, AWideTitleStartsTenPointsFromTheLeft)
{
    DSColumn *longName = addNumericColumn(
        table, QStringLiteral("the number of visits to the clinic over the first year of the study"), {1, 2, 3});
    selectColumns({longName});
    selectCovariates({u});
    // A width of 200 leaves 180 for a title with 10 points at each side. Centring a longer one
    // would push its beginning towards or past the left edge, so it starts at 10 and may run out
    // on the right instead.
    view->setFrame(ds_rect_make(0, 0, 200, 300));
    const auto texts = draw().primitives(DSRecordedPrimitive::Text);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].textOrigin.x, 10) << "wider than the picture less 20";
    EXPECT_NEAR(texts[1].textOrigin.x + texts[1].textWidth / 2, 100, 1e-9) << "\"by u\" still fits";
}

TEST_F(CovariatePictureTest, UsableAndViewBoundsRoundTrip)
{
    // The usable bounds leave 10 points at the bottom and 40 at the top, so 480 by 360 becomes (0,
    // 10, 480, 310). The last rectangle is 50 high and gives a usable height of 0. The inverse has
    // to be exact even there and for a negative origin, as the comparisons have no tolerance.
    const DSRect cases[] = {ds_rect_make(0, 0, 480, 360), ds_rect_make(12.5, -3, 100, 51), ds_rect_make(0, 0, 20, 50)};
    for (const DSRect &r : cases) {
        const DSRect usable = DSCovariatePictureView::usableBounds(r);
        EXPECT_EQ(usable, ds_rect_make(r.minX(), r.minY() + 10, r.width(), r.height() - 50));
        EXPECT_EQ(DSCovariatePictureView::viewBounds(usable), r);
        EXPECT_EQ(DSCovariatePictureView::usableBounds(DSCovariatePictureView::viewBounds(r)), r);
    }
}

TEST_F(CovariatePictureTest, TheFrameGrowsToTheMinimumAndIsPinnedToTheTop)
{
    // The enclosing view: what a scroll area's viewport is to its picture.
    QWidget area;
    area.resize(400, 300);
    // The picture is a child of area, which deletes it when the test ends, so nothing here frees
    // it.
    auto *picture = new DSCovariatePictureView(&area);
    picture->setOwner(pane.get());
    picture->awakeFromNib();
    EXPECT_EQ(picture->min_size(), (DSSize{100, 30})) << "as the interface file makes it";
    // The expected sizes are taken from the area itself, which the picture is to fill in width,
    // and in height unless its own minimum is greater.
    const double w = area.width(), h = area.height();

    struct Case
    {
        const char *name;
        bool unlocked;
        QList<DSColumn *> covariateSet;
        qint64 pairedGraphType;
        DSRect requested;
        DSSize frame;
    };
    // The minima come to 24 * 3 + 50 = 122, 24 * 5 + 50 = 170 and 206. All lie under the area's
    // height of 300, so the frames here equal the area's size, and the minimum takes over only
    // when the area is made lower further down.
    const Case cases[] = {
        {"no painter", false, {}, -1, ds_rect_make(7, 50, 10, 10), {w, h}},
        {"equation of 3", true, {a, b, c}, -1, ds_rect_make(0, 0, 10, 10), {w, std::max(h, 24 * 3.0 + 50)}},
        {"equation of 12", true, {a, b, c, u, v, a, b, c, u, v, a, b}, -1, ds_rect_make(0, 0, 10, 10),
         {w, std::max(h, 24 * 5.0 + 50)}}, // a set holds each column once
        {"paired by median", false, {}, 3, ds_rect_make(3, 9, 10, 10), {w, std::max(h, 206.0)}},
    };
    for (const Case &k : cases) {
        table->setBuild_model_unlocked(k.unlocked);
        tick(k.covariateSet);
        // The equation cases need no outcome: their height follows from the ticked covariates.
        // Paired differences need exactly the two columns that make one pair.
        selectColumns(k.pairedGraphType >= 0 ? QList<DSColumn *>{a, b} : QList<DSColumn *>{});
        selectCovariates({});
        if (k.pairedGraphType >= 0)
            showPairedDifferences(k.pairedGraphType);
        // The frame asked for is far too small, and its y of 50 or 9 isn't at the top.
        // calculateMinimumFrame may keep only the x of it.
        picture->setFrame(k.requested);
        picture->calculateMinimumFrame(style.get());
        const DSRect frame = picture->frame();
        EXPECT_EQ(frame.minX(), k.requested.minX()) << k.name << ": x is kept";
        EXPECT_EQ(frame.size, k.frame) << k.name;
        EXPECT_EQ(picture->geometry().top(), 0) << k.name << ": pinned to the top";
    }
    // A viewport lower than the minimum scrolls: the picture keeps 206.
    area.resize(400, 120);
    // The last case left paired differences by median switched on, which is where the 206 comes
    // from. Setting the picture's own frame again is enough to fit it to the lower area, without
    // another call of calculateMinimumFrame.
    picture->setFrame(picture->frame());
    EXPECT_EQ(picture->frame().height(), 206);
    EXPECT_EQ(picture->geometry().top(), 0);

    // In a scroll area the picture fills its viewport, or overflows it
    // downwards and scrolls from the top.
    QScrollArea scroll;
    scroll.resize(400, 300);
    // It is made without a parent, because setWidget passes ownership to the scroll area.
    auto *scrolled = new DSCovariatePictureView;
    scrolled->setOwner(pane.get());
    scroll.setWidget(scrolled);
    scroll.show();
    for (const double viewport : {300.0, 120.0}) {
        scroll.resize(400, int(viewport));
        // Qt posts layout requests, and no event loop runs here to deliver them. Sending them now
        // gives the viewport its new size before the picture measures itself against it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        scrolled->calculateMinimumFrame(style.get());
        // The viewport's real height is read back rather than assumed, as a scroll area's frame
        // can take some points from the size it was given.
        const double h = scroll.viewport()->height();
        EXPECT_EQ(scrolled->frame().height(), std::max(h, 206.0)) << viewport;
        EXPECT_EQ(scrolled->frame().width(), scroll.viewport()->width()) << viewport;
        EXPECT_EQ(scrolled->mapTo(&scroll, QPoint(0, 0)).y(), scroll.viewport()->mapTo(&scroll, QPoint(0, 0)).y())
            << viewport << ": the top shows";
        // The bar's range is what overflows: 206 less the viewport's height, and 0 when the
        // picture fits.
        EXPECT_EQ(scroll.verticalScrollBar()->maximum(), std::max(0, 206 - int(h))) << viewport;
    }
}

// The equation's texts with their origins and colours.
struct EquationText
{
    QString text;
    DSPoint origin;
    ds_rgba_s color;
};

// Recorded texts don't say what they belong to, so the equation's are picked out by their font
// size, in drawing order. This holds as long as the titles use another size. The sizes can be
// compared exactly because the caller takes its value from the same style.
std::vector<EquationText> equationTexts(const DSRecordingContext &context, double fontSize)
{
    std::vector<EquationText> out;
    for (const auto &t : context.primitives(DSRecordedPrimitive::Text))
        if (t.fontSize == fontSize)
            out.push_back({t.text, t.textOrigin, t.color});
    return out;
}

TEST_F(CovariatePictureTest, TheEquationEndsInPlusAndAnEllipsisUpToTwoCovariates)
{
    table->setBuild_model_unlocked(true);
    const auto plain = style->textStyleForKey(QStringLiteral("ModelEquationTextStyle"));
    const double size = plain->font().size();
    const DSRect usable = DSCovariatePictureView::usableBounds(view->bounds());
    // x0 is the line at which outcomes end and the equation continues. With usable bounds of (0,
    // 10, 480, 310) it is 240 - 30 = 210, and the first baseline is 320 - 10 = 310.
    const double x0 = usable.midX() - 30, top = usable.maxY() - 10;
    // The covariates' left edge depends on the measured width of "=" in the style's font, with 6
    // points at either side, so no fixed number can stand here.
    const double x1 = x0 + 6 + ds_text_width(QStringLiteral("="), plain->font()) + 6;

    struct Case
    {
        const char *name;
        QList<DSColumn *> covariates;
        QStringList lines; // the covariate column, top down
    };
    const Case cases[] = {
        {"none", {}, {QStringLiteral("…")}},
        {"one", {u}, {QStringLiteral("u"), QStringLiteral("+"), QStringLiteral("…")}},
        {"two", {u, v}, {QStringLiteral("u"), QStringLiteral("+"), QStringLiteral("v"), QStringLiteral("+"),
                         QStringLiteral("…")}},
        {"three", {b, u, v}, {QStringLiteral("b"), QStringLiteral("+"), QStringLiteral("u"), QStringLiteral("+"),
                              QStringLiteral("v")}},
    };
    selectColumns({a});
    for (const Case &k : cases) {
        tick(k.covariates);
        const auto texts = equationTexts(draw(), size);
        ASSERT_GE(texts.size(), 2u) << k.name;
        EXPECT_EQ(texts[0].text, QStringLiteral("a")) << k.name;
        // Outcomes are aligned on the right: the start plus the width of the name has to meet x0.
        EXPECT_NEAR(texts[0].origin.x + ds_text_width(QStringLiteral("a"), plain->font()), x0, 1e-9) << k.name;
        EXPECT_EQ(texts[0].origin.y, top) << k.name;
        EXPECT_EQ(texts[1].text, QStringLiteral("=")) << k.name;
        // The middle of n outcomes is top + 12 - 12 * n. For one outcome this is its own line; for
        // two, as in the next test, it is 12 points lower.
        EXPECT_EQ(texts[1].origin, (DSPoint{x0 + 6, top + 12 - 12})) << k.name << ": the middle of one outcome";
        QStringList lines;
        for (size_t i = 2; i < texts.size(); ++i)
            lines << texts[i].text;
        EXPECT_EQ(lines, k.lines) << k.name;
        // Names and the ellipsis start at x1, one line every 24 points.
        int line = 0;
        // The first two texts are the outcome and the equals sign; from the third on they are the
        // covariate column.
        for (size_t i = 2; i < texts.size(); ++i) {
            // A plus stands on the line of the name before it and must not advance the line
            // counter. For u and v the lines are therefore u at 310, v at 286 and the ellipsis at
            // 262.
            if (texts[i].text == QStringLiteral("+")) {
                EXPECT_EQ(texts[i].origin.y, texts[i - 1].origin.y) << k.name;
                continue;
            }
            EXPECT_NEAR(texts[i].origin.x, x1, 1e-9) << k.name << " " << texts[i].text.toStdString();
            EXPECT_EQ(texts[i].origin.y, top - 24 * line++) << k.name << " " << texts[i].text.toStdString();
        }
    }
}

TEST_F(CovariatePictureTest, ACovariateThatIsAnOutcomeIsDrawnInTheWarningColour)
{
    table->setBuild_model_unlocked(true);
    selectColumns({a});
    tick({a, u});
    const double size = style->textStyleForKey(QStringLiteral("ModelEquationTextStyle"))->font().size();
    const auto texts = equationTexts(draw(), size);
    // emplace keeps the first colour seen for a text, so both plus signs, if there are two, are
    // judged by the first.
    std::map<QString, ds_rgba_s> colours;
    // The name "a" is drawn twice, as outcome and as covariate. The outcome starts left of the
    // line at midX - 30, so this filter keeps it out; otherwise it would come first and claim the
    // key "a" with its plain colour.
    for (const EquationText &t : texts)
        if (t.origin.x > DSCovariatePictureView::usableBounds(view->bounds()).midX() - 30)
            colours.emplace(t.text, t.color);
    EXPECT_TRUE(sameColour(colours.at(QStringLiteral("a")), {1, 0.2, 0.2, 1})) << "the warning colour";
    EXPECT_TRUE(sameColour(colours.at(QStringLiteral("u")), {0, 0, 0, 1}));
    EXPECT_TRUE(sameColour(colours.at(QStringLiteral("+")), {0, 0, 0, 1}));
    EXPECT_TRUE(sameColour(texts[0].color, {0, 0, 0, 1})) << "the outcome itself is plain";

    // Several outcomes stack 24 points apart; "=" stands at their middle.
    table->column_selection()->addColumn(b);
    // With two columns selected there is no active column, so the outcomes drawn below can't be
    // taken from it and have to come from the selection.
    ASSERT_EQ(table->active_column(), nullptr);
    const auto two = equationTexts(draw(), size);
    ASSERT_GE(two.size(), 3u);
    // Baselines go down by 24 for each outcome, and "=" halves the distance: with a at 310, b is
    // at 286 and the sign at 298.
    EXPECT_EQ(two[1].origin.y, two[0].origin.y - 24);
    EXPECT_EQ(two[2].text, QStringLiteral("="));
    EXPECT_EQ(two[2].origin.y, two[0].origin.y - 12);
    EXPECT_EQ(view->titles().title, QStringLiteral("multiple model equation"));
}

TEST_F(CovariatePictureTest, ATextOutcomeThatCannotBeModelledShowsOnlyItsTitle)
{
    table->setBuild_model_unlocked(true);
    selectColumns({words});
    // Two covariates are ticked, so there would be an equation to draw if the text outcome didn't
    // rule it out.
    tick({u, v});
    const auto texts = draw().primitives(DSRecordedPrimitive::Text);
    // All recorded texts are counted, whatever their font size, so a stray equals sign or
    // covariate name would be noticed as well as a second title.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QStringLiteral("words can't be modeled"));
}

TEST_F(CovariatePictureTest, AClickOnACovariatesLineSelectsItAlone)
{
    table->setBuild_model_unlocked(true);
    selectColumns({a});
    const double size = style->textStyleForKey(QStringLiteral("ModelEquationTextStyle"))->font().size();
    struct Case
    {
        const char *name;
        QList<DSColumn *> covariates;
    };
    const Case cases[] = {{"two", {u, v}}, {"three", {b, u, v}}};
    for (const Case &k : cases) {
        tick(k.covariates);
        // One drawing serves all clicks of the case. The names' positions follow from the ticked
        // covariates, which stay the same, and not from the selection that the clicks change.
        const auto texts = equationTexts(draw(), size);
        for (DSColumn *covariate : k.covariates) {
            // Starting from two selected columns shows that the click replaces the selection: one
            // that added to it, or did nothing, would leave more than the clicked covariate.
            selectCovariates({a, b});
            // The middle of the name's line, a little right of its start.
            const auto it = std::find_if(texts.begin(), texts.end(),
                                         [&](const EquationText &t) { return t.text == covariate->name(); });
            ASSERT_NE(it, texts.end()) << k.name;
            // The recorded y grows upwards from the bottom and Qt's mouse y downwards from the
            // top, so the point is turned over by the view's height. A name on the baseline 310 is
            // clicked at 360 - (310 + 6) = 44.
            const QPoint at(int(it->origin.x + 4), int(std::lround(view->bounds().height() - (it->origin.y + 6))));
            // The pane counts refreshes over the whole test, so each click is measured against the
            // number just before it.
            const int refreshes = pane->summaryRefreshes;
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
            EXPECT_EQ(table->covariate_selection()->columns(), QList<DSColumn *>{covariate})
                << k.name << " " << covariate->name().toStdString();
            EXPECT_EQ(pane->scrolledTo, covariate) << k.name;
            EXPECT_EQ(pane->summaryRefreshes, refreshes + 1) << k.name;
        }
    }
    // With no covariates a click anywhere selects nothing.
    tick({});
    // The picture is drawn once more after the covariates are unticked, so that the clicks meet a
    // picture without their lines and not the one drawn for the last case.
    draw();
    selectCovariates({u});
    // The loop above left the last clicked covariate here, which would hide whether the next
    // clicks scroll or not.
    pane->scrolledTo = nullptr;
    for (const QPoint at : {QPoint(240, 60), QPoint(300, 100), QPoint(5, 5)})
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
    EXPECT_EQ(table->covariate_selection()->columns(), QList<DSColumn *>{u});
    EXPECT_EQ(pane->scrolledTo, nullptr);
}

TEST_F(CovariatePictureTest, AClickWithoutACategoryClearsTheColumnsCategories)
{
    selectColumns({u});
    selectCovariates({});
    // A null mask of length 0 asks for the summary of all rows.
    const auto summary = u->summaryForMask(nullptr, 0, 0.05);
    table->column_selection()->addCategory(summary->categories().value(0));
    // Without a category in the selection to begin with, the count of 0 after the click would
    // prove nothing.
    ASSERT_EQ(table->column_selection()->numberOfCategoriesAtIndex(0), 1);
    draw();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(table->column_selection()->numberOfCategoriesAtIndex(0), 0);
    // Only the categories go: the column itself stays selected and active, and the pane refreshes
    // its summary once.
    EXPECT_EQ(table->active_column(), u);
    EXPECT_EQ(pane->summaryRefreshes, 1);
}

TEST_F(CovariatePictureTest, TheEquationPictureForALook)
{
    table->setBuild_model_unlocked(true);
    selectColumns({a});
    // The first picture has the outcome among its covariates, so that the warning colour can be
    // seen; the second has two covariates and ends in the plus and ellipsis. Nothing is asserted
    // here, the files are for the eye.
    tick({a, u, v});
    view->resize(480, 360);
    keepPicture(view.get(), QStringLiteral("covariate_equation.png"));
    tick({u, v});
    keepPicture(view.get(), QStringLiteral("covariate_equation_two.png"));
}

TEST_F(CovariatePictureTest, PairedDifferencesByMedianStackTwoCellsWithTheirLegends)
{
    showPairedDifferences(3);
    selectColumns({a, b});
    selectCovariates({});
    DSCovariatePicturePainter *painter = view->painterForColumns(*table->column_selection(), *table->covariate_selection());
    ASSERT_TRUE(painter);
    // typeid compares the exact class, where a cast would also accept a derived painter. The
    // painter is dereferenced for this, hence the assertion before it.
    ASSERT_EQ(typeid(*painter), typeid(DSCovariateMedianPairedDifferencesPainter));
    // The height is the sum that the test by mean spells out: 60 * 2 + 26 + 50 + 10 = 206. The
    // width of 0 makes no demand.
    EXPECT_EQ(painter->minimumSizeForColumns(*table->column_selection(), *table->covariate_selection(), style.get(),
                                             nullptr, 0),
              (DSSize{0, 206}));
    // Switching the type changes which painter is chosen at the next call. The pointer from before
    // the switch is used again at the end of this test, so the picture has to keep its painters
    // alive through such a change.
    showPairedDifferences(2);
    const DSCovariatePicturePainter *shown =
        view->painterForColumns(*table->column_selection(), *table->covariate_selection());
    EXPECT_EQ(typeid(*shown), typeid(DSCovariateMeanPairedDifferencesPainter));
    showPairedDifferences(3);

    // The cells of a 480 by 360 picture: usable bounds (0, 10, 480, 310).
    const DSRect usable = DSCovariatePictureView::usableBounds(view->bounds());
    struct Cell
    {
        qint64 index;
        DSRect rect;
        QString label;
    };
    // Cells are stacked from the top down while y grows upwards. The usable top is 320, so the
    // first cell runs from 260 to 320 and the second from 174 to 234, with 26 points left between
    // them.
    const Cell cells[] = {
        {0, ds_rect_make(0, 10 + 310 - 60, 480, 60), QStringLiteral("Distribution of paired differences")},
        {1, ds_rect_make(0, 10 + 310 - 120 - 26, 480, 60), QStringLiteral("Median difference")},
    };
    const DSRecordingContext context = draw();
    const auto texts = context.primitives(DSRecordedPrimitive::Text);
    for (const Cell &k : cells) {
        EXPECT_EQ(DSCovariatePairedDifferencesPainter::cellBounds(usable, k.index), k.rect);
        const auto label = std::find_if(texts.begin(), texts.end(), [&](const auto &t) { return t.text == k.label; });
        ASSERT_NE(label, texts.end()) << k.label.toStdString();
        EXPECT_EQ(label->textOrigin, (DSPoint{10, k.rect.maxY() - 19})) << "the cell's title";
    }
    EXPECT_EQ(view->titles().title, QStringLiteral("b minus a"));
    // The histogram's bars stand in the first cell's inner rectangle.
    const DSRect inner0 = ds_rect_make(25, cells[0].rect.minY(), 430, 30);
    int bars = 0;
    // Fills carry no owner, so the first cell's are found by their height in the picture. The
    // check on the number of bars after the loop keeps it from passing when none is found.
    for (const auto &fill : context.primitives(DSRecordedPrimitive::Fill)) {
        if (fill.bounds.minY() >= cells[0].rect.minY() - 1e-9 && fill.bounds.maxY() <= cells[0].rect.maxY()) {
            ++bars;
            EXPECT_GE(fill.bounds.minX(), inner0.minX() - 1e-9);
            EXPECT_LE(fill.bounds.maxX(), inner0.maxX() + 1e-9);
            EXPECT_LE(fill.bounds.maxY(), inner0.maxY() + 1e-9);
        }
    }
    EXPECT_GT(bars, 0);

    const auto info = painter->infoForColumns(*table->column_selection(), *table->covariate_selection(), nullptr, 0,
                                              nullptr, 0);
    ASSERT_FALSE(info.isEmpty());
    // The first row of the export is the heading, so the sum below starts at row 1 and takes the
    // second entry, the count.
    EXPECT_EQ(info[0], (QVariantList{QStringLiteral("b − a"), QStringLiteral("count")}));
    qint64 total = 0;
    for (qsizetype i = 1; i < info.size(); ++i)
        total += info[i].value(1).toLongLong();
    EXPECT_EQ(total, 8) << "every row's difference is counted once";

    view->resize(480, 360);
    keepPicture(view.get(), QStringLiteral("covariate_paired_differences.png"));
}

TEST_F(CovariatePictureTest, PairedDifferencesByMeanStackAHistogramAndATIntervalWithTheirAxes)
{
    // This has to be set before the painter is asked for: the same two columns would go to the
    // median's painter with type 3.
    showPairedDifferences(2);
    selectColumns({a, c});
    selectCovariates({});
    DSCovariatePicturePainter *painter = view->painterForColumns(*table->column_selection(), *table->covariate_selection());
    ASSERT_TRUE(painter);
    ASSERT_EQ(typeid(*painter), typeid(DSCovariateMeanPairedDifferencesPainter));
    EXPECT_EQ(painter->minimumSizeForColumns(*table->column_selection(), *table->covariate_selection(), style.get(),
                                             nullptr, 0),
              (DSSize{0, 60 * 2 + 26 + 50 + 10}));
    EXPECT_EQ(view->titles().title, QStringLiteral("c minus a"));

    // Cells of a 480 by 360 picture (usable bounds (0, 10, 480, 310)), each
    // with the value axis in the 26 points below it: labels hang 12 points
    // under the cell, across its inner width.
    const DSRect usable = DSCovariatePictureView::usableBounds(view->bounds());
    const QString labels[] = {QStringLiteral("Distribution of paired differences"),
                              QStringLiteral("Estimated mean difference")};
    const DSRecordingContext context = draw();
    const auto texts = context.primitives(DSRecordedPrimitive::Text);
    for (qint64 i = 0; i < 2; ++i) {
        const DSRect cell = DSCovariatePairedDifferencesPainter::cellBounds(usable, i);
        // For i = 0 the cell starts at 320 - 60 = 260, and for i = 1 at 320 - 120 - 26 = 174: each
        // further cell costs its own 60 points and the 26 of the axis above it.
        EXPECT_EQ(cell, ds_rect_make(0, usable.maxY() - 60 * (i + 1) - 26 * i, 480, 60));
        const auto title = std::find_if(texts.begin(), texts.end(), [&](const auto &t) { return t.text == labels[i]; });
        ASSERT_NE(title, texts.end()) << labels[i].toStdString();
        EXPECT_EQ(title->textOrigin, (DSPoint{10, cell.maxY() - 19}));
        // Axis labels are recognised by their baseline alone, 248 under the first cell and 162
        // under the second. Two at least must be there, as one label wouldn't give a reader the
        // scale.
        int axisLabels = 0;
        for (const auto &t : texts)
            if (t.textOrigin.y == cell.minY() - 12) {
                ++axisLabels;
                EXPECT_GE(t.textOrigin.x, 25 - 1e-9);
                EXPECT_LE(t.textOrigin.x, 455 + 1e-9);
            }
        EXPECT_GE(axisLabels, 2) << labels[i].toStdString();
    }
    // The t interval's "mean ± half-width" stands right of its title: the
    // mean of c − a is -5/8.
    const auto interval = std::find_if(texts.begin(), texts.end(), [](const auto &t) { return t.text.contains(u'±'); });
    ASSERT_NE(interval, texts.end());
    // The number is read back from the printed text, which is rounded, so the tolerance is half a
    // unit in the third decimal.
    EXPECT_NEAR(numberIn(interval->text.section(u'±', 0, 0)), -0.625, 0.0005);
    // The text is aligned on the right, ending 10 points before the edge of 480 just as the title
    // starts 10 points after the left one.
    EXPECT_NEAR(interval->textOrigin.x + interval->textWidth, 470, 1e-9);

    // Graph type 3 is the median's.
    showPairedDifferences(3);
    EXPECT_FALSE(DSCovariateMeanPairedDifferencesPainter().willDrawColumns(*table->column_selection(),
                                                                          *table->covariate_selection()));
    showPairedDifferences(2);
    view->resize(480, 360);
    keepPicture(view.get(), QStringLiteral("covariate_paired_means.png"));
}

// R's survival cases of the one-variable pictures.
struct SurvivalCase
{
    std::string name;
    // times and censored run in parallel, one entry for each row, with 1 for a censored row and 0
    // for an event. hazard runs in parallel to points instead: the cumulative hazard at each of
    // those times.
    std::vector<double> times, censored, points, hazard;
};

std::vector<SurvivalCase> survivalCases()
{
    std::vector<SurvivalCase> cases;
    // The fixture file is shared with other pictures, so lines of another kind are skipped. Field
    // 5 of a survival line isn't needed here and isn't read.
    for (const auto &f : ds_fixture_lines("one_variable_pictures.txt"))
        if (f.at(0) == "survival")
            cases.push_back({f.at(1), ds_fixture_list<double>(f.at(2)), ds_fixture_list<double>(f.at(3)),
                             ds_fixture_list<double>(f.at(4)), ds_fixture_list<double>(f.at(6))});
    return cases;
}

class CovariateSurvivalTest : public CovariatePictureTest
{
protected:
    DSNumericDataColumn *survivalTimes(const std::vector<double> &times, const std::vector<double> &censored)
    {
        // Each call makes a table of its own, because the cases differ in their rows and the
        // number of records is set for the whole table before columns are added.
        auto *fresh = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("survival")));
        fresh->setNum_records(qint64(times.size()));
        DSNumericDataColumn *column = addNumericColumn(fresh, QStringLiteral("months"), times);
        addNumericColumn(fresh, QStringLiteral("c"), censored);
        column->setTreat_as_survival_times(true);
        column->setApply_right_censoring(true);
        // A row counts as censored where the column named "c" equals 1. Both flags above are
        // needed as well: one makes the values survival times, the other puts this predicate to
        // use.
        column->setRight_censoring_predicate(DSComparisonPredicate::make(
            DSExpression::forConstantValue(DSPredicateValue::fromString(QStringLiteral("c"))),
            DSPredicateOperatorType::EqualTo, DSExpression::forConstantValue(DSPredicateValue::fromNumber(1))));
        return column;
    }

    // A view of the column's table alone.
    std::unique_ptr<DSCovariatePictureView> viewOf(DSColumn *column, std::unique_ptr<CovariateOwner> &owner)
    {
        // The picture is given a bare pointer to its owner, so the owner is handed out to the
        // caller, who must keep it as long as the picture. Callers declare it before the picture,
        // which is then destroyed first.
        owner = std::make_unique<CovariateOwner>(document.get(), column->table());
        auto picture = std::make_unique<DSCovariatePictureView>();
        picture->setOwner(owner.get());
        picture->setFrame(ds_rect_make(0, 0, 480, 360));
        column->table()->column_selection()->resetWithColumn(column);
        return picture;
    }

    // Draws the picture and checks its one constant-hazard curve: 101
    // points across the plot at exp(-rate (v - origin)) for v evenly from
    // the column's axis minimum to its maximum.
    void expectConstantHazardCurve(DSCovariatePictureView *picture, DSColumn *column, double rate, double origin,
                                   const std::string &name)
    {
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), style.get(), false, &context);
        const auto line = style->lineStyleForKey(QStringLiteral("SurvivorshipConstantHazardLine"));
        std::vector<DSRecordedPrimitive> dashed;
        // The curve is known by the colour and dash pattern of its line style together. Exactly
        // one stroke may match, so a curve drawn twice fails as well as a missing one.
        for (const auto &s : context.primitives(DSRecordedPrimitive::Stroke))
            if (sameColour(s.color, line->color()) && s.state.dashLengths == line->pattern())
                dashed.push_back(s);
        ASSERT_EQ(dashed.size(), 1u) << name;
        const auto &elements = dashed[0].path.elements();
        // 101 points make 100 equal steps, the first on the axis minimum and the last on its
        // maximum. An assertion here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(elements.size(), 101u) << name;
        const DSRect plot =
            DSCovariateSurvivalCurvePainter::innerBoundsForBounds(DSCovariatePictureView::usableBounds(picture->bounds()));
        // The axis range is the one-variable picture's for the column.
        double min = NAN, max = NAN;
        ds_decimal_s resolution{0, 0, 0};
        DSStatSurvivalCurvePainter::axisRange(column, nullptr, 0, &min, &max, &resolution);
        // Both ends start as NaN, for which every comparison is false, so this also fails when
        // axisRange leaves them unset.
        ASSERT_LT(min, max) << name;
        for (size_t i = 0; i < elements.size(); ++i) {
            const double value = min + double(i) * (max - min) / 100;
            const DSPoint p = elements[i].points[0];
            EXPECT_NEAR(p.x, plot.minX() + plot.width() * double(i) / 100, 1e-9) << name << " " << i;
            // A survival of 1 lies at the plot's top edge and 0 at its bottom. The tolerance grows
            // with the height, as the y is a fraction of it.
            EXPECT_NEAR(p.y, plot.minY() + plot.height() * std::exp(-rate * (value - origin)), 1e-9 * plot.height())
                << name << " " << i;
        }
    }
};

TEST_F(CovariateSurvivalTest, TheConstantHazardCurveIsRsAverageHazardFromTimeZero)
{
    const auto cases = survivalCases();
    ASSERT_EQ(cases.size(), 2u);
    for (const SurvivalCase &k : cases) {
        DSNumericDataColumn *column = survivalTimes(k.times, k.censored);
        std::unique_ptr<CovariateOwner> owner;
        auto picture = viewOf(column, owner);
        // The curve is drawn on request only, so this is set before the picture is drawn.
        column->table()->show_constant_hazard_line = true;
        DSCovariatePicturePainter *painter =
            picture->painterForColumns(*column->table()->column_selection(), *column->table()->covariate_selection());
        ASSERT_TRUE(painter) << k.name;
        ASSERT_EQ(typeid(*painter), typeid(DSCovariateSurvivalCurvePainter));
        EXPECT_EQ(picture->titles().subtitle, QStringLiteral("Survival curve"));

        // R: the last event's cumulative hazard over its time (positive
        // times: the rate from 0). The fixture keeps event times and the
        // last time, which may be censored.
        const size_t maxAt = size_t(std::max_element(k.times.begin(), k.times.end()) - k.times.begin());
        // The last of R's points is the largest time, and if that row is censored it is no event,
        // so the last event is one entry earlier. With points 2, 5 and 9, where 9 is censored, the
        // index is 1 and the rate is the hazard at 5 divided by 5.
        const size_t last = k.censored[maxAt] == 1 ? k.points.size() - 2 : k.points.size() - 1;
        const double rate = k.hazard[last] / k.points[last];
        ASSERT_GT(*std::min_element(k.times.begin(), k.times.end()), 0) << k.name << ": the rate runs from 0";
        expectConstantHazardCurve(picture.get(), column, rate, 0, k.name);
    }
}

TEST_F(CovariateSurvivalTest, OneEventDrawsNoConstantHazardCurveAndAllCensoredDrawsNothing)
{
    struct Case
    {
        const char *name;
        std::vector<double> times, censored;
        bool drawn;
    };
    // In the first case only the row at 5 is an event: the survival curve itself is drawn, but one
    // event gives no constant hazard. In the second there is no event at all, and not a single
    // stroke may appear.
    const Case cases[] = {
        {"one event", {2, 5, 7, 9}, {1, 0, 1, 1}, true},
        {"all censored", {2, 5, 7, 9}, {1, 1, 1, 1}, false},
    };
    for (const Case &k : cases) {
        DSNumericDataColumn *column = survivalTimes(k.times, k.censored);
        std::unique_ptr<CovariateOwner> owner;
        auto picture = viewOf(column, owner);
        column->table()->show_constant_hazard_line = true;
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), style.get(), false, &context);
        const auto line = style->lineStyleForKey(QStringLiteral("SurvivorshipConstantHazardLine"));
        // Strokes are counted in full next to the dashed ones. Otherwise the first case would also
        // pass with an empty picture, where the hazard curve is missing for the wrong reason.
        int dashed = 0, strokes = 0;
        for (const auto &s : context.primitives(DSRecordedPrimitive::Stroke)) {
            ++strokes;
            dashed += sameColour(s.color, line->color()) && s.state.dashLengths == line->pattern();
        }
        EXPECT_EQ(dashed, 0) << k.name;
        EXPECT_EQ(strokes > 0, k.drawn) << k.name;
    }
    // The function is also asked directly, with an array of one entry. It has to return no points
    // at all rather than a curve from a single event.
    const ds_survival_s one{0.75, 0.25, 0.1, 1, 4};
    const double t = 5;
    EXPECT_TRUE(DSCovariateSurvivalCurvePainter::constantHazardPoints(&one, &t, 1, true, 0, 10,
                                                                      ds_rect_make(0, 0, 100, 100))
                    .empty());
}

TEST_F(CovariateSurvivalTest, TheConstantHazardCurveRunsFromTheFirstTimeUnlessNumbersStartAboveZero)
{
    // Every row an event at a time of its own: the Nelson-Aalen hazard at
    // the k-th time of n is 1/n + 1/(n - 1) + ... + 1/(n - k).
    constexpr double day = 86400;
    struct Case
    {
        const char *name;
        std::vector<double> times;
        bool timeColumn;
        bool fromZero; // the rate of the whole hazard from 0, else from the first time
    };
    // Only plain numbers that start above 0 take 0 as their origin. A first time of 0 or below
    // makes the curve start there, and a time column runs from its first time even though its
    // values are positive.
    const Case cases[] = {
        {"numbers above 0", {2, 3, 5, 9}, false, true},
        {"numbers from 0", {0, 3, 5, 9}, false, false},
        {"negative numbers", {-2, 1, 4, 6}, false, false},
        {"days", {1 * day, 2 * day, 4 * day, 8 * day}, true, false},
    };
    for (const Case &k : cases) {
        auto *fresh = ds_object_cast<DSDataTable>(addTestTable(*document, QString::fromLatin1(k.name)));
        fresh->setNum_records(qint64(k.times.size()));
        DSColumn *column = nullptr;
        if (k.timeColumn) {
            // The context creates and keeps the column. It joins the table before values are
            // appended, and saveAfterImport comes last, once all of them are in.
            auto *days = document->managedObjectContext()->insertNewObject<DSTimeDataColumn>(
                QStringLiteral("DSTimeDataColumn"));
            days->setName(QStringLiteral("days"));
            fresh->insertNewColumns({days}, 0);
            for (double t : k.times)
                days->appendTimeValue(t, day);
            days->saveAfterImport();
            column = days;
        } else {
            column = addNumericColumn(fresh, QStringLiteral("months"), k.times);
        }
        // No censoring is set up here, so each row is an event, as the sums below assume.
        column->setTreat_as_survival_times(true);
        fresh->show_constant_hazard_line = true;
        std::unique_ptr<CovariateOwner> owner;
        auto picture = viewOf(column, owner);

        const double n = double(k.times.size());
        const double first = 1 / n;
        double last = 0;
        // For four rows this is 1/4 + 1/3 + 1/2 + 1 = 25/12, about 2.083.
        for (size_t j = 0; j < k.times.size(); ++j)
            last += 1 / (n - double(j));
        const double t0 = k.times.front(), t1 = k.times.back();
        // From 0 the whole hazard is spread over the last time: for 2, 3, 5, 9 it is 2.083 / 9,
        // about 0.231. From the first time its own share of 1/4 is taken off: for 0, 3, 5, 9 it is
        // 1.833 / 9, about 0.204.
        const double rate = k.fromZero ? last / t1 : (last - first) / (t1 - t0);
        const double origin = k.fromZero ? 0 : t0;

        expectConstantHazardCurve(picture.get(), column, rate, origin, k.name);
    }
}

TEST_F(CovariateSurvivalTest, ATallPlotGetsFourGridLines)
{
    const SurvivalCase k = survivalCases().at(0);
    DSNumericDataColumn *column = survivalTimes(k.times, k.censored);
    std::unique_ptr<CovariateOwner> owner;
    auto picture = viewOf(column, owner);
    const auto grid = style->lineStyleForKey(QStringLiteral("SurvivorshipGridLine"));
    struct Case
    {
        double plotHeight;
        size_t lines;
    };
    // The change comes strictly above 300 points: a plot of 300 keeps two grid lines and one of
    // 301 has four.
    const Case cases[] = {{301, 4}, {300, 2}, {120, 2}};
    for (const Case &c : cases) {
        // The plot is the usable bounds less 42 points: the view 92 taller.
        picture->setFrame(ds_rect_make(0, 0, 480, c.plotHeight + 42 + 50));
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), style.get(), false, &context);
        // One stroke can hold several lines in its path, so the lines are counted by their MoveTo
        // elements and not by strokes.
        size_t lines = 0;
        for (const auto &s : context.primitives(DSRecordedPrimitive::Stroke))
            if (sameColour(s.color, grid->color()))
                for (const DSPathElement &e : s.path.elements())
                    lines += e.type == DSPathElement::MoveTo;
        // The band's two fills draw the style's two lines each.
        EXPECT_EQ(lines, c.lines + 4) << c.plotHeight;
    }
    // The loop ended with a plot of 120 points; the picture to be kept gets its usual size back
    // first.
    picture->setFrame(ds_rect_make(0, 0, 480, 360));
    column->table()->show_constant_hazard_line = true;
    picture->resize(480, 360);
    keepPicture(picture.get(), QStringLiteral("covariate_survival_curve.png"));
}

TEST_F(CovariateSurvivalTest, SurvivalCellsRefuseATimeOfDayBesideAnotherTimeColumn)
{
    DSTimeDataColumn *days = times(QStringLiteral("days"), {0, 86400, 3 * 86400}, 86400);
    DSTimeDataColumn *clock = times(QStringLiteral("clock"), {3600, 7200, 9000}, 60);
    // This setting is what makes the column a time of day; its values are seconds like those of
    // the other two.
    clock->setRelative_time_unit(1);
    DSTimeDataColumn *moreDays = times(QStringLiteral("more days"), {86400, 2 * 86400, 5 * 86400}, 86400);
    DSNumericDataColumn *months = numbers(QStringLiteral("months"), {3, 5, 8});
    // The columns are of two classes, so the list needs its type written out for the loop to
    // compile. The column named plain is made after the loop and so stays without the survival
    // setting.
    for (DSColumn *column : std::initializer_list<DSColumn *>{days, clock, moreDays, months})
        column->setTreat_as_survival_times(true);
    DSNumericDataColumn *plain = numbers(QStringLiteral("plain"), {1, 2, 3});

    struct Case
    {
        const char *name;
        QList<DSColumn *> columns;
        bool accepted;
    };
    // All columns have to fit one shared axis. Days go with days, but a time of day is accepted
    // only alone, and numbers don't mix with times. A single column that isn't marked as survival
    // times makes the whole selection fail, and so does an empty one.
    const Case cases[] = {
        {"two day columns", {days, moreDays}, true},
        {"a time of day beside days", {days, clock}, false},
        {"a time of day alone", {clock}, true},
        {"numbers", {months}, true},
        {"numbers beside days", {months, days}, false},
        {"not survival times", {months, plain}, false},
        {"nothing", {}, false},
    };
    DSCovariateCellSurvivalCurvePainter painter;
    for (const Case &k : cases) {
        DSColumnSelection selection;
        for (DSColumn *column : k.columns)
            selection.addColumn(column);
        EXPECT_EQ(painter.willDrawColumns(selection), k.accepted) << k.name;
    }
}

TEST_F(CovariateSurvivalTest, SurvivalCellsShareOneRangeAndKeepTheirFunctions)
{
    const auto cases = survivalCases();
    DSNumericDataColumn *first = survivalTimes(cases[0].times, cases[0].censored);
    // The second column gets no censoring, so all its rows are events; the shared range has to
    // cover the times of both.
    DSNumericDataColumn *second = addNumericColumn(first->table(), QStringLiteral("second"), cases[1].times);
    second->setTreat_as_survival_times(true);
    DSColumnSelection selection;
    selection.addColumn(first);
    selection.addColumn(second);
    DSCovariateCellSurvivalCurvePainter painter;
    const QVariantList objects = painter.objectArrayForColumns(selection, nullptr, 0, style.get(), nullptr, 0, nullptr, 0);
    ASSERT_EQ(objects.size(), 2);
    const double lo = std::min(*std::min_element(cases[0].times.begin(), cases[0].times.end()),
                               *std::min_element(cases[1].times.begin(), cases[1].times.end()));
    const double hi = std::max(*std::max_element(cases[0].times.begin(), cases[0].times.end()),
                               *std::max_element(cases[1].times.begin(), cases[1].times.end()));
    // The range may be rounded outwards to round numbers, so it's only required to contain all
    // times, not to end on them.
    EXPECT_LE(painter.temp_min, lo);
    EXPECT_GE(painter.temp_max, hi);
    // The first cell is R's curve: its time points up to the last event.
    const QVariantMap cell = objects[0].toMap();
    const qint64 events = cell.value(QStringLiteral("uncensored_count")).toLongLong();
    // The two byte arrays have to stay in scope as long as t and s are used, since those point
    // straight into their memory.
    const QByteArray times = cell.value(QStringLiteral("times")).toByteArray();
    const QByteArray values = cell.value(QStringLiteral("values")).toByteArray();
    const auto *t = reinterpret_cast<const double *>(times.constData());
    const auto *s = reinterpret_cast<const ds_survival_s *>(values.constData());
    std::vector<double> eventTimes;
    // The arrays can hold times at which nobody had an event, which are passed over here; what is
    // left should be R's event times.
    for (qint64 i = 0; i < events; ++i)
        if (s[i].events > 0)
            eventTimes.push_back(t[i]);
    std::vector<double> rEvents(cases[0].points.begin(), cases[0].points.end());
    const size_t maxAt = size_t(std::max_element(cases[0].times.begin(), cases[0].times.end()) - cases[0].times.begin());
    // As with the hazard above, R's list ends in the largest time even when that row is censored,
    // and it has to go before the two are compared.
    if (cases[0].censored[maxAt] == 1)
        rEvents.pop_back();
    ASSERT_EQ(eventTimes.size(), rEvents.size());
    for (size_t i = 0; i < rEvents.size(); ++i)
        EXPECT_NEAR(eventTimes[i], rEvents[i], 1e-12);
    EXPECT_TRUE(painter.willDrawCellForObject(objects[0]));
    EXPECT_FALSE(painter.willDrawCellForObject(DSCovariateCellSurvivalCurvePainter::cellObject(s, t, 1, 0)));
    // 25 points go at each side, 10 + 25 = 35 and 300 - 50 = 250, and the upper half of the 60
    // points is left to the cell's title.
    EXPECT_EQ(painter.innerBoundsForCellBounds(ds_rect_make(10, 20, 300, 60)), ds_rect_make(35, 20, 250, 30));

    // "med. = " while the table shows medians.
    first->table()->setValue(true, QStringLiteral("show_survival_medians"));
    // The cells aren't rebuilt after the setting changes: the label is made from the table's
    // current state at each call, and is null again once medians are switched off.
    EXPECT_TRUE(painter.secondaryLabelForObject(objects[1], second, style.get()).startsWith(QStringLiteral("med. = ")));
    first->table()->setValue(false, QStringLiteral("show_survival_medians"));
    EXPECT_TRUE(painter.secondaryLabelForObject(objects[1], second, style.get()).isNull());
}

// The covariate survival picture's titles, centred over the curve, stand
// clear of its "100%" at the plot's top left, tall or short.
TEST_F(CovariateSurvivalTest, TheTitlesClearTheCurvesHundredPercentLabel)
{
    const SurvivalCase k = survivalCases().front();
    DSNumericDataColumn *column = survivalTimes(k.times, k.censored);
    std::unique_ptr<CovariateOwner> owner;
    auto picture = viewOf(column, owner);
    for (const auto &[w, h] : {std::pair{480.0, 360.0}, std::pair{300.0, 200.0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        picture->setFrame(ds_rect_make(0, 0, w, h));
        DSRecordingContext context;
        picture->drawRect(picture->bounds(), style.get(), false, &context);
        std::vector<DSRect> titles;
        // More than one text can read 100%. The highest one counts, the greatest midY as y grows
        // upwards, because it stands nearest to the titles.
        std::optional<DSRect> hundred;
        for (const DSRecordedPrimitive &text : context.primitives(DSRecordedPrimitive::Text)) {
            if (text.text == QStringLiteral("months") || text.text == QStringLiteral("Survival curve"))
                titles.push_back(text.bounds);
            else if (text.text == QStringLiteral("100%") && (!hundred || text.bounds.midY() > hundred->midY()))
                hundred = text.bounds;
        }
        // Both titles have to be found, or the loop below would check too little, and the optional
        // must hold a value before it is dereferenced there.
        ASSERT_EQ(titles.size(), 2u);
        ASSERT_TRUE(hundred);
        for (const DSRect &title : titles)
            EXPECT_TRUE(ds_rect_intersection(title, *hundred).isNull())
                << "title from " << title.minY() << ", 100% up to " << hundred->maxY();
    }
}

} // namespace
