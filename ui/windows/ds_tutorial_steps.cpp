/*
 * Holds the wording of a guided tour and hands out, by a step number counted from 1, the
 * instruction and the title of its button. The steps come from one table, except for step 30,
 * whose text and button depend on the active column and are worked out in code. Neither function
 * keeps state: the caller holds the step number and passes the current column with each call.
 */
#include "ui/windows/ds_tutorial_steps.h"

namespace {

// Step n is entry n - 1; "%s" is filled with the outcome column's name.
struct Step
{
    // UTF-8 text. It is null in entry 30 alone, which ds_tutorial_text answers before it reaches
    // the table.
    const char *text;
    // Null marks a step that has no button in the table; ds_tutorial_button turns it into a null
    // QString.
    const char *button;
};

// The order of the rows is the numbering, so a row added or removed shifts each later step; the
// two tests for step 30 and its empty row must move together. The table needs exactly
// k_ds_tutorial_last_step rows, because the range checks use that constant and not the size of the
// array. The texts quote column names, values and button titles, so a renaming of those has to be
// repeated here.
constexpr Step k_steps[] = {
    {"Welcome to Ostrel!\nTogether we'll explore some of Ostrel's features. Click \"Begin\" to get started.", "Begin"}, // 1
    {"This is the Raw Data view. Here we have a table of fish recently caught by three fishermen: Wynken, Blynken and Nod.", "Next"}, // 2
    {"Let's focus on a few rows in particular. Click the \"Data Filters\" button in the toolbar.", nullptr}, // 3
    {"Good! Try selecting a filter or two to view a sub-set of the data. Click \"Next\" when you're finished.", "Next"}, // 4
    {"Click the \"Data Filters\" button again to close the filters pane.", nullptr}, // 5
    {"Now let's sort the data. Try clicking on the column headers. Click \"Next\" when you're finished.", "Next"}, // 6
    {"That's about all there is to do here. Click the Pivot button (top center) to perform some simple calculations.", nullptr}, // 7
    {"This is the Pivot view. Here you'll be able to calculate numbers of interest, such as counts, sums, and averages.", "Next"}, // 8
    {"To show you how it works, we'll figure out the total weight of fish caught by each fisherman.", "Next"}, // 9
    {"First we want to sum the weight column. Select \"weight\" from the table, and \"Sum\" from the pop-up button, then press \"Add\".", nullptr}, // 10
    {"Good job! The total weight of all fish caught now appears in the main pivot table, next to the count.", "Next"}, // 11
    {"Next, we'll break these numbers down by fisherman. Click the checkbox labeled \"Pivot column 1\" at the bottom of the document.", nullptr}, // 12
    {"Now click the drop-down list below the checkbox labeled \"Pivot column 1\" and select \"fisherman\" from the menu.", nullptr}, // 13
    {"Well done! The size of each fisherman's catch is no longer a mystery.", "Next"}, // 14
    {"We can also perform a two-way tabulation. Check \"Pivot column 2\" and select another column to pivot by.", nullptr}, // 15
    {"Nice work! Feel free to perform a few more calculations on your own. Click \"Next\" when you're ready to move on.", "Next"}, // 16
    {"Numbers are nice, but nothing beats a picture. Click \"Summary\" above to start visualizing the data.", nullptr}, // 17
    {"This is the Summary view. Click a column name on the left to see it summarized.", nullptr}, // 18
    {"Here you see some visual column summaries. There's a lot going on here! Click \"Next\" to get a step-by-step overview.", "Next"}, // 19
    {"At the top is a pie chart (for category variables) or a histogram (for continuous variables) of the selected column.", "Next"}, // 20
    {"In the bottom middle you'll see a bar chart (for category variables), or else a Q-Q plot (for continuous variables).", "Next"}, // 21
    {"Finally, \"the bottom line\" tells you the result of the statistical test being performed.", "Next"}, // 22
    {"Now let's see how two variables interact. Select a column name from the Covariate table in the bottom-right.", nullptr}, // 23
    {"Nice. Here you can see how the column on the left varies with the covariate on the right.", "Next"}, // 24
    {"Try selecting different variables on the left and right, and click \"Next\" when you are finished.", "Next"}, // 25
    {"Note that \"the bottom line\" always tells you whether the two selected variables are statistically correlated.", "Next"}, // 26
    {"Of course, correlation doesn't imply causation, so it can help to control for several variables at once.", "Next"}, // 27
    {"Next we'll build a multivariate model. To start, click the Lock button in the bottom-right corner.", nullptr}, // 28
    {"Good. Now suppose we want to explain \"%s\" as a function of the other variables.", "Next"}, // 29
    {nullptr, nullptr}, // 30
    {"Now in the covariate table, check the boxes next to \"fisherman\", \"species\", and \"material\".", nullptr}, // 31
    {"Great job! You're a natural-born statistician. Click the \"Build Model\" button to see the result.", nullptr}, // 32
    {"Congratulations! You've built your first model. Click the \"Next\" button to take a tour of the Model view.", "Next"}, // 33
    {"The Outcome table has summary statistics for the regression, such as the number of included observations.", "Next"}, // 34
    {"The Residual Scatterplot plots unexplained variation against columns of interest.", "Next"}, // 35
    {"The Explanatory Variables table presents a summary of all regression coefficients. Significant ones are lit up in green.", "Next"}, // 36
    {"Finally, the Hypothesis Tester lets you visualize the uncertainty around coefficient estimates.", "Next"}, // 37
    {"Feel free to play around with the Model view, and press \"Next\" when you're ready to move on.", "Next"}, // 38
    {"Now we're going to use this model to make a concrete prediction. When you're ready, click the \"Predict\" button at the top.", nullptr}, // 39
    {"This is the Predictor. It's an interactive equation that lets you predict an outcome variable for specific input values.", "Next"}, // 40
    {"Try it out by predicting the length of a Herring caught by Nod with a Silver net.", nullptr}, // 41
    {"Well done! Feel free to play around with the Predictor view, and press Next when you're finished.", "Next"}, // 42
    {"Well, that's the end of the tutorial. Would you like to keep exploring, or import your own data?", nullptr}, // 43
    {"OK! When you want to import your own data, just choose Open from the File menu.", "Dismiss"}, // 44
};

// One name serves the comparison in step 30, both of its texts and the "%s" of step 29, so these
// cannot disagree. Step 41 spells the word out in its own text and has to be edited separately.
// The comparison is exact: "Length" with a capital counts as another column.
const QString k_outcome = QStringLiteral("length");

} // namespace

QString ds_tutorial_text(qint64 step, const QString &activeColumn)
{
    // Answered ahead of the table, whose entry for this step is null. ds_tutorial_button makes the
    // same comparison, so the text that says to press "Next" comes together with a button of that
    // title.
    if (step == 30)
        return activeColumn == k_outcome
                   ? QStringLiteral("You've already selected \"%1\" in the column table on the left, so just press "
                                    "\"Next\".")
                         .arg(k_outcome)
                   : QStringLiteral("First, select the outcome variable (\"%1\") in the column table on the left.")
                         .arg(k_outcome);
    // Keeps the index below within the table: step 0 would read entry -1, and step 45 would read
    // entry 44, one past the last entry, 43.
    if (step < 1 || step > k_ds_tutorial_last_step)
        return QString();
    // Step 29 reads entry 28, and its "%s" becomes length; a text without the mark comes through
    // unchanged.
    return QString::fromUtf8(k_steps[step - 1].text).replace(QStringLiteral("%s"), k_outcome);
}

QString ds_tutorial_button(qint64 step, const QString &activeColumn)
{
    // Any other active column, an empty name included, gives no button, so the user cannot move on
    // by button until the outcome column is selected.
    if (step == 30)
        return activeColumn == k_outcome ? QStringLiteral("Next") : QString();
    // The range tests must stand first: they stop the evaluation before k_steps is indexed with a
    // step outside 1 to 44. Step 3 passes them but has a null button and gives a null text, while
    // step 44 gives "Dismiss".
    if (step < 1 || step > k_ds_tutorial_last_step || !k_steps[step - 1].button)
        return QString();
    return QString::fromUtf8(k_steps[step - 1].button);
}
