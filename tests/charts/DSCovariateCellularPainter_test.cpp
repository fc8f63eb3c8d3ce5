// How a covariate splits the rows into cells: numeric intervals from the
// top, categories in their order with the selected ones and "Other",
// missing values in no cell.
#include "axis_label_reading.h"
#include "covariate_cell_support.h"
#include "covariate_picture_support.h"

#include "charts/DSCovariateCellHistogramPainter.h"
#include "charts/DSCovariateCellProportionBarPainter.h"
#include "charts/DSCovariateCellularPainter.h"
#include "charts/DSTextStyle.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSNumericPartition.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/DSTimePartition.h"
#include "model/util/ds_text_drawing.h"

#include <QTest>

#include <map>

#include <cmath>

namespace {

using Cellular = DSCovariateCellularPainter;

} // namespace

TEST_F(CovariateCellTest, NumericCutoffsMakeCellsFromTheLargestValuesDown)
{
    DSNumericDataColumn *x = numbers(QStringLiteral("x"), {5, 10, 15, 20, 25, NAN, 9.99, 19.5});
    x->makeDependencies();
    auto *partition = ds_object_cast<DSNumericPartition>(x->covariate_partition());
    ASSERT_NE(partition, nullptr);
    partition->setPartition_type(2);
    partition->setCustom_interval_cutoffs({10, 20});

    std::vector<int32_t> index;
    QStringList labels;
    ASSERT_EQ(cellsOf(x, index, labels), 3);
    // At or above 20 the top cell; the missing row in none.
    EXPECT_EQ(index, (std::vector<int32_t>{2, 1, 1, 0, 0, 3, 2, 1}));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("20 ≤ x ≤ 25"), QStringLiteral("10 ≤ x < 20"),
                                   QStringLiteral("5 ≤ x < 10")}));

    // Rows outside the mask are in no cell either.
    const uint8_t firstFour[] = {0x0f};
    const auto helper = Cellular::helperForCovariate(x, {}, nullptr, 0, nullptr);
    Cellular::populateIndex(index, nullptr, x, {}, helper, firstFour, 1);
    EXPECT_EQ(index, (std::vector<int32_t>{2, 1, 1, 0, 3, 3, 3, 3}));
}

TEST_F(CovariateCellTest, SelectedCategoriesGetCellsAndTheRestShareOther)
{
    DSTextDataColumn *colour = addTextColumn(table, QStringLiteral("colour"), {"a", "b", "c", "d", nullptr, "b", "d"});
    table->setNum_records(7);
    colour->setTreat_as_categories(true);
    const auto summary = colour->summaryForMask(nullptr, 0, NAN);
    QList<std::shared_ptr<DSColumnCategory>> bd;
    for (const auto &category : summary->nonempty_categories())
        if (category->formattedValue() == QLatin1String("b") || category->formattedValue() == QLatin1String("d"))
            bd.append(category);
    ASSERT_EQ(bd.size(), 2);

    struct Case
    {
        const char *name;
        QList<std::shared_ptr<DSColumnCategory>> selected;
        QStringList labels;
        std::vector<int32_t> cells;
    };
    const Case cases[] = {
        {"b and d selected", bd, {"b", "d", "Other"}, {2, 0, 2, 1, 3, 0, 1}},
        {"none selected", {}, {"a", "b", "c", "d"}, {0, 1, 2, 3, 4, 1, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> index;
        QStringList labels;
        const qint64 cells = cellsOf(colour, index, labels, c.selected);
        EXPECT_EQ(cells, c.labels.size());
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(index, c.cells);
        // The missing row (row 4) is past the last cell.
        EXPECT_GE(index[4], cells);
    }
}

TEST_F(CovariateCellTest, NumbersTreatedAsCategoriesAreLabelledWithTheColumnsName)
{
    DSNumericDataColumn *gear = mtcars("gear");
    gear->setTreat_as_categories(true);
    std::vector<int32_t> index;
    QStringList labels;
    ASSERT_EQ(cellsOf(gear, index, labels), 3);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("gear = 3"), QStringLiteral("gear = 4"), QStringLiteral("gear = 5")}));
    const double *values = nullptr;
    gear->getValues(&values);
    for (size_t row = 0; row < index.size(); ++row)
        EXPECT_EQ(index[row], int32_t(values[row]) - 3) << row;
}

TEST_F(CovariateCellTest, TimeAndTextCovariatesPutEachRowInTheCellThatHoldsIt)
{
    // Times over 40 days, one missing: each row in the span of its cell,
    // the missing row in none.
    std::vector<double> values;
    for (int d = 0; d < 40; ++d)
        values.push_back(d * 86400.0 + 3600);
    values.push_back(NAN);
    DSTimeDataColumn *when = times(QStringLiteral("when"), values, 60);
    when->makeDependencies();
    const ds_time_stats_s stats = when->calculateStatsForMask(nullptr, 0, 1);
    const QList<double> cuts =
        ds_object_cast<DSTimePartition>(when->covariate_partition())->cutoffsForStats(stats, nullptr);
    ASSERT_GE(cuts.size(), 3);
    std::vector<int32_t> index;
    QStringList labels;
    const qint64 count = cellsOf(when, index, labels);
    EXPECT_EQ(count, cuts.size() - 1);
    EXPECT_EQ(labels.size(), count);
    for (size_t row = 0; row < values.size(); ++row) {
        if (std::isnan(values[row])) {
            EXPECT_GE(index[row], count);
            continue;
        }
        ASSERT_LT(index[row], count) << row;
        EXPECT_GE(values[row], cuts[index[row]]);
        EXPECT_LT(values[row], cuts[index[row] + 1]);
    }

    // Texts in groups by their partition: one cell a range, labelled by
    // it; a blank row in none.
    std::vector<const char *> words{"apple", "banana", "cherry", "damson", "elder", "fig", "grape", "hazel",
                                    "iris", "juniper", "kiwi", nullptr, "lemon", "mango", "nectarine", "olive",
                                    "peach", "quince", "rowan", "sloe", "tamarind", "ugli", "vanilla", "walnut",
                                    "xigua", "yam", "zucchini", "apricot", "bilberry", "carob", "date", "endive",
                                    "feijoa", "guava", "huckleberry", "imbe", "jujube", "kumquat", "lime", "lychee",
                                    "medlar"};
    DSTextDataColumn *word = addTextColumn(table, QStringLiteral("word"), words);
    word->makeDependencies();
    labels.clear();
    const qint64 groups = cellsOf(word, index, labels);
    ASSERT_GT(groups, 1);
    EXPECT_EQ(labels.size(), groups);
    for (size_t row = 0; row < words.size(); ++row) {
        if (!words[row]) {
            EXPECT_GE(index[row], groups);
        } else {
            EXPECT_LT(index[row], groups) << words[row];
        }
    }
    // The cells follow the text order: a word never sorts before a word of
    // an earlier cell.
    for (size_t a = 0; a < words.size(); ++a)
        for (size_t b = 0; b < words.size(); ++b)
            if (words[a] && words[b] && index[a] < index[b]) {
                EXPECT_LT(QString::fromLatin1(words[a]), QString::fromLatin1(words[b]));
            }
}

namespace {

// A picture of column a split by covariates p (three categories, one row
// missing) and q (two categories, one row missing), drawn by the cells.
class CellularPictureTest : public CovariatePictureTest
{
protected:
    void SetUp() override
    {
        CovariatePictureTest::SetUp();
        p = addTextColumn(table, QStringLiteral("p"), {"x", "x", "y", "y", "z", "z", "x", nullptr});
        p->setTreat_as_categories(true);
        q = addNumericColumn(table, QStringLiteral("q"), {0, 1, 0, 1, 0, 1, NAN, 1});
        q->setTreat_as_categories(true);
    }

    // Measures the selection as the pane does, then gives the picture room
    // for its cells.
    DSCovariateCellularPainter *measure()
    {
        view->calculateMinimumFrame(style.get());
        view->setFrame(ds_rect_make(0, 0, 480, std::max(360.0, view->min_size().height)));
        auto *painter = dynamic_cast<DSCovariateCellularPainter *>(
            view->painterForColumns(*table->column_selection(), *table->covariate_selection()));
        EXPECT_NE(painter, nullptr);
        return painter;
    }
    DSRect usable() const { return DSCovariatePictureView::usableBounds(view->bounds()); }
    // The baseline of the titles of the k-th drawn cell (from 1).
    double titleBaseline(qint64 k) const { return usable().maxY() - 60 * double(k) + 60 - 19; }

    DSTextDataColumn *p = nullptr;
    DSNumericDataColumn *q = nullptr;
};

// The texts drawn with their baselines, by text.
std::map<QString, DSPoint> textOrigins(const DSRecordingContext &context)
{
    std::map<QString, DSPoint> out;
    for (const auto &t : context.primitives(DSRecordedPrimitive::Text))
        out.emplace(t.text, t.textOrigin);
    return out;
}

} // namespace

TEST_F(CellularPictureTest, TwoCovariatesMakeCellsOfEveryPairFirstCovariateOuter)
{
    selectColumns({a});
    selectCovariates({p, q});
    DSCovariateCellularPainter *painter = measure();
    ASSERT_TRUE(painter);
    DSCovariateCellPainter *cells = painter->painterForColumns(*table->column_selection());
    ASSERT_TRUE(dynamic_cast<DSCovariateCellHistogramPainter *>(cells));
    const double extra = cells->extraHeightForColumns(*table->column_selection(), style.get(), nullptr, 0);
    EXPECT_EQ(view->min_size().height, 60 * 6 + 60 + extra);
    ASSERT_EQ(painter->covariate_temp_objects().size(), 2);

    std::vector<int32_t> index;
    QStringList labels;
    ASSERT_EQ(painter->populateIndex(index, &labels, *table->covariate_selection(), nullptr, 0), 6);
    const QStringList expected{"(x, q = 0)", "(x, q = 1)", "(y, q = 0)", "(y, q = 1)", "(z, q = 0)", "(z, q = 1)"};
    EXPECT_EQ(labels, expected);
    // Row 6 has no q, row 7 no p: in no cell.
    EXPECT_EQ(index, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 6}));

    // Drawn top down, 60 points apart, titles 10 points from the left.
    const auto drawn = textOrigins(draw());
    for (qsizetype k = 0; k < expected.size(); ++k) {
        const auto found = drawn.find(expected[k]);
        ASSERT_NE(found, drawn.end()) << expected[k].toStdString();
        EXPECT_EQ(found->second, (DSPoint{10, titleBaseline(k + 1)})) << expected[k].toStdString();
    }
    EXPECT_EQ(painter->temp_cell_info().size(), 6);
}

TEST_F(CellularPictureTest, ADeclinedCellLeavesNoGapAndTheLegendGrowsBy60)
{
    selectColumns({a});
    selectCovariates({p, q});
    // The axis labels hang 12 points under the top of the legend area.
    const auto lowestAxisLabel = [&](const DSRecordingContext &context, double cellsBottom) {
        double y = -1e9;
        for (const auto &t : context.primitives(DSRecordedPrimitive::Text))
            if (t.textOrigin.y < cellsBottom)
                y = std::max(y, t.textOrigin.y);
        return y;
    };
    measure();
    const double allBottom = usable().maxY() - 360;
    EXPECT_EQ(lowestAxisLabel(draw(), allBottom), allBottom - 12);

    // Without row 2 the cell (y, q = 0) has no rows: the cells after it
    // move up one place and the legend area starts 60 points higher.
    std::vector<uint8_t> bits{uint8_t(0xff & ~(1 << 2))};
    pane->mask = std::make_shared<const DSRowMask>(bits, 8);
    measure();
    const DSRecordingContext context = draw();
    const auto drawn = textOrigins(context);
    EXPECT_EQ(drawn.count(QStringLiteral("(y, q = 0)")), 0u);
    EXPECT_EQ(drawn.at(QStringLiteral("(y, q = 1)")).y, titleBaseline(3));
    EXPECT_EQ(drawn.at(QStringLiteral("(z, q = 1)")).y, titleBaseline(5));
    const double fiveBottom = usable().maxY() - 300;
    EXPECT_EQ(lowestAxisLabel(context, fiveBottom), fiveBottom - 12);
    EXPECT_EQ(fiveBottom, allBottom + 60);
}

namespace {

// A cell painter with a fixed secondary label.
class TitledCells : public DSCovariateCellPainter
{
public:
    QString secondary;
    QString secondaryLabelForObject(const QVariant &, DSColumn *, DSStyle *) override { return secondary; }
};

} // namespace

TEST_F(CellularPictureTest, AWideTitleIsCutAndAnOverlappingSecondaryLabelLeftOut)
{
    const auto font = style->textStyleForKey(QStringLiteral("CovariateCellTitleTextStyle"))->font();
    const QString wide = QStringLiteral("a title much wider than the cell it belongs to, by far");
    struct Case
    {
        const char *name;
        QString title, secondary;
        double width;
        QString drawnTitle; // null: cut with "…"
        bool secondaryDrawn;
    };
    const Case cases[] = {
        {"both fit", "short", "right", 300, "short", true},
        {"wide title", wide, "right", 200, {}, false},
        {"overlapping secondary", "a title of some length", "a long secondary label", 200, "a title of some length",
         false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TitledCells painter;
        painter.secondary = k.secondary;
        DSRecordingContext context;
        const DSRect cell = ds_rect_make(0, 100, k.width, 60);
        DSCovariateCellularPainter::paintCell(QVariant(), 0, {k.title}, &painter, a, style.get(), cell, false,
                                              &context);
        // A cut title is drawn as its first part and "…", on one line.
        const auto texts = context.primitives(DSRecordedPrimitive::Text);
        ASSERT_FALSE(texts.empty());
        std::vector<DSRecordedPrimitive> title, secondary;
        for (const auto &t : texts)
            (t.text == k.secondary ? secondary : title).push_back(t);
        ASSERT_FALSE(title.empty());
        EXPECT_EQ(title.front().textOrigin.x, 10);
        if (k.drawnTitle.isNull()) {
            EXPECT_EQ(title.back().text, QStringLiteral("…"));
            for (const auto &t : title)
                EXPECT_EQ(t.textOrigin.y, title.front().textOrigin.y);
            // The words that fit the title's width, then the "…" after them,
            // inside the cell.
            EXPECT_LT(title.front().textOrigin.x + title.front().textWidth, k.width - 10);
            EXPECT_LE(title.back().textOrigin.x + title.back().textWidth, k.width);
        } else {
            ASSERT_EQ(title.size(), 1u);
            EXPECT_EQ(title[0].text, k.drawnTitle);
            EXPECT_EQ(title[0].textOrigin.y, cell.maxY() - 19);
        }
        ASSERT_EQ(secondary.size(), k.secondaryDrawn ? 1u : 0u);
        if (k.secondaryDrawn) {
            EXPECT_NEAR(secondary[0].textOrigin.x + secondary[0].textWidth, cell.maxX() - 10, 1e-9);
        } else {
            // It would have begun left of the title's end and 10 points.
            EXPECT_LE(cell.maxX() - 10 - ds_text_width(k.secondary, font), ds_text_width(k.title, font) + 20);
        }
    }
}

TEST_F(CellularPictureTest, ClicksAreAnsweredByTheCellOrTheLegendUnderThem)
{
    // u's proportions in the cells of v: a bar per cell, the categories'
    // legend below.
    selectColumns({u});
    selectCovariates({v});
    DSCovariateCellularPainter *painter = measure();
    ASSERT_TRUE(painter);
    DSColumnSelection &columns = *table->column_selection();
    DSCovariateCellPainter *cells = painter->painterForColumns(columns);
    ASSERT_TRUE(dynamic_cast<DSCovariateCellProportionBarPainter *>(cells));
    draw();
    ASSERT_EQ(painter->temp_cell_info().size(), 2);
    const DSRect area = usable();
    const auto indexOf = [](const std::shared_ptr<DSColumnCategory> &category) {
        return category ? category->index() : -1;
    };

    // Every point of the picture: in a drawn cell the cell painter's answer
    // for that cell, in the area below the cells its legend's, none in the
    // title band above.
    int cellAnswers = 0, legendAnswers = 0;
    std::shared_ptr<DSColumnCategory> hit;
    DSPoint hitAt;
    for (double y = area.minY() + 1; y < view->bounds().maxY(); y += 3) {
        for (double x = 1; x < area.maxX(); x += 4) {
            const DSPoint at{x, y};
            std::shared_ptr<DSColumnCategory> expected;
            if (y < area.maxY() - 120) {
                expected = cells->mouseDownInLegend(painter->temp_legend_info(), at, columns);
                legendAnswers += expected != nullptr;
            } else if (y < area.maxY()) {
                const qint64 k = y >= area.maxY() - 60 ? 1 : 2;
                expected = cells->mouseDownInCell(painter->temp_cell_info()[k - 1],
                                                  DSCovariateCellularPainter::cellBounds(area, k), at, columns);
                cellAnswers += expected != nullptr;
                if (expected && !hit) {
                    hit = expected;
                    hitAt = at;
                }
            }
            ASSERT_EQ(indexOf(painter->mouseDownAtPoint(at, area, columns)), indexOf(expected)) << x << ", " << y;
        }
    }
    EXPECT_GT(cellAnswers, 0);
    EXPECT_GT(legendAnswers, 0);

    // A click there selects that category alone.
    ASSERT_TRUE(hit);
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      QPoint(int(hitAt.x), int(view->bounds().height() - hitAt.y)));
    const auto selected = table->column_selection()->categoriesAtIndex(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0]->index(), hit->index());
}

TEST_F(CellularPictureTest, PairedDifferencesOfThreeColumnsMakeOneCellAPair)
{
    table->setValue(qlonglong(0), QStringLiteral("paired_differences_relative_to"));
    showPairedDifferences(2);
    selectColumns({a, b, c});
    // The covariates play no part: two cells with them or without.
    for (const QList<DSColumn *> &covariates : {QList<DSColumn *>{}, QList<DSColumn *>{u}}) {
        selectCovariates(covariates);
        DSCovariateCellularPainter *painter = measure();
        ASSERT_TRUE(painter);
        DSCovariateCellPainter *cells = painter->painterForColumns(*table->column_selection());
        const double extra = cells->extraHeightForColumns(*table->column_selection(), style.get(), nullptr, 0);
        EXPECT_EQ(view->min_size().height, 60 * 2 + 60 + extra);
        EXPECT_EQ(painter->secondaryTitleForColumns(*table->column_selection(), *table->covariate_selection()),
                  QStringLiteral("Paired differences"));
        const auto drawn = textOrigins(draw());
        EXPECT_EQ(drawn.at(QStringLiteral("b − a")), (DSPoint{10, titleBaseline(1)}));
        EXPECT_EQ(drawn.at(QStringLiteral("c − a")), (DSPoint{10, titleBaseline(2)}));
        EXPECT_EQ(painter->temp_cell_info().size(), 2);
    }
    // Without paired differences, a cell a column, titled by its name.
    table->setValue(false, QStringLiteral("show_paired_differences"));
    selectCovariates({});
    measure();
    const auto drawn = textOrigins(draw());
    for (qsizetype k = 0; k < 3; ++k)
        EXPECT_EQ(drawn.at(QStringList{"a", "b", "c"}[k]).y, titleBaseline(k + 1));
}

TEST_F(CellularPictureTest, CovariatesWhoseCellsWouldNumberPastTheIndexMakeNone)
{
    // 46342 intervals each: 46342² cells would not fit in a 32-bit cell
    // number.
    QList<double> cuts;
    for (int i = 0; i < 46341; ++i)
        cuts << i;
    for (DSNumericDataColumn *covariate : {a, b}) {
        covariate->makeDependencies();
        auto *partition = ds_object_cast<DSNumericPartition>(covariate->covariate_partition());
        ASSERT_TRUE(partition);
        partition->setPartition_type(2);
        partition->setCustom_interval_cutoffs(cuts);
    }
    selectColumns({c});
    selectCovariates({a});
    DSCovariateCellularPainter *painter = measure();
    ASSERT_TRUE(painter);
    std::vector<int32_t> index;
    EXPECT_EQ(painter->populateIndex(index, nullptr, *table->covariate_selection(), nullptr, 0), 46342);

    selectCovariates({a, b});
    painter = measure();
    DSCovariateCellPainter *cells = painter->painterForColumns(*table->column_selection());
    EXPECT_EQ(view->min_size().height, 60 + cells->extraHeightForColumns(*table->column_selection(), style.get(),
                                                                         nullptr, 0));
    QStringList labels{QStringLiteral("stale")};
    EXPECT_EQ(painter->populateIndex(index, &labels, *table->covariate_selection(), nullptr, 0), 0);
    EXPECT_TRUE(labels.isEmpty());
    EXPECT_EQ(index.size(), 8u);
    draw();
    EXPECT_TRUE(painter->temp_cell_info().isEmpty());
}

// A covariate of values from half a width to 7.5 widths, cut at a fixed
// width from 5E-6 down to 5E-22: eight cells, each titled whole inside the
// picture with its bin from one grid line to the next, the lowest from 0
// (never from the rounding's 8.47E-22).
TEST_F(CellularPictureTest, BinsOfTinyWidthsAreTitledFromZero)
{
    const struct
    {
        double width;
        const char *top, *bottom;
    } cases[] = {
        {5e-6, "3.5E-5 \u2264 tiny \u2264 4E-5", "0 \u2264 tiny < 5E-6"},
        {5e-11, "3.5E-10 \u2264 tiny \u2264 4E-10", "0 \u2264 tiny < 5E-11"},
        {5e-15, "3.5E-14 \u2264 tiny \u2264 4E-14", "0 \u2264 tiny < 5E-15"},
        {5e-17, "3.5E-16 \u2264 tiny \u2264 4E-16", "0 \u2264 tiny < 5E-17"},
        {5e-22, "3.5E-21 \u2264 tiny \u2264 4E-21", "0 \u2264 tiny < 5E-22"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width);
        std::vector<double> values;
        for (int k = 0; k < 8; ++k)
            values.push_back((k + 0.5) * c.width);
        DSNumericDataColumn *tiny = addNumericColumn(table, QStringLiteral("tiny"), values);
        tiny->makeDependencies();
        auto *partition = ds_object_cast<DSNumericPartition>(tiny->covariate_partition());
        ASSERT_TRUE(partition);
        partition->setPartition_type(1);
        for (int level = 1; level <= 4 && !(std::abs(partition->fixedWidthResolution() / c.width - 1) < 1e-9); ++level)
            partition->setFixed_width_resolution_level(level);
        ASSERT_NEAR(partition->fixedWidthResolution() / c.width, 1, 1e-9);
        selectColumns({a});
        selectCovariates({tiny});
        measure();
        QStringList titles;
        for (const DSRecordedPrimitive &text : texts(draw())) {
            if (!text.text.contains(QStringLiteral("\u2264")))
                continue;
            titles << text.text;
            EXPECT_TRUE(isWholeInside(text.bounds, view->bounds()))
                << text.text.toStdString() << " is cut at the picture's edge";
        }
        ASSERT_EQ(titles.size(), 8) << titles.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(titles.first(), QString::fromUtf8(c.top));
        EXPECT_EQ(titles.last(), QString::fromUtf8(c.bottom));
    }
}

TEST_F(CellularPictureTest, APictureOfThreeByTwoCellsForALook)
{
    // 90 rows: y rises with p's category and with q.
    auto *fresh = ds_object_cast<DSDataTable>(addTestTable(*document, QStringLiteral("cells")));
    fresh->setNum_records(90);
    std::vector<double> y, qs;
    std::vector<const char *> ps;
    const char *names[] = {"low", "middle", "high"};
    for (int i = 0; i < 90; ++i) {
        ps.push_back(names[i % 3]);
        qs.push_back((i / 3) % 2);
        y.push_back(10 * (i % 3) + 6 * ((i / 3) % 2) + 8 * std::sin(i * 1.7));
    }
    DSNumericDataColumn *value = addNumericColumn(fresh, QStringLiteral("value"), y);
    DSTextDataColumn *group = addTextColumn(fresh, QStringLiteral("group"), ps);
    group->setTreat_as_categories(true);
    DSNumericDataColumn *dose = addNumericColumn(fresh, QStringLiteral("dose"), qs);
    dose->setTreat_as_categories(true);
    CovariateOwner owner(document.get(), fresh);
    DSCovariatePictureView picture;
    picture.setOwner(&owner);
    fresh->column_selection()->resetWithColumn(value);
    fresh->covariate_selection()->addColumn(group);
    fresh->covariate_selection()->addColumn(dose);
    picture.calculateMinimumFrame(owner.style());
    picture.resize(480, int(std::max(360.0, picture.min_size().height)));
    keepPicture(&picture, QStringLiteral("covariate_cells_3x2.png"));
    fresh->setValue(qlonglong(3), QStringLiteral("covariate_graph_type"));
    picture.calculateMinimumFrame(owner.style());
    keepPicture(&picture, QStringLiteral("covariate_cells_3x2_box.png"));
}
