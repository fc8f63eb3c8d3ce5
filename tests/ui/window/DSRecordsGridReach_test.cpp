// The last column of a table wider than the window comes whole into view,
// at once, by each way a user goes there: End, Ctrl+End, Right arrow across
// the table, the scroll bar dragged to its end or moved there with its own
// keys; and it stays whole when the window is resized or a column measured
// anew while the grid shows its end. Tried on a survey CSV of 30 columns of
// very different widths (fixtures/make_wide_survey.R), imported as File ▸
// Open imports it and saved and reopened, in two window sizes: the grid
// measures each column as it first comes into view, so every way starts on
// a window whose last columns have never shown.
#include "window_test_support.h"

#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Both narrower than the table: grids some 700 and 1,100 pixels wide.
const QSize k_windowSizes[] = {{900, 600}, {1300, 800}};

class RecordsGridReachTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { closeDocument(); }

    void closeDocument()
    {
        for (DSStatDocumentWindow *open : controller.documents())
            open->close();
        QCoreApplication::processEvents();
        document = nullptr;
        grid = nullptr;
    }

    // Opens the survey CSV as File ▸ Open imports it, or the package saved
    // from it, in a window of that size, the records shown.
    void open(const QString &path, QSize size)
    {
        closeDocument();
        document = openTestDocument(controller, path);
        ASSERT_NE(document, nullptr);
        // The CSV's 19-digit ids are read as text, every digit kept: the
        // window says so once, and the user closes the notice.
        if (path.endsWith(QLatin1String(".csv"))) {
            QMessageBox *notice = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                notice = window()->findChild<QMessageBox *>(QStringLiteral("import_notice_alert"));
                return notice && notice->isVisible();
            }));
            QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        window()->resize(size);
        clickToolbarItem(document, QStringLiteral("raw_data"));
        settleLayouts();
        auto *pane = document->paneOf<DSRecordsViewDelegate>();
        ASSERT_NE(pane, nullptr);
        grid = pane->records_table();
        ASSERT_TRUE(grid->isVisible());
        ASSERT_EQ(grid->model()->columnCount(), 31) << "the record number and 30 columns";
        ASSERT_EQ(grid->model()->rowCount(), 2000);
        ASSERT_GT(header()->length(), grid->viewport()->width()) << "the table is wider than the window";
        ASSERT_FALSE(inView(lastColumn())) << "the last column has not shown yet";
    }

    // Imports the CSV, saves it with File ▸ Save as a package and answers
    // the package's path.
    QString savedPackage()
    {
        const QString package = dir.filePath(QStringLiteral("wide_survey.ostrel"));
        if (QFileInfo::exists(package))
            return package;
        open(csv(), k_windowSizes[0]);
        if (!document)
            return QString();
        whenSavePanelShowsChoose(window(), package, QStringLiteral("save_panel"));
        pressShortcut(window(), QKeySequence::Save);
        EXPECT_TRUE(QFileInfo::exists(QDir(package).filePath(QStringLiteral("Storage-006.sqlite"))));
        closeDocument();
        return package;
    }
    static QString csv() { return QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/wide_survey.csv"); }

    QMainWindow *window() const { return document->document_window(); }
    QHeaderView *header() const { return grid->horizontalHeader(); }
    QScrollBar *scrollBar() const { return grid->horizontalScrollBar(); }
    int lastColumn() const { return grid->model()->columnCount() - 1; }

    bool inView(int column) const
    {
        const int at = header()->sectionViewportPosition(column);
        return at < grid->viewport()->width() && at + header()->sectionSize(column) > 0;
    }

    // Whether the grid column shows whole, as the user sees the grid next:
    // it is painted first (a column coming into view is measured then).
    ::testing::AssertionResult showsWhole(int column) const
    {
        grid->viewport()->grab();
        const int left = header()->sectionViewportPosition(column);
        const int right = left + header()->sectionSize(column);
        const int width = grid->viewport()->width();
        if (left >= 0 && right <= width)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "column " << column << " of " << lastColumn() << " spans x " << left << " to " << right << " in a "
               << width << "-pixel grid, scrolled to " << scrollBar()->value() << " of " << scrollBar()->maximum();
    }

    // As wide as its header and its first rows' texts need, up to 40
    // average characters: measured, not left at the width it had unseen.
    ::testing::AssertionResult fitsItsTexts(int column) const
    {
        const QFontMetrics metrics = grid->fontMetrics();
        int widest = metrics.horizontalAdvance(grid->model()->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < 60; ++row)
            widest = std::max(widest, metrics.horizontalAdvance(grid->model()->index(row, column).data().toString()));
        const int needed = std::min(widest, 40 * metrics.averageCharWidth());
        if (header()->sectionSize(column) >= needed)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "column " << column << " is " << header()->sectionSize(column) << " pixels wide for texts of " << needed;
    }

    // The last column whole at once, still whole once the event loop has
    // run what the move queued, and at its measured width. A column
    // resized sets the range when the event loop next runs, as the table
    // view does: then the last column is whole once it has.
    enum class When { AtOnce, OnceSettled };
    void expectTheLastColumnWhole(const std::string &after, When when = When::AtOnce)
    {
        if (when == When::AtOnce)
            EXPECT_TRUE(showsWhole(lastColumn())) << after << ", at once";
        QTest::qWait(20);
        EXPECT_TRUE(showsWhole(lastColumn())) << after << ", once the grid has settled";
        EXPECT_TRUE(fitsItsTexts(lastColumn())) << after;
    }

    void clickFirstCell()
    {
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 1)).center());
    }

    // The scroll bar's handle or groove as its style lays it out.
    QRect scrollBarPart(QStyle::SubControl part) const
    {
        QScrollBar *bar = scrollBar();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    }

    // Drags the scroll bar's handle with the mouse, as a user drags it to
    // the end: on until the handle stands at the end of its groove, and
    // lets go there.
    void dragTheScrollBarToItsEnd()
    {
        QScrollBar *bar = scrollBar();
        QPoint at = scrollBarPart(QStyle::SC_ScrollBarSlider).center();
        const int past = scrollBarPart(QStyle::SC_ScrollBarGroove).right() + bar->width();
        QTest::mousePress(bar, Qt::LeftButton, {}, at);
        while (bar->sliderPosition() < bar->maximum() && at.x() < past) {
            at.rx() += 10;
            QTest::mouseMove(bar, at);
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
        EXPECT_EQ(bar->value(), bar->maximum()) << "the handle stands at the end";
    }

    QTemporaryDir dir;
    FakeHost host;
    DSDocumentController controller{&host};
    DSStatDocumentWindow *document = nullptr;
    DSRecordsTableView *grid = nullptr;
};

// One way to the table's end, taken from a window just opened.
struct Way
{
    const char *name;
    std::function<void()> go;
};

} // namespace

// Each way to the end leaves the last column whole in the grid, in each
// window size, on the table imported and on the same table reopened.
TEST_F(RecordsGridReachTest, EveryWayToTheEndShowsTheLastColumnWhole)
{
    const QString package = savedPackage();
    ASSERT_FALSE(package.isEmpty());
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        clickFirstCell();
        QTest::keyClick(grid, k, modifiers);
    };
    const Way ways[] = {
        {"End", [&] { key(Qt::Key_End); }},
        {"Ctrl+End",
         [&] {
             key(Qt::Key_End, Qt::ControlModifier);
             EXPECT_EQ(grid->currentIndex().row(), 1999) << "the last record";
         }},
        {"Right arrow across",
         [this] {
             clickFirstCell();
             for (int column = 2; column <= lastColumn(); ++column) {
                 QTest::keyClick(grid, Qt::Key_Right);
                 ASSERT_EQ(grid->currentIndex().column(), column);
                 EXPECT_TRUE(showsWhole(column)) << "the current cell's column";
             }
         }},
        {"the scroll bar dragged to its end", [this] { dragTheScrollBarToItsEnd(); }},
        {"the scroll bar's End key", [this] { QTest::keyClick(scrollBar(), Qt::Key_End); }},
        {"the scroll bar's Page Down key",
         [this] {
             for (int press = 0; press < 40 && scrollBar()->value() < scrollBar()->maximum(); ++press)
                 QTest::keyClick(scrollBar(), Qt::Key_PageDown);
         }},
    };
    for (const QString &path : {csv(), package})
        for (const QSize size : k_windowSizes)
            for (const Way &way : ways) {
                const std::string trace = std::string(way.name) + " in a window of " + std::to_string(size.width()) +
                                          " x " + std::to_string(size.height()) + " on " +
                                          QFileInfo(path).fileName().toStdString();
                SCOPED_TRACE(trace);
                ASSERT_NO_FATAL_FAILURE(open(path, size));
                way.go();
                expectTheLastColumnWhole(way.name);
            }
    keepPicture(window(), QStringLiteral("grid_scrolled_to_its_end.png"));
}

// Shown at its end, the grid keeps the last column whole when the window
// is resized either way, when a column is measured anew (a header
// divider double-clicked fits the column to its texts), and when End is
// pressed again after the scroll bar moved back a step.
TEST_F(RecordsGridReachTest, TheEndStaysWholeThroughResizesAndColumnsMeasuredAnew)
{
    const QString package = savedPackage();
    ASSERT_FALSE(package.isEmpty());
    for (const QString &path : {csv(), package})
        for (int first = 0; first < 2; ++first) {
            const QSize size = k_windowSizes[first], other = k_windowSizes[1 - first];
            SCOPED_TRACE(QFileInfo(path).fileName().toStdString() + " from " + std::to_string(size.width()) +
                         " pixels wide");
            ASSERT_NO_FATAL_FAILURE(open(path, size));
            clickFirstCell();
            QTest::keyClick(grid, Qt::Key_End);
            expectTheLastColumnWhole("End");

            window()->resize(other);
            settleLayouts();
            expectTheLastColumnWhole("the window resized");
            QTest::keyClick(grid, Qt::Key_End);
            expectTheLastColumnWhole("End after the resize");

            // The widest column in view before the last, fitted to its
            // whole texts by a double-click on its right divider.
            int widest = -1;
            for (int column = 1; column < lastColumn(); ++column)
                if (inView(column) && (widest < 0 || header()->sectionSize(column) > header()->sectionSize(widest)))
                    widest = column;
            ASSERT_GT(widest, 0);
            const int before = header()->sectionSize(widest);
            const QPoint divider(header()->sectionViewportPosition(widest) + before - 1, header()->height() / 2);
            QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, divider);
            QTest::mouseDClick(header()->viewport(), Qt::LeftButton, {}, divider);
            ASSERT_NE(header()->sectionSize(widest), before) << "column " << widest << " measured anew";
            expectTheLastColumnWhole("a column measured anew", When::OnceSettled);
            QTest::keyClick(grid, Qt::Key_End);
            expectTheLastColumnWhole("End after a column was measured anew");

            window()->resize(size);
            settleLayouts();
            expectTheLastColumnWhole("the window resized back");

            QTest::mouseClick(scrollBar(), Qt::LeftButton, {}, scrollBarPart(QStyle::SC_ScrollBarSubLine).center());
            ASSERT_LT(scrollBar()->value(), scrollBar()->maximum());
            QTest::keyClick(grid, Qt::Key_End);
            expectTheLastColumnWhole("End after the scroll bar moved back");
        }
    keepPicture(window(), QStringLiteral("grid_end_after_resizes.png"));
}
