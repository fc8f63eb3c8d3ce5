// The summary picture: its painter chain, its title with the filter
// condition, and the mouse that selects categories, on a view driven by
// QTest offscreen with an owner that counts what the view asks of the pane.
#include "one_variable_picture_support.h"

#include "charts/DSStatHistogramPainter.h"
#include "charts/DSStatPictureOwner.h"
#include "ui/pictures/DSStatPictureView.h"
#include "charts/DSStatPieChartPainter.h"
#include "charts/DSStatSurvivalCurvePainter.h"
#include "charts/DSStatTimelinePainter.h"
#include "charts/DSStatValueCountPainter.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"

#include <QTest>

#include <optional>
#include <typeinfo>

namespace {

// The summary pane as the picture sees it: the document's style, the test's
// table, a condition text, and counts of the pane's refreshes.
class SummaryOwner : public PictureOwner, public DSStatPictureOwner
{
public:
    SummaryOwner(DSStatDocument *document, DSTable *table) : PictureOwner(document), m_table(table) {}
    DSTable *pictureActiveTable() const override { return m_table; }
    QString pictureConditionString() const override { return condition; }
    void refreshSummaryTableSelection(QObject *) override { ++selectionRefreshes; }
    void refreshSummaryViewNoTable(QObject *) override { ++viewRefreshes; }
    void showHideFormattingOptions(QObject *) override { ++formattingToggles; }

    QString condition;
    int selectionRefreshes = 0;
    int viewRefreshes = 0;
    int formattingToggles = 0;

private:
    DSTable *m_table;
};

class StatPictureViewTest : public OneVariablePictureTest
{
protected:
    void SetUp() override
    {
        OneVariablePictureTest::SetUp();
        summary = std::make_unique<SummaryOwner>(document.get(), table);
        view = std::make_unique<DSStatPictureView>();
        view->setOwner(summary.get());
        view->setFrame(ds_rect_make(0, 0, 480, 320));
    }

    void select(DSColumn *column) { table->column_selection()->resetWithColumn(column); }

    // The title: the texts at the end of the drawing in the title's font,
    // in order (the histogram's estimate line uses the same font, but comes
    // earlier). Its lines start 10 points from the left; an ellipsis that
    // ends a cut title follows the last line.
    std::vector<DSRecordedPrimitive> titleTexts(const DSRecordingContext &context) const
    {
        const auto font = style->textStyleForKey(QStringLiteral("SummaryTitleTextStyle"))->font();
        const auto all = context.primitives();
        std::vector<DSRecordedPrimitive> title;
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->kind != DSRecordedPrimitive::Text || it->fontSize != font.size())
                break;
            // A pie's labels share the font: the title ends where a text
            // is neither a line nor the ellipsis after one.
            if (it->textOrigin.x != 10 && it->text != QStringLiteral("…"))
                break;
            title.insert(title.begin(), *it);
        }
        return title;
    }
    std::vector<DSRecordedPrimitive> titleLines(const DSRecordingContext &context) const
    {
        std::vector<DSRecordedPrimitive> lines;
        for (const DSRecordedPrimitive &text : titleTexts(context))
            if (text.textOrigin.x == 10)
                lines.push_back(text);
        return lines;
    }

    DSRecordingContext draw()
    {
        DSRecordingContext context;
        view->drawRect(view->bounds(), style.get(), false, &context);
        return context;
    }

    // The names of the selected categories of the selection's first column.
    QStringList selectedCategories() const
    {
        QStringList names;
        for (const auto &category : table->column_selection()->categoriesAtIndex(0))
            names << category->longValue();
        return names;
    }

    // A point of the picture whose pie wedge is the category (found by the
    // painter's own hit test, which its tests check against the wedges).
    DSPoint pointOfCategory(DSColumn *column, const QString &value)
    {
        DSStatPicturePainter *painter = view->painterForColumn(column);
        for (double y = 10; y < view->bounds().height(); y += 7)
            for (double x = 10; x < view->bounds().width(); x += 7)
                if (const auto found = painter->mouseDownAtPoint({x, y}, column, view->bounds());
                    found && found->longValue() == value)
                    return {x, y};
        ADD_FAILURE() << "no point of " << value.toStdString();
        return {};
    }

    // Widget coordinates (y down) of a view point.
    QPoint widgetPoint(DSPoint p) const { return QPoint(int(p.x), int(view->bounds().height() - p.y)); }

    DSNumericDataColumn *grades()
    {
        DSNumericDataColumn *column = numbers(QStringLiteral("grade"), {1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4});
        column->setTreat_as_categories(true);
        return column;
    }

    std::unique_ptr<SummaryOwner> summary;
    std::unique_ptr<DSStatPictureView> view;
};

TEST_F(StatPictureViewTest, EachKindOfColumnGoesToItsPainter)
{
    DSColumn *height = numbers(QStringLiteral("height"), {1, 2, 3, 5, 8, 13});
    DSColumn *grade = grades();
    DSColumn *when = times(QStringLiteral("when"), {0, 86400, 3 * 86400, 7 * 86400}, 86400);
    DSColumn *survival = numbers(QStringLiteral("months"), {3, 5, 8, 8, 12, 20});
    survival->setTreat_as_survival_times(true);
    DSColumn *words = addTextColumn(table, QStringLiteral("words"), {"a", "b", "c"});
    words->setTreat_as_categories(false);

    struct Case
    {
        DSColumn *column;
        const std::type_info &painter;
    };
    const Case cases[] = {
        {height, typeid(DSStatHistogramPainter)},      {grade, typeid(DSStatPieChartPainter)},
        {when, typeid(DSStatTimelinePainter)},         {survival, typeid(DSStatSurvivalCurvePainter)},
        {words, typeid(DSStatValueCountPainter)},
    };
    for (const Case &c : cases) {
        DSStatPicturePainter *painter = view->painterForColumn(c.column);
        ASSERT_TRUE(painter) << c.column->name().toStdString();
        EXPECT_EQ(typeid(*painter), c.painter) << c.column->name().toStdString();
        select(c.column);
        EXPECT_EQ(view->suggestedFileName(), c.column->name() + QStringLiteral(" summary"));
    }
    EXPECT_EQ(view->painterForColumn(nullptr), nullptr);

    // Two selected columns leave no active column: nothing is drawn.
    table->column_selection()->resetWithColumn(height);
    table->column_selection()->addColumn(grade);
    EXPECT_TRUE(draw().primitives().empty());
    EXPECT_TRUE(view->suggestedFileName().isNull());
}

TEST_F(StatPictureViewTest, TheTitleNamesTheConditionExactlyAndIsDrawnOverThePicture)
{
    DSColumn *height = numbers(QStringLiteral("height"), {1, 2, 3, 5, 8, 13});
    DSColumn *survival = numbers(QStringLiteral("months"), {3, 5, 8, 8, 12, 20});
    survival->setTreat_as_survival_times(true);

    struct Case
    {
        DSColumn *column;
        QString condition;
        QString title;
    };
    const Case cases[] = {
        {height, QString(), QStringLiteral("Distribution of height")},
        {height, QStringLiteral("height > 2"), QStringLiteral("Distribution of height [height > 2]")},
        // Spaces and brackets of the condition are kept as they are.
        {height, QStringLiteral(" a [b] "), QStringLiteral("Distribution of height [ a [b] ]")},
        {survival, QStringLiteral("x = 1"), QStringLiteral("Survival function for months [x = 1]")},
    };
    for (const Case &c : cases) {
        select(c.column);
        summary->condition = c.condition;
        const DSRecordingContext context = draw();
        const auto lines = titleLines(context);
        ASSERT_EQ(lines.size(), 1u) << c.title.toStdString();
        EXPECT_EQ(lines[0].text, c.title);
        // The top line's ascent sits 8 points under the top.
        EXPECT_NEAR(lines[0].bounds.maxY(), view->bounds().height() - 8, 1.5);
        const auto all = context.primitives();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back().kind, DSRecordedPrimitive::Text) << "the title is drawn last, over the picture";
        EXPECT_EQ(all.back().text, c.title);
    }
    EXPECT_TRUE(DSStatPictureView::titleWithCondition(QString(), QStringLiteral("x")).isNull());
}

// The survival picture's title stands at the top left, where its curve's
// "100%" stands: whatever the picture's size, the two boxes do not meet, and
// the label keeps the top of the curve's panel.
TEST_F(StatPictureViewTest, TheSurvivalTitleClearsItsHundredPercentLabel)
{
    DSColumn *months = numbers(QStringLiteral("months"), {3, 5, 8, 8, 12, 20, 21, 30, 34, 40});
    months->setTreat_as_survival_times(true);
    select(months);
    summary->condition = QStringLiteral("site = north");
    for (const auto &[w, h] : {std::pair{480.0, 320.0}, std::pair{300.0, 220.0}, std::pair{900.0, 700.0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        view->setFrame(ds_rect_make(0, 0, w, h));
        const DSRecordingContext context = draw();
        const auto lines = titleLines(context);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_TRUE(lines[0].text.startsWith(QStringLiteral("Survival function for months")));
        std::optional<DSRect> hundred;
        for (const DSRecordedPrimitive &text : context.primitives(DSRecordedPrimitive::Text))
            if (text.text == QStringLiteral("100%") && (!hundred || text.bounds.midY() > hundred->midY()))
                hundred = text.bounds;
        ASSERT_TRUE(hundred) << "the curve's top label";
        EXPECT_TRUE(ds_rect_intersection(lines[0].bounds, *hundred).isNull())
            << "title from " << lines[0].bounds.minY() << ", 100% up to " << hundred->maxY();
        EXPECT_LT(hundred->maxY(), lines[0].bounds.minY());
        EXPECT_GT(hundred->midY(), h / 2) << "the label of the curve's panel";
    }
}

TEST_F(StatPictureViewTest, ALongTitleWrapsToThePaintersLineCountWithAnEllipsis)
{
    struct Case
    {
        bool categories;
        size_t lines; // the painter's limit
    };
    const Case cases[] = {{true, 2}, {false, 1}};
    DSNumericDataColumn *column = numbers(
        QStringLiteral("the number of visits to the clinic recorded over the whole of the first year of the study"),
        {1, 1, 2, 2, 2, 3, 3});
    view->setFrame(ds_rect_make(0, 0, 260, 320));
    select(column);
    summary->condition = QStringLiteral("site = north and age > 40 and enrolled before the spring");
    for (const Case &c : cases) {
        column->setTreat_as_categories(c.categories);
        ASSERT_EQ(size_t(view->painterForColumn(column)->maximumNumberOfTitleLines()), c.lines);
        const DSRecordingContext context = draw();
        const auto lines = titleLines(context);
        ASSERT_EQ(lines.size(), c.lines);
        const auto title = titleTexts(context);
        ASSERT_EQ(title.size(), c.lines + 1);
        EXPECT_EQ(title.back().text, QStringLiteral("…")) << "the cut title ends in an ellipsis";
        EXPECT_EQ(title.back().textOrigin.y, lines.back().textOrigin.y);
        EXPECT_NEAR(title.back().textOrigin.x, 10 + lines.back().textWidth, 1e-9);
        for (const auto &line : lines) {
            EXPECT_LE(line.textWidth, 260 - 20 + 1e-9) << line.text.toStdString();
        }
        if (c.lines == 2) {
            EXPECT_NEAR(lines[0].textOrigin.y - lines[1].textOrigin.y, lines[0].bounds.height(), 3);
        }
    }
}

TEST_F(StatPictureViewTest, AClickSelectsTheCategoryUnderThePointerAlone)
{
    DSColumn *grade = grades();
    select(grade);
    draw(); // lays the pie out
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, widgetPoint(pointOfCategory(grade, QStringLiteral("2"))));
    EXPECT_EQ(selectedCategories(), QStringList{QStringLiteral("2")});
    EXPECT_EQ(summary->selectionRefreshes, 1);
    EXPECT_EQ(summary->viewRefreshes, 1);
    EXPECT_EQ(summary->formattingToggles, 0);

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, widgetPoint(pointOfCategory(grade, QStringLiteral("4"))));
    EXPECT_EQ(selectedCategories(), QStringList{QStringLiteral("4")}) << "the earlier category is dropped";

    // A click beside the pies clears the categories, keeping the column.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(selectedCategories().isEmpty());
    EXPECT_EQ(table->active_column(), grade);
    EXPECT_EQ(summary->selectionRefreshes, 3);
}

TEST_F(StatPictureViewTest, ADoubleClickOnACategoryAsksForTheFormattingOptions)
{
    DSColumn *grade = grades();
    select(grade);
    draw();
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, widgetPoint(pointOfCategory(grade, QStringLiteral("1"))));
    EXPECT_EQ(selectedCategories(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(summary->formattingToggles, 1);

    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(summary->formattingToggles, 1) << "a double click on no category asks nothing";
}

TEST_F(StatPictureViewTest, ADragFollowsThePointerOnlyOnceItIsThreePointsLong)
{
    DSColumn *grade = grades();
    select(grade);
    draw();
    DSStatPicturePainter *painter = view->painterForColumn(grade);
    const auto categoryAt = [&](QPoint p) {
        const auto found = painter->mouseDownAtPoint({double(p.x()), view->bounds().height() - p.y()}, grade,
                                                     view->bounds());
        return found ? found->longValue() : QString();
    };
    // A pixel of a wedge whose neighbour by the move lies in another
    // wedge: the two wedges' common edge.
    const auto edge = [&](QPoint move) {
        for (int y = 0; y < view->height(); ++y)
            for (int x = 0; x < view->width(); ++x) {
                const QString from = categoryAt({x, y}), to = categoryAt(QPoint(x, y) + move);
                if (!from.isEmpty() && !to.isEmpty() && from != to)
                    return QPoint(x, y);
            }
        ADD_FAILURE() << "no edge for the move " << move.x() << ", " << move.y();
        return QPoint();
    };

    struct Case
    {
        const char *name;
        QPoint move;         // from the press, in one step
        bool followsPointer; // whether the selection moves to the other wedge
    };
    const Case cases[] = {
        {"2 points right", {2, 0}, false},
        {"2 points left", {-2, 0}, false},
        {"2 right and 2 down", {2, 2}, false}, // 2.83 points
        {"3 points right", {3, 0}, true},
        {"3 points left", {-3, 0}, true},
        {"2 left and 3 up", {-2, -3}, true},
    };
    for (const Case &c : cases) {
        const QPoint press = edge(c.move);
        const QString from = categoryAt(press), to = categoryAt(press + c.move);
        QTest::mousePress(view.get(), Qt::LeftButton, {}, press);
        ASSERT_EQ(selectedCategories(), QStringList{from}) << c.name;
        QTest::mouseMove(view.get(), press + c.move);
        EXPECT_EQ(view->is_dragging(), c.followsPointer) << c.name;
        EXPECT_EQ(selectedCategories(), QStringList{c.followsPointer ? to : from}) << c.name;
        if (c.followsPointer) {
            // Once dragging, every move re-selects, however short.
            QTest::mouseMove(view.get(), press);
            EXPECT_EQ(selectedCategories(), QStringList{from}) << c.name;
        }
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, press);
        EXPECT_FALSE(view->is_dragging()) << c.name;
    }
}

TEST_F(StatPictureViewTest, ADragOverAContinuousColumnChangesNothing)
{
    DSColumn *height = numbers(QStringLiteral("height"), {1, 2, 3, 5, 8, 13});
    select(height);
    draw();
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(100, 100));
    const int refreshes = summary->selectionRefreshes;
    QTest::mouseMove(view.get(), QPoint(150, 160));
    QTest::mouseMove(view.get(), QPoint(200, 200));
    EXPECT_FALSE(view->is_dragging());
    EXPECT_EQ(summary->selectionRefreshes, refreshes) << "the histogram's drag is a plain move";
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
}

} // namespace
