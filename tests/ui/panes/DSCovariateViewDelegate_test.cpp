// The covariate pane from the real window: its outline's rows against R
// (fixtures/make_covariate_rows.R), the greying at the level, the picture
// and the bottom line on the same pair, the check boxes and the model they
// build, the context menu, and pictures of the pane.

#include "../sheets/shown_document_support.h"

#include "charts/DSCoefficientPicturePainter.h"
#include "charts/DSCovariateCellularPainter.h"
#include "charts/DSCovariateMultipleSurvivalCurvePainter.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "ui/pictures/DSStatDocumentSubview.h"
#include "ui/pictures/DSStatPictureView.h"
#include "charts/DSCovariateScatterplotPainter.h"
#include "charts/DSStyle.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatisticsQueue.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "platform/format/DSPlatformNumberFormatter.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSRegressionModel.h"
#include "stats/DSStatisticalTest.h"
#include "ui/panes/DSCovariateMenuDelegate.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/document/DSSplitter.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "tests/support/ds_differing_pixels.h"
#include "tests/support/ds_model_tester.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

namespace {

std::map<std::string, double> readOracle()
{
    std::map<std::string, double> values;
    std::ifstream in(OSTREL_TEST_SOURCE_DIR "/fixtures/covariate_rows.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (const size_t comma = line.find(','); comma != std::string::npos)
            values[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    return values;
}

// Counts the paintings of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

class CovariatePaneTest : public ShownDocumentTest<ResultFormattersHost>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShownDocumentTest::SetUp());
        summary = document->paneOf<DSSummaryViewDelegate>();
        ASSERT_TRUE(summary);
        pane = summary->covariate_delegate();
        ASSERT_TRUE(pane) << "the summary pane makes its covariate pane";
        outline = pane->covariates_table();
        ASSERT_TRUE(outline);
        model = pane->outline_delegate();
        document->document_window()->resize(1280, 900);
        table->setNum_records(24);
        y = addNumericColumn(table, QStringLiteral("y"),
                             {2.1, 3.4, 1.9, 5.6, 4.4, 3.3, 2.8, 6.1, 5.0, 4.2, 3.9, 2.2,
                              6.8, 5.5, 4.9, 3.1, 2.7, 5.9, 4.6, 3.8, 7.2, 6.0, 2.5, 4.1});
        x = addNumericColumn(table, QStringLiteral("x"),
                             {1.0, 2.2, 0.7, 4.1, NAN, 2.9, 1.8, 5.2, 3.9, 3.0, 2.5, 1.1,
                              5.9, 4.2, 4.0, 2.0, 1.5, 4.8, 3.3, 2.6, 6.1, 5.0, 1.2, 3.1});
        g = addNumericColumn(table, QStringLiteral("g"),
                             {1, 2, 1, 3, 3, 2, 1, 3, 3, 2, 2, 1, 3, 3, 2, 1, 1, 3, 2, 2, 3, 3, 1, 2});
        h = addNumericColumn(table, QStringLiteral("h"),
                             {1, 2, 1, 2, 1, 1, 2, 2, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 2, 2, 1, 2, 1});
        g->setTreat_as_categories(true);
        h->setTreat_as_categories(true);
        t = context->insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        t->setName(QStringLiteral("when"));
        table->insertNewColumns({t}, table->columns().size());
        for (double d : {3, 8, 1, 15, 12, 9, 5, 18, 16, 11, 10, 2, 21, 17, 13, 6, 4, 19, 14, 7, 23, 20, 0, 22})
            t->appendTimeValue(7e8 + 86400 * d, 1);
        t->saveAfterImport();
        words = addTextColumn(table, QStringLiteral("words"),
                              {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
                               "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x"});
        words->setTreat_as_categories(false);
        // Every statistic column shown, as a user chooses from the header.
        table->setPrimitiveValue(qlonglong(31), QStringLiteral("covariate_table_column_mask"));
        context->processPendingChanges();
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
        document->refreshView(nullptr);
    }

    // A click on the row of the summary's statistics outline.
    void chooseColumn(DSColumn *column) { clickColumnInSummary(summary, column); }
    // A click on g's second category in the statistics outline, opened.
    void chooseCategory()
    {
        DSStatsOutlineDelegate *stats = summary->stats_outline_delegate();
        summary->stats_table()->expand(stats->itemOfColumn(g));
        const QModelIndex second = stats->itemOfCategory(g, 1).siblingAtColumn(1);
        QTest::mouseClick(summary->stats_table()->viewport(), Qt::LeftButton, {},
                          summary->stats_table()->visualRect(second).center());
    }
    // A click on the name of the covariate's row (with the modifiers).
    void chooseCovariate(DSColumn *column, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex row = model->itemOfColumn(column).siblingAtColumn(1);
        ASSERT_TRUE(row.isValid()) << column->name().toStdString();
        outline->scrollTo(row);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, modifiers, outline->visualRect(row).center());
    }
    // Checks that every shown column is as wide as its header's title;
    // returns the right edge of the last one in the outline's viewport.
    int headersShownWhole()
    {
        QHeaderView *header = outline->header();
        int right = 0;
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section))
                << model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
            right = std::max(right, header->sectionViewportPosition(section) + header->sectionSize(section));
        }
        return right;
    }
    // The graph-type button of that tag, as the user finds it in its panel.
    QAbstractButton *graphTypeButton(qint64 tag) const
    {
        for (QAbstractButton *button : pane->outlets().continuousCovariatesButtonsView->findChildren<QAbstractButton *>())
            if (button->property("tag").toLongLong() == tag)
                return button;
        return nullptr;
    }
    double cell(const QModelIndex &item, const char *identifier)
    {
        return model->valueForItem(item, QString::fromLatin1(identifier)).toDouble();
    }

    // From here until the returned guard goes, the panes compute as the
    // application does, off the window's thread; what they kept from
    // before is forgotten with a change of the store (the level goes and
    // comes back: colours and pictures stay those of before).
    [[nodiscard]] std::shared_ptr<void> computeAsTheApplicationDoes()
    {
        DSStatisticsQueue::setAsynchronous(true);
        std::shared_ptr<void> synchronousAgain(nullptr, [](void *) {
            DSStatisticsQueue::waitForIdle();
            DSStatisticsQueue::setAsynchronous(false);
        });
        const double level = table->confidence_level();
        table->setConfidence_level(level == 0.9 ? 0.95 : 0.9);
        context->processPendingChanges();
        table->setConfidence_level(level);
        context->processPendingChanges();
        return synchronousAgain;
    }

    DSSummaryViewDelegate *summary = nullptr;
    DSCovariateViewDelegate *pane = nullptr;
    DSCovariateOutlineDelegate *model = nullptr;
    QTreeView *outline = nullptr;
    DSNumericDataColumn *y = nullptr, *x = nullptr, *g = nullptr, *h = nullptr;
    DSTimeDataColumn *t = nullptr;
    DSTextDataColumn *words = nullptr;
};

TEST_F(CovariatePaneTest, RowsEqualRAndAgreeWithThePictureAndTheBottomLine)
{
    const auto oracle = readOracle();
    if (oracle.empty())
        GTEST_SKIP() << "fixtures/covariate_rows.csv is missing (make it with make_covariate_rows.R)";
    // Without an active column every statistic is empty; names show.
    EXPECT_EQ(model->data(model->itemOfColumn(x).siblingAtColumn(1), Qt::DisplayRole).toString(), QStringLiteral("x"));
    EXPECT_EQ(model->data(model->itemOfColumn(x).siblingAtColumn(2), Qt::DisplayRole).toString(), QString());
    EXPECT_FALSE(outline->isEnabled());

    chooseColumn(y);
    ASSERT_EQ(table->active_column(), y);
    EXPECT_TRUE(outline->isEnabled());
    struct Case
    {
        DSColumn *covariate;
        const char *correlation; // the fixture's name, or null for an empty cell
        const char *pValue;
        int graphType; // the graph button whose picture tests what the row does
    } const cases[] = {
        // A correlation's p-value is the Fisher z test of r, computed in R
        // by the fixture (not cor.test's t test).
        {x, "yx_correlation", "yx_p_value", 1},   // the scatterplot and its correlation
        {g, nullptr, "yg_anova_p_value", 2},      // the means and their analysis of variance
        {t, "yt_correlation", "yt_p_value", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.covariate->name().toStdString());
        const QModelIndex item = model->itemOfColumn(c.covariate);
        const QString shown = model->data(item.siblingAtColumn(model->sectionOfIdentifier(QStringLiteral("p-value"))),
                                          Qt::DisplayRole)
                                  .toString();
        EXPECT_FALSE(shown.isEmpty());
        if (c.correlation) {
            EXPECT_NEAR(cell(item, "correlation"), oracle.at(c.correlation), 1e-12);
        } else {
            EXPECT_TRUE(std::isnan(cell(item, "correlation")));
        }
        EXPECT_NEAR(cell(item, "p-value") / oracle.at(c.pValue), 1, 1e-9);

        // The same pair in the picture and the bottom line.
        chooseCovariate(c.covariate);
        ASSERT_EQ(table->active_covariate(), c.covariate);
        ASSERT_EQ(pane->shownOptionPanel(), pane->outlets().continuousCovariatesOptionsView);
        graphTypeButton(c.graphType)->click();
        EXPECT_EQ(table->integerForKey(QStringLiteral("covariate_graph_type")), c.graphType);
        const std::shared_ptr<const DSStatisticalTest> result = summary->the_bottom_line_delegate()->result();
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->p_value() / cell(item, "p-value"), 1, 1e-9);
    }
    // A text column has no statistic against numbers: every cell is empty.
    const QModelIndex text = model->itemOfColumn(words);
    for (const char *identifier : {"correlation", "covariance", "r-squared", "p-value"})
        EXPECT_TRUE(std::isnan(cell(text, identifier))) << identifier;
    // The categories of g under its row: the chi-square of g against h.
    chooseColumn(g);
    const QModelIndex hRow = model->itemOfColumn(h);
    EXPECT_NEAR(cell(hRow, "p-value") / oracle.at("gh_chisq_p_value"), 1, 1e-9);
    outline->expand(model->itemOfColumn(g));
    EXPECT_EQ(model->rowCount(model->itemOfColumn(g)), 3);
}

TEST_F(CovariatePaneTest, APValueAtTheLevelIsLightGrey)
{
    chooseColumn(y);
    outline->expand(model->itemOfColumn(g));
    const QModelIndex g2 = model->index(1, 0, model->itemOfColumn(g));
    ASSERT_TRUE(g2.isValid());
    const double p = cell(g2, "p-value");
    ASSERT_GT(p, 0.5) << "1 - (1 - p) is p exactly";
    const int section = model->sectionOfIdentifier(QStringLiteral("p-value"));
    struct Case
    {
        double level;
        QColor colour;
    } const cases[] = {{1 - p, QColor(Qt::lightGray)}, {1 - p - 1e-12, QColor(Qt::black)}, {0.95, QColor(Qt::lightGray)}};
    for (const Case &c : cases) {
        table->setConfidence_level(c.level);
        EXPECT_EQ(model->data(g2.siblingAtColumn(section), Qt::ForegroundRole).value<QBrush>().color(), c.colour)
            << c.level;
    }
    // A significant row is drawn normally.
    table->setConfidence_level(0.95);
    EXPECT_EQ(model->data(model->itemOfColumn(x).siblingAtColumn(section), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::black));
}

// What the outline shows of every row, cell by cell: its text and colour.
struct ShownCell
{
    QString text;
    QColor colour;
    bool operator==(const ShownCell &other) const = default;
    friend void PrintTo(const ShownCell &cell, std::ostream *out)
    {
        *out << '"' << cell.text.toStdString() << "\" " << cell.colour.name().toStdString();
    }
};

// Off the window's thread (as the application computes them) the outline
// shows every statistic and colour it shows when they are computed at once
// on the window's thread, once they have arrived: for a numeric, a
// categorical and a time column, and a category, as active column. Until a
// row's statistics arrive its statistic cells are empty and plainly
// coloured.
TEST_F(CovariatePaneTest, StatisticsComputedOffTheWindowsThreadEqualThoseComputedAtOnce)
{
    outline->expand(model->itemOfColumn(g));
    const auto everyRow = [this] {
        QList<QModelIndex> items;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex item = model->index(row, 0);
            items.append(item);
            for (int child = 0; child < model->rowCount(item); ++child)
                items.append(model->index(child, 0, item));
        }
        return items;
    };
    const auto shownCells = [&] {
        QList<ShownCell> cells;
        for (const QModelIndex &item : everyRow())
            for (int section = 0; section < model->columnCount(); ++section)
                if (!outline->isColumnHidden(section))
                    cells.append({model->data(item.siblingAtColumn(section), Qt::DisplayRole).toString(),
                                  model->data(item.siblingAtColumn(section), Qt::ForegroundRole).value<QBrush>().color()});
        return cells;
    };
    const std::function<void()> choices[] = {[this] { chooseColumn(y); }, [this] { chooseColumn(g); },
                                             [this] { chooseColumn(t); }, [this] { chooseCategory(); }};
    QList<QList<ShownCell>> atOnce;
    for (const auto &choose : choices) {
        choose();
        atOnce.append(shownCells());
    }
    ASSERT_TRUE(table->active_column_category()) << "the last choice is a category";

    const auto asynchronous = computeAsTheApplicationDoes();
    for (size_t i = 0; i < std::size(choices); ++i) {
        SCOPED_TRACE(i);
        // Held, no job runs: what shows before any statistic arrives.
        DSStatisticsQueue::hold();
        choices[i]();
        const QModelIndex xRow = model->itemOfColumn(x);
        const int pValue = model->sectionOfIdentifier(QStringLiteral("p-value"));
        if (i == 0) {
            EXPECT_EQ(model->data(xRow.siblingAtColumn(pValue), Qt::DisplayRole).toString(), QString());
            EXPECT_EQ(model->data(xRow.siblingAtColumn(pValue), Qt::ForegroundRole).value<QBrush>().color(),
                      QColor(Qt::black));
            EXPECT_TRUE(DSStatisticsQueue::pending());
        }
        DSStatisticsQueue::release();
        // Each row's statistics are asked for as the row shows: the user
        // scrolls through the list, waiting at each row until it is drawn.
        for (const QModelIndex &item : everyRow()) {
            outline->scrollTo(item);
            QCoreApplication::processEvents();
            DSStatisticsQueue::waitForIdle();
        }
        if (i + 1 == std::size(choices))
            keepPicture(document->document_window(), QStringLiteral("covariate_pane_statistics_arrived.png"));
        const QList<ShownCell> shown = shownCells();
        ASSERT_EQ(shown.size(), atOnce[i].size());
        for (qsizetype cell = 0; cell < shown.size(); ++cell)
            EXPECT_EQ(shown[cell], atOnce[i][cell]) << "cell " << cell;
    }
}

TEST_F(CovariatePaneTest, CheckedCovariatesBuildAModelOfTheSelectedColumns)
{
    // Two numeric outcomes chosen in the summary.
    chooseColumn(y);
    DSStatsOutlineDelegate *stats = summary->stats_outline_delegate();
    QTest::mouseClick(summary->stats_table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      summary->stats_table()->visualRect(stats->index(stats->rowOfColumn(x), 1)).center());
    ASSERT_EQ(table->column_selection()->count(), 2);
    // The padlock opens the check boxes; closed, a click changes nothing.
    auto checkBoxCenter = [&](DSColumn *column) {
        return outline->visualRect(model->itemOfColumn(column)).center();
    };
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, checkBoxCenter(g));
    EXPECT_FALSE(table->covariateSetContainsColumn(g));
    summary->outlets().buildModelLockButton->click();
    ASSERT_TRUE(table->build_model_unlocked());
    EXPECT_TRUE(pane->outlets().covariateCheckButtonsView->isVisible());
    EXPECT_FALSE(pane->outlets().covariateSelectButtonsView->isVisible());
    EXPECT_EQ(pane->shownOptionPanel(), nullptr);

    // Checking and unchecking a covariate redraws the picture once each,
    // and leaves the selection alone.
    PaintCounter counter;
    pane->covariate_picture()->installEventFilter(&counter);
    const qsizetype selected = table->covariate_selection()->count();
    for (const bool expected : {true, false}) {
        QApplication::processEvents();
        counter.paints = 0;
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, checkBoxCenter(words));
        EXPECT_FALSE(table->covariateSetContainsColumn(words)) << "a text column is not modelled";
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, checkBoxCenter(h));
        QApplication::processEvents();
        EXPECT_EQ(table->covariateSetContainsColumn(h), expected);
        EXPECT_EQ(counter.paints, 1);
        EXPECT_EQ(table->covariate_selection()->count(), selected);
    }
    pane->covariate_picture()->removeEventFilter(&counter);

    for (DSColumn *column : {static_cast<DSColumn *>(g), static_cast<DSColumn *>(h), static_cast<DSColumn *>(t)})
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, checkBoxCenter(column));
    EXPECT_EQ(table->numberOfColumnsInCovariateSet(), 3);
    EXPECT_EQ(pane->outlets().covariateUncheckButton->text(), QStringLiteral("Uncheck 3"));
    // Two selected columns leave no active column: the summary picture,
    // which draws the one active column, stays empty, and so do the rows'
    // statistics, which compare each row with it; the covariate picture
    // shows the equation of both outcomes.
    EXPECT_EQ(table->active_column(), nullptr);
    for (DSColumn *column : {static_cast<DSColumn *>(x), static_cast<DSColumn *>(t)})
        for (const char *identifier : {"correlation", "covariance", "r-squared", "p-value"})
            EXPECT_TRUE(std::isnan(cell(model->itemOfColumn(column), identifier))) << identifier;
    EXPECT_EQ(pane->covariate_picture()->titles().title, QStringLiteral("multiple model equation"));
    // With no option panel beside the picture, the outline as the window
    // opens it shows every column whole.
    const int right = headersShownWhole();
    EXPECT_GT(right, 0);
    EXPECT_LE(right, outline->viewport()->width());
    keepPicture(document->document_window(), QStringLiteral("covariate_pane_checked.png"));

    auto *build = summary->outlets().buildModelButton;
    ASSERT_TRUE(build->isEnabled());
    build->click();
    const auto models = table->sortedRegressionModels();
    ASSERT_EQ(models.size(), 1);
    auto *made = ds_object_cast<DSRegressionModel>(models.first());
    EXPECT_EQ(made->name(), QStringLiteral("y model"));
    const auto outcomes = made->sortedOutcomeVariables();
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0]->column(), y);
    EXPECT_EQ(outcomes[1]->column(), x);
    EXPECT_EQ(made->active_outcome(), outcomes[0]);
    const auto variables = made->sortedExplanatoryVariables();
    ASSERT_EQ(variables.size(), 3);
    EXPECT_EQ(made->plot_against_column(), g);
    const auto predictions = made->sortedPredictions();
    ASSERT_EQ(predictions.size(), 1);
    auto *prediction = ds_object_cast<DSPrediction>(predictions.first());
    EXPECT_DOUBLE_EQ(prediction->confidence_level(), 0.9);
    EXPECT_EQ(made->active_prediction(), prediction);
    EXPECT_FALSE(table->build_model_unlocked());
    EXPECT_TRUE(table->showModel()) << "the window shows the model side";
    EXPECT_TRUE(table->showModeler());
    // The store holds it after its changes are processed.
    context->processPendingChanges();
    EXPECT_TRUE(made->table() == table);
}

// Check All with the padlock open checks every modelled column but the
// selected outcome, and the model built then never regresses its outcome on
// itself, even when the outcome was checked before it was chosen.
TEST_F(CovariatePaneTest, CheckAllLeavesTheOutcomeOut)
{
    chooseColumn(y);
    ASSERT_EQ(table->column_selection()->columns(), QList<DSColumn *>{y});
    summary->outlets().buildModelLockButton->click();
    ASSERT_TRUE(table->build_model_unlocked());
    QTest::mouseClick(pane->outlets().covariateCheckButton, Qt::LeftButton);
    EXPECT_FALSE(table->covariateSetContainsColumn(y));
    EXPECT_FALSE(table->covariateSetContainsColumn(words)) << "a text column is not modelled";
    for (DSColumn *column : {static_cast<DSColumn *>(x), static_cast<DSColumn *>(g), static_cast<DSColumn *>(h),
                             static_cast<DSColumn *>(t)})
        EXPECT_TRUE(table->covariateSetContainsColumn(column)) << column->name().toStdString();

    // x checked, then chosen as the outcome.
    chooseColumn(x);
    ASSERT_EQ(table->column_selection()->columns(), QList<DSColumn *>{x});
    ASSERT_TRUE(table->covariateSetContainsColumn(x));
    summary->outlets().buildModelButton->click();
    DSRegressionModel *made = table->active_model();
    ASSERT_TRUE(made);
    ASSERT_EQ(made->sortedOutcomeVariables().size(), 1);
    EXPECT_EQ(made->sortedOutcomeVariables().first()->column(), x);
    QList<DSColumn *> regressors;
    for (DSExplanatoryVariable *variable : made->sortedExplanatoryVariables())
        if (auto *column = dynamic_cast<DSExplanatoryColumnVariable *>(variable))
            regressors << column->column();
    EXPECT_FALSE(regressors.contains(x));
    EXPECT_FALSE(regressors.contains(y)) << "never checked: it was the outcome then";
    EXPECT_EQ(regressors.size(), 3) << "g, h and t";
}

// The covariate outline through a user's session under Qt's model tester:
// a covariate made categorical, a search typed and cleared, another table,
// each announced as what it is; only the other table resets.
TEST_F(CovariatePaneTest, TheOutlineAnnouncesEachStepOfTheUsersPath)
{
    using Announced = DSModelTesterScope::Announced;
    chooseColumn(y);
    DSCovariateMenuDelegate *menus = pane->menu_delegate();
    std::unique_ptr<QMenu> menu(menus->makeMenu(nullptr));
    const auto item = [&](const char *title) -> QAction * {
        menus->menuNeedsUpdate(menu.get());
        for (QAction *action : menu->actions())
            if (action->text().endsWith(QLatin1String(title)))
                return action;
        return nullptr;
    };
    QLineEdit *search = pane->outlets().covariateFilterField;
    // Another table last left with its summary shown.
    DSTable *other = addTestTable(*document, QStringLiteral("Other"));
    other->setShowSummary(true);
    int before = 0;
    expectModelSteps(model, {
        {"a covariate treated as categories",
         [&] {
             chooseCovariate(x);
             ASSERT_TRUE(item("Treat as Categories"));
             item("Treat as Categories")->trigger();
             EXPECT_TRUE(x->treat_as_categories());
             before = model->rowCount();
         },
         &Announced::changed},
        {"a search typed",
         [&] {
             QTest::keyClicks(search, QStringLiteral("when"));
             EXPECT_EQ(model->rowCount(), 1);
             EXPECT_EQ(model->columnOfItem(model->index(0, 0)), t);
         },
         &Announced::removed},
        {"the search cleared",
         [&] {
             search->selectAll();
             QTest::keyClick(search, Qt::Key_Backspace);
             EXPECT_EQ(model->rowCount(), before);
         },
         &Announced::inserted},
        {"another table",
         [&] {
             addTestColumn(other, QStringLiteral("u"));
             addTestColumn(other, QStringLiteral("v"));
             context->processPendingChanges();
             document->refreshView(nullptr);
             clickSidebarRow(document.get(), other);
             ASSERT_EQ(document->active_table(), other);
             EXPECT_GT(model->rowCount(), 0);
         },
         &Announced::resets},
    });
}

TEST_F(CovariatePaneTest, TheContextMenuSwapsDeselectsAndValidates)
{
    chooseColumn(y);
    summary->outlets().columnFilterField->setText(QString());
    table->column_filter_summary = QString();
    pane->updateFilter(QString());
    chooseCovariate(x);
    chooseCovariate(g, Qt::ControlModifier);
    ASSERT_EQ(table->covariate_selection()->columns(), (QList<DSColumn *>{x, g}));
    table->column_filter_summary = QStringLiteral("y");
    table->column_filter_covariate = QString();
    DSCovariateMenuDelegate *menus = pane->menu_delegate();
    std::unique_ptr<QMenu> menu(menus->makeMenu(nullptr));
    auto item = [&](const char *title) -> QAction * {
        for (QAction *action : menu->actions())
            if (action->text().endsWith(QLatin1String(title)))
                return action;
        return nullptr;
    };
    menus->menuNeedsUpdate(menu.get());
    // x is numbers, g categories: the state is mixed; both numeric.
    EXPECT_EQ(item("Treat as Categories")->property("state").toInt(), -1);
    EXPECT_TRUE(item("Define Missing Values...")->isEnabled());

    // Swap twice: both selections and both search texts come back.
    const QList<DSColumn *> columns = table->column_selection()->columns();
    for (int swap = 1; swap <= 2; ++swap) {
        item("Swap Selection")->trigger();
        const bool swapped = swap == 1;
        EXPECT_EQ(table->column_selection()->columns(), swapped ? (QList<DSColumn *>{x, g}) : columns) << swap;
        EXPECT_EQ(table->covariate_selection()->columns(), swapped ? columns : (QList<DSColumn *>{x, g})) << swap;
        EXPECT_EQ(table->column_filter_summary, swapped ? QString() : QStringLiteral("y")) << swap;
        EXPECT_EQ(table->column_filter_covariate, swapped ? QStringLiteral("y") : QString()) << swap;
    }

    // A numeric and a text covariate are not of one kind; a row opened by
    // the menu outside the selection is what it acts on.
    pane->setClickedItem(model->itemOfColumn(words));
    menus->menuNeedsUpdate(menu.get());
    EXPECT_TRUE(item("Define Missing Values...")->isEnabled()) << "the clicked text column alone";
    EXPECT_EQ(item("Treat as Categories")->property("state").toInt(), 0);
    pane->setClickedItem({});
    EXPECT_FALSE(DSCovariateMenuDelegate::areOfOneMissingValuesKind({x, words}));
    EXPECT_FALSE(DSCovariateMenuDelegate::areOfOneMissingValuesKind({}));
    EXPECT_TRUE(DSCovariateMenuDelegate::areOfOneMissingValuesKind({x, g}));

    item("Deselect")->trigger();
    EXPECT_EQ(table->covariate_selection()->count(), 0);
    menus->menuNeedsUpdate(menu.get());
    EXPECT_FALSE(item("Deselect")->isEnabled());
    EXPECT_FALSE(item("Swap Selection")->isEnabled());
}

TEST_F(CovariatePaneTest, PicturesOfThePane)
{
    struct Case
    {
        const char *file;
        std::function<void()> choose;
        const std::type_info *painter;
        const char *panel;
    };
    DSNumericDataColumn *survival = nullptr;
    const Case cases[] = {
        {"covariate_pane_by_category.png", [&] { chooseColumn(y); chooseCovariate(g); },
         &typeid(DSCovariateCellularPainter), "continuous_covariates_options_view"},
        {"covariate_pane_scatterplot.png",
         [&] {
             chooseColumn(y);
             chooseCovariate(x);
             graphTypeButton(1)->click();
         },
         &typeid(DSCovariateScatterplotPainter), "continuous_covariates_options_view"},
        {"covariate_pane_survival.png",
         [&] {
             survival = addNumericColumn(table, QStringLiteral("months"),
                                         {5, 8, 12, 3, 9, 14, 2, 7, 11, 6, 10, 4, 13, 15, 1, 16, 18, 20, 22, 17, 19, 21,
                                          23, 24});
             survival->setTreat_as_survival_times(true);
             context->processPendingChanges();
             document->refreshView(nullptr);
             chooseColumn(survival);
             chooseCovariate(h);
         },
         &typeid(DSCovariateMultipleSurvivalCurvePainter), "survival_multiple_curve_options_view"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        c.choose();
        DSCovariatePictureView *picture = pane->covariate_picture();
        DSCovariatePicturePainter *painter =
            picture->painterForColumns(*table->column_selection(), *table->covariate_selection());
        ASSERT_TRUE(painter);
        EXPECT_EQ(typeid(*painter), *c.painter);
        ASSERT_TRUE(pane->shownOptionPanel());
        EXPECT_EQ(pane->shownOptionPanel()->objectName(), QString::fromLatin1(c.panel));
        QApplication::processEvents();
        EXPECT_GE(headersShownWhole(), 0);
        keepPicture(document->document_window(), QString::fromLatin1(c.file));
    }
}


// Drawn off the window's thread (as the application draws them), the
// summary and covariate pictures show, once their renders have arrived,
// what they show when drawn at once as they paint: for a numeric, a
// categorical and a time column, a category, a column by a categorical
// covariate (whose minimum size the render computes) and by a numeric one.
// Until a render arrives a picture of another selection shows only its
// background.
TEST_F(CovariatePaneTest, PicturesRenderedOffTheWindowsThreadEqualThoseDrawnAtOnce)
{
    DSStatPictureView *summaryPicture = summary->stat_picture();
    DSCovariatePictureView *covariatePicture = pane->covariate_picture();
    ASSERT_TRUE(summaryPicture && covariatePicture);
    struct Choice
    {
        const char *name;
        std::function<void()> choose;
    };
    const Choice choices[] = {
        {"numeric", [this] { chooseColumn(y); }},
        {"categorical", [this] { chooseColumn(g); }},
        {"time", [this] { chooseColumn(t); }},
        {"category", [this] { chooseCategory(); }},
        {"by_category", [this] { chooseColumn(y); chooseCovariate(g); }},
        {"categories_by_category", [this] { chooseColumn(h); chooseCovariate(g); }},
        {"by_number", [this] { chooseColumn(g); chooseCovariate(x); }},
    };
    const auto shot = [&] {
        return std::pair{summaryPicture->grab().toImage(), covariatePicture->grab().toImage()};
    };
    // The window paints as the screen shows it: a paint of the window lays
    // out what changed (a time column's picture needs two).
    QWidget *window = document->document_window();
    const auto paintWindow = [window] {
        window->grab();
        QApplication::processEvents();
    };
    // Each choice begins without covariates, as the user's Deselect leaves it.
    const auto begin = [this](const Choice &c) {
        if (QAbstractButton *deselect = pane->outlets().covariateDeselectButton; deselect->isEnabled())
            QTest::mouseClick(deselect, Qt::LeftButton);
        c.choose();
    };
    QList<std::pair<QImage, QImage>> atOnce;
    for (const Choice &c : choices) {
        begin(c);
        paintWindow();
        paintWindow();
        atOnce.append(shot());
    }

    const auto asynchronous = computeAsTheApplicationDoes();
    // A table this small is drawn at once still: no frame of background
    // between two pictures.
    begin(choices[1]);
    EXPECT_TRUE(summaryPicture->isRenderCurrent());
    paintWindow();
    EXPECT_EQ(ds_differing_pixels(summaryPicture->grab().toImage(), atOnce[1].first), 0);
    // From here on every table is large enough to render in the background.
    const qint64 small = DSStatDocumentSubview::rowsDrawnAtOnce();
    DSStatDocumentSubview::setRowsDrawnAtOnce(0);
    const std::shared_ptr<void> smallAgain(nullptr,
                                           [small](void *) { DSStatDocumentSubview::setRowsDrawnAtOnce(small); });
    for (size_t i = 0; i < std::size(choices); ++i) {
        const Choice &c = choices[i];
        SCOPED_TRACE(c.name);
        begin(c);
        if (i == 0) {
            // Nothing drawn for this selection yet: the background alone.
            QImage blank = summaryPicture->grab().toImage();
            blank.fill(Qt::white);
            EXPECT_FALSE(summaryPicture->isRenderCurrent());
            EXPECT_EQ(ds_differing_pixels(summaryPicture->grab().toImage(), blank), 0);
        }
        // The paints ask for the renders; their completions ask for a
        // paint, which may ask again (the covariate picture's new size).
        for (int turn = 0; turn < 50 && !(summaryPicture->isRenderCurrent() && covariatePicture->isRenderCurrent());
             ++turn) {
            paintWindow();
            DSStatisticsQueue::waitForIdle();
        }
        ASSERT_TRUE(summaryPicture->isRenderCurrent());
        ASSERT_TRUE(covariatePicture->isRenderCurrent());
        const auto rendered = shot();
        const auto compare = [&c](const QImage &drawn, const QImage &expected, const char *picture) {
            EXPECT_EQ(ds_differing_pixels(drawn, expected), 0) << picture;
            if (ds_differing_pixels(drawn, expected) == 0)
                return;
            // Both sides beside the window's picture, to look at.
            const QString base = QStringLiteral(OSTREL_TEST_BINARY_DIR "/pictures_rendered_%1_%2")
                                     .arg(QLatin1String(c.name), QLatin1String(picture));
            drawn.save(base + QStringLiteral("_rendered.png"));
            expected.save(base + QStringLiteral("_at_once.png"));
        };
        compare(rendered.first, atOnce[i].first, "summary");
        compare(rendered.second, atOnce[i].second, "covariate");
        keepPicture(window, QStringLiteral("pictures_rendered_%1.png").arg(QLatin1String(c.name)));
    }
}

// Each kind of number is written one way on every path that shows it: a
// p-value as "0.027" in a table, "p = 0.027" in a sentence and "= 0.027"
// after a legend's "p", and below the digits (an underflowed 0 included) as
// "< 0.001" in all three; a result too small for its digits in scientific
// notation with the exponent's digits only.
TEST_F(CovariatePaneTest, NumbersAreWrittenInOneStyleOnEveryPath)
{
    chooseColumn(y);
    DSStyle *style = pane->style();
    ASSERT_TRUE(style);
    DSBottomLineViewDelegate *bottomLine = summary->the_bottom_line_delegate();
    const QModelIndex xRow = model->itemOfColumn(x);
    struct PCase
    {
        double p;
        const char *cell, *statement, *legend;
    } const pCases[] = {
        {0.027, "0.027", "p = 0.027", "= 0.027"},   {0.0264, "0.026", "p = 0.026", "= 0.026"},
        {0.001, "0.001", "p = 0.001", "= 0.001"},   {0.0004, "< 0.001", "p < 0.001", "< 0.001"},
        {0, "< 0.001", "p < 0.001", "< 0.001"},     {1e-300, "< 0.001", "p < 0.001", "< 0.001"},
        {1, "1.000", "p = 1.000", "= 1.000"},
    };
    for (const PCase &c : pCases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(model->formatNumber(c.p, xRow, QStringLiteral("p-value"), style), QString::fromUtf8(c.cell));
        const DSPlatformNumberFormatter *modelPValues =
            style->numberFormatterForKey(QStringLiteral("ModelPValueFormatter"));
        ASSERT_TRUE(modelPValues);
        EXPECT_EQ(modelPValues->stringFromNumber(c.p), QString::fromUtf8(c.cell)) << "the model outline's";
        EXPECT_EQ(bottomLine->pValueText(c.p), QString::fromUtf8(c.statement));
        EXPECT_EQ(DSCoefficientPicturePainter::stringForPValue(c.p, style), QString::fromUtf8(c.legend));
    }
    // The rows' own p-values: y against x (R: 5.3e-33) and against g's
    // second category (0.626).
    const auto shownPValue = [&](const QModelIndex &row) {
        return model->data(row.siblingAtColumn(model->sectionOfIdentifier(QStringLiteral("p-value"))), Qt::DisplayRole)
            .toString();
    };
    EXPECT_EQ(shownPValue(xRow), QStringLiteral("< 0.001"));
    outline->expand(model->itemOfColumn(g));
    EXPECT_EQ(shownPValue(model->index(1, 0, model->itemOfColumn(g))), QStringLiteral("0.626"));
    chooseCovariate(x);
    EXPECT_EQ(bottomLine->outlets().pValueField->text(), QStringLiteral("p < 0.001"));

    struct ExponentCase
    {
        const char *formatter;
        double value;
        const char *text;
    } const exponentCases[] = {
        {"SummaryMeanFormatter", 0.0006435, "6.435E-4"},
        {"SummaryMeanFormatter", -0.00012345, "-1.234E-4"},
        {"SummaryStandardDeviationFormatter", 0.0000271, "2.71E-5"},
        {"ModelCoefficientFormatter", 0.0006435, "6.435E-4"},
        {"ModelStandardErrorFormatter", 0.00031, "3.1E-4"},
        {"ModelOddsRatioFormatter", 1.0002, "1+2E-4"},
        {"TTestMeanFormatter", 0.0006435, "6.435E-4"},
        {"PredictionFittedFormatter", 0.000123, "1.23E-4"},
        {"SummaryMeanFormatter", 2.5e-12, "2.5E-12"},
    };
    for (const ExponentCase &c : exponentCases) {
        const DSPlatformNumberFormatter *formatter = style->numberFormatterForKey(QString::fromLatin1(c.formatter));
        ASSERT_TRUE(formatter) << c.formatter;
        EXPECT_EQ(formatter->stringFromNumber(c.value), QString::fromUtf8(c.text)) << c.formatter << " " << c.value;
    }
}

// The divider between the covariate list and its picture: dragged to the
// far right it leaves the picture readable, and dragged back the list shows
// its names, not the statistics it was scrolled to.
TEST_F(CovariatePaneTest, TheCovariateDividerKeepsBothSidesInSight)
{
    chooseColumn(y);
    auto *splitter = pane->outlets().covariateSplitter;
    ASSERT_TRUE(splitter);
    QApplication::processEvents();
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    dragSplitterHandle(splitter, total);
    QApplication::processEvents();
    EXPECT_GE(splitter->sizes().value(1), 160) << "the picture stays";
    EXPECT_TRUE(pane->covariate_picture()->isVisible());
    // The picture's buttons show whole ("Histograms", not "istograms").
    QWidget *side = splitter->widget(1);
    for (const QAbstractButton *button : side->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(side)) {
            EXPECT_TRUE(side->rect().contains(QRect(button->mapTo(side, QPoint()), button->size())))
                << button->text().toStdString();
        }
    // A user scrolls the wide list to its last statistic, then narrows it.
    outline->horizontalScrollBar()->setValue(outline->horizontalScrollBar()->maximum());
    dragSplitterHandle(splitter, 130);
    QApplication::processEvents();
    EXPECT_GE(splitter->sizes().value(0), 120) << "the list stays";
    EXPECT_EQ(outline->horizontalScrollBar()->value(), 0);
    EXPECT_GE(outline->visualRect(model->itemOfColumn(x).siblingAtColumn(1)).left(), 0) << "names in sight";
}

} // namespace
