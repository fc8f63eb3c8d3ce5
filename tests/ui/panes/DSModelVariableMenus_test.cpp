// The model variable menus on the selections of the model pane's outlines:
// which items each selection enables, what each command changes in the
// model, the Column menu's Include in Model from a real window, and the
// prediction-distribution and stratum menus.
#include "model_outline_support.h"
#include "tests/support/ds_model_tester.h"

#include "model/DSColumnCategory.h"
#include "model/DSTextDataColumn.h"
#include "regression/DSPrediction.h"
#include "ui/menus/DSColumnIncludeInModelMenuDelegate.h"
#include "ui/panes/DSModelExplanatoryVariableMenuDelegate.h"
#include "ui/panes/DSModelOutcomeVariableMenuDelegate.h"
#include "ui/panes/DSModelPredictionDistributionMenuDelegate.h"
#include "ui/panes/DSPredictionStratumMenuDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSDocumentController.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

namespace {

// Flattens a menu into one list of strings, with each separator as "-", so that a single
// comparison checks the titles, their order and the grouping.
QStringList titlesOf(QMenu *menu)
{
    QStringList titles;
    for (QAction *item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

} // namespace

// Builds one model with six explanatory variables and one outcome, shows it in the pane, and makes
// the two variable menus on the document. A test then selects rows through the helpers, passes a
// menu through opened so that its items match the selection, triggers an item and reads the model.
// The outline has seven rows at the start: the six variables and the constant.
class ModelVariableMenus : public ModelOutlineTest
{
protected:
    void SetUp() override
    {
        // The base fixture supplies the document, the table and the pane used below, so it has to
        // run first.
        ModelOutlineTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the lines below would run on objects that were never made.
        if (HasFatalFailure())
            return;
        columnsFrom("model_outlines_birthwt.csv");
        std::vector<const char *> texts;
        // The text column cycles through three values by row: rows 0, 1, 2 and 3 get a, b, c and
        // a.
        for (qint64 row = 0; row < table->num_records(); ++row)
            texts.push_back(row % 3 == 0 ? "a" : row % 3 == 1 ? "b" : "c");
        letters = addTextColumn(table, QStringLiteral("letters"), texts);
        newModel();
        age = addVariable("age");
        lwt = addVariable("lwt");
        // The second argument makes race categorical, so the fixture holds a numeric, a
        // categorical, a text and an interaction variable for the menu cases.
        race = addVariable("race", true);
        smoke = addVariable("smoke");
        letter = model->insertNewExplanatoryVariableWithColumn(letters);
        interaction = model->insertNewInteractionVariableWithInputs({age, smoke});
        // The index is the list's size less one, which is its last position once the list counts
        // the new interaction.
        model->insertExplanatoryVariable(interaction, model->sortedExplanatoryVariables().size() - 1);
        low = addOutcome("low", DSOutcomeModelLogit, true);
        // The pane has to show the model before a test can select rows, because the selection
        // helpers ask the outlines for the items of these variables.
        showModel();
        explanatoryMenu = std::make_unique<DSModelExplanatoryVariableMenuDelegate>(document.get());
        outcomeMenu = std::make_unique<DSModelOutcomeVariableMenuDelegate>(document.get());
        // The unique_ptr takes ownership of the returned menu, which is made without a parent to
        // delete it.
        explanatoryQMenu.reset(explanatoryMenu->makeVariableMenu(nullptr));
        outcomeQMenu.reset(outcomeMenu->makeVariableMenu(nullptr));
    }

    void TearDown() override
    {
        // The menus go before the delegates that made them, and both go before the base TearDown.
        // The delegates were built on the document's pointer, so none should be left once the base
        // fixture starts taking its objects down.
        explanatoryQMenu.reset();
        outcomeQMenu.reset();
        explanatoryMenu.reset();
        outcomeMenu.reset();
        ModelOutlineTest::TearDown();
    }

    // Selects the variables' rows through the view's own selection model, then checks that the
    // delegate reports the same list. The comparison includes order, so callers pass the variables
    // in the order the delegate returns them. An empty list clears the selection.
    void selectVariables(const QList<DSExplanatoryVariable *> &variables)
    {
        QItemSelection selection;
        for (DSExplanatoryVariable *variable : variables) {
            const QModelIndex item = pane->explanatory->itemOfVariable(variable);
            // The range runs from the item to the last column of its row, so the whole row is
            // selected.
            selection.select(item, item.siblingAtColumn(pane->explanatory->columnCount() - 1));
        }
        pane->explanatoryView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(DSExplanatoryOutlineDelegate::selectedExplanatoryVariables(document.get()), variables);
    }

    // The same steps for the outcome outline: whole rows replace the former selection, and the
    // delegate has to report the outcomes in the order given.
    void selectOutcomes(const QList<DSOutcomeVariable *> &outcomes)
    {
        QItemSelection selection;
        for (DSOutcomeVariable *outcome : outcomes) {
            const QModelIndex item = pane->outcomes->itemOfOutcome(outcome);
            selection.select(item, item.siblingAtColumn(pane->outcomes->columnCount() - 1));
        }
        pane->outcomeView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(DSOutcomeOutlineDelegate::selectedOutcomeVariables(document.get()), outcomes);
    }

    // Finds the item by its title and opens its submenu, so the entries read are those for the
    // current selection. The title must belong to an item that has a submenu, because the result
    // is used directly.
    QMenu *submenu(QMenu *menu, const char *title) { return opened(itemTitled(menu, QString::fromLatin1(title))->menu()); }

    // TearDown does not delete the objects behind these plain pointers; it resets just the menus
    // and delegates held by unique_ptr below.
    DSTextDataColumn *letters = nullptr;
    DSExplanatoryColumnVariable *age = nullptr, *lwt = nullptr, *race = nullptr, *smoke = nullptr, *letter = nullptr;
    DSExplanatoryInteractionVariable *interaction = nullptr;
    DSOutcomeVariable *low = nullptr;
    std::unique_ptr<DSModelExplanatoryVariableMenuDelegate> explanatoryMenu;
    std::unique_ptr<DSModelOutcomeVariableMenuDelegate> outcomeMenu;
    std::unique_ptr<QMenu> explanatoryQMenu, outcomeQMenu;
};

// One selection and the state the menu should have for it. The flags in enabled follow the order
// of the titles array in the test, so the two must be changed together.
struct ExplanatoryMenuCase
{
    // Printed when an expectation fails, to tell the cases apart.
    const char *name;
    // Keys of the byName map in the test, not column pointers, because the table of cases names
    // its variables by text.
    std::vector<const char *> selected;
    // remove, treat, omitted, higher, interaction
    std::array<bool, 5> enabled;
    // Mixed stands for a selection that holds both categorical and numeric variables.
    DSStatDocumentMenuDelegate::ItemState treatState;
};

TEST_F(ModelVariableMenus, ExplanatoryItemsFollowTheSelection)
{
    // Removal needs just a selection. Omitted Category needs a single categorical variable, and
    // Higher Order Terms a single numeric one. A text column is categorical by nature, so its
    // Treat as Categories is on but disabled. An interaction can be removed and nothing else, and
    // two variables at once lose the three items that have submenus.
    const ExplanatoryMenuCase cases[] = {
        {"numeric", {"age"}, {true, true, false, true, true}, DSStatDocumentMenuDelegate::Off},
        {"categorical", {"race"}, {true, true, true, false, true}, DSStatDocumentMenuDelegate::On},
        {"mixed", {"age", "race"}, {true, true, false, false, false}, DSStatDocumentMenuDelegate::Mixed},
        {"text", {"letters"}, {true, false, true, false, true}, DSStatDocumentMenuDelegate::On},
        {"interaction", {"interaction"}, {true, false, false, false, false}, DSStatDocumentMenuDelegate::Off},
        {"none", {}, {false, false, false, false, false}, DSStatDocumentMenuDelegate::Off},
    };
    // The key "letters" leads to the explanatory variable letter, not to the text column of the
    // fixture. A key missing here makes at() throw.
    const std::map<std::string, DSExplanatoryVariable *> byName = {
        {"age", age}, {"race", race}, {"letters", letter}, {"interaction", interaction}};
    for (const ExplanatoryMenuCase &c : cases) {
        QList<DSExplanatoryVariable *> selected;
        for (const char *name : c.selected)
            selected.append(byName.at(name));
        selectVariables(selected);
        // The same menu object serves all cases, so it is opened again after every selection to
        // bring its items up to date.
        opened(explanatoryQMenu.get());
        const char *titles[] = {"Remove from Model", "Treat as Categories", "Set Omitted Category",
                                "Higher Order Terms", "Interact With Variable"};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(itemTitled(explanatoryQMenu.get(), QString::fromLatin1(titles[k]))->isEnabled(),
                      c.enabled[size_t(k)])
                << c.name << ": " << titles[k];
        EXPECT_EQ(DSStatDocumentMenuDelegate::stateOfItem(itemTitled(explanatoryQMenu.get(), QStringLiteral("Treat as Categories"))),
                  c.treatState)
            << c.name;
    }
}

// From the mixed state the command switches everything on instead of flipping each variable: race,
// already categorical, stays so, and age joins it.
TEST_F(ModelVariableMenus, TreatAsCategoriesFromMixedMakesBothCategorical)
{
    selectVariables({age, race});
    opened(explanatoryQMenu.get());
    itemTitled(explanatoryQMenu.get(), QStringLiteral("Treat as Categories"))->trigger();
    EXPECT_TRUE(race->treat_as_categories());
    EXPECT_TRUE(age->treat_as_categories());
    // The flag alone is not enough; age must also have its categories built, since the refit below
    // needs them.
    EXPECT_TRUE(age->hasCategories());
    EXPECT_GE(pane->resultsRebuilds, 1);
    // The command has refitted the model by the time trigger returns, so no regression is left
    // pending.
    EXPECT_FALSE(model->needs_regression()) << "the window refit the model";
}

TEST_F(ModelVariableMenus, RemoveFromModelActivatesTheNeighbour)
{
    // A copy taken before the removal, so that the positions of the former list can still be named
    // afterwards. With six variables the last is at 5, and the one expected to become active is at
    // 4.
    const QList<DSExplanatoryVariable *> all = model->sortedExplanatoryVariables();
    selectVariables({all.last()});
    opened(explanatoryQMenu.get());
    itemTitled(explanatoryQMenu.get(), QStringLiteral("Remove from Model"))->trigger();
    EXPECT_EQ(model->sortedExplanatoryVariables().size(), all.size() - 1);
    EXPECT_EQ(model->active_explanatory_variable(), all[all.size() - 2]);
    // Removing every variable leaves none active.
    for (DSExplanatoryVariable *variable : model->sortedExplanatoryVariables()) {
        selectVariables({variable});
        // Calls the command directly with no sender, without going through the menu item.
        explanatoryMenu->removeExplanatoryVariableFromModel(nullptr);
    }
    EXPECT_TRUE(model->sortedExplanatoryVariables().isEmpty());
    EXPECT_EQ(model->active_explanatory_variable(), nullptr);
}

TEST_F(ModelVariableMenus, InteractionIsListedRightAfterItsVariable)
{
    selectVariables({lwt});
    QMenu *others = submenu(explanatoryQMenu.get(), "Interact With Variable");
    // The list leaves out lwt itself and the interaction already in the model, which leaves the
    // four other column variables.
    EXPECT_EQ(titlesOf(others), (QStringList{QStringLiteral("age"), QStringLiteral("race"), QStringLiteral("smoke"),
                                             QStringLiteral("letters")}));
    itemTitled(others, QStringLiteral("race"))->trigger();
    // The order was age, lwt, race and so on. The new interaction of lwt and race takes position
    // 2, directly after lwt, and race moves from 2 to 3.
    const QList<DSExplanatoryVariable *> order = model->sortedExplanatoryVariables();
    ASSERT_GE(order.size(), 3);
    EXPECT_EQ(order[1], lwt);
    auto *made = dynamic_cast<DSExplanatoryInteractionVariable *>(order[2]);
    ASSERT_TRUE(made);
    EXPECT_EQ(model->active_explanatory_variable(), made);
    EXPECT_EQ(order[3], race) << "the variables after lwt moved down one";
}

// Qt's model tester watches the explanatory outline through a user's
// session: each step is announced as what it is, the constant's row stays
// the last row through them (the view keeps its index), and only another
// model's variables reset.
TEST_F(ModelVariableMenus, TheExplanatoryOutlineAnnouncesEachStep)
{
    using Announced = DSModelTesterScope::Announced;
    DSExplanatoryOutlineDelegate *outline = pane->explanatory.get();
    DSModelTesterScope tester(outline);
    // Qt keeps a persistent index on its row as rows are inserted, moved or removed, provided the
    // model announces these steps. A reset would invalidate it, so a constant that is still valid
    // shows that the outline was updated in place.
    const QPersistentModelIndex constant = outline->index(outline->rowCount() - 1, 0);
    ASSERT_TRUE(outline->isConstantItem(constant));
    // Checks one step: the kind of announcement, given as a pointer to a member of Announced, then
    // the row count and the constant's place. The count includes the constant, so six variables
    // make 7 rows.
    const auto expectStep = [&](const char *what, int Announced::*kind, int rows) {
        tester.expectStep(what, kind);
        EXPECT_EQ(outline->rowCount(), rows) << what;
        EXPECT_TRUE(outline->isConstantItem(constant)) << what;
        EXPECT_EQ(constant.row(), outline->rowCount() - 1) << what;
    };

    columns.at("lwt")->setName(QStringLiteral("weight"));
    // The name is set directly on the column, not through a control, so the pending changes are
    // processed and the document refreshed here before the cell is read.
    context->processPendingChanges();
    document->refreshView(nullptr);
    EXPECT_EQ(explanatoryCell(outline->itemOfVariable(lwt), "variable"), QStringLiteral("weight"));
    expectStep("a column renamed", &Announced::changed, 7);

    selectVariables({lwt});
    itemTitled(submenu(explanatoryQMenu.get(), "Interact With Variable"), QStringLiteral("race"))->trigger();
    // Row 0 is age, row 1 the renamed lwt and row 2 the new interaction, which brings the outline
    // to 8 rows.
    EXPECT_TRUE(dynamic_cast<DSExplanatoryInteractionVariable *>(outline->variableOfItem(outline->index(2, 0))));
    expectStep("an interaction made", &Announced::inserted, 8);

    // age, weight, weight x race, race, ...: age dropped at 3 lands after
    // the interaction.
    std::unique_ptr<QMimeData> data(outline->mimeData({outline->itemOfVariable(age)}));
    ASSERT_TRUE(data);
    // The drop row is counted while age is still at row 0. Dropping at 3 means before race; once
    // age has left the top, the rows above race move up by one and age ends at row 2.
    ASSERT_TRUE(outline->dropMimeData(data.get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(outline->variableOfItem(outline->index(2, 0)), age);
    // The selection has to follow the dragged variable to its new row.
    EXPECT_EQ(outline->selectedExplanatoryVariables(), QList<DSExplanatoryVariable *>{age});
    expectStep("a variable dragged down", &Announced::moved, 8);

    selectVariables({letter});
    // The key goes to the view itself, so this covers the keyboard's path to removal instead of
    // the menu's. Seven variables become six, and with the constant 7 rows remain.
    QTest::keyClick(pane->explanatoryView, Qt::Key_Delete);
    EXPECT_EQ(model->sortedExplanatoryVariables().size(), 6);
    expectStep("a variable deleted", &Announced::removed, 7);

    // Another model replaces all rows: age and the constant make 2.
    newModel();
    addVariable("age");
    addOutcome("low", DSOutcomeModelLogit, true);
    showModel();
    EXPECT_EQ(outline->variableOfItem(outline->index(0, 0)), model->explanatoryVariableAtIndex(0));
    EXPECT_EQ(outline->rowCount(), 2);
    // The tester is asked directly instead of through the lambda above, because the lambda also
    // checks the persistent index of the constant, which does not survive a reset.
    tester.expectStep("another model", &Announced::resets);
}

TEST_F(ModelVariableMenus, OmittedCategoryAndPowersComeFromTheirSubmenus)
{
    selectVariables({race});
    QMenu *omitted = submenu(explanatoryQMenu.get(), "Set Omitted Category");
    EXPECT_EQ(titlesOf(omitted), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_TRUE(itemTitled(omitted, QStringLiteral("1"))->isChecked());
    itemTitled(omitted, QStringLiteral("3"))->trigger();
    // The stored value is the category's position counted from zero, so the category titled 3 is
    // stored as 2, while the title 1, checked before, stands for 0.
    EXPECT_EQ(race->omitted_category(), 2);
    EXPECT_FALSE(model->needs_regression());
    // An omitted third category: rows 1 and 2 now carry the estimates.
    pane->explanatoryView->expandAll();
    const QModelIndex raceRow = pane->explanatory->itemOfVariable(race);
    // The child rows follow the order of the categories, so child 2 is the omitted one. It shows a
    // dash because an omitted category has no estimate to test.
    EXPECT_EQ(explanatoryCell(pane->explanatory->index(2, 0, raceRow), "p-value"), QStringLiteral("-"));

    selectVariables({age});
    QMenu *powers = submenu(explanatoryQMenu.get(), "Higher Order Terms");
    EXPECT_EQ(titlesOf(powers), (QStringList{QStringLiteral("None (Linear)"), QStringLiteral("-"),
                                             QStringLiteral("(age)²  (Quadratic)"),
                                             QStringLiteral("(age)² + (age)³  (Cubic)"),
                                             QStringLiteral("(age)² + (age)³ + (age)⁴  (Quartic)"),
                                             QStringLiteral("(age)² + ... + (age)⁵  (Quintic)")}));
    EXPECT_TRUE(powers->actions().first()->isChecked());
    itemTitled(powers, QStringLiteral("(age)²  (Quadratic)"))->trigger();
    // The attribute counts the terms above the linear one: the quadratic choice adds the square
    // and stores 1. The same count gives the variable's row its single child below.
    EXPECT_EQ(age->higher_order_terms(), 1);
    // The variable row keeps the linear estimate and opens onto the square.
    const QModelIndex ageRow = pane->explanatory->itemOfVariable(age);
    EXPECT_EQ(pane->explanatory->rowCount(ageRow), 1);
    EXPECT_FALSE(std::isnan(explanatoryValue(ageRow, "coefficient").toDouble()));
    EXPECT_FALSE(std::isnan(explanatoryValue(pane->explanatory->index(0, 0, ageRow), "coefficient").toDouble()));
    // Two selected: the submenus come out empty.
    selectVariables({age, lwt});
    // Powers belong to one variable, so with two selected there is no title to build and nothing
    // to list.
    EXPECT_TRUE(submenu(explanatoryQMenu.get(), "Higher Order Terms")->actions().isEmpty());
}

TEST_F(ModelVariableMenus, OutcomeMenuEnablesBaseOnlyForOneMultinomialOutcome)
{
    // This local outcome hides the fixture's member race, which is the explanatory variable on the
    // same column.
    DSOutcomeVariable *race = addOutcome("race", DSOutcomeModelMultinomialLogit, true);
    // The new outcome needs its row in the outline before selectOutcomes can ask for its item, so
    // the changes are processed and the pane refreshed first.
    document->managedObjectContext()->processPendingChanges();
    pane->refreshView(nullptr);
    const std::pair<qint64, bool> models[] = {{DSOutcomeModelMultinomialLogit, true},
                                              {DSOutcomeModelOrderedLogit, false},
                                              {DSOutcomeModelOrderedProbit, false}};
    // The kind is changed on the same outcome and the menu opened again, so the model kind is the
    // one thing that differs between the turns. Duplicate stays enabled throughout.
    for (const auto &[code, base] : models) {
        race->setCategory_model(code);
        selectOutcomes({race});
        opened(outcomeQMenu.get());
        EXPECT_EQ(itemTitled(outcomeQMenu.get(), QStringLiteral("Base Outcome"))->isEnabled(), base) << code;
        EXPECT_TRUE(itemTitled(outcomeQMenu.get(), QStringLiteral("Duplicate"))->isEnabled());
    }
    // The loop ended on an ordered probit. Going back to the multinomial logit makes sure that
    // Base Outcome is disabled below because two outcomes are selected, not because of the kind.
    race->setCategory_model(DSOutcomeModelMultinomialLogit);
    selectOutcomes({low, race});
    opened(outcomeQMenu.get());
    EXPECT_FALSE(itemTitled(outcomeQMenu.get(), QStringLiteral("Base Outcome"))->isEnabled());
    EXPECT_EQ(DSStatDocumentMenuDelegate::stateOfItem(itemTitled(outcomeQMenu.get(), QStringLiteral("Treat as Categories"))),
              DSStatDocumentMenuDelegate::On);
    // The base outcome submenu: one item per category, the base checked.
    selectOutcomes({race});
    QMenu *bases = submenu(outcomeQMenu.get(), "Base Outcome");
    ASSERT_EQ(bases->actions().size(), 3);
    // Maps a category's position to its code in the data. The menu item carries the code, not the
    // position, and base_category stores the code as well, so both are compared through this
    // table.
    const std::vector<double> &lookup = race->category_lookup();
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(bases->actions()[i]->text(), race->categoryAtIndex(i)->formattedValue());
        EXPECT_EQ(bases->actions()[i]->data().toLongLong(), qint64(lookup[size_t(i)]));
        EXPECT_EQ(bases->actions()[i]->isChecked(), qint64(lookup[size_t(i)]) == race->base_category());
    }
    bases->actions()[2]->trigger();
    EXPECT_EQ(race->base_category(), qint64(lookup[2]));
    EXPECT_EQ(race->baseCategory()->formattedValue(), QStringLiteral("3"));
}

TEST_F(ModelVariableMenus, DuplicateOutcomePutsTheCopyAfterItAndActivatesIt)
{
    selectOutcomes({low});
    opened(outcomeQMenu.get());
    itemTitled(outcomeQMenu.get(), QStringLiteral("Duplicate"))->trigger();
    // The list is read again after the command: the source stays at 0 and its copy, with the same
    // name, follows at 1.
    const QList<DSOutcomeVariable *> outcomes = model->sortedOutcomeVariables();
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0], low);
    EXPECT_EQ(outcomes[1]->name(), QStringLiteral("low"));
    EXPECT_EQ(model->active_outcome(), outcomes[1]);
    EXPECT_EQ(outcomes[1]->model(), model);
    // Removing both leaves no active outcome.
    selectOutcomes(outcomes);
    opened(outcomeQMenu.get());
    itemTitled(outcomeQMenu.get(), QStringLiteral("Remove"))->trigger();
    EXPECT_TRUE(model->sortedOutcomeVariables().isEmpty());
    EXPECT_EQ(model->active_outcome(), nullptr);
}

// The condition of the distribution picture's menu; its items, enabled by
// it and by the picture's drawing, are tested from the window with the
// other pictures' menus (tests/ui/menus/DSPictureMenus_test.cpp).
TEST_F(ModelVariableMenus, PredictionDistributionExportsOnlyForProportionalHazards)
{
    DSModelPredictionDistributionMenuDelegate exports(document.get(), nullptr);
    EXPECT_FALSE(exports.showsPredictionDistribution()) << "a logit has no prediction distribution";
    // The fixture's outcome is a categorical logit. The Cox kind is stored in the cardinal
    // attribute, which counts for a numeric outcome, so the categories are switched off first.
    low->setTreat_as_categories(false);
    low->setCardinal_model(DSOutcomeModelCox);
    EXPECT_TRUE(exports.showsPredictionDistribution());
    // The outcome is still a Cox model here, so the answer changes through the table's model side
    // alone.
    table->setShowModel(false);
    EXPECT_FALSE(exports.showsPredictionDistribution()) << "the model side is not shown";
}

TEST_F(ModelVariableMenus, StratumPopUpFallsBackToTheFirstStratum)
{
    // A stratified Cox outcome: race has three values, so the valid strata are 0, 1 and 2.
    low->setTreat_as_categories(false);
    low->setCardinal_model(DSOutcomeModelCox);
    low->setStratification_column(columns.at("race"));
    low->setApply_stratification(true);
    auto *prediction = ds_object_cast<DSPrediction>(model->insertNewObjectOfEntity(QStringLiteral("DSPrediction")));
    model->insertPrediction(prediction, 0);
    prediction->setModel(model);
    prediction->setOutcome_variable(low);
    model->setActive_prediction(prediction);
    // A stratum outside the three that exist. Opening the menu below has to replace it with 0 and
    // show that stratum's title, 1, on the button.
    prediction->setOutcome_stratum(7);
    DSPredictionStratumMenuDelegate strata(document.get());
    QPushButton button;
    strata.setStratum_button(&button);
    std::unique_ptr<QMenu> menu(strata.makeMenu(nullptr));
    opened(menu.get());
    EXPECT_EQ(titlesOf(menu.get()), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(prediction->outcome_stratum(), 0);
    EXPECT_EQ(button.text(), QStringLiteral("1"));
    // The third item stands for stratum 2, since strata are stored from zero while their titles
    // are the column's values.
    menu->actions()[2]->trigger();
    EXPECT_EQ(prediction->outcome_stratum(), 2);
    EXPECT_EQ(button.text(), QStringLiteral("3"));
    // Without stratification nothing is listed and the stratum stays.
    low->setApply_stratification(false);
    // An empty list does not trigger the fallback: the stratum chosen before, 2, is kept and not
    // set to 0.
    opened(menu.get());
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_EQ(prediction->outcome_stratum(), 2);
}

TEST(ModelMenusOfTheWindow, IncludeInModelAndTheVariableSubmenus)
{
    // This is a plain TEST without the fixture, so the application, the locale and the host are
    // set up here, before the first window is made.
    ensureWindowTestApplication();
    // The default locale belongs to the whole process, so it is set back to the system's at the
    // end of the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ResultFormattersHost host;
    DSDocumentController controller(&host);
    DSStatDocumentWindow *document = controller.openUntitledDocument();
    ASSERT_TRUE(document);
    DSTable *table = document->active_table();
    std::map<std::string, DSNumericDataColumn *> columns;
    const auto data = columnsOf("model_outlines_birthwt.csv");
    // The number of rows comes from the first column and is set before the values are added; the
    // fixture's columns share one length.
    ds_object_cast<DSDataTable>(table)->setNum_records(qint64(data.begin()->second.size()));
    for (const auto &[name, values] : data)
        columns[name] = addNumericColumn(table, QString::fromStdString(name), values);
    // Two models, so that the submenu offers a choice and the test can show that the one not
    // chosen stays untouched.
    DSRegressionModel *first = addTestModel(table);
    DSRegressionModel *second = addTestModel(table);
    second->setName(QStringLiteral("Second"));
    document->managedObjectContext()->processPendingChanges();
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    // The command works on the columns selected in the document, so both are selected and the view
    // refreshed before the menu is opened.
    document->selectExistingColumns({columns.at("age"), columns.at("smoke")});
    document->refreshView(nullptr);
    ASSERT_EQ(document->clickedOrSelectedColumns().size(), 2);
    // Finds a menu of the window's bar by its title key, compared here in lower case, and opens it
    // so that its items are brought up to date. It returns null when no title matches, which the
    // callers assert on.
    const auto barMenu = [document](const char *title) -> QMenu * {
        for (QAction *item : document->document_window()->menuBar()->actions())
            if (item->menu() && DSStatDocumentMenuDelegate::titleKey(item->text()) == QLatin1String(title))
                return opened(item->menu());
        return nullptr;
    };
    QMenu *columnMenu = barMenu("column");
    ASSERT_TRUE(columnMenu);
    QAction *include = itemTitled(columnMenu, QStringLiteral("Include in Model"));
    ASSERT_TRUE(include && include->menu());
    EXPECT_TRUE(include->isEnabled());
    QMenu *models = opened(include->menu());
    EXPECT_EQ(titlesOf(models), (QStringList{first->name(), QStringLiteral("Second")}));
    itemTitled(models, QStringLiteral("Second"))->trigger();
    // Gathers just the variables marked as included, so a variable that was added but left out of
    // the fit would make the comparison fail.
    QStringList included;
    for (DSExplanatoryVariable *variable : second->sortedExplanatoryVariables())
        if (variable->is_included())
            included.append(variable->name());
    EXPECT_EQ(included, (QStringList{QStringLiteral("age"), QStringLiteral("smoke")}));
    EXPECT_TRUE(first->sortedExplanatoryVariables().isEmpty());
    // The Model menu carries the outlines' menus, enabled by the active
    // outcome and explanatory variable on the model side.
    table->setActive_model(second);
    table->setShowModel(true);
    // With an active explanatory variable and no outcome in the second model, one submenu has to
    // be enabled and the other disabled, which tells the two conditions apart.
    second->setActive_explanatory_variable(second->sortedExplanatoryVariables().first());
    QMenu *modelMenu = barMenu("model");
    ASSERT_TRUE(modelMenu);
    QAction *outcomes = itemTitled(modelMenu, QStringLiteral("Outcome Variable"));
    QAction *variables = itemTitled(modelMenu, QStringLiteral("Explanatory Variable"));
    ASSERT_TRUE(outcomes && outcomes->menu() && variables && variables->menu());
    EXPECT_FALSE(outcomes->isEnabled()) << "no outcome yet";
    EXPECT_TRUE(variables->isEnabled());
    EXPECT_EQ(titlesOf(variables->menu()),
              (QStringList{QStringLiteral("Treat as Categories"), QStringLiteral("Set Omitted Category"),
                           QStringLiteral("Higher Order Terms"), QStringLiteral("Interact With Variable"),
                           QStringLiteral("-"), QStringLiteral("Remove from Model")}));
    EXPECT_EQ(titlesOf(outcomes->menu()),
              (QStringList{QStringLiteral("Remove"), QStringLiteral("Duplicate"), QStringLiteral("-"),
                           QStringLiteral("Treat as Categories"), QStringLiteral("Base Outcome")}));
    // The document is closed while its controller and host still exist; both are local objects
    // that go at the end of the test.
    document->close();
    QLocale::setDefault(QLocale::system());
}
