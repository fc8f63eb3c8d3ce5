// The model pane's outcome and explanatory outlines on models fitted by the
// window: cells against R (fixtures/make_model_outlines.R), running times,
// significance bars, odds ratios, colours, drags and drops, Delete, and
// pictures of both outlines for a multinomial and a Cox model.
#include "model_outline_support.h"
#include "tests/support/ds_model_tester.h"

#include "model/DSColumnCategory.h"
#include "ui/document/DSDataSourceMimeData.h"

#include <QMimeData>
#include <QTest>

#include <fstream>
#include <sstream>

// These tests build regression models in a document, let the window fit them, and check what the
// pane's outcome and explanatory outlines show, against R's numbers where a table exists. Two
// parameterized tests at the start call static formatting functions and need no window. The rest
// share a pattern: a fixture makes columns, variables and outcomes, a refresh or a fit follows,
// and cells are then read by column identifier, both as raw values and as displayed text.
// Selections, drops and key presses go through the views or delegates, and the effect is read back
// from the model. Model indexes are mostly fetched again after a change, since rows may have
// moved.
struct RunningTimeCase
{
    // The unit is milliseconds throughout, so 0.004 stands for 4 μs and 1500 for 1.50 s.
    double milliseconds;
    const char *text;
};

class RunningTimeText : public ::testing::TestWithParam<RunningTimeCase>
{
};

TEST_P(RunningTimeText, ChangesToSecondsAtTenMilliseconds)
{
    EXPECT_EQ(DSOutcomeOutlineDelegate::stringForRunningTime(GetParam().milliseconds),
              QString::fromUtf8(GetParam().text));
}

// The cases sit on both sides of each change of unit. 0.0099 ms is 9.9 μs and rounds to "10 μs",
// while 0.01 is already "0.01 ms". 9.999 stays in milliseconds although it prints as "10.00 ms",
// and 10 becomes "0.01 s". The unit is therefore chosen from the unrounded number, not from the
// rounded text.
INSTANTIATE_TEST_SUITE_P(Times, RunningTimeText,
                         ::testing::Values(RunningTimeCase{0.004, "4 μs"}, RunningTimeCase{2.5, "2.50 ms"},
                                           RunningTimeCase{25, "0.03 s"}, RunningTimeCase{0.0099, "10 μs"},
                                           RunningTimeCase{0.01, "0.01 ms"}, RunningTimeCase{9.999, "10.00 ms"},
                                           RunningTimeCase{10, "0.01 s"}, RunningTimeCase{1500, "1.50 s"},
                                           RunningTimeCase{NAN, ""}));

struct BarsCase
{
    double p;
    // Signed and not limited to the known schemes, so that a case can pass a number such as -1.
    qint64 scheme;
    int bars;
};

class SignificanceBars : public ::testing::TestWithParam<BarsCase>
{
};

TEST_P(SignificanceBars, FollowTheSchemeThresholds)
{
    EXPECT_EQ(DSExplanatoryOutlineDelegate::numberOfBarsForPValue(GetParam().p, GetParam().scheme),
              GetParam().bars);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SignificanceBars,
                         ::testing::Values(BarsCase{0.005, 2, 2}, BarsCase{0.0009, 2, 3}, BarsCase{0.05, 2, 0},
                                           BarsCase{0.049, 2, 1}, BarsCase{0.05, 0, 1}, BarsCase{0.1, 0, 0},
                                           BarsCase{0.0099, 0, 3}, BarsCase{0.03, 1, 1}, BarsCase{0.015, 1, 2},
                                           BarsCase{0.00005, 3, 3}, BarsCase{0.005, 3, 1},
                                           BarsCase{1e-12, 4, 0}, BarsCase{0.0001, 5, 0}, BarsCase{1e-9, -1, 0},
                                           BarsCase{NAN, 0, 0}));

// One fitted logit of low on four columns and an interaction, shared by the tests below. race
// enters as categories, so the explanatory outline has both plain rows and a row with children.
// Each test gets a fresh fixture object and may change the model freely.
class LogitOutlines : public ModelOutlineTest
{
protected:
    void SetUp() override
    {
        ModelOutlineTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before anything uses the window or the table.
        if (HasFatalFailure())
            return;
        columnsFrom("model_outlines_birthwt.csv");
        newModel();
        age = addVariable("age");
        lwt = addVariable("lwt");
        race = addVariable("race", true);
        smoke = addVariable("smoke");
        interaction = model->insertNewInteractionVariableWithInputs({age, lwt});
        // The new interaction already counts among the model's variables, so size() - 1 is 5 - 1 =
        // 4, the last place. The drop test below relies on this order: age, lwt, race, smoke,
        // interaction.
        model->insertExplanatoryVariable(interaction, model->sortedExplanatoryVariables().size() - 1);
        outcome = addOutcome("low", DSOutcomeModelLogit, true);
        // Comes last because the tests read estimates and cells straight away, so every variable
        // and the outcome must be in the model by now.
        showModel();
    }

    // These point at objects of the document's model and are not deleted here. They are null until
    // SetUp has run to its end; GoogleTest skips the test body if SetUp failed fatally.
    DSExplanatoryColumnVariable *age = nullptr, *lwt = nullptr, *race = nullptr, *smoke = nullptr;
    DSExplanatoryInteractionVariable *interaction = nullptr;
    DSOutcomeVariable *outcome = nullptr;
};

TEST_F(LogitOutlines, CoefficientTableEqualsRsGlmSummary)
{
    // Each R term maps to six numbers: the four statistics in the order of the cells array below,
    // then the lower and upper bound of the 95% interval at positions 4 and 5.
    const auto r = readCoefficientTable("model_outlines_logit.csv");
    // Every interval column shows, so each can be read.
    model->setPrimitiveValue(qlonglong(0x7FF), QStringLiteral("explanatory_table_column_mask"));
    pane->explanatory->reloadData();
    // The rows for race's categories are children of race's row, and the loop below looks them up
    // by name along with the top-level rows.
    pane->explanatoryView->expandAll();
    // Pairs the name shown in the outline with R's term. Categories 2 and 3 of race are R's
    // factor(race)2 and factor(race)3; category 1 is the reference, has no term in R and is
    // checked separately below.
    const std::pair<QString, std::string> rows[] = {
        {QStringLiteral("(constant)"), "(Intercept)"}, {QStringLiteral("age"), "age"},
        {QStringLiteral("lwt"), "lwt"},                {QStringLiteral("2"), "factor(race)2"},
        {QStringLiteral("3"), "factor(race)3"},        {QStringLiteral("smoke"), "smoke"},
        {interaction->name(), "age:lwt"},
    };
    // The order must match the first four columns of R's table, because the same k indexes both.
    const char *cells[] = {"coefficient", "std-error", "z-score", "p-value"};
    for (const auto &[name, term] : rows) {
        const QModelIndex item = explanatoryRow(name);
        ASSERT_TRUE(item.isValid()) << name.toStdString();
        const auto &oracle = r.at(term);
        for (int k = 0; k < 4; ++k) {
            const double value = explanatoryValue(item, cells[k]).toDouble();
            // The tolerance is relative above 1 and absolute below it: an R value of 50 allows an
            // error of 5e-5, one of 0.02 still allows 1e-6.
            EXPECT_NEAR(value, oracle[size_t(k)], 1e-6 * std::max(1.0, std::abs(oracle[size_t(k)])))
                << term << " " << cells[k];
            // The raw value and the text are checked separately, since a right number can still be
            // formatted wrongly.
            expectShown(explanatoryCell(item, cells[k]), oracle[size_t(k)], term + " " + cells[k]);
        }
        EXPECT_TRUE(explanatoryCell(item, "std-error").startsWith(QLatin1Char('('))) << term;
        const DSRange interval = explanatoryValue(item, "confidence-interval-95").value<DSRange>();
        EXPECT_NEAR(interval.firstValue().toDouble(), oracle[4], 1e-6 * std::max(1.0, std::abs(oracle[4]))) << term;
        EXPECT_NEAR(interval.lastValue().toDouble(), oracle[5], 1e-6 * std::max(1.0, std::abs(oracle[5]))) << term;
        // Strips the enclosing bracket at each end and splits at the comma and space, so that "(a,
        // b)" yields "a" and "b". The size check that follows guards the indexing of bounds.
        const QStringList bounds = explanatoryCell(item, "confidence-interval-95").mid(1).chopped(1).split(QStringLiteral(", "));
        ASSERT_EQ(bounds.size(), 2) << term;
        expectShown(bounds[0], oracle[4], term + " lower bound");
        expectShown(bounds[1], oracle[5], term + " upper bound");
    }
    // The reference category is listed, grey, without numbers.
    const QModelIndex reference = explanatoryRow(QStringLiteral("1"));
    ASSERT_TRUE(reference.isValid());
    EXPECT_EQ(reference.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::lightGray));
    EXPECT_EQ(explanatoryCell(reference, "p-value"), QStringLiteral("-"));
    // Check boxes live in column 0, whichever column the index in hand refers to, hence
    // siblingAtColumn(0).
    EXPECT_EQ(reference.siblingAtColumn(0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The categorical variable's own row shows its joint test only.
    const QModelIndex raceRow = pane->explanatory->itemOfVariable(race);
    EXPECT_EQ(explanatoryCell(raceRow, "coefficient"), QString());
    // The joint test belongs to the variable as a whole, so its p-value sits on the parent row,
    // while coefficients are found on the category rows beneath it.
    EXPECT_FALSE(std::isnan(explanatoryValue(raceRow, "p-value").toDouble()));
    // Three variables' worth of rows and the constant's last.
    EXPECT_EQ(pane->explanatory->rowCount(), 6);
    EXPECT_TRUE(pane->explanatory->isConstantItem(pane->explanatory->index(5, 0)));
}

TEST_F(LogitOutlines, SignificanceBarsFollowTheSchemePreference)
{
    const QModelIndex smokeRow = pane->explanatory->itemOfVariable(smoke);
    // R's p for smoke is 0.0055.
    const std::pair<qint64, int> schemes[] = {{0, 3}, {1, 3}, {2, 2}, {3, 1}, {4, 0}};
    // The preference is changed without reloading the outline, so the cell's value has to follow
    // the current scheme each time it is read. An answer remembered from an earlier scheme would
    // fail at the third pair, where 3 bars become 2.
    for (const auto &[scheme, bars] : schemes) {
        DSUserDefaults::standardUserDefaults().setInteger(scheme, QStringLiteral("significance_scheme"));
        EXPECT_EQ(explanatoryValue(smokeRow, "significance").toInt(), bars) << "scheme " << scheme;
    }
    // The constant's row has no bars.
    DSUserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("significance_scheme"));
    // Scheme 0 gave smoke its three bars above, so a zero here comes from the row being the
    // constant's and not from a scheme without bars. Setting it also leaves the shared preference
    // at 0 instead of at the last scheme of the loop.
    EXPECT_EQ(explanatoryValue(pane->explanatory->index(pane->explanatory->rowCount() - 1, 0), "significance").toInt(), 0);
}

TEST_F(LogitOutlines, OddsRatiosExponentiateCoefficientAndErrorNotZ)
{
    DSRegressionEstimate *estimate = DSExplanatoryOutlineDelegate::estimateForExplanatoryVariable(smoke);
    ASSERT_TRUE(estimate);
    // Used as an index below, so it has to be a real set. An outcome with several sets reports -1
    // while no category is chosen, as the multinomial test shows, and size_t would turn that into
    // a huge index.
    const qint64 set = outcome->active_coefficient_set();
    // Round numbers are written over the fitted ones so that the expected values can be worked out
    // by hand. No fit may run after this point, as it would replace them.
    estimate->coefficients[size_t(set)] = 0.5;
    estimate->std_errors[size_t(set)] = 0.1;
    model->setReport_odds_ratios(true);
    ASSERT_TRUE(outcome->displayOddsRatios());
    pane->explanatory->reloadData();
    const QModelIndex row = pane->explanatory->itemOfVariable(smoke);
    // The ratio is exp(0.5) = 1.6487. Its standard error is the coefficient's error times the
    // ratio, 0.1 × 1.6487 = 0.16487. The z-score stays that of the coefficient, 0.5 / 0.1 = 5;
    // dividing the two converted numbers would give 10.
    EXPECT_NEAR(explanatoryValue(row, "coefficient").toDouble(), 1.6487212707, 1e-9);
    EXPECT_NEAR(explanatoryValue(row, "std-error").toDouble(), 0.16487212707, 1e-9);
    EXPECT_NEAR(explanatoryValue(row, "z-score").toDouble(), 5, 1e-12);
    expectShown(explanatoryCell(row, "coefficient"), 1.6487, "odds ratio");
    expectShown(explanatoryCell(row, "std-error"), 0.1649, "its error");
    const DSRange interval = explanatoryValue(row, "confidence-interval-95").value<DSRange>();
    // The bounds are computed on the coefficient's scale and exponentiated afterwards: 0.5 ± 0.196
    // gives about 1.355 and 2.006. The interval is not symmetric about 1.6487; adding and
    // subtracting 1.96 converted errors would give about 1.326 and 1.972 instead.
    EXPECT_NEAR(interval.firstValue().toDouble(), std::exp(0.5 - 1.959963985 * 0.1), 1e-7);
    EXPECT_NEAR(interval.lastValue().toDouble(), std::exp(0.5 + 1.959963985 * 0.1), 1e-7);
    EXPECT_EQ(pane->explanatory->headerData(pane->explanatory->sectionOfIdentifier(QStringLiteral("coefficient")),
                                            Qt::Horizontal, Qt::DisplayRole)
                  .toString(),
              outcome->coefficientHeaderName());
}

TEST_F(LogitOutlines, OutcomeRowPairsNameWithEventAndCountsEventsOverTotal)
{
    const QModelIndex row = pane->outcomes->index(0, 0);
    EXPECT_EQ(outcomeCell(row, "variable"), QStringLiteral("[low = 1]"));
    EXPECT_EQ(outcomeCell(row, "observations"), QStringLiteral("59/189"));
    EXPECT_EQ(pane->outcomes->rowCount(row), 0) << "a two-category outcome has no category rows";
    EXPECT_EQ(outcomeCell(row, "model"), outcome->modelName());
    EXPECT_FALSE(outcome->modelName().isEmpty());
    // R: logLik(glm(...)) = -111.2397 (Wald table's model, as printed by
    // make_model_outlines.R's fit).
    const double logLikelihood = outcome->temp_regression()->log_likelihood();
    // A tolerance of 0 asks for the identical number: the outline hands on the fit's
    // log-likelihood without rounding, and rounding belongs to the displayed text alone.
    EXPECT_NEAR(pane->outcomes->valueForItem(row, QStringLiteral("log-likelihood")).toDouble(), logLikelihood, 0);
    EXPECT_EQ(pane->outcomes->valueForItem(row, QStringLiteral("running-time")).toString(),
              DSOutcomeOutlineDelegate::stringForRunningTime(outcome->temp_regression()->running_time()));
    // Awaiting a fit, every statistic is the placeholder.
    model->setNeeds_regression(true);
    for (const char *identifier : {"observations", "log-likelihood", "running-time", "unadjusted-r-squared"})
        EXPECT_EQ(outcomeCell(row, identifier), QStringLiteral("-")) << identifier;
    EXPECT_EQ(outcomeCell(row, "variable"), QStringLiteral("[low = 1]"));
}

TEST_F(LogitOutlines, CollinearRegressorIsRed)
{
    // lwt2 = 2 lwt: the fit finds it collinear with lwt.
    std::vector<double> doubled;
    const double *values = nullptr;
    // getValues returns the number of rows and points values at the column's numbers, which the
    // loop then doubles into a separate vector.
    const qint64 n = columns.at("lwt")->getValues(&values);
    for (qint64 i = 0; i < n; ++i)
        doubled.push_back(2 * values[i]);
    columns["lwt2"] = addNumericColumn(table, QStringLiteral("lwt2"), doubled);
    DSExplanatoryColumnVariable *copy = addVariable("lwt2");
    showModel();
    const QModelIndex copyRow = pane->explanatory->itemOfVariable(copy);
    const QModelIndex lwtRow = pane->explanatory->itemOfVariable(lwt);
    const qint64 set = outcome->active_coefficient_set();
    // Either one of the pair may be the regressor that the fit marks, so the test asks only that
    // the two counts together exceed zero.
    ASSERT_GT(copy->multiCollinearityCountForCoefficientSet(set) + lwt->multiCollinearityCountForCoefficientSet(set), 0);
    for (const QModelIndex &row : {copyRow, lwtRow}) {
        DSExplanatoryVariable *variable = pane->explanatory->variableOfItem(row);
        const bool collinear = variable->multiCollinearityCountForCoefficientSet(set) > 0;
        // Compares two truths, so it fails both when a marked variable is not red and when an
        // unmarked one is.
        EXPECT_EQ(row.data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red), collinear)
            << variable->name().toStdString();
        EXPECT_EQ(explanatoryCell(row, "variable"), variable->name());
    }
    const QModelIndex smokeRow = pane->explanatory->itemOfVariable(smoke);
    // A regressor outside the collinear pair must keep its normal colour, which rules out an
    // outline that turns red as a whole.
    EXPECT_NE(smokeRow.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    keepPicture(&pane->widget, QStringLiteral("model_outlines_collinear.png"));
}

TEST_F(LogitOutlines, EnabledCheckBoxesIncludeVariablesAndTheConstant)
{
    const QModelIndex smokeRow = pane->explanatory->itemOfVariable(smoke);
    const QModelIndex check = smokeRow.siblingAtColumn(0);
    EXPECT_EQ(check.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Goes through setData, the route a click on the check box takes in Qt, so the change to the
    // model and the new fit both follow from the edit itself.
    EXPECT_TRUE(pane->explanatory->setData(check, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(smoke->is_included());
    EXPECT_FALSE(model->needs_regression()) << "the window refit after the change";
    // Looked up again because the edit led to a new fit and a refreshed outline, and Qt does not
    // promise that a plain QModelIndex survives changes to its model.
    const QModelIndex smokeAgain = pane->explanatory->itemOfVariable(smoke);
    EXPECT_EQ(explanatoryCell(smokeAgain, "p-value"), QStringLiteral("-"));
    const QModelIndex constant = pane->explanatory->index(pane->explanatory->rowCount() - 1, 0);
    EXPECT_TRUE(pane->explanatory->setData(constant.siblingAtColumn(0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model->include_constant());
    // A category row takes no edit.
    pane->explanatoryView->expandAll();
    // The "2" row is an estimate of race and not a variable of its own. Single categories cannot
    // be left out of the fit here, so setData must return false.
    EXPECT_FALSE(pane->explanatory->setData(explanatoryRow(QStringLiteral("2")).siblingAtColumn(0), Qt::Unchecked,
                                            Qt::CheckStateRole));
}

TEST_F(LogitOutlines, SelectingRowsMakesTheActiveVariableAndEstimate)
{
    pane->explanatoryView->expandAll();
    // The counter runs from the fixture's start, so the test compares it with this reading and not
    // with a fixed number.
    const int before = pane->coefficientRefreshes;
    const QModelIndex category = explanatoryRow(QStringLiteral("3"));
    pane->explanatoryView->selectionModel()->select(category, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    // Selecting a category does two things: its parent variable becomes active, and within that
    // variable the category's estimate does.
    EXPECT_EQ(model->active_explanatory_variable(), race);
    ASSERT_TRUE(race->active_estimate());
    EXPECT_EQ(race->active_estimate()->longValue(), QStringLiteral("3"));
    // Exactly one refresh for one selection; setting the variable and then the estimate must not
    // refresh the coefficients twice.
    EXPECT_EQ(pane->coefficientRefreshes, before + 1);
    pane->explanatoryView->selectionModel()->select(pane->explanatory->itemOfVariable(smoke),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(model->active_explanatory_variable(), smoke);
    EXPECT_EQ(pane->explanatory->selectedExplanatoryVariables(), (QList<DSExplanatoryVariable *>{smoke}));
    // The constant's row leaves no active variable.
    pane->explanatoryView->selectionModel()->select(pane->explanatory->index(pane->explanatory->rowCount() - 1, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(model->active_explanatory_variable(), nullptr);
}

TEST_F(LogitOutlines, ExplanatoryDropReordersAndDeleteSelectsTheNeighbour)
{
    // age, lwt, race, smoke, age x lwt: age dropped at 3 lands after race.
    QMimeData *data = pane->explanatory->mimeData({pane->explanatory->index(0, 0)});
    ASSERT_TRUE(data);
    // The payload is the dragged variable's position as text, here 0 for age, so it is meaningful
    // only while the order stays as it was when the drag began.
    EXPECT_EQ(data->data(QString::fromLatin1(DSExplanatoryOutlineDelegate::k_explanatoryType)), QByteArray("0"));
    // The constant is row 5, so 6 would be the place below it. A row of -1 with a valid parent is
    // how Qt reports a drop onto a row, and variables can only be dropped between rows.
    EXPECT_FALSE(pane->explanatory->canDropMimeData(data, Qt::MoveAction, 6, 0, {})) << "never after the constant";
    EXPECT_FALSE(pane->explanatory->canDropMimeData(data, Qt::MoveAction, -1, 0, pane->explanatory->index(1, 0)));
    // The target counts rows as they stand before the move: 3 is the gap between race and smoke.
    // Once age is taken out of place 0 it lands at index 2.
    ASSERT_TRUE(pane->explanatory->dropMimeData(data, Qt::MoveAction, 3, 0, {}));
    // mimeData returns a new object that belongs to the caller. Outside a real drag there is no
    // QDrag to take it over.
    delete data;
    EXPECT_EQ(explanatoryOrder(), (QStringList{QStringLiteral("lwt"), QStringLiteral("race"), QStringLiteral("age"),
                                               QStringLiteral("smoke"), interaction->name()}));
    EXPECT_EQ(pane->explanatory->selectedExplanatoryVariables(), (QList<DSExplanatoryVariable *>{age}));
    // A drag with an estimate row writes nothing.
    pane->explanatoryView->expandAll();
    EXPECT_EQ(pane->explanatory->mimeData({explanatoryRow(QStringLiteral("2"))}), nullptr);
    // Delete on the last variable makes the one before it active.
    pane->explanatoryView->selectionModel()->select(pane->explanatory->itemOfVariable(interaction),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The view decides from its selection whether Delete applies. It accepts the command for a
    // variable and, at the end of this test, refuses it for the constant.
    ASSERT_TRUE(pane->explanatoryView->respondsToDelete());
    QTest::keyClick(pane->explanatoryView, Qt::Key_Delete);
    EXPECT_EQ(explanatoryOrder().size(), 4);
    EXPECT_EQ(model->active_explanatory_variable(), smoke);
    // The constant's row does not take the command.
    pane->explanatoryView->selectionModel()->select(pane->explanatory->index(pane->explanatory->rowCount() - 1, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(pane->explanatoryView->respondsToDelete());
}

// A model with age and smoke as regressors and five linear outcomes in the order low, lwt, race,
// lwt, low. Column names repeat on purpose, so the tests have to tell outcomes apart by pointer or
// position. Nothing is fitted in SetUp.
class OutcomeDrops : public ModelOutlineTest
{
protected:
    void SetUp() override
    {
        ModelOutlineTest::SetUp();
        if (HasFatalFailure())
            return;
        columnsFrom("model_outlines_birthwt.csv");
        newModel();
        addVariable("age");
        addVariable("smoke");
        // Skips the two names already used as regressors, which leaves low, lwt and race.
        for (const char *name : {"low", "age", "lwt", "race", "smoke"})
            if (std::string(name) != "age" && std::string(name) != "smoke")
                addOutcome(name, DSOutcomeModelLinear, false);
        // Five outcomes: three columns and two more of the same columns.
        addOutcome("lwt", DSOutcomeModelLinear, false);
        addOutcome("low", DSOutcomeModelLinear, false);
        // Pending changes are processed before the refresh so that the outline is built from the
        // finished model, with all five outcomes in place.
        document->managedObjectContext()->processPendingChanges();
        pane->refreshView(nullptr);
    }

    // Drops outcome rows (by position) at the index.
    void dropOutcomes(const QList<int> &rows, int at)
    {
        QModelIndexList items;
        for (int row : rows)
            items.append(pane->outcomes->index(row, 0));
        // The caller owns the object that mimeData returns, so the unique_ptr frees it even when
        // an ASSERT leaves this function early.
        std::unique_ptr<QMimeData> data(pane->outcomes->mimeData(items));
        ASSERT_TRUE(data);
        // An invalid parent together with a row number means a drop between top-level rows. A
        // failing ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_TRUE(pane->outcomes->canDropMimeData(data.get(), Qt::MoveAction, at, 0, {}));
        ASSERT_TRUE(pane->outcomes->dropMimeData(data.get(), Qt::MoveAction, at, 0, {}));
    }
};

struct OutcomeDropCase
{
    QList<int> dragged;
    int at;
    // Entry i is the position, before the drop, of the outcome that ends up at place i.
    QList<int> order;
};

TEST_F(OutcomeDrops, ReorderAsTheDropSays)
{
    // For {0, 2} dropped at 4, taking out 0 and 2 leaves 1, 3, 4, and the pair goes in ahead of 4:
    // 1, 3, 0, 2, 4. The dragged rows keep their order among themselves. 5 is the place after the
    // last row, and the last two cases change nothing.
    const OutcomeDropCase cases[] = {
        {{0, 2}, 4, {1, 3, 0, 2, 4}},
        {{0}, 3, {1, 2, 0, 3, 4}},
        {{3}, 0, {3, 0, 1, 2, 4}},
        {{4}, 5, {0, 1, 2, 3, 4}},
        {{1, 2}, 2, {0, 1, 2, 3, 4}},
    };
    for (const OutcomeDropCase &c : cases) {
        // Read anew for every case, because the drops accumulate on one model and each expected
        // order is relative to the state just before it.
        const QList<DSOutcomeVariable *> before = model->sortedOutcomeVariables();
        dropOutcomes(c.dragged, c.at);
        const QList<DSOutcomeVariable *> after = model->sortedOutcomeVariables();
        ASSERT_EQ(after.size(), 5);
        QList<int> order;
        for (DSOutcomeVariable *outcome : after)
            order.append(int(before.indexOf(outcome)));
        EXPECT_EQ(order, c.order) << "drag of " << c.dragged.size() << " at " << c.at;
        // The moved rows are selected; one dragged to its own place stays.
        QList<DSOutcomeVariable *> selected;
        // For {1, 2} dropped at 2, row 2 equals the target and is left out, so only the outcome
        // from row 1 is expected in the selection. In the other cases no dragged row equals the
        // target, and all of them are expected.
        for (int row : c.dragged)
            if (row != c.at)
                selected.append(before[row]);
        EXPECT_EQ(pane->outcomes->selectedOutcomeVariables(), selected);
    }
}

TEST_F(OutcomeDrops, ExplanatoryVariableDroppedBecomesAnOutcome)
{
    // Both variables dragged; only the first (age) converts.
    std::unique_ptr<QMimeData> data(
        pane->explanatory->mimeData({pane->explanatory->index(0, 0), pane->explanatory->index(1, 0)}));
    ASSERT_TRUE(data);
    EXPECT_FALSE(pane->outcomes->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, pane->outcomes->index(0, 0)));
    ASSERT_TRUE(pane->outcomes->canDropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));
    ASSERT_TRUE(pane->outcomes->dropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));
    // age goes in at index 1, between low and lwt, and the five earlier outcomes keep their order
    // around it.
    EXPECT_EQ(outcomeOrder(), (QStringList{QStringLiteral("low"), QStringLiteral("age"), QStringLiteral("lwt"),
                                           QStringLiteral("race"), QStringLiteral("lwt"), QStringLiteral("low")}));
    // The variable is moved and not copied: age leaves the regressors, and smoke, dragged along
    // with it, stays one.
    EXPECT_EQ(explanatoryOrder(), QStringList{QStringLiteral("smoke")});
    EXPECT_EQ(model->active_outcome()->name(), QStringLiteral("age"));
    EXPECT_TRUE(model->active_outcome()->is_expanded());
    // An interaction cannot become an outcome.
    auto *smoke = dynamic_cast<DSExplanatoryColumnVariable *>(model->explanatoryVariableAtIndex(0));
    DSExplanatoryColumnVariable *lwt = addVariable("lwt");
    DSExplanatoryInteractionVariable *interaction = model->insertNewInteractionVariableWithInputs({smoke, lwt});
    model->insertExplanatoryVariable(interaction, 0);
    document->managedObjectContext()->processPendingChanges();
    pane->refreshView(nullptr);
    std::unique_ptr<QMimeData> product(pane->explanatory->mimeData({pane->explanatory->index(0, 0)}));
    ASSERT_TRUE(product);
    EXPECT_FALSE(pane->outcomes->canDropMimeData(product.get(), Qt::MoveAction, 0, 0, {}));
    // Nor can anything from outside the pane.
    QMimeData foreign;
    // The format is the pane's own, and "1" is the position of smoke, a column that could become
    // an outcome. The refusal must therefore come from where the data originates and not from its
    // format or content.
    foreign.setData(QString::fromLatin1(DSOutcomeOutlineDelegate::k_explanatoryType), "1");
    EXPECT_FALSE(pane->outcomes->canDropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
}

TEST_F(OutcomeDrops, CategoriesReorderWithinTheirOutcomeOnly)
{
    DSOutcomeVariable *race = model->outcomeVariableAtIndex(2);
    DSOutcomeVariable *low = model->outcomeVariableAtIndex(0);
    for (DSOutcomeVariable *outcome : {race, low}) {
        // Both the column and the outcome carry the categories setting. updateCategories comes
        // after them and the choice of model, so that the category rows are built from the final
        // settings.
        columns.at(outcome->name().toStdString())->setTreat_as_categories(true);
        outcome->setTreat_as_categories(true);
        outcome->setCategory_model(DSOutcomeModelMultinomialLogit);
        outcome->updateCategories();
    }
    pane->refreshView(nullptr);
    const QModelIndex raceRow = pane->outcomes->itemOfOutcome(race);
    ASSERT_EQ(pane->outcomes->rowCount(raceRow), 3);
    // Category 2 (value 3) to the front.
    std::unique_ptr<QMimeData> data(pane->outcomes->mimeData({pane->outcomes->index(2, 0, raceRow)}));
    ASSERT_TRUE(data);
    // race is the third outcome and the dragged category is its third, so both positions are 2.
    // Carrying the outcome's position lets the target tell its own categories from another
    // outcome's.
    EXPECT_EQ(data->data(QString::fromLatin1(DSOutcomeOutlineDelegate::k_categoriesType)), QByteArray("2:2"));
    EXPECT_FALSE(pane->outcomes->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, {})) << "between outcomes";
    EXPECT_FALSE(pane->outcomes->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, pane->outcomes->itemOfOutcome(low)))
        << "into another outcome";
    // Here the parent is race's row and the 0 is a place among its children, unlike the refused
    // drops above.
    ASSERT_TRUE(pane->outcomes->dropMimeData(data.get(), Qt::MoveAction, 0, 0, raceRow));
    QStringList order;
    for (qint64 i = 0; i < race->category_count(); ++i)
        order.append(race->categoryAtIndex(i)->formattedValue());
    EXPECT_EQ(order, (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
    // A mixed drag writes nothing.
    const QModelIndex raceAgain = pane->outcomes->itemOfOutcome(race);
    // An outcome and one of its categories are rows of different levels, which no single drop
    // could place, so mimeData returns null.
    EXPECT_EQ(pane->outcomes->mimeData({raceAgain, pane->outcomes->index(0, 0, raceAgain)}), nullptr);
}

// Qt's model tester watches the outcome outline through an edit, an
// insertion, a move, a removal and another model's outcomes: each step is
// announced as what it is, and only the last resets.
TEST_F(OutcomeDrops, TheOutlineAnnouncesWhatChangedUnderQtsModelTester)
{
    using Announced = DSModelTesterScope::Announced;
    DSModelTesterScope tester(pane->outcomes.get());
    // Checks that a step announced at least one change of its kind and no reset, then clears the
    // counts so that the next step starts at zero. The pointer to member picks which count to look
    // at.
    const auto expectAnnounced = [&](const char *what, int Announced::*count) {
        SCOPED_TRACE(what);
        EXPECT_GE(tester.announced().*count, 1);
        EXPECT_EQ(tester.announced().resets, 0);
        tester.clear();
    };

    columns.at("race")->setName(QStringLiteral("ethnicity"));
    document->managedObjectContext()->processPendingChanges();
    pane->refreshView(nullptr);
    EXPECT_EQ(outcomeCell(pane->outcomes->index(2, 0), "variable"), QStringLiteral("ethnicity"));
    expectAnnounced("a column renamed", &Announced::changed);

    std::unique_ptr<QMimeData> data(pane->explanatory->mimeData({pane->explanatory->index(0, 0)}));
    ASSERT_TRUE(data);
    ASSERT_TRUE(pane->outcomes->dropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));
    EXPECT_EQ(pane->outcomes->rowCount(), 6);
    EXPECT_EQ(outcomeCell(pane->outcomes->index(1, 0), "variable"), QStringLiteral("age"));
    expectAnnounced("a variable dropped in", &Announced::inserted);

    // The rows are now low, age, lwt, race, lwt, low. Moving the first to the gap before race
    // gives age, lwt, low, race, lwt, low, so low is found at index 2.
    dropOutcomes({0}, 3);
    EXPECT_EQ(outcomeCell(pane->outcomes->index(2, 0), "variable"), QStringLiteral("low"));
    expectAnnounced("an outcome dragged down", &Announced::moved);

    pane->outcomeView->selectionModel()->select(pane->outcomes->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(pane->outcomeView, Qt::Key_Delete);
    EXPECT_EQ(pane->outcomes->rowCount(), 5);
    expectAnnounced("an outcome deleted", &Announced::removed);

    // The outline is refreshed only after the new model has its outcome, so the switch costs a
    // single reset. Resets were cleared after the deletion, which makes the expected count exactly
    // 1.
    newModel();
    addOutcome("lwt", DSOutcomeModelLinear, false);
    document->managedObjectContext()->processPendingChanges();
    pane->refreshView(nullptr);
    EXPECT_EQ(pane->outcomes->rowCount(), 1);
    EXPECT_EQ(tester.announced().resets, 1);
    EXPECT_TRUE(tester.failures().isEmpty()) << tester.failureText();
}

TEST_F(OutcomeDrops, DeleteMakesTheNeighbourActive)
{
    // Taken before any deletion, so that the expected neighbour can still be named by its old
    // position.
    QList<DSOutcomeVariable *> outcomes = model->sortedOutcomeVariables();
    pane->outcomeView->selectionModel()->select(pane->outcomes->index(4, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Calls the command directly, whereas the loop below reaches it through the Delete key; both
    // routes have to work. Removing the last row, 4, leaves no row after it, so the one before
    // becomes active.
    pane->outcomeView->delete_();
    EXPECT_EQ(model->sortedOutcomeVariables().size(), 4);
    EXPECT_EQ(model->active_outcome(), outcomes[3]);
    // Removes the first row each time, down to a model with no outcomes, where the active outcome
    // has to become null and not stay on a deleted object.
    for (int left = 4; left > 0; --left) {
        pane->outcomeView->selectionModel()->select(pane->outcomes->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(pane->outcomeView, Qt::Key_Delete);
    }
    EXPECT_TRUE(model->sortedOutcomeVariables().isEmpty());
    EXPECT_EQ(model->active_outcome(), nullptr);
}

TEST_F(ModelOutlineTest, MultinomialOutlinesShowEveryCategoryAndJointTests)
{
    columnsFrom("model_outlines_birthwt.csv");
    newModel();
    addVariable("age");
    addVariable("lwt");
    addVariable("smoke");
    DSOutcomeVariable *outcome = addOutcome("race", DSOutcomeModelMultinomialLogit, true);
    // The expanded state is kept on the outcome itself, and the view must take it over when the
    // model is shown, as isExpanded confirms below.
    outcome->setIs_expanded(true);
    showModel();
    const QModelIndex row = pane->outcomes->index(0, 0);
    ASSERT_EQ(pane->outcomes->rowCount(row), 3);
    EXPECT_TRUE(pane->outcomeView->isExpanded(row));
    // The base category (the first) is grey; the others not.
    const QModelIndex base = pane->outcomes->index(0, 0, row);
    EXPECT_EQ(base.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::lightGray));
    EXPECT_NE(pane->outcomes->index(1, 0, row).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::lightGray));
    // No category chosen: all sets, joint p-values and no coefficients.
    ASSERT_EQ(outcome->active_coefficient_set(), -1);
    const QModelIndex age = pane->explanatory->index(0, 0);
    EXPECT_EQ(explanatoryCell(age, "coefficient"), QStringLiteral("-"));
    EXPECT_FALSE(std::isnan(explanatoryValue(age, "p-value").toDouble()));
    model->setPrimitiveValue(qlonglong(0x7F | 0x200), QStringLiteral("explanatory_table_column_mask"));
    model->setPrimitiveValue(qlonglong(0xFF), QStringLiteral("outcome_table_column_mask"));
    pane->refreshView(nullptr);
    keepPicture(&pane->widget, QStringLiteral("model_outlines_multinomial_all_sets.png"));
    // Choosing a category shows its coefficients and their pictures.
    pane->outcomeView->selectionModel()->select(pane->outcomes->index(2, 0, pane->outcomes->index(0, 0)),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(model->active_outcome(), outcome);
    ASSERT_TRUE(outcome->active_category());
    // Row 2 is the third category and not the base, so it has a coefficient set of its own to
    // show.
    EXPECT_NE(outcome->active_coefficient_set(), -1);
    const QModelIndex ageAgain = pane->explanatory->index(0, 0);
    EXPECT_FALSE(std::isnan(explanatoryValue(ageAgain, "coefficient").toDouble()));
    const QImage picture = explanatoryValue(ageAgain, "preview").value<QImage>();
    // The image holds 210 × 26 pixels for an area of 105 × 13, a device pixel ratio of 2, which
    // keeps it sharp on high-density screens.
    EXPECT_EQ(picture.size(), QSize(210, 26));
    EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(105, 13));
    keepPicture(&pane->widget, QStringLiteral("model_outlines_multinomial.png"));
}

TEST_F(ModelOutlineTest, CoxOutlinesShowHazardRatiosWithoutConstant)
{
    columnsFrom("model_outlines_veteran.csv");
    newModel();
    addVariable("karno");
    addVariable("age");
    DSOutcomeVariable *outcome = addOutcome("time", DSOutcomeModelCox, false);
    DSColumnCondition *condition = DSColumnCondition::insertNewConditionForColumn(
        columns.at("status"), DSPredicateValue::fromNumber(0), outcome->managedObjectContext());
    condition->setOperatorType(4);
    condition->setIndex(0);
    // Ties the condition on status to this outcome's censoring. The condition, its predicate type
    // and the switch that applies it must all be set before showModel, or the fit would not take
    // the censoring into account.
    condition->setOwner_outcome_right_censoring(outcome);
    outcome->setRight_censoring_predicate_type(1);
    outcome->setApply_right_censoring(true);
    // The same switch serves the Cox model: what a logit reports as odds ratios appears here as
    // hazard ratios.
    model->setReport_odds_ratios(true);
    model->setPrimitiveValue(qlonglong(0x7F | 0x200), QStringLiteral("explanatory_table_column_mask"));
    model->setPrimitiveValue(qlonglong(0xFF), QStringLiteral("outcome_table_column_mask"));
    showModel();
    const QModelIndex row = pane->outcomes->index(0, 0);
    EXPECT_EQ(outcomeCell(row, "variable"), QStringLiteral("time"));
    // A single number, where the logit's row shows events over total.
    EXPECT_EQ(outcomeCell(row, "observations"), QStringLiteral("137"));
    // Matches "μs", "ms" and "s" alike, since the time a fit takes differs from run to run.
    EXPECT_TRUE(outcomeCell(row, "running-time").endsWith(QLatin1String("s")));
    const QModelIndex karno = pane->explanatory->index(0, 0);
    // A hazard ratio: e to the coefficient.
    const DSRegressionEstimate *estimate = DSExplanatoryOutlineDelegate::estimateForExplanatoryVariable(
        pane->explanatory->variableOfItem(karno));
    const double b = estimate->coefficientForCoefficientSet(outcome->active_coefficient_set());
    // The expected value comes from the estimate's own coefficient, so this checks the conversion
    // alone and does not compare the fit with R.
    EXPECT_NEAR(explanatoryValue(karno, "coefficient").toDouble(), std::exp(b), 1e-12);
    EXPECT_LT(explanatoryValue(karno, "coefficient").toDouble(), 1) << "a higher score lowers the hazard";
    EXPECT_EQ(explanatoryValue(karno, "significance").toInt(), 3);
    EXPECT_EQ(explanatoryValue(karno, "preview").value<QImage>().size(), QSize(210, 26));
    // No constant is estimated, so the outline has no row for one; no R²
    // defined.
    ASSERT_EQ(pane->explanatory->rowCount(), 2);
    EXPECT_EQ(explanatoryCell(pane->explanatory->index(1, 0), "variable"), QStringLiteral("age"));
    EXPECT_FALSE(pane->explanatory->isConstantItem(pane->explanatory->index(1, 0)));
    EXPECT_EQ(outcomeCell(row, "unadjusted-r-squared"), QStringLiteral("-"));
    keepPicture(&pane->widget, QStringLiteral("model_outlines_cox.png"));
}
