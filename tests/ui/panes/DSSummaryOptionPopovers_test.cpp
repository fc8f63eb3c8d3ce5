/*
 * Drives the summary pane's option popovers for paired differences, best-fit lines and right
 * censoring, and checks both what each control shows and what it stores on the table or column.
 * The tests share a fixture that puts the summary pane in a real window; a test adds or imports
 * columns, refreshes the document, selects rows by mouse and only then opens or refreshes a
 * popover. The paired-differences and scatterplot popovers are built by the tests and given the
 * pane as owner, while the censoring popover is the one the pane opens itself. The later tests
 * compare censored survival curves, a log-rank test and group medians with values read from R
 * fixtures.
 */
#include "../sheets/shown_document_support.h"
#include "../window/window_test_support.h"

#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "platform/predicate/DSComparisonPredicate.h"
#include "platform/predicate/DSCompoundPredicate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "model/DSColumnSummary.h"
#include "model/util/ds_survival.h"
#include "stats/DSStatisticalTest.h"
#include "ui/DSPredicateEditor.h"
#include "platform/graphics/DSRecordingContext.h"
#include "ui/panes/DSBottomLineViewDelegate.h"
#include "charts/DSCovariateSurvivalCurvePainter.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "ui/panes/DSCovariateOutlineDelegate.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSCensoringOptionsViewDelegate.h"
#include "ui/panes/DSPairedDifferencesOptionsViewDelegate.h"
#include "ui/panes/DSScatterplotOptionsViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSStatsOutlineView.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QAbstractItemView>
#include <QFile>
#include <QTreeView>

#include <fstream>

#include <cmath>
#include <map>
#include <memory>

namespace {

// Builds the condition "column equals value". The column name goes in as a constant string, not a
// key path, and some tests compare the text of stored predicates, so a change of form here changes
// what those comparisons expect.
DSPredicatePtr equals(const char *column, double value)
{
    return DSComparisonPredicate::make(DSExpression::forConstantValue(DSPredicateValue::fromString(QString::fromLatin1(column))),
                                       DSPredicateOperatorType::EqualTo,
                                       DSExpression::forConstantValue(DSPredicateValue::fromNumber(value)));
}

// A summary pane in a real window over one table of numeric columns.
class OptionPopoverTest : public ShownDocumentTest<>
{
protected:
    void SetUp() override
    {
        // An ASSERT that fails inside the base class only returns from that function. The wrapper
        // stops this SetUp too, before the document is used to find the pane.
        ASSERT_NO_FATAL_FAILURE(ShownDocumentTest::SetUp());
        pane = document->paneOf<DSSummaryViewDelegate>();
        ASSERT_TRUE(pane);
        // An explicit size gives the pane a known layout for the mouse clicks and the kept
        // pictures.
        document->document_window()->resize(1100, 700);
        document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    }

    DSNumericDataColumn *numbers(const QString &name, const std::vector<double> &values)
    {
        // The table is only ever grown, to the longest column so far, so a shorter column added
        // later does not cut off the rows of an earlier one.
        if (qint64(values.size()) > table->num_records())
            table->setNum_records(qint64(values.size()));
        return addNumericColumn(table, name, values);
    }

    void show()
    {
        // Pending model changes are processed before the refresh, so that columns and attributes
        // set directly on the model are settled when the pane is shown again.
        context->processPendingChanges();
        document->refreshView(nullptr);
    }

    // Clicks the column's row; with control held the row joins the selection.
    void click(DSColumn *column, Qt::KeyboardModifiers modifiers = {})
    {
        // The row is looked up through the outline delegate at the moment of the click, so callers
        // need not know the order of the rows. The column must already have a row, which is why
        // tests call show() after adding columns.
        DSStatsOutlineDelegate *outline = pane->stats_outline_delegate();
        const QModelIndex index = outline->index(outline->rowOfColumn(column), 0);
        ASSERT_TRUE(index.isValid()) << column->name().toStdString();
        // visualRect answers in viewport coordinates, so a row scrolled out of sight would have
        // its centre outside the viewport and the click would miss it.
        pane->stats_table()->scrollTo(index);
        QTest::mouseClick(pane->stats_table()->viewport(), Qt::LeftButton, modifiers,
                          pane->stats_table()->visualRect(index).center());
    }

    // Clicks the covariate's row in the covariate pane's outline.
    void chooseCovariate(DSColumn *covariate)
    {
        ASSERT_NO_FATAL_FAILURE(clickCovariateInSummary(pane, covariate));
        QApplication::processEvents();
    }

    // Censors the active survival column where its table's "status" is 0,
    // from the censoring popover with the mouse and the keyboard, each of
    // the two ways a row of conditions is edited: a column chosen in the
    // row's pop-up, a value typed and left with Tab. Neither may pull the
    // control from under its own signal. The popover stays open.
    void censorWhereStatusIsZero(DSColumn *time)
    {
        // The time column must already be active and treated as survival times, with censoring
        // still off: the click on the check box below toggles it, and the next assertion expects
        // it to end up on.
        QTest::mouseClick(pane->outlets().censoringConfigureButton, Qt::LeftButton);
        DSCensoringOptionsViewDelegate *popover = pane->censoring_delegate();
        ASSERT_TRUE(popover && popover->popover() && popover->popover()->isVisible());
        QTest::mouseClick(popover->outlets().censoringCheckbox, Qt::LeftButton);
        ASSERT_TRUE(time->apply_right_censoring());
        // Row 0 of the editor is the group (All or Any) and row 1 its first condition, so at least
        // two rows are needed before the condition can be edited.
        DSPredicateEditor *editor = popover->outlets().censoringPredicateEditor;
        ASSERT_TRUE(editor->isEnabled());
        ASSERT_GE(editor->rowCount(), 2) << "a condition to edit under its group";

        // The row's column pop-up, with the mouse.
        QComboBox *key = editor->rowKeyButton(1);
        ASSERT_TRUE(key && key->isVisible());
        // A QPointer turns null when its object is destroyed. It is taken before the choice and
        // tested after the events have run, so it tells whether storing the new column rebuilt the
        // row and deleted the combo box that was still emitting.
        const QPointer<QComboBox> chosenFrom(key);
        chooseWithTheMouse(key, QStringLiteral("status"));
        QApplication::processEvents();
        EXPECT_TRUE(chosenFrom) << "the row the user edits stays as it is";
        EXPECT_TRUE(editor->rowText(1).startsWith(QStringLiteral("status is"))) << editor->rowText(1).toStdString();

        // The row's value, typed and left with Tab.
        QLineEdit *value = editor->rowTextField(1);
        ASSERT_TRUE(value && value->isVisible());
        QTest::mouseClick(value, Qt::LeftButton);
        // The existing text is selected first so that the typed 0 replaces it. Without this, an
        // old value of 1 could become 10 or 01.
        value->selectAll();
        QTest::keyClicks(value, QStringLiteral("0"));
        // The same survival check as for the combo box: Tab moves the focus away and ends the
        // edit, which is when the field's own signal stores the value.
        const QPointer<QLineEdit> typedInto(value);
        QTest::keyClick(value, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(typedInto) << "the row the user edits stays as it is";
        // The edit must change the condition in place: still one group and one condition, with no
        // row added or lost.
        ASSERT_EQ(editor->rowCount(), 2);
        EXPECT_EQ(editor->rowText(1), QStringLiteral("status is 0"));
    }

    DSSummaryViewDelegate *pane = nullptr;
};

// Lists a combo box's entries for comparison with an expected list. An entry whose data is -1
// counts as the separator and is written as a dash whatever its text; an entry without data
// converts to 0 and keeps its title.
QStringList titles(const QComboBox *button)
{
    QStringList out;
    for (int i = 0; i < button->count(); ++i)
        out << (button->itemData(i).toLongLong() == -1 ? QStringLiteral("—") : button->itemText(i));
    return out;
}

// Each case stores a choice, selects columns and refreshes the popover, then compares the entries,
// the entry shown and the stored number. The stored codes read as 0 for the first selected column,
// 1 for the last and 2 for the previous one.
TEST_F(OptionPopoverTest, PairedDifferencesOfferTheEndsOfTheSelectionAndPreviousBeyondTwo)
{
    DSColumn *a = numbers(QStringLiteral("before"), {1, 2, 3});
    DSColumn *b = numbers(QStringLiteral("during"), {2, 3, 4});
    DSColumn *c = numbers(QStringLiteral("after"), {3, 5, 8});
    show();
    DSPairedDifferencesOptionsViewDelegate popover;
    popover.setOwner(pane);
    popover.awakeFromNib();
    QComboBox *button = popover.outlets().relativeToButton;
    ASSERT_TRUE(button);

    struct Case
    {
        const char *name;
        QList<DSColumn *> selected;
        qint64 stored;
        QStringList offered;
        QString shown;
    };
    // With two columns "previous" and "first" mean the same column, so a stored 2 shows as
    // "before" and no Previous entry is offered. With three, only the ends are named: "during" is
    // left out, and a separator and Previous follow. Fewer than two columns give an empty list.
    const Case cases[] = {
        {"two, previous stored", {a, b}, 2, {"before", "during"}, "before"},
        {"two, last stored", {a, b}, 1, {"before", "during"}, "during"},
        {"two, first stored", {a, b}, 0, {"before", "during"}, "before"},
        {"three, previous stored", {a, b, c}, 2, {"before", "after", "—", "Previous"}, "Previous"},
        {"three, last stored", {a, b, c}, 1, {"before", "after", "—", "Previous"}, "after"},
        {"one", {b}, 0, {}, ""},
        {"none", {}, 1, {}, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Both values are written straight to the table before the selection is made, so each case
        // starts from its own stored state and not from what the case before left.
        table->setPrimitiveValue(true, QStringLiteral("show_paired_differences"));
        table->setPrimitiveValue(qlonglong(k.stored), QStringLiteral("paired_differences_relative_to"));
        // The plain click on the first column replaces the selection of the previous case; the
        // later ones join it with control held. An empty case has no first click to do that, so it
        // deselects explicitly.
        for (DSColumn *column : k.selected)
            click(column, column == k.selected.first() ? Qt::NoModifier : Qt::ControlModifier);
        if (k.selected.isEmpty())
            pane->deselectAllColumns();
        ASSERT_EQ(document->selectedColumns(), k.selected);
        popover.refreshView(nullptr);
        EXPECT_EQ(titles(button), k.offered);
        EXPECT_EQ(button->currentText(), k.shown);
        // A stored 2 shown as "before" must stay 2. If the refresh wrote back the entry it shows,
        // selecting a third column later would no longer show Previous.
        EXPECT_EQ(table->integerForKey(QStringLiteral("paired_differences_relative_to")), k.stored)
            << "showing changes nothing";
    }
}

// Covers the writing direction: a click on the check box or a choice in the pop-up reaches the
// table at once, with no confirming step, and the choice is enabled only while the check box is
// on.
TEST_F(OptionPopoverTest, PairedDifferencesStoreTheCheckBoxAndTheChoice)
{
    DSColumn *a = numbers(QStringLiteral("a"), {1, 2, 3});
    DSColumn *b = numbers(QStringLiteral("b"), {2, 3, 4});
    DSColumn *c = numbers(QStringLiteral("c"), {3, 5, 8});
    show();
    click(a);
    click(b, Qt::ControlModifier);
    click(c, Qt::ControlModifier);
    DSPairedDifferencesOptionsViewDelegate popover;
    // The owner is set before awakeFromNib and before any outlet is used, the order each test
    // follows when it builds a popover itself.
    popover.setOwner(pane);
    popover.awakeFromNib();
    auto *anchor = pane->outlets().statsTable;
    popover.showPopoverRelativeToView(anchor, DSStatDocumentPopoverViewDelegate::MaxXEdge);
    ASSERT_TRUE(popover.popover()->isVisible());

    QCheckBox *check = popover.outlets().showPairedDifferencesButton;
    ASSERT_FALSE(check->isChecked());
    EXPECT_FALSE(popover.outlets().relativeToButton->isEnabled()) << "off: the choice is greyed";
    EXPECT_EQ(popover.outlets().relativeToLabel->palette().color(QPalette::WindowText), QColor(Qt::gray));

    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(table->boolForKey(QStringLiteral("show_paired_differences")));
    EXPECT_TRUE(popover.outlets().relativeToButton->isEnabled());
    EXPECT_EQ(popover.outlets().relativeToLabel->palette().color(QPalette::WindowText), QColor(Qt::black));

    QComboBox *button = popover.outlets().relativeToButton;
    const int previous = button->findText(QStringLiteral("Previous"));
    ASSERT_GE(previous, 0);
    // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex, so the
    // signal is sent by hand to reach the code that stores the choice.
    button->setCurrentIndex(previous);
    Q_EMIT button->activated(previous);
    EXPECT_EQ(table->integerForKey(QStringLiteral("paired_differences_relative_to")), 2);
    const int last = button->findText(QStringLiteral("c"));
    // The index is not set this time. The text checked below therefore becomes "c" only if
    // handling the signal stores 1 and brings the button in line with it.
    Q_EMIT button->activated(last);
    EXPECT_EQ(table->integerForKey(QStringLiteral("paired_differences_relative_to")), 1);
    EXPECT_EQ(button->currentText(), QStringLiteral("c"));

    QTest::keyClick(popover.popover(), Qt::Key_Escape);
    EXPECT_FALSE(popover.popover()->isVisible()) << "Escape closes the popover";
}

TEST_F(OptionPopoverTest, TheScatterplotPopoverShowsAndStoresTheBestFitLineMode)
{
    numbers(QStringLiteral("x"), {1, 2, 3});
    show();
    DSScatterplotOptionsViewDelegate popover;
    popover.setOwner(pane);
    popover.awakeFromNib();
    QButtonGroup *matrix = popover.outlets().showBestFitLineMatrix;
    ASSERT_TRUE(matrix);
    struct Case
    {
        qint64 stored;
        int checked;
    };
    // The radio ids are the stored modes themselves. The 7 matches no button, and checkedId
    // answers -1 when none is checked, so the refresh has to clear the 0 checked just before
    // rather than leave it standing.
    for (const Case &c : {Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{7, -1}}) {
        SCOPED_TRACE(c.stored);
        table->setPrimitiveValue(qlonglong(c.stored), QStringLiteral("show_best_fit_line_mode"));
        popover.refreshView(nullptr);
        EXPECT_EQ(matrix->checkedId(), c.checked);
    }
    popover.showPopoverRelativeToView(pane->outlets().statsTable, DSStatDocumentPopoverViewDelegate::MaxXEdge);
    ASSERT_TRUE(popover.popover()->isVisible());
    keepPicture(popover.popover(), QStringLiteral("scatterplot_popover.png"));
    // The order makes each click a real change: the mode goes from the 7 left by the loop above to
    // 2, then 0, then 1. The popover must also stay open between choices.
    for (int mode : {2, 0, 1}) {
        ASSERT_TRUE(popover.popover()->isVisible());
        // On the radio's circle: a short title leaves the middle of a wide button empty.
        QAbstractButton *radio = matrix->button(mode);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        EXPECT_EQ(table->integerForKey(QStringLiteral("show_best_fit_line_mode")), mode);
        EXPECT_EQ(matrix->checkedId(), mode);
    }
}

// The censoring popover, opened from the pane's Configure button.
TEST_F(OptionPopoverTest, CensoringOffKeepsThePredicateAndAChangePurgesOnlyTheActiveColumn)
{
    std::vector<double> times, status;
    // Status is 1 where i is 0, 4, 8, 12 or 16, so "status equals 1" censors 5 of the 20 rows and
    // "status equals 0" the other 15. The times run from 1 to 7 and repeat.
    for (int i = 0; i < 20; ++i) {
        times.push_back(1 + i % 7);
        status.push_back(i % 4 == 0 ? 1 : 0);
    }
    DSColumn *t = numbers(QStringLiteral("t"), times);
    DSColumn *s = numbers(QStringLiteral("status"), status);
    DSColumn *other = numbers(QStringLiteral("other"), times);
    t->setTreat_as_survival_times(true);
    t->setApply_right_censoring(true);
    t->setRight_censoring_predicate(equals("status", 1));
    show();
    click(t);
    ASSERT_EQ(table->active_column(), t);

    auto *configure = pane->outlets().censoringConfigureButton;
    ASSERT_TRUE(configure && configure->isVisibleTo(pane->summary_view()));
    QTest::mouseClick(configure, Qt::LeftButton);
    DSCensoringOptionsViewDelegate *popover = pane->censoring_delegate();
    ASSERT_TRUE(popover && popover->popover() && popover->popover()->isVisible());
    keepPicture(popover->popover(), QStringLiteral("censoring_popover.png"));
    DSPredicateEditor *editor = popover->outlets().censoringPredicateEditor;
    QCheckBox *check = popover->outlets().censoringCheckbox;
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(editor->isEnabled() && editor->isEditable());
    EXPECT_EQ(popover->outlets().censoringLabel->text(), QStringLiteral("5 censored"));
    QStringList keys = editor->rowKeys(1);
    EXPECT_TRUE(keys.contains(QStringLiteral("status")) && keys.contains(QStringLiteral("other"))) << keys.join(',').toStdString();
    // The text of the predicate is kept as the reference for switching censoring off and on again,
    // after checking that the editor shows the same conditions as the column holds.
    const QString stored = t->right_censoring_predicate()->toString();
    ASSERT_EQ(editor->objectValue()->toString(), stored);

    // A column's caches other than the active one's survive each change.
    const auto cacheOf = [](DSColumn *column) {
        // Marks the cached statistics with a count that 20 rows cannot produce. Whether a purge
        // empties the cache or it is computed again, the 42 is gone; if it is still there, the
        // cache was not touched.
        ds_stats_s marked{};
        marked.count = 42;
        column->setTemp_stats_minmax(marked);
    };
    for (DSColumn *column : {t, other})
        cacheOf(column);

    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(t->apply_right_censoring());
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_EQ(editor->objectValue()->toString(), stored) << "off keeps the conditions, shown";
    EXPECT_EQ(t->right_censoring_predicate()->toString(), stored);
    EXPECT_EQ(popover->outlets().censoringLabel->text(), QStringLiteral("0 censored"));
    EXPECT_NE(t->temp_stats_minmax().count, 42) << "the active column is purged";
    EXPECT_EQ(other->temp_stats_minmax().count, 42) << "the others keep their statistics";

    // Only the active column is marked again, since the first click purged its mark. The other
    // column keeps its first mark to the end, so it is tested against all the changes together.
    cacheOf(t);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_TRUE(t->apply_right_censoring());
    EXPECT_TRUE(editor->isEnabled() && editor->isEditable());
    EXPECT_EQ(editor->objectValue()->toString(), stored) << "on again restores them";
    EXPECT_EQ(popover->outlets().censoringLabel->text(), QStringLiteral("5 censored"));
    EXPECT_NE(t->temp_stats_minmax().count, 42);
    EXPECT_EQ(other->temp_stats_minmax().count, 42);

    // Typing a value in the condition's row stores it: status = 0 censors 15.
    QLineEdit *value = editor->rowTextField(1);
    ASSERT_TRUE(value && value->isVisible());
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("0"));
    // Return ends the edit here, where the shared helper uses Tab. The result is compared with an
    // All group holding one condition, because that is the form stored after an edit.
    QTest::keyClick(value, Qt::Key_Return);
    EXPECT_EQ(t->right_censoring_predicate()->toString(), DSCompoundPredicate::andPredicate({equals("status", 0)})->toString());
    EXPECT_EQ(popover->outlets().censoringLabel->text(), QStringLiteral("15 censored"));
    EXPECT_EQ(other->temp_stats_minmax().count, 42);
    (void)s;

    QTest::keyClick(popover->popover(), Qt::Key_Escape);
    EXPECT_FALSE(popover->popover()->isVisible());
}

// "Any of" conditions show as such and stay so when edited.
TEST_F(OptionPopoverTest, AnyOfTheCensoringConditionsStaysAnyWhenShownAndEdited)
{
    // Row 0 meets the condition on a and row 2 the one on b, while no row meets both. Any
    // therefore censors 2 and All would censor 0, so the label tells whether the kind of group was
    // kept.
    DSColumn *t = numbers(QStringLiteral("t"), {1, 2, 3, 4});
    numbers(QStringLiteral("a"), {1, 0, 0, 0});
    numbers(QStringLiteral("b"), {0, 0, 1, 0});
    t->setTreat_as_survival_times(true);
    t->setApply_right_censoring(true);
    t->setRight_censoring_predicate(DSCompoundPredicate::orPredicate({equals("a", 1), equals("b", 1)}));
    // Type 2 stands for an Any group, as the pop-up text checked below shows; it is asserted
    // before the popover opens so that a later change can be put down to the popover.
    ASSERT_EQ(t->right_censoring_predicate_type(), 2);
    show();
    click(t);
    QTest::mouseClick(pane->outlets().censoringConfigureButton, Qt::LeftButton);
    DSCensoringOptionsViewDelegate *popover = pane->censoring_delegate();
    ASSERT_TRUE(popover);
    DSPredicateEditor *editor = popover->outlets().censoringPredicateEditor;
    EXPECT_EQ(editor->rowCompoundButton(0)->currentText(), QStringLiteral("Any"));
    EXPECT_EQ(popover->outlets().censoringLabel->text(), QStringLiteral("2 censored"));
    // Writes the editor's rows back without changing them. The group must still be of type 2 with
    // both conditions, so reading the editor may not fall back to All or drop a row.
    popover->updateCensoringPredicate(editor);
    EXPECT_EQ(t->right_censoring_predicate_type(), 2);
    EXPECT_EQ(t->sortedCensoringConditions().size(), 2);
    EXPECT_EQ(popover->outlets().censoringLabel->text(), QStringLiteral("2 censored"));
}

// What R finds on the survival table once status 0 censors a time
// (fixtures/censoring/make_censoring.R): key → time → value.
std::map<QString, std::map<double, double>> censoringOracle()
{
    std::map<QString, std::map<double, double>> values;
    QFile file(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/censoring/censoring_expected.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    file.readLine();
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(',');
        if (fields.size() == 3)
            values[QString::fromLatin1(fields[0])][fields[1].isEmpty() ? NAN : fields[1].toDouble()] = fields[2].toDouble();
    }
    return values;
}

// The column's survival function as its picture draws it, by time point.
std::map<double, double> survivalCurve(DSColumn *column)
{
    const ds_survival_s *steps = nullptr;
    const double *times = nullptr;
    qint64 events = 0;
    std::map<double, double> curve;
    const qint64 points = column->getSurvivalFunction(&steps, &times, &events, nullptr, 0);
    for (qint64 i = 0; i < points; ++i)
        curve[times[i]] = steps[i].survival;
    return curve;
}

// A survival table imported as a user imports it; its time column treated
// as survival times and censored from the popover with the mouse and the
// keyboard, each of the two ways a row of conditions is edited: a column
// chosen in the row's pop-up, a value typed and left with Tab. Neither may
// pull the control from under its own signal; the survival curve and the
// log-rank test of the groups then use the censoring, as R's do.
TEST_F(OptionPopoverTest, CensoringSetWithTheMouseAndTheKeyboardCensorsTheCurveAndTheLogRankTest)
{
    const auto oracle = censoringOracle();
    if (oracle.empty())
        GTEST_SKIP() << "fixtures/censoring/censoring_expected.csv is missing (run make_censoring.R)";
    // The import makes a table of its own, so the checks below go through aml and not the
    // fixture's table.
    DSTable *aml = importTestCSVFile(document.get(), QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/censoring/aml.csv"));
    ASSERT_TRUE(aml);
    ASSERT_EQ(aml->num_records(), 23);
    DSColumn *time = aml->columnAtIndex(0), *group = aml->columnAtIndex(2);
    ASSERT_EQ(time->name(), QStringLiteral("time"));
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    QApplication::processEvents();
    click(time);
    ASSERT_EQ(aml->active_column(), time);
    auto *treatAs = pane->outlets().treatAsPopupButton;
    ASSERT_TRUE(treatAs && treatAs->isVisibleTo(pane->summary_view()));
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(treatAs, QStringLiteral("Survival times")));
    QApplication::processEvents();
    ASSERT_TRUE(time->treat_as_survival_times());
    // Taken before the popover is opened, as the later check that censoring changed the curve
    // needs the earlier one. The loop runs over R's times, so a time missing from the curve fails
    // as well.
    const std::map<double, double> uncensored = survivalCurve(time);
    for (const auto &[t, s] : oracle.at(QStringLiteral("uncensored_survival")))
        EXPECT_NEAR(uncensored.at(t), s, 1e-12) << "uncensored at " << t;

    ASSERT_NO_FATAL_FAILURE(censorWhereStatusIsZero(time));
    DSCensoringOptionsViewDelegate *popover = pane->censoring_delegate();
    EXPECT_EQ(popover->outlets().censoringLabel->text(), QStringLiteral("5 censored"));
    keepPicture(popover->popover(), QStringLiteral("censoring_popover_status.png"));
    keepPictureWithPopup(document->document_window(), popover->popover(),
                         QStringLiteral("censoring_popover_status_window.png"));

    // The curve steps at the event times alone, as R's.
    const std::map<double, double> curve = survivalCurve(time);
    const auto &censored = oracle.at(QStringLiteral("censored_survival"));
    ASSERT_FALSE(curve.empty());
    // This loop runs over the curve's own points, the reverse of the uncensored check: every step
    // drawn must be one R has, but times that only the fixture lists do not count as errors.
    for (const auto &[t, s] : curve) {
        ASSERT_TRUE(censored.count(t)) << t;
        EXPECT_NEAR(s, censored.at(t), 1e-12) << "censored at " << t;
    }
    EXPECT_NE(curve, uncensored) << "the curve is censored";
    QTest::keyClick(popover->popover(), Qt::Key_Escape);

    // The log-rank test of the two groups, from the covariate pane.
    ASSERT_NO_FATAL_FAILURE(chooseCovariate(group));
    const auto &result = pane->the_bottom_line_delegate()->result();
    ASSERT_TRUE(result) << "the bottom line states the log-rank test";
    // With one degree of freedom the statistic shows as the z-score, the
    // square root of the chi-square.
    EXPECT_NEAR(result->statisticValue() * result->statisticValue(),
                oracle.at(QStringLiteral("logrank_chisq")).begin()->second, 1e-9);
    // The ratio is compared with 1, which makes the tolerance relative. An absolute difference
    // would let a very small p-value pass even when it is wrong by a large factor.
    EXPECT_NEAR(result->p_value() / oracle.at(QStringLiteral("logrank_p")).begin()->second, 1, 1e-9);
}

// The medians of two groups' survival curves, as a user asks for them: the
// survival table imported, its time column treated as survival times and
// censored from the popover, the group column chosen as covariate, the
// "Medians" box ticked with the mouse. Each group's Kaplan-Meier median is
// R's survfit's (../../model/fixtures/make_survival_medians.R, aml by
// maintenance): the picture marks it and its legend names it.
TEST_F(OptionPopoverTest, TickingMediansMarksEachGroupsKaplanMeierMedian)
{
    std::vector<double> medians;
    std::ifstream fixture(OSTREL_TEST_SOURCE_DIR "/../../model/fixtures/survival_medians.txt");
    // Looks for the line that begins with the data set's name; its third field holds the medians,
    // separated by commas. If the file is missing the loop does not run, and the size check below
    // fails the test instead of skipping it.
    for (std::string line; std::getline(fixture, line);)
        if (line.rfind("aml_by_maintenance;", 0) == 0) {
            const QStringList fields = QString::fromStdString(line).split(QLatin1Char(';'));
            for (const QString &m : fields.at(2).split(QLatin1Char(',')))
                medians.push_back(m.toDouble());
        }
    ASSERT_EQ(medians.size(), 2u) << "the medians fixture";
    DSTable *aml = importTestCSVFile(document.get(), QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/censoring/aml.csv"));
    ASSERT_TRUE(aml);
    DSColumn *time = aml->columnAtIndex(0), *group = aml->columnAtIndex(2);
    ASSERT_EQ(group->name(), QStringLiteral("x"));
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    QApplication::processEvents();
    click(time);
    ASSERT_NO_FATAL_FAILURE(chooseWithTheMouse(pane->outlets().treatAsPopupButton, QStringLiteral("Survival times")));
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(censorWhereStatusIsZero(time));
    // The helper leaves the popover open, so it is closed before the covariate's row is clicked in
    // the window behind it.
    QTest::keyClick(pane->censoring_delegate()->popover(), Qt::Key_Escape);

    ASSERT_NO_FATAL_FAILURE(chooseCovariate(group));
    DSCovariateViewDelegate *covariates = pane->covariate_delegate();
    QCheckBox *medianBox = covariates->outlets().survivalShowMediansButton;
    ASSERT_TRUE(medianBox->isVisibleTo(document->document_window())) << "the panel of two survival curves";
    EXPECT_FALSE(medianBox->isChecked());
    QTest::mouseClick(medianBox, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(medianBox->isChecked());
    // The box must also reach the table: the state is read from there, separately from the widget,
    // before the picture is drawn.
    EXPECT_TRUE(aml->boolForKey(QStringLiteral("show_survival_medians")));

    DSCovariatePictureView *picture = covariates->covariate_picture();
    // The picture is drawn once more into a context that records its texts and strokes, so the
    // legend and the markers can be checked as values and not as pixels.
    DSRecordingContext context;
    picture->drawRect(picture->bounds(), pane->style(), false, &context);
    QStringList texts;
    for (const auto &text : context.primitives(DSRecordedPrimitive::Text))
        texts << text.text;
    // The pane's picture is narrow: the legend names the medians only where
    // the longer entries stay within the plot, never over its level labels.
    const DSRect plot = DSCovariateSurvivalCurvePainter::innerBoundsForBounds(
        DSCovariatePictureView::usableBounds(picture->bounds()));
    // The names stand in the same order as the medians in the fixture, since both are read with
    // the same index g. Swapping one without the other would pair a group with the wrong median.
    const char *groups[] = {"Maintained", "Nonmaintained"};
    int entries = 0;
    for (const auto &text : context.primitives(DSRecordedPrimitive::Text))
        for (size_t g = 0; g < 2; ++g)
            if (text.text == QLatin1String(groups[g]) ||
                text.text == QStringLiteral("%1 (med. = %2)").arg(QLatin1String(groups[g])).arg(medians[g])) {
                // Either form of an entry counts, the bare name or the name with its median, so
                // the total is 2 whichever the width allows. A legend naming a wrong median
                // matches neither form and leaves the count short.
                ++entries;
                // An entry's text has to start at least 20 to the right of the plot's left edge:
                // with the edge at 50, an origin of 70 passes and 69 fails.
                EXPECT_GE(text.textOrigin.x - 20, plot.minX()) << text.text.toStdString();
            }
    EXPECT_EQ(entries, 2) << texts.join('|').toStdString();
    // One dashed marker a group, upright.
    int markers = 0;
    // The markers are told from the other strokes by their exact dash pattern. A bounding box with
    // no width but some height means an upright line, and two in all means one for each group.
    for (const auto &stroke : context.primitives(DSRecordedPrimitive::Stroke))
        if (stroke.state.dashLengths == std::vector<double>{4, 2}) {
            ++markers;
            const DSRect box = stroke.path.boundingBox();
            EXPECT_NEAR(box.width(), 0, 1e-9);
            EXPECT_GT(box.height(), 0);
        }
    EXPECT_EQ(markers, 2);
    keepPicture(picture, QStringLiteral("covariate_survival_medians.png"));
    keepPicture(document->document_window(), QStringLiteral("covariate_survival_medians_window.png"));
}

} // namespace
