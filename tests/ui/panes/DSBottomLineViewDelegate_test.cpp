// The bottom line through the user's path: MASS's birth weights imported
// as File ▸ Import imports a CSV, their statistics computed off the
// window's thread as the application computes them, a column and a
// covariate clicked, each picture style chosen, a filter chosen and
// switched off. After each step the line states the test of the picture
// shown, with R's p-value (fixtures/bottom_line/make_bottom_line.R).

#include "../sheets/sheet_test_support.h"

#include "model/DSStatisticsQueue.h"
#include "model/DSTable.h"
#include "stats/DSStatisticalTest.h"
#include "ui/filter/DSTableFilterViewDelegate.h"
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
#include <QTableView>
#include <QTest>
#include <QTreeView>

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
        DSStatsOutlineDelegate *stats = summary->stats_outline_delegate();
        QTreeView *view = summary->stats_table();
        const QModelIndex row = stats->index(stats->rowOfColumn(column), 1);
        ASSERT_TRUE(row.isValid());
        view->scrollTo(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
        settle();
    }

    // A click on the name in the covariate's row of the covariate pane.
    void clickCovariate(DSColumn *column)
    {
        QTreeView *view = covariates->covariates_table();
        const QModelIndex row = covariates->outline_delegate()->itemOfColumn(column).siblingAtColumn(1);
        ASSERT_TRUE(row.isValid());
        view->scrollTo(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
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

} // namespace bottom_line_test
