// The bottom line through the user's path: MASS's birth weights imported
// as File ▸ Import imports a CSV, their statistics computed off the
// window's thread as the application computes them, a column and a
// covariate clicked, each picture style chosen, a filter chosen and
// switched off. After each step the line states the test of the picture
// shown, with R's p-value (fixtures/bottom_line/make_bottom_line.R). Under
// weights that are not whole numbers, MASS's survey: the line's note, alone
// when no row is counted, and its p-value whole in a narrow window.

#include "../sheets/sheet_test_support.h"

#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "stats/DSStatisticalTest.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
#include "ui/DSElidingLabel.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/pictures/DSStatisticalTestView.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace bottom_line_test {

// R's p-values by rows ("all", "ui0") and test ("ks", "anova", "kruskal",
// "correlation"); empty when the fixture cannot be read.
std::map<std::string, double> readExpected()
{
    std::map<std::string, double> values;
    QFile file(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/bottom_line/bottom_line_expected.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    file.readLine();
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        if (fields.size() == 4)
            values[fields[0].toStdString() + "/" + fields[1].toStdString()] = fields[3].toDouble();
    }
    return values;
}

class BottomLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        document = showNewDocumentWindow(&host);
        ASSERT_TRUE(document);
        document->document_window()->resize(1366, 768);
        table = importTestCSVFile(document.get(),
                                  QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/bottom_line/birthwt.csv"));
        ASSERT_TRUE(table && table->num_records() == 189);
        clickToolbarItem(document.get(), QStringLiteral("summary"));
        summary = document->paneOf<DSSummaryViewDelegate>();
        ASSERT_TRUE(summary);
        bottomLine = summary->the_bottom_line_delegate();
        covariates = summary->covariate_delegate();
        ASSERT_TRUE(bottomLine && covariates);
        // As the application computes: off the window's thread.
        DSStatisticsQueue::setAsynchronous(true);
        settle();
    }

    void TearDown() override
    {
        DSStatisticsQueue::waitForIdle();
        DSStatisticsQueue::setAsynchronous(false);
        document.reset();
        QLocale::setDefault(QLocale::system());
    }

    // What the window does after a click, and the statistics it asked for,
    // until nothing is left to do: the line asks for no test over and over.
    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn) {
            QApplication::processEvents();
            DSStatisticsQueue::waitForIdle();
        }
        QApplication::processEvents();
        EXPECT_FALSE(DSStatisticsQueue::pending()) << "the window keeps computing";
    }

    DSColumn *column(const char *name) const
    {
        for (DSColumn *column : table->sortedColumns())
            if (column->name() == QLatin1String(name))
                return column;
        ADD_FAILURE() << "no column " << name;
        return nullptr;
    }

    // A click on the column's row of the summary's statistics outline.
    void clickColumn(DSColumn *column)
    {
        ASSERT_NO_FATAL_FAILURE(clickColumnInSummary(summary, column));
        settle();
    }

    // A click on the name in the covariate's row of the covariate pane.
    void clickCovariate(DSColumn *column)
    {
        ASSERT_NO_FATAL_FAILURE(clickCovariateInSummary(summary, column));
        settle();
    }

    // A click on the picture-style button of that title.
    void clickStyle(const QString &title)
    {
        for (QAbstractButton *button :
             covariates->outlets().continuousCovariatesButtonsView->findChildren<QAbstractButton *>())
            if (button->text() == title) {
                ASSERT_TRUE(button->isVisible()) << title.toStdString();
                QTest::mouseClick(button, Qt::LeftButton);
                settle();
                return;
            }
        FAIL() << "no picture style " << title.toStdString();
    }

    DSTableFilterViewDelegate *firstFilter() const
    {
        return dynamic_cast<DSTableFilterViewDelegate *>(document->filterDelegateAtIndex(0));
    }

    // The line states the test by its short name and R's p-value, its
    // sentence says what the test found (significant, against a covariate
    // other than the column: with the light bulb), and the diagnostics
    // picture shows that same test.
    void expectTheLineStates(const QString &shortName, double p, const QString &conclusion)
    {
        const std::shared_ptr<const DSStatisticalTest> result = bottomLine->result();
        ASSERT_TRUE(result) << "no test stated";
        EXPECT_EQ(result->shortName(), shortName);
        EXPECT_NEAR(result->p_value() / p, 1, 1e-6) << shortName.toStdString();
        const DSBottomLineNib::Outlets &line = bottomLine->outlets();
        EXPECT_TRUE(line.theBottomLineInfo->text().startsWith(QStringLiteral("(%1, p ").arg(shortName)))
            << line.theBottomLineInfo->text().toStdString();
        EXPECT_EQ(line.theBottomLineFriendlyText->text(), QStringLiteral("💡 %1").arg(conclusion));
        EXPECT_EQ(bottomLine->shownTest(), result) << "the diagnostics picture shows another test";
    }

    RegisteredFilterPane filterPane;
    ResultFormattersHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSTable *table = nullptr;
    DSSummaryViewDelegate *summary = nullptr;
    DSBottomLineViewDelegate *bottomLine = nullptr;
    DSCovariateViewDelegate *covariates = nullptr;
};

// Birth weight by smoking, then by the mother's weight: each picture style
// asks for its own test, and so does each filter; the line follows every
// click at once, in every order.
TEST_F(BottomLineTest, TheLineStatesTheTestOfThePictureShownAfterEveryClick)
{
    const std::map<std::string, double> r = readExpected();
    if (r.empty())
        GTEST_SKIP() << "fixtures/bottom_line/bottom_line_expected.csv is missing (make_bottom_line.R)";
    DSColumn *bwt = column("bwt"), *smoke = column("smoke"), *lwt = column("lwt");
    ASSERT_TRUE(bwt && smoke && lwt);
    ASSERT_TRUE(smoke->treat_as_categories()) << "two values make categories";
    clickColumn(bwt);
    clickCovariate(smoke);
    ASSERT_EQ(table->active_covariate(), smoke);

    struct Style
    {
        const char *title;
        QString shortName;
        const char *test;
        QString conclusion;
    };
    const Style histograms{"Histograms", QStringLiteral("Kolmogorov-Smirnov"), "ks",
                           QStringLiteral("Unequal distributions")};
    const Style means{"Means", QStringLiteral("t-test"), "anova", QStringLiteral("Unequal means")};
    const Style boxPlots{"Box Plots", QStringLiteral("Mann-Whitney"), "kruskal", QStringLiteral("Unequal medians")};
    // Two groups' dots test their distributions, as the histograms do.
    const Style dots{"Dots", QStringLiteral("Kolmogorov-Smirnov"), "ks", QStringLiteral("Unequal distributions")};
    for (const Style &style : {means, histograms, boxPlots, dots, means, boxPlots, histograms}) {
        SCOPED_TRACE(style.title);
        clickStyle(QString::fromLatin1(style.title));
        expectTheLineStates(style.shortName, r.at(std::string("all/") + style.test), style.conclusion);
    }

    // Only the rows with ui = 0, chosen in the filter pane as a user does.
    clickToolbarItem(document.get(), QStringLiteral("filters"));
    settle();
    ASSERT_TRUE(table->show_filters);
    ASSERT_TRUE(firstFilter());
    chooseWithTheMouse(firstFilter()->filter_button(), QStringLiteral("ui"));
    settle();
    QTableView *rows = firstFilter()->tableNamed(QStringLiteral("filter"));
    ASSERT_TRUE(rows);
    int zero = -1;
    for (int row = 0; row < rows->model()->rowCount(); ++row)
        if (rows->model()->index(row, 0).data().toString().startsWith(QStringLiteral("0 (161 records)")))
            zero = row;
    ASSERT_GE(zero, 0) << "no row for ui = 0";
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(zero, 0)).center());
    settle();
    {
        SCOPED_TRACE("ui = 0");
        expectTheLineStates(histograms.shortName, r.at("ui0/ks"), histograms.conclusion);
        clickStyle(QStringLiteral("Means"));
        expectTheLineStates(means.shortName, r.at("ui0/anova"), means.conclusion);
    }
    // The filter switched off: every row again.
    QTest::mouseClick(firstFilter()->enable_checkbox(), Qt::LeftButton);
    settle();
    {
        SCOPED_TRACE("the filter off");
        expectTheLineStates(means.shortName, r.at("all/anova"), means.conclusion);
    }

    // The mother's weight, a number: its dots are a scatterplot and test
    // the correlation; its means group it by its quantiles.
    clickCovariate(lwt);
    ASSERT_EQ(table->active_covariate(), lwt);
    clickStyle(QStringLiteral("Dots"));
    expectTheLineStates(QStringLiteral("Correlation test"), r.at("all/correlation"), QStringLiteral("Positive correlation"));
    clickStyle(QStringLiteral("Means"));
    ASSERT_TRUE(bottomLine->result());
    EXPECT_EQ(bottomLine->result()->shortName(), QStringLiteral("ANOVA"));
    keepPicture(document->document_window(), QStringLiteral("bottom_line_after_the_clicks.png"));
}

// MASS's survey imported, one of its columns of weights made the table's
// row counts as a user makes it (the summary's Treat as: Row counts), and
// Height clicked.
class WeightedBottomLineTest : public BottomLineTest
{
protected:
    void weighBy(const char *weights)
    {
        table = importTestCSVFile(document.get(),
                                  QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/bottom_line/survey.csv"));
        ASSERT_TRUE(table && table->num_records() == 237);
        clickToolbarItem(document.get(), QStringLiteral("summary"));
        settle();
        ASSERT_NO_FATAL_FAILURE(clickColumn(column(weights)));
        QComboBox *treatAs = summary->outlets().treatAsPopupButton;
        ASSERT_TRUE(treatAs->isVisible());
        ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(treatAs, QStringLiteral("Row counts")));
        settle();
        ASSERT_TRUE(table->apply_frequency_weights());
        ASSERT_EQ(table->frequency_weights_column(), column(weights));
        ASSERT_NO_FATAL_FAILURE(clickColumn(column("Height")));
    }

    QString sentence() const { return bottomLine->outlets().theBottomLineFriendlyText->text(); }
};

// No weight is a whole number, so no row is counted and the test has no
// p-value: the line states no verdict ("Uniformly distributed" of no row)
// but says why, and starts with that, not with the ". " of a sentence that
// is not there.
TEST_F(WeightedBottomLineTest, OnlyFractionalWeightsMakeTheNoteTheSentence)
{
    ASSERT_NO_FATAL_FAILURE(weighBy("share"));
    ASSERT_TRUE(bottomLine->shownTest()) << "the test is made, of no row";
    ASSERT_TRUE(std::isnan(bottomLine->shownTest()->p_value()));
    EXPECT_EQ(sentence(), QStringLiteral("237 rows have weights that are not whole numbers; they count as 0"));
    EXPECT_TRUE(bottomLine->outlets().theBottomLineInfo->text().isEmpty()) << "no test, no p-value";
    keepPicture(document->document_window(), QStringLiteral("bottom_line_only_fractional_weights.png"));
}

// At 800 points with the note after the sentence there is not room for
// both whole: the sentence gives way, whole in its tooltip, and the
// information line keeps the test's name and R's p-value whole.
TEST_F(WeightedBottomLineTest, At800PointsTheLineKeepsItsPValue)
{
    const std::map<std::string, double> r = readExpected();
    if (!r.count("households/ks_height"))
        GTEST_SKIP() << "fixtures/bottom_line/bottom_line_expected.csv is missing (make_bottom_line.R)";
    ASSERT_NO_FATAL_FAILURE(weighBy("households"));
    QMainWindow *window = document->document_window();
    window->resize(800, 600);
    settleLayouts();
    settle();
    const DSBottomLineNib::Outlets &line = bottomLine->outlets();
    const QString note = QStringLiteral("3 rows have weights that are not whole numbers; they count as 0");
    ASSERT_TRUE(sentence().endsWith(QStringLiteral(". ") + note)) << sentence().toStdString();
    ASSERT_TRUE(bottomLine->result());
    EXPECT_NEAR(bottomLine->result()->statisticValue(), r.at("households/ks_height_statistic"), 1e-9);
    const QString info = QStringLiteral("(Kolmogorov-Smirnov, %1)").arg(bottomLine->pValueText(r.at("households/ks_height")));
    EXPECT_EQ(line.theBottomLineInfo->text(), info);
    QLabel *infoLabel = line.theBottomLineInfo;
    EXPECT_GE(infoLabel->width(), infoLabel->sizeHint().width()) << "the p-value is cut";
    EXPECT_LE(infoLabel->geometry().right(), infoLabel->parentWidget()->width()) << "the p-value runs off the pane";
    auto *friendly = static_cast<DSElidingLabel *>(line.theBottomLineFriendlyText);
    EXPECT_TRUE(friendly->shownText().endsWith(QStringLiteral("…"))) << friendly->shownText().toStdString();
    EXPECT_LE(window->width(), 800) << "the line widened the window";
    keepPicture(window, QStringLiteral("bottom_line_800_weights_note.png"));

    // The whole information line asks the window for no more room than a
    // line without one: Height taken out of the selection (Ctrl+click).
    const int least = window->minimumSizeHint().width();
    DSStatsOutlineDelegate *stats = summary->stats_outline_delegate();
    QTreeView *view = summary->stats_table();
    const QModelIndex height = stats->index(stats->rowOfColumn(column("Height")), 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(height).center());
    settle();
    settleLayouts();
    ASSERT_TRUE(line.theBottomLineInfo->text().isEmpty()) << line.theBottomLineInfo->text().toStdString();
    EXPECT_EQ(window->minimumSizeHint().width(), least);
}

} // namespace bottom_line_test
