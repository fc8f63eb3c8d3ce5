// Drags out of the panes of a real document window onto its sidebar:
// records selected in the records grid dropped on a model become
// predictions assuming their values, and outcomes dragged from the model
// pane's outcome outline onto the active table become columns of their
// residuals; both against R (fixtures/sidebar_drops/make_sidebar_drops.R).
// The offscreen platform runs no drag session, so each drag is taken where
// the view takes it (the dragged cells' data from the view's own model) and
// dropped where the sidebar's drop event puts it (its target under a point
// of a row, its source by the dragging view). Pictures go to the binary
// folder.
#include "model_pane_window_support.h"

#include "model/DSNumericColumn.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSOutcomeVariable.h"
#include "regression/DSPrediction.h"
#include "regression/DSPredictionAssumption.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSOutcomeOutlineView.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSResultsTableDelegate.h"
#include "ui/window/DSTableOutlineView.h"

#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>

#include <cmath>
#include <map>
#include <string>

namespace {

using Operation = DSTableOutlineDelegate::Operation;

const std::string k_fixtures = std::string(OSTREL_TEST_SOURCE_DIR) + "/fixtures/sidebar_drops/";

double number(const std::string &text)
{
    return text == "NA" ? NAN : std::stod(text);
}

// Equal within the relative tolerance (of max(1, |R's value|)), or both NaN.
::testing::AssertionResult near(double got, double wanted, double tolerance)
{
    if (std::isnan(wanted) ? std::isnan(got) : std::abs(got - wanted) <= tolerance * std::max(1.0, std::abs(wanted)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " against R's " << wanted;
}

class SidebarDropTest : public ModelPaneWindowTest
{
protected:
    void SetUp() override
    {
        ModelPaneWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!QFile::exists(QString::fromStdString(k_fixtures + "drop_residuals.csv")))
            GTEST_SKIP() << "R's answers are missing: run fixtures/sidebar_drops/make_sidebar_drops.R";
        importFile(QString::fromStdString(k_fixtures + "drop_records.csv"));
        ASSERT_EQ(table->num_records(), 120);
        sidebar = document->tables_table();
        records = document->paneOf<DSRecordsViewDelegate>();
        ASSERT_TRUE(sidebar && records && records->records_table());
        outline = sidebar->outlineDelegate();
    }

    void TearDown() override
    {
        registerTestRowFilters({});
        ModelPaneWindowTest::TearDown();
    }

    // A model of the outcomes on x, region and day; a 0/1 outcome is a
    // logit. It goes last among the table's models and is not shown.
    DSRegressionModel *addModel(const QList<const char *> &outcomes)
    {
        DSRegressionModel *model = addTestModel(table);
        qint64 position = 0;
        for (const char *name : outcomes) {
            auto *outcome =
                ds_object_cast<DSOutcomeVariable>(model->insertNewObjectOfEntity(QStringLiteral("DSOutcomeVariable")));
            outcome->setColumn(column(name));
            const bool logit = std::string(name) == "b";
            outcome->setTreat_as_categories(logit);
            if (logit)
                outcome->setBinary_model(DSOutcomeModelLogit);
            outcome->setModel(model);
            model->insertOutcomeVariable(outcome, position++);
        }
        for (const char *name : {"x", "region", "day"})
            model->insertNewExplanatoryVariableWithColumn(column(name));
        // The pictures show x's coefficient and the residuals against x.
        model->setActive_explanatory_variable(model->explanatoryVariableAtIndex(0));
        model->setPlot_against_column(column("x"));
        document->managedObjectContext()->processPendingChanges();
        document->refreshView(nullptr);
        return model;
    }

    // Clicks the sidebar row of the table or model, as a user selects it.
    void click(DSManagedObject *item)
    {
        clickSidebarRow(document, item);
        QCoreApplication::processEvents();
    }

    // Where the sidebar's drop event puts a drop at the middle of the row.
    std::pair<QModelIndex, int> dropTargetOnRow(DSManagedObject *item) const
    {
        const QModelIndex index = outline->indexOfItem(item);
        return sidebar->dropTarget(sidebar->visualRect(index).center());
    }

    // The records grid's drag of its selection: the selected cells it may
    // drag, handed to its model as the view's drag does. Null when it
    // offers none.
    QMimeData *dragSelectedRecords() const
    {
        QTableView *grid = records->records_table();
        QModelIndexList draggable;
        for (const QModelIndex &index : grid->selectionModel()->selectedIndexes())
            if (grid->model()->flags(index) & Qt::ItemIsDragEnabled)
                draggable.append(index);
        return draggable.isEmpty() ? nullptr : grid->model()->mimeData(draggable);
    }

    // Clicks the grid row showing the record; with Control, adds it to the
    // selection.
    void clickRecord(qint64 record, Qt::KeyboardModifiers modifiers = {})
    {
        QTableView *grid = records->records_table();
        const qint64 row = records->records_table_delegate()->recordIndex().rowOfRecord(record);
        ASSERT_GE(row, 0);
        const QModelIndex cell = grid->model()->index(int(row), 1);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(cell).center());
    }

    // The grid's text of the record in the column.
    QString gridText(qint64 record, DSColumn *column) const
    {
        const DSRecordsTableDelegate *grid = records->records_table_delegate();
        return grid->objectValueForColumnIdentifier(DSRecordsTableDelegate::identifierForColumn(column),
                                                    grid->recordIndex().rowOfRecord(record));
    }

    DSTableOutlineView *sidebar = nullptr;
    DSTableOutlineDelegate *outline = nullptr;
    DSRecordsViewDelegate *records = nullptr;
};

// A grid column's cells of the predictions table, by identifier.
QString resultsText(DSResultsTableDelegate *results, int row, const QString &identifier)
{
    for (int c = 0; c < results->columnCount(); ++c)
        if (results->columnIdentifier(c) == identifier)
            return results->data(results->index(row, c), Qt::DisplayRole).toString();
    return QStringLiteral("<no column %1>").arg(identifier);
}

} // namespace

// Records dragged from the grid, sorted so that rows are not records,
// onto the second of two models of the table: the drag names them all in
// grid order, the first of them becomes a prediction; dragged one at a
// time, each does. Each assumes the record's x, region and day (missing x:
// NaN) and predicts R's value of the record; the model becomes the shown
// one with its predictions in the predictions table, and one undo takes
// each drop's prediction away.
TEST_F(SidebarDropTest, RecordsDroppedOnAModelBecomeItsPredictions)
{
    std::map<qint64, std::pair<double, double>> r;  // record -> R's predicted y, day in days
    for (const auto &row : vrw_test_read_csv(k_fixtures + "drop_predictions.csv"))
        r[std::stoll(row.at("record"))] = {number(row.at("predicted")), number(row.at("day_units"))};
    ASSERT_EQ(r.size(), 120u);
    QTableView *grid = records->records_table();
    ASSERT_TRUE(grid->dragEnabled());

    // Without a model the grid offers no drag.
    clickRecord(2);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(std::unique_ptr<QMimeData>(grid->model()->mimeData({grid->model()->index(0, 1)})));

    DSRegressionModel *logit = addModel({"b"});
    DSRegressionModel *linear = addModel({"y"});
    table->setActive_model(logit);
    click(table);
    ASSERT_TRUE(table->showRecords());

    // A click on the y header sorts the grid by y.
    QHeaderView *header = grid->horizontalHeader();
    const int yColumn = records->records_table_delegate()->gridColumnOfColumn(column("y"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(yColumn) + header->sectionSize(yColumn) / 2,
                             header->height() / 2));
    ASSERT_EQ(table->sort_by_column(), column("y"));
    ASSERT_NE(records->convertRowToIndex(0), 0);

    const QList<qint64> dropped{57, 6, 2};
    clickRecord(dropped[0]);
    for (qsizetype i = 1; i < dropped.size(); ++i)
        clickRecord(dropped[i], Qt::ControlModifier);
    ASSERT_EQ(records->selectedRecords(), (DSIndexSet{2, 6, 57}));
    QList<qint64> inGridOrder = dropped;
    std::sort(inGridOrder.begin(), inGridOrder.end(), [&](qint64 a, qint64 b) {
        const DSRecordIndex &index = records->records_table_delegate()->recordIndex();
        return index.rowOfRecord(a) < index.rowOfRecord(b);
    });
    QStringList expectedText;
    std::map<qint64, std::map<QString, QString>> shown;  // record -> column -> the grid's text
    for (qint64 record : inGridOrder) {
        expectedText << QString::number(record);
        for (const char *name : {"x", "region"})
            shown[record][QString::fromLatin1(name)] = gridText(record, column(name));
    }

    std::unique_ptr<QMimeData> drag(dragSelectedRecords());
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->formats(), QStringList{QString::fromLatin1(DSSidebarTypes::recordsIndex)});
    EXPECT_EQ(QString::fromLatin1(drag->data(QString::fromLatin1(DSSidebarTypes::recordsIndex))),
              expectedText.join(QLatin1Char('-')));

    // Only a model of the active table takes records.
    const auto source = sidebar->sourceKind(grid);
    ASSERT_EQ(source, DSTableOutlineDelegate::Source::RecordsGrid);
    const auto [tableParent, tableRow] = dropTargetOnRow(table);
    EXPECT_EQ(outline->validateDrop(drag.get(), source, tableParent, tableRow), Operation::None);
    const auto [parent, row] = dropTargetOnRow(linear);
    ASSERT_EQ(row, -1) << "the drop is on the row, not beside it";
    ASSERT_EQ(outline->validateDrop(drag.get(), source, parent, row), Operation::Every);

    const qsizetype before = linear->sortedPredictions().size();
    DSUndoManager *undo = document->managedObjectContext()->undoManager();
    ASSERT_TRUE(outline->acceptDrop(drag.get(), source, parent, row));
    QCoreApplication::processEvents();
    ASSERT_EQ(linear->sortedPredictions().size(), before + 1) << "the first record dragged";
    for (qsizetype i = 1; i < inGridOrder.size(); ++i) {
        click(table);
        clickRecord(inGridOrder[i]);
        std::unique_ptr<QMimeData> one(dragSelectedRecords());
        ASSERT_TRUE(one);
        const auto [modelParent, modelRow] = dropTargetOnRow(linear);
        ASSERT_TRUE(outline->acceptDrop(one.get(), source, modelParent, modelRow));
        QCoreApplication::processEvents();
    }

    EXPECT_EQ(table->active_model(), linear);
    EXPECT_TRUE(table->showModel());
    EXPECT_EQ(sidebar->selectedItem(), linear);
    EXPECT_TRUE(sidebar->isExpanded(outline->indexOfItem(table)));
    EXPECT_FALSE(linear->needs_regression()) << "the model shown is fitted";
    ASSERT_EQ(linear->sortedPredictions().size(), before + dropped.size());

    DSResultsTableDelegate *results = pane->results_table_delegate();
    ASSERT_EQ(results->rowCount(), int(before + dropped.size())) << "the predictions table shows them";
    QList<DSExplanatoryColumnVariable *> variables;
    for (DSExplanatoryVariable *variable : linear->sortedExplanatoryVariables())
        variables << dynamic_cast<DSExplanatoryColumnVariable *>(variable);
    ASSERT_EQ(variables.size(), 3);
    const auto identifier = [](DSExplanatoryVariable *v) { return QStringLiteral("variable%1").arg(v->index()); };
    for (qsizetype i = 0; i < inGridOrder.size(); ++i) {
        const qint64 record = inGridOrder[i];
        SCOPED_TRACE(record);
        const int resultsRow = int(before + i);
        auto *prediction = results->predictionAtRow(resultsRow);
        ASSERT_TRUE(prediction);
        EXPECT_EQ(prediction->outcome_variable(), linear->outcomeVariableAtIndex(0));
        ASSERT_EQ(prediction->prediction_assumptions().size(), 3);

        // x: the record's value, shown as the grid shows it.
        const DSPredictionAssumption *x = prediction->assumptionForVariable(variables[0]);
        ASSERT_TRUE(x);
        const double *value = nullptr;
        ASSERT_EQ(static_cast<DSNumericColumn *>(column("x"))->getValues(&value, record, 1), 1);
        if (std::isnan(*value)) {
            EXPECT_TRUE(std::isnan(x->numeric_value()));
            EXPECT_TRUE(std::isnan(x->temp_numeric_value()));
        } else {
            EXPECT_EQ(x->numeric_value(), *value);
            EXPECT_EQ(x->temp_numeric_value(), *value);
        }
        // (A missing value shows as the predictions table shows NaN.)
        if (!std::isnan(*value)) {
            EXPECT_EQ(resultsText(results, resultsRow, identifier(variables[0])), shown[record][QStringLiteral("x")]);
        }
        // region: the record's category.
        EXPECT_EQ(resultsText(results, resultsRow, identifier(variables[1])), shown[record][QStringLiteral("region")]);
        EXPECT_FALSE(shown[record][QStringLiteral("region")].isEmpty());
        // day: days since the first day, as the fit counts them.
        const DSPredictionAssumption *day = prediction->assumptionForVariable(variables[2]);
        ASSERT_TRUE(day);
        EXPECT_EQ(day->numeric_value(), r.at(record).second);
        // The predicted y of the record (none with x missing).
        EXPECT_TRUE(near(DSResultsTableDelegate::doubleValueForPrediction(prediction), r.at(record).first, 1e-8));
    }
    keepPicture(sidebar, QStringLiteral("sidebar_records_dropped.png"));
    keepPicture(document->document_window(), QStringLiteral("sidebar_records_dropped_window.png"));

    undo->undo();
    EXPECT_EQ(linear->sortedPredictions().size(), before + dropped.size() - 1);
}

// Outcomes dragged from the outcome outline of a two-outcome model onto
// the active table, with the filters off and on: one residual column per
// dragged outcome, in the dragged order, after the table's last column,
// equal to R's residuals (NaN on the records the filters take out); one
// undo takes them all away. Onto a model the drop is refused.
TEST_F(SidebarDropTest, OutcomesDroppedOnTheActiveTableBecomeResidualColumns)
{
    std::map<std::string, std::vector<double>> r;
    for (const auto &row : vrw_test_read_csv(k_fixtures + "drop_residuals.csv"))
        r[row.at("model")].push_back(number(row.at("residual")));
    EveryFourthRowOutFilter filter;
    DSRegressionModel *model = addModel({"y", "b"});

    struct Case
    {
        const char *what;
        bool filtered;
        QList<int> dragged;  // outcome rows of the outline
        struct Made
        {
            const char *name, *fit;  // the column's name, R's model
            double tolerance;        // relative to max(1, |R's value|)
        };
        std::vector<Made> columns;
    };
    const Case cases[] = {
        {"both outcomes", false, {0, 1}, {{"residual y (linear)", "linear", 1e-8}, {"residual b = 1 (logit)", "logit", 1e-7}}},
        {"the linear model, filtered", true, {0}, {{"residual y (linear)", "linear_filtered", 1e-8}}},
        {"the logit, filtered", true, {1}, {{"residual b = 1 (logit)", "logit_filtered", 1e-7}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        filterTestTable(table, c.filtered ? &filter : nullptr);
        model->setNeeds_regression(true);
        click(model);
        ASSERT_TRUE(table->showModel());
        DSOutcomeOutlineView *outcomes = pane->outcome_table();
        ASSERT_TRUE(outcomes && outcomes->model());

        QModelIndexList items;
        for (int row : c.dragged)
            items << outcomes->model()->index(row, 0);
        std::unique_ptr<QMimeData> drag(outcomes->model()->mimeData(items));
        ASSERT_TRUE(drag);
        const auto source = sidebar->sourceKind(outcomes);
        ASSERT_EQ(source, DSTableOutlineDelegate::Source::OutcomeOutline);
        const auto [modelParent, modelRow] = dropTargetOnRow(model);
        EXPECT_EQ(outline->validateDrop(drag.get(), source, modelParent, modelRow), Operation::None);
        const auto [parent, row] = dropTargetOnRow(table);
        ASSERT_EQ(outline->validateDrop(drag.get(), source, parent, row), Operation::Copy);

        const qsizetype before = table->columns().size();
        ASSERT_TRUE(outline->acceptDrop(drag.get(), source, parent, row));
        QCoreApplication::processEvents();
        ASSERT_EQ(table->columns().size(), before + qsizetype(c.columns.size()));
        for (size_t k = 0; k < c.columns.size(); ++k) {
            const auto &made = c.columns[k];
            SCOPED_TRACE(made.name);
            auto *residuals = dynamic_cast<DSNumericColumn *>(table->columnAtIndex(before + qint64(k)));
            ASSERT_TRUE(residuals);
            EXPECT_EQ(residuals->name(), QString::fromLatin1(made.name));
            const std::vector<double> &wanted = r.at(made.fit);
            const double *got = nullptr;
            ASSERT_EQ(residuals->getValues(&got), qint64(wanted.size()));
            int differing = 0;
            for (size_t i = 0; i < wanted.size(); ++i)
                if (const auto same = near(got[i], wanted[i], made.tolerance); !same && ++differing <= 5)
                    ADD_FAILURE() << "record " << i << ": " << same.message();
            EXPECT_EQ(differing, 0);
        }
        if (!c.filtered) {
            keepPicture(sidebar, QStringLiteral("sidebar_outcomes_dropped.png"));
            keepPicture(document->document_window(), QStringLiteral("sidebar_outcomes_dropped_window.png"));
        }
        document->managedObjectContext()->undoManager()->undo();
        EXPECT_EQ(table->columns().size(), before);
    }
}
