// The preferences window, opened from the Edit menu and the result tables'
// "Formatting..." items of a real document window: each control writes its
// user default at once, and each default shows in the open window without
// a restart.
#include "aux_window_test_support.h"

#include "app/DSAppDelegate.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSUserDefaults.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSExplanatoryColumnVariable.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "ui/panes/DSExplanatoryOutlineDelegate.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/windows/DSPreferencesDelegate.h"
#include "ui/windows/ds_example_number.h"
#include "ui/windows/ds_radio_matrix.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTreeView>

#include <iostream>

namespace {

// The same shared store that the preferences window writes to, so a test can check what a click
// stored, or change a default from outside the window.
DSUserDefaults &defaults()
{
    return DSUserDefaults::standardUserDefaults();
}

// Digs one kind's options out of the nested number_format_options dictionary. A missing dictionary
// or a missing kind both give an empty map, whose toInt() is 0 and toBool() is false. The result
// is a copy, so call it again after each change instead of keeping it.
QVariantMap entry(const char *identifier)
{
    return defaults().dictionaryForKey(QStringLiteral("number_format_options")).value_or(QVariantMap())
        .value(QString::fromLatin1(identifier))
        .toMap();
}

class PreferencesTest : public AuxWindowTest
{
protected:
    // The base SetUp runs first because openDocument() and app come from the base fixture. A fatal
    // failure here makes GoogleTest skip the test body, so the tests use document and preferences
    // without checking them again.
    void SetUp() override
    {
        AuxWindowTest::SetUp();
        document = openDocument();
        ASSERT_TRUE(document);
        preferences = app->preferences_delegate();
        ASSERT_TRUE(preferences && preferences->window());
        app->applicationDidFinishLaunching();
    }

    // Picks the kind by the tag stored as item data and not by its row, so the order of the
    // pop-up's entries doesn't matter. A tag the pop-up lacks makes findData() return -1, which
    // leaves the combo box with no current item.
    void chooseKind(int tag)
    {
        QComboBox *kinds = preferences->outlets().formatButton;
        kinds->setCurrentIndex(kinds->findData(tag));
    }
    // The queued refresh of the open window after a default changed.
    void settle() { QCoreApplication::processEvents(); }

    DSStatDocumentWindow *document = nullptr;
    DSPreferencesDelegate *preferences = nullptr;
};

TEST_F(PreferencesTest, TheMenusOpenThePreferences)
{
    // The label must match the menu's text exactly: this one ends in the single ellipsis
    // character, while "Formatting..." below is spelled with three full stops.
    choose(document, QStringLiteral("&Edit"), QStringLiteral("Preferences…"));
    EXPECT_TRUE(preferences->window()->isVisible());
    // Hidden again so that the second visibility check can pass only if "Formatting..." opened the
    // window itself.
    preferences->window()->hide();

    // "Formatting..." of a result table's column menu sets results' decimals here.
    QMenu *covariates = nullptr;
    // A submenu is reached through the action that holds it, so the loop looks for an action that
    // both has a menu and carries the wanted title. Without such an action covariates stays null
    // and the assertion below ends the test.
    for (QAction *action : menuBarMenu(document, QStringLiteral("&View"))->actions())
        if (action->menu() && action->text() == QLatin1String("Covariate Table"))
            covariates = action->menu();
    ASSERT_TRUE(covariates);
    // The menu never pops up on screen here, so the signal is emitted by hand to let items that
    // are filled in on aboutToShow exist before they are looked up.
    Q_EMIT covariates->aboutToShow();
    QAction *formatting = item(covariates, QStringLiteral("Formatting..."));
    ASSERT_TRUE(formatting);
    formatting->trigger();
    EXPECT_TRUE(preferences->window()->isVisible());
    keepPicture(preferences->window(), QStringLiteral("preferences.png"));
}

TEST_F(PreferencesTest, TheDigitSlidersKeepTheMinimumAtMostTheMaximum)
{
    // The format pop-up's tags name the fourteen kinds of result.
    const char *const identifiers[] = {"percentages",     "mean_values",      "standard_deviations", "p_values",
                                       "r_squared",       "correlations",     "test_statistics",     "critical_values",
                                       "coefficients",    "standard_errors",  "predicted_values",    "log_likelihoods",
                                       "odds_ratios",     "covariances"};
    for (int tag = 0; tag < 14; ++tag)
        EXPECT_EQ(DSPreferencesDelegate::formatIdentifierForTag(tag), QString::fromLatin1(identifiers[tag]));
    // The valid tags are 0 to 13. The two values just outside that range, 14 and -1, must give a
    // null string and not a neighbouring kind.
    EXPECT_TRUE(DSPreferencesDelegate::formatIdentifierForTag(14).isNull());
    EXPECT_TRUE(DSPreferencesDelegate::formatIdentifierForTag(-1).isNull());

    // One slider move: the digits stored beforehand, which slider goes where, and what the
    // defaults must hold afterwards.
    struct Case
    {
        const char *what;
        int tag;
        int minimum, maximum;  // stored before
        bool minimumSlider;    // which slider moves
        int to;
        int storedMinimum, storedMaximum;
        bool applyMinimum;
    };
    // The slider that moves wins and drags the other along only when they would cross. With 1 and
    // 3 stored, a minimum of 5 lifts the maximum to 5; with the same pair, a maximum of 0 pulls
    // the minimum down to 0; with 2 and 3, a maximum of 6 changes nothing else. Only moving the
    // minimum switches apply_minimum_decimal_digits on.
    const Case cases[] = {
        {"p-values: minimum to 5 past a maximum of 3", 3, 1, 3, true, 5, 5, 5, true},
        {"coefficients: maximum to 0 below a minimum of 1", 8, 1, 3, false, 0, 0, 0, false},
        {"mean values: maximum to 6 leaves the minimum", 1, 2, 3, false, 6, 2, 6, false},
    };
    for (const Case &c : cases) {
        const QString identifier = DSPreferencesDelegate::formatIdentifierForTag(c.tag);
        // All three options are written before the kind is chosen, because choosing it is what
        // brings the stored digits into the sliders. The apply flag is reset to false so that a
        // true value afterwards can only come from the slider.
        DSPreferencesDelegate::replaceFormatOption(QStringLiteral("minimum_decimal_digits"), identifier, c.minimum);
        DSPreferencesDelegate::replaceFormatOption(QStringLiteral("maximum_decimal_digits"), identifier, c.maximum);
        DSPreferencesDelegate::replaceFormatOption(QStringLiteral("apply_minimum_decimal_digits"), identifier, false);
        chooseKind(c.tag);
        // Confirms that the slider took over the stored value first. QSlider emits no valueChanged
        // when it is set to the value it already has, so a stale slider could turn the move below
        // into nothing.
        ASSERT_EQ(preferences->outlets().maximumDecimalsSlider->value(), c.maximum) << c.what;
        const DSPreferencesNib::Outlets &ui = preferences->outlets();
        (c.minimumSlider ? ui.minimumDecimalsSlider : ui.maximumDecimalsSlider)->setValue(c.to);
        const QVariantMap stored = entry(qPrintable(identifier));
        EXPECT_EQ(stored.value(QStringLiteral("minimum_decimal_digits")).toInt(), c.storedMinimum) << c.what;
        EXPECT_EQ(stored.value(QStringLiteral("maximum_decimal_digits")).toInt(), c.storedMaximum) << c.what;
        EXPECT_EQ(stored.value(QStringLiteral("apply_minimum_decimal_digits")).toBool(), c.applyMinimum) << c.what;
        // The black part grows one character per decimal: length 7 for a maximum of 5, 2 for 0 and
        // 8 for 6.
        EXPECT_EQ(ds_example_number_black_length(preferences->outlets().exampleNumberTextField), c.storedMaximum + 2)
            << c.what << ": the example's black part is the digits shown";
    }

    // A kind the defaults lack starts from maximum 3, minimum 1, no minimum.
    QVariantMap all = defaults().dictionaryForKey(QStringLiteral("number_format_options")).value_or(QVariantMap());
    // The map is a copy, so the removal reaches the defaults only when the whole dictionary is
    // written back; the other kinds travel along unchanged.
    all.remove(QStringLiteral("odds_ratios"));
    defaults().setObject(all, QStringLiteral("number_format_options"));
    chooseKind(12);
    // One click has to store a complete entry, not just the flag: the maximum of 3 and the minimum
    // of 1 are written together with the apply option.
    preferences->outlets().minimumDecimalsButton->click();
    const QVariantMap odds = entry("odds_ratios");
    EXPECT_EQ(odds.value(QStringLiteral("maximum_decimal_digits")).toInt(), 3);
    EXPECT_EQ(odds.value(QStringLiteral("minimum_decimal_digits")).toInt(), 1);
    EXPECT_TRUE(odds.value(QStringLiteral("apply_minimum_decimal_digits")).toBool());
    // The 5 was stored by the first case of the loop above, so this check depends on that case
    // having run.
    EXPECT_EQ(entry("p_values").value(QStringLiteral("maximum_decimal_digits")).toInt(), 5) << "the others stay";
}

TEST_F(PreferencesTest, EachPreferenceTakesEffectInTheOpenWindow)
{
    auto *table = ds_object_cast<DSDataTable>(document->active_table());
    table->setNum_records(4);
    DSNumericDataColumn *x = addNumericColumn(table, QStringLiteral("x"), {1, 1.5, 2, 2.5});
    table->setPrimitiveValue(qlonglong(1 | 16), QStringLiteral("summary_table_column_mask"));
    document->managedObjectContext()->processPendingChanges();
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    auto *summary = document->paneOf<DSSummaryViewDelegate>();
    ASSERT_TRUE(summary);
    summary->stats_table()->selectionModel()->select(summary->stats_outline_delegate()->itemOfColumn(x),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Looks the cell up afresh on each call, by column and by the "mean" identifier, so it reads
    // the current text even if the outline has rebuilt its rows. The values 1, 1.5, 2 and 2.5 sum
    // to 7, and 7 / 4 = 1.75.
    const auto mean = [&] {
        DSStatsOutlineDelegate *model = summary->stats_outline_delegate();
        return model->data(model->itemOfColumn(x).siblingAtColumn(model->sectionOfIdentifier(QStringLiteral("mean"))),
                           Qt::DisplayRole).toString();
    };
    DSBottomLineViewDelegate *bottomLine = summary->the_bottom_line_delegate();
    ASSERT_TRUE(bottomLine);
    // isVisibleTo() asks whether the label would show if the document window did, so the answer
    // doesn't depend on that window being on screen.
    const auto sentenceShown = [&](const QLabel *sentence) { return sentence->isVisibleTo(document->document_window()); };
    choose(document, QStringLiteral("&Edit"), QStringLiteral("Preferences…"));
    std::cout << "key | control | effect in the open window\n";

    // Number formats: the mean's decimals in the statistics outline.
    ASSERT_EQ(mean(), QStringLiteral("1.75"));
    // Tag 1 is mean_values. With at most one decimal, 1.75 is shown as 1.8.
    chooseKind(1);
    preferences->outlets().maximumDecimalsSlider->setValue(1);
    // The slider stores the default at once, but the document window refreshes from the event
    // queue; without this the old text would still be read.
    settle();
    EXPECT_EQ(mean(), QStringLiteral("1.8"));
    std::cout << "number_format_options | format_button + maximum_decimals_slider | mean 1.75 -> " << qPrintable(mean())
              << " in the summary outline\n";

    // The bottom line's wording: the friendly sentence gives way to the neutral one.
    ASSERT_TRUE(sentenceShown(bottomLine->outlets().theBottomLineFriendlyText));
    // The choice shows in two places: the document's bottom line, which needs settle(), and the
    // sample sentence inside the preferences window, checked further down.
    ds_matrix_cell(preferences->outlets().theBottomLineStyleMatrix, 1)->click();
    settle();
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("the_bottom_line_style")), 1);
    EXPECT_FALSE(sentenceShown(bottomLine->outlets().theBottomLineFriendlyText));
    EXPECT_TRUE(sentenceShown(bottomLine->outlets().theBottomLineNeutralText));
    EXPECT_TRUE(preferences->outlets().theBottomLineNeutralTextField->isVisibleTo(preferences->window()));
    EXPECT_FALSE(preferences->outlets().theBottomLineFriendlyTextField->isVisibleTo(preferences->window()));
    std::cout << "the_bottom_line_style | the_bottom_line_style_matrix | the bottom line shows the neutral sentence\n";

    // The significance scheme: its three levels, largest first.
    const struct
    {
        int scheme;
        const char *levels[3];
    } schemes[] = {{0, {"0.1", "0.05", "0.01"}},
                   {1, {"0.05", "0.02", "0.01"}},
                   {2, {"0.05", "0.01", "0.001"}},
                   {3, {"0.01", "0.001", "0.0001"}}};
    // No settle() is needed here: the threshold fields belong to the preferences window itself and
    // are expected to be right as soon as the click returns.
    for (const auto &s : schemes) {
        ds_matrix_cell(preferences->outlets().significanceSchemeMatrix, s.scheme)->click();
        EXPECT_EQ(defaults().integerForKey(QStringLiteral("significance_scheme")), s.scheme);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(preferences->outlets().significanceThresholdTextFields[i]->text(), QString::fromLatin1(s.levels[i]))
                << s.scheme;
    }
    // A scheme outside 0 to 3 must not be mistaken for one of the four: the first threshold reads
    // 0 and no cell of the matrix is selected. The value goes straight into the defaults, so the
    // window is refreshed by hand.
    defaults().setInteger(7, QStringLiteral("significance_scheme"));
    preferences->refreshView(nullptr);
    EXPECT_EQ(preferences->outlets().significanceThresholdTextFields[0]->text(), QStringLiteral("0"));
    EXPECT_EQ(ds_matrix_selected_tag(preferences->outlets().significanceSchemeMatrix), -1);
    std::cout << "significance_scheme | significance_scheme_matrix | the three threshold fields; the model "
                 "pane's significance bars (next test)\n";

    // The welcome window at launch.
    preferences->outlets().alwaysOpenSplashButton->click();
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("always_open_splash")));
    std::cout << "always_open_splash | always_open_splash_button | the welcome window stays shut at the next "
                 "launch\n";
    keepPicture(preferences->window(), QStringLiteral("preferences_neutral.png"));
}

// The scheme chosen in the window re-marks the coefficients of the model in
// the open model pane: the slope's bars count the scheme's levels above its
// p-value, 0.026.
TEST_F(PreferencesTest, TheSignificanceSchemeMarksTheOpenModelsCoefficients)
{
    auto *table = ds_object_cast<DSDataTable>(document->active_table());
    table->setNum_records(12);
    std::vector<double> xs;
    for (int i = 0; i < 12; ++i)
        xs.push_back(i);
    DSNumericDataColumn *x = addNumericColumn(table, QStringLiteral("x"), xs);
    DSNumericDataColumn *y =
        addNumericColumn(table, QStringLiteral("y"), {13, 7, 13, 18, 12, 10, 20, 17, 15, 25, 19, 17});
    document->managedObjectContext()->processPendingChanges();
    // The helper builds the model through the summary pane. An assertion that fails inside a
    // helper returns only from the helper, so this macro is what stops the test as well.
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, y, {x}));
    auto *pane = document->paneOf<DSModelViewDelegate>();
    ASSERT_TRUE(pane && pane->explanatory_table());
    auto *outline = dynamic_cast<DSExplanatoryOutlineDelegate *>(pane->explanatory_table()->model());
    ASSERT_TRUE(outline);
    // Found by its column and not by its position: variables that don't stand for a column fail
    // the cast and are passed over. If none matches, the index stays invalid and the assertion
    // below catches it.
    QModelIndex slope;
    for (DSExplanatoryVariable *variable : table->active_model()->sortedIncludedExplanatoryVariables())
        if (auto *input = dynamic_cast<DSExplanatoryColumnVariable *>(variable); input && input->column() == x)
            slope = outline->itemOfVariable(variable);
    ASSERT_TRUE(slope.isValid());
    // statsmodels' OLS (fixtures/make_significance.py).
    EXPECT_NEAR(outline->valueForItem(slope, QStringLiteral("p-value")).toDouble(), 0.026001387873921582, 1e-9);

    choose(document, QStringLiteral("&Edit"), QStringLiteral("Preferences…"));
    const struct
    {
        int scheme;
        int bars;  // levels above 0.026 of 0.1, 0.05, 0.01 / 0.05, 0.02, 0.01 / 0.05, 0.01, 0.001 / 0.01, ...
    } schemes[] = {{0, 2}, {1, 1}, {2, 1}, {3, 0}};
    // For a p-value of 0.026, scheme 0 counts 0.1 and 0.05, schemes 1 and 2 count only 0.05, and
    // scheme 3 counts none, since even 0.01 is smaller.
    for (const auto &s : schemes) {
        ds_matrix_cell(preferences->outlets().significanceSchemeMatrix, s.scheme)->click();
        // The model pane belongs to the document window, so unlike the threshold fields it is up
        // to date only after the queued refresh.
        settle();
        EXPECT_EQ(outline->valueForItem(slope, QStringLiteral("significance")).toInt(), s.bars) << s.scheme;
    }
    std::cout << "significance_scheme | significance_scheme_matrix | the slope's bars in the open model pane: 2, 1, "
                 "1, 0 for schemes 0 to 3\n";
}

} // namespace
