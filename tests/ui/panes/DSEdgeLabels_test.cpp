// Numbers at the edges of the panes, shown whole. A table written by R
// (fixtures/edge_labels/make_edge_labels.R) whose response lies near 1e-10
// is imported as File ▸ Import imports it, a model of it built with Build
// Model and its Predict view opened, in windows of several sizes (900 x
// 600, 1400 x 900, maximised on the test's screen of 1600 x 1000): every
// label of the response picture's vertical axis stands whole inside the
// picture and reads the value of its tick; every number of the model
// pane's estimates (every column of numbers shown from the header's menu)
// shows whole in its column's first width and stands for R's value.

#include "model_pane_window_support.h"
#include "shown_numbers_support.h"

#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSModelOutlineDelegate.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/pictures/DSResponsePictureView.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace edge_labels_test {

// R's values by term and name ("x/std_error").
std::map<std::string, double> readExpected()
{
    std::map<std::string, double> values;
    for (const auto &row : vrw_test_read_csv(OSTREL_TEST_SOURCE_DIR "/fixtures/edge_labels/edge_labels_expected.csv"))
        values[row.at("case") + "/" + row.at("what")] = std::stod(row.at("value"));
    return values;
}

class EdgeLabelsTest : public ModelPaneWindowTest, public ::testing::WithParamInterface<WindowSize>
{
protected:
    // The table imported, the model of yt on x built from the summary.
    void buildModel()
    {
        table = importTestCSVFile(document,
                                  QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/edge_labels/edge_labels.csv"));
        ASSERT_TRUE(table && table->num_records() == 60);
        ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, column("yt"), {column("x")}));
        QCoreApplication::processEvents();
    }

    // The estimates' columns of numbers that are hidden at first, turned on
    // from the outline header's menu.
    void showEveryColumnOfNumbers()
    {
        QTreeView *terms = pane->explanatory_table();
        for (const char *identifier : {"z-score", "p-value", "confidence-interval-95"}) {
            Q_EMIT terms->header()->customContextMenuRequested(QPoint(10, 5));
            auto *menu =
                document->document_window()->findChild<QMenu *>(QStringLiteral("explanatory_table_column_menu"));
            ASSERT_TRUE(menu && menu->isVisible()) << "the header's menu opens";
            QAction *item = nullptr;
            for (QAction *action : menu->actions())
                item = action->property("ds_column_identifier").toString() == QLatin1String(identifier) ? action : item;
            ASSERT_TRUE(item) << identifier;
            menu->hide();
            item->trigger();
            QCoreApplication::processEvents();
        }
    }

    // Every number of the estimates' outline shows whole in its column's
    // first width (the text the cell holds fits the room the cell gives
    // it) and stands for R's value to its last digit.
    void expectEstimatesWhole()
    {
        QTreeView *terms = pane->explanatory_table();
        ASSERT_TRUE(terms && terms->isVisible());
        auto *rows = dynamic_cast<DSModelOutlineDelegate *>(terms->model());
        ASSERT_TRUE(rows);
        const std::map<std::string, double> r = readExpected();
        ASSERT_FALSE(r.empty()) << "fixtures/edge_labels/edge_labels_expected.csv (make_edge_labels.R)";
        // R's names of the numbers of each column of numbers.
        const std::map<QString, std::vector<std::string>> rNames{
            {QStringLiteral("coefficient"), {"estimate"}},
            {QStringLiteral("std-error"), {"std_error"}},
            {QStringLiteral("z-score"), {"t_value"}},
            {QStringLiteral("p-value"), {"p_value"}},
            {QStringLiteral("confidence-interval-95"), {"lower", "upper"}}};
        const int names = rows->sectionOfIdentifier(QStringLiteral("variable"));
        std::set<QString> checked;
        for (int column = 0; column < rows->columnCount(); ++column) {
            const QString identifier = rows->columnIdentifier(column);
            if (terms->header()->isSectionHidden(column) || !rNames.count(identifier))
                continue;
            checked.insert(identifier);
            for (int row = 0; row < rows->rowCount(); ++row) {
                const QModelIndex cell = rows->index(row, column);
                const QString text = cell.data().toString();
                const QString term = rows->index(row, names).data().toString();
                SCOPED_TRACE(QStringLiteral("%1 of %2: \"%3\"").arg(identifier, term, text).toStdString());
                const int wanted = terms->itemDelegateForIndex(cell)->sizeHint(viewOption(terms), cell).width();
                std::cout << identifier.toStdString() << " of " << term.toStdString() << ": " << text.toStdString()
                          << " wants " << wanted << " of " << terms->columnWidth(column) << "\n";
                EXPECT_LE(wanted, terms->columnWidth(column)) << "shown cut";
                const QStringList numbers = numbersIn(text);
                const std::vector<std::string> &what = rNames.at(identifier);
                ASSERT_EQ(size_t(numbers.size()), what.size());
                const std::string rTerm = term == QLatin1String("(constant)") ? "(Intercept)" : term.toStdString();
                for (size_t k = 0; k < what.size(); ++k) {
                    const double want = r.at(rTerm + "/" + what[k]);
                    // A p-value below the digits is shown as their bound.
                    if (text.contains(QLatin1Char('<')))
                        EXPECT_LT(want, numberValue(numbers[qsizetype(k)]));
                    else
                        EXPECT_NEAR(numberValue(numbers[qsizetype(k)]), want, labelTolerance(numbers[qsizetype(k)]))
                            << "R: " << want;
                }
            }
        }
        EXPECT_EQ(checked.size(), rNames.size()) << "every column of numbers shown";
    }

    // The options a view gives its cells to measure and paint them.
    static QStyleOptionViewItem viewOption(QTreeView *view)
    {
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        option.features = QStyleOptionViewItem::HasDisplay;
        return option;
    }

    // Predict, and the labels of both axes of the response picture read
    // back from its drawing: each whole inside the picture, each the number
    // of its tick through the picture's transform, to its last digit.
    void expectResponseLabelsWhole(const WindowSize &size)
    {
        clickToolbarItem(document, QStringLiteral("predict"));
        QCoreApplication::processEvents();
        auto *predict = document->paneOf<DSPredictorViewDelegate>();
        ASSERT_TRUE(predict);
        DSResponsePictureView *picture = predict->outlets().predictionValueCurveView;
        ASSERT_TRUE(picture && picture->isVisible());
        const std::vector<DSRecordedPrimitive> texts = drawnTextLines(picture, predict->style());
        const DSAffineTransform T = picture->transform();
        ASSERT_GT(T.d, 0) << "the picture keeps the transform of its drawing";
        const std::vector<Axis> axes = axesOf(texts);
        ASSERT_EQ(axes.size(), 2u) << "the predicted values up, the variable's across";
        for (const Axis &axis : axes) {
            QStringList read;
            for (const DSRecordedPrimitive &label : axis.labels) {
                read << label.text;
                // A value's label stands 4 points above its tick, a
                // variable's 4 points right of its tick.
                const double tick = axis.vertical ? (label.textOrigin.y - 4 - T.ty) / T.d
                                                  : (label.textOrigin.x - 4 - T.tx) / T.a;
                SCOPED_TRACE(QStringLiteral("\"%1\" at the tick %2").arg(label.text).arg(tick).toStdString());
                EXPECT_TRUE(isWholeInside(label.bounds, picture->bounds()))
                    << "runs past the picture's edge: x " << label.bounds.minX() << " to " << label.bounds.maxX()
                    << " in " << picture->bounds().minX() << " to " << picture->bounds().maxX();
                EXPECT_NEAR(numberValue(label.text), tick, labelTolerance(label.text) * (1 + 1e-6))
                    << "not the value of its tick";
            }
            std::cout << size.name << (axis.vertical ? " vertical: " : " horizontal: ")
                      << read.join(QStringLiteral(" | ")).toStdString() << "\n";
            EXPECT_GE(read.size(), 3);
        }
        keepPicture(document->document_window(),
                    QStringLiteral("edge_labels_predict_%1.png").arg(QLatin1String(size.name)));
    }
};

TEST_P(EdgeLabelsTest, PredictLabelsAndEstimatesShowWhole)
{
    const WindowSize size = GetParam();
    QMainWindow *window = document->document_window();
    if (size.width > 0) {
        window->resize(size.width, size.height);
    } else {
        window->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    const QSize shown = size.onScreen();
    ASSERT_NO_FATAL_FAILURE(buildModel());
    ASSERT_NO_FATAL_FAILURE(showEveryColumnOfNumbers());
    ASSERT_NO_FATAL_FAILURE(expectEstimatesWhole());
    keepPicture(document->document_window(), QStringLiteral("edge_labels_model_%1.png").arg(QLatin1String(size.name)));
    ASSERT_NO_FATAL_FAILURE(expectResponseLabelsWhole(size));
    EXPECT_EQ(window->size(), shown) << "the window kept its size";
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, EdgeLabelsTest,
                         ::testing::Values(WindowSize{900, 600, "900x600"}, WindowSize{1400, 900, "1400x900"},
                                           WindowSize{0, 0, "maximised"}),
                         [](const auto &info) { return std::string("w") + info.param.name; });

} // namespace edge_labels_test
