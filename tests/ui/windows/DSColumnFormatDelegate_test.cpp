// The column-format inspector, opened from the View menu, the summary pane
// and the pivot pane of a real document window: its panels and messages,
// the number and text controls over several columns, one undo step per
// change as the grid and the statistics outline show it, category labels
// and the hue ring, the pivot's selected aggregations and the Predict
// view's outcome.
#include "aux_window_test_support.h"
#include "../../pivot/pivot_pane_driver.h"

#include "app/DSAppDelegate.h"
#include "model/DSColumnSelection.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericColumnCategory.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTextFormatter.h"
#include "model/util/ds_colors.h"
#include "pivot/DSAggregation.h"
#include "ui/pivot/DSPivotViewDelegate.h"
#include "platform/graphics/DSRecordingContext.h"
#include "platform/store/DSManagedObjectContext.h"
#include "regression/DSPrediction.h"
#include "regression/DSRegressionModel.h"
#include "ui/panes/DSPredictionValueView.h"
#include "ui/panes/DSPredictorViewDelegate.h"
#include "ui/panes/DSRecordsTableDelegate.h"
#include "ui/panes/DSRecordsTableView.h"
#include "ui/panes/DSRecordsViewDelegate.h"
#include "ui/panes/DSStatsOutlineDelegate.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "ui/menus/DSColumnFormatDelegate.h"
#include "ui/windows/DSHuePickerView.h"
#include "ui/windows/ds_radio_matrix.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <cmath>
#include <numbers>

namespace {

using Panel = DSColumnFormatDelegate::Panel;

// Fixture for a test that needs a document open. SetUp() fetches the document, its active table
// and the application's inspector. The helpers then add columns, click headers or select rows as a
// user would, and read the results back as display text from the grid and the outline. Checking
// that text as well as the formatter shows that a change reached the view, not just the model.
class ColumnFormatTest : public AuxWindowTest
{
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so the tests may use document,
    // table and inspector without checking them again.
    void SetUp() override
    {
        AuxWindowTest::SetUp();
        document = openDocument();
        ASSERT_TRUE(document);
        table = ds_object_cast<DSDataTable>(document->active_table());
        ASSERT_TRUE(table);
        // Browsing, as after an import: the grid shows values formatted.
        table->setEdit_data_unlocked(false);
        inspector = app->format_delegate();
        ASSERT_TRUE(inspector && inspector->window()) << "the application object makes the inspector";
    }

    // Grows the table to hold the values before adding the column, and never shrinks it: after a
    // column of three values, one of two leaves num_records at 3, so the earlier column keeps its
    // last row. The column shows in the window after show().
    DSNumericDataColumn *numbers(const char *name, const std::vector<double> &values)
    {
        table->setNum_records(std::max<qint64>(table->num_records(), qint64(values.size())));
        return addNumericColumn(table, QString::fromLatin1(name), values);
    }
    // The text counterpart of numbers(), with the same rule that the record count can grow but not
    // shrink.
    DSTextDataColumn *texts(const char *name, const std::vector<const char *> &values)
    {
        table->setNum_records(std::max<qint64>(table->num_records(), qint64(values.size())));
        return addTextColumn(table, QString::fromLatin1(name), values);
    }
    // Shows the new columns, as a refresh after an import does.
    void show()
    {
        // The pending changes are processed first, so that the refresh that follows meets the new
        // columns and formats as settled.
        document->managedObjectContext()->processPendingChanges();
        document->refreshView(nullptr);
    }

    DSRecordsViewDelegate *records() const { return document->paneOf<DSRecordsViewDelegate>(); }
    DSSummaryViewDelegate *summary() const { return document->paneOf<DSSummaryViewDelegate>(); }

    // Command-clicks the header of the column in the records grid.
    void commandClickHeader(const DSColumn *column)
    {
        // The click goes to the middle of the header section, worked out in the header viewport's
        // coordinates and then mapped to the window that receives it. A column the grid does not
        // show fails at the assertion. That assertion returns from this helper alone, so the
        // calling test goes on and its own check of the selection must catch it.
        DSRecordsTableView *grid = records()->records_table();
        const int section = records()->records_table_delegate()->gridColumnOfColumn(column);
        ASSERT_GT(section, 0);
        QHeaderView *header = grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        // Through the window, as the desktop delivers it: the grid reads the
        // keyboard's modifiers from the application.
        QWidget *window = header->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::ControlModifier,
                          header->viewport()->mapTo(window, at));
    }
    // The grid's text of the column in the row.
    QString gridText(const DSColumn *column, int row) const
    {
        // Asks the model for the display role, the text a cell paints, so the column's formatter
        // has already been applied. The row is the model's row, counted from 0.
        DSRecordsTableDelegate *model = records()->records_table_delegate();
        return model->data(model->index(row, model->gridColumnOfColumn(column)), Qt::DisplayRole).toString();
    }
    // The statistics outline's text of the column's statistic.
    QString outlineText(const DSColumn *column, const char *identifier) const
    {
        // Finds the column's row first, then steps sideways to the section of the statistic, so a
        // test names a statistic such as "max" and does not depend on the order of the outline's
        // sections.
        DSStatsOutlineDelegate *model = summary()->stats_outline_delegate();
        const QModelIndex item = model->itemOfColumn(column);
        return model->data(item.siblingAtColumn(model->sectionOfIdentifier(QString::fromLatin1(identifier))),
                           Qt::DisplayRole)
            .toString();
    }
    // Selects the category row of the column in the statistics outline.
    void selectCategory(DSColumn *column, qint64 place)
    {
        // The column's item is expanded before its category is looked up. The place counts the
        // column's categories from 0, and the selection replaces whatever was selected, so one
        // category row is left chosen.
        QTreeView *outline = summary()->stats_table();
        DSStatsOutlineDelegate *model = summary()->stats_outline_delegate();
        outline->expand(model->itemOfColumn(column));
        const QModelIndex row = model->itemOfCategory(column, place);
        ASSERT_TRUE(row.isValid());
        outline->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The menu item carries this title while the inspector is hidden and reads "Hide Formatting
    // Options" once it shows, so a test calls this with the inspector hidden.
    void showInspector() { choose(document, QStringLiteral("&View"), QStringLiteral("Show Formatting Options")); }
    QString title() const { return inspector->window()->windowTitle(); }
    // Writes straight to the column's formatter, past the inspector's controls, to give a test a
    // known starting point. Fraction digits and grouping are switched on as well, so 1234.5678
    // with style 1 and digits 0 to 2 reads "1,234.57". Call show() afterwards so that the window
    // and the inspector pick the format up.
    static void setFormat(DSNumericDataColumn *column, int style, int minimum, int maximum, bool applyMinimum)
    {
        DSNumberFormatter *f = column->number_formatter();
        f->setNumber_style(style);
        f->setShow_fractional_digits(true);
        f->setShow_grouping_separator(true);
        f->setMinimum_fractional_digits(minimum);
        f->setMaximum_fractional_digits(maximum);
        f->setApply_minimum_fractional_digits(applyMinimum);
    }

    DSStatDocumentWindow *document = nullptr;
    DSDataTable *table = nullptr;
    DSColumnFormatDelegate *inspector = nullptr;
};

// No header is clicked in this test, so the inspector has nothing to format and stays on its
// message panel. The message follows the pane being shown, and the menu item's title follows the
// window's visibility, whichever way the window was opened or closed.
TEST_F(ColumnFormatTest, TheViewMenuShowsAndHidesTheInspectorWithItsMessages)
{
    numbers("x", {1, 2, 3});
    show();
    QAction *toggle = item(menuBarMenu(document, QStringLiteral("&View")), QStringLiteral("Show Formatting Options"));
    ASSERT_TRUE(toggle && toggle->isEnabled());
    toggle->trigger();
    ASSERT_TRUE(inspector->window()->isVisible());
    EXPECT_EQ(title(), QStringLiteral("Column Format"));
    EXPECT_EQ(inspector->shown_panel(), Panel::Message);
    // isVisibleTo() asks whether the panel would show with its window, so the two checks tell the
    // panels apart without depending on the state of the window itself.
    EXPECT_TRUE(inspector->panel(Panel::Message)->isVisibleTo(inspector->window()));
    EXPECT_FALSE(inspector->panel(Panel::Format)->isVisibleTo(inspector->window()));
    EXPECT_EQ(inspector->outlets().selectColumnMessageField->text(),
              QStringLiteral("Command-click the header of a column to format it."));
    keepPicture(inspector->window(), QStringLiteral("column_format_message.png"));

    EXPECT_TRUE(item(menuBarMenu(document, QStringLiteral("&View")), QStringLiteral("Hide Formatting Options")))
        << "the item names what it will do";
    document->showPane(DSPivotViewDelegate::paneId, nullptr);
    EXPECT_EQ(inspector->outlets().selectColumnMessageField->text(),
              QStringLiteral("Select a function to format its values."));
    document->showPane(DSRecordsViewDelegate::paneId, nullptr);

    // Closed by its own window control: the menu offers to show it again.
    inspector->window()->close();
    QMenu *view = menuBarMenu(document, QStringLiteral("&View"));
    ASSERT_TRUE(item(view, QStringLiteral("Show Formatting Options")));
    EXPECT_FALSE(item(view, QStringLiteral("Hide Formatting Options")));

    // The summary pane's button and the picture's double click toggle it too.
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    // The window was closed above, so the first call shows it and the second hides it: the action
    // is a toggle that goes by the window's present state.
    summary()->showHideFormattingOptions(nullptr);
    EXPECT_TRUE(inspector->window()->isVisible());
    summary()->showHideFormattingOptions(nullptr);
    EXPECT_FALSE(inspector->window()->isVisible());
}

// The two columns start with different digits, a with 0 to 2 and b with 4 to 4, so one slider move
// has to change three stored values. That makes it possible to tell a single grouped undo step
// from several separate ones.
TEST_F(ColumnFormatTest, AFormatChangeIsOneUndoStepShownInTheGridAndTheOutline)
{
    DSNumericDataColumn *a = numbers("a", {1.5, 2.375, 1234.5678});
    DSNumericDataColumn *b = numbers("b", {10.25, 20.5, 30.125});
    setFormat(a, 1, 0, 2, false);
    setFormat(b, 1, 4, 4, true);
    table->setPrimitiveValue(qlonglong(1 | 4096), QStringLiteral("summary_table_column_mask"));
    show();
    ASSERT_EQ(gridText(a, 2), QStringLiteral("1,234.57"));
    ASSERT_EQ(gridText(b, 0), QStringLiteral("10.2500"));

    showInspector();
    commandClickHeader(a);
    commandClickHeader(b);
    // The second click adds to the first one's selection, and the list holds the columns as a,
    // then b. With two columns chosen the title names neither of them.
    ASSERT_EQ(document->selectedColumns(), (QList<DSColumn *>{a, b}));
    EXPECT_EQ(title(), QStringLiteral("Column Format")) << "several columns";
    ASSERT_EQ(inspector->shown_panel(), Panel::Format);
    EXPECT_EQ(inspector->outlets().maximumDecimalsSlider->value(), 4) << "the largest maximum of the two";
    EXPECT_TRUE(inspector->outlets().maximumDecimalsSlider->isEnabled());
    EXPECT_EQ(inspector->outlets().numberTypeButton->currentData().toInt(), 1);
    keepPicture(inspector->window(), QStringLiteral("column_format_numbers.png"));

    // Moving the maximum slider to 3: both columns, and b's minimum of 4 is lowered.
    inspector->outlets().maximumDecimalsSlider->setValue(3);
    EXPECT_EQ(a->number_formatter()->maximum_fractional_digits(), 3);
    EXPECT_EQ(b->number_formatter()->maximum_fractional_digits(), 3);
    EXPECT_EQ(b->number_formatter()->minimum_fractional_digits(), 3);
    EXPECT_EQ(gridText(a, 2), QStringLiteral("1,234.568"));
    EXPECT_EQ(gridText(b, 0), QStringLiteral("10.250"));
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    EXPECT_EQ(outlineText(a, "max"), QStringLiteral("1,234.568"));

    // One Undo takes back all three changes in both columns.
    choose(document, QStringLiteral("&Edit"), QStringLiteral("Undo"));
    EXPECT_EQ(a->number_formatter()->maximum_fractional_digits(), 2);
    EXPECT_EQ(b->number_formatter()->maximum_fractional_digits(), 4);
    EXPECT_EQ(b->number_formatter()->minimum_fractional_digits(), 4);
    EXPECT_EQ(outlineText(a, "max"), QStringLiteral("1,234.57"));
    document->showPane(DSRecordsViewDelegate::paneId, nullptr);
    EXPECT_EQ(gridText(a, 2), QStringLiteral("1,234.57"));
    EXPECT_EQ(gridText(b, 0), QStringLiteral("10.2500"));
    // Redo brings the step back whole.
    choose(document, QStringLiteral("&Edit"), QStringLiteral("Redo"));
    EXPECT_EQ(b->number_formatter()->minimum_fractional_digits(), 3);
    EXPECT_EQ(gridText(a, 2), QStringLiteral("1,234.568"));
}

// The columns' values play no part here; the test compares the formatters with the state of the
// controls. It covers three situations: digit limits that push each other, formats that differ
// between the columns, and duration units that the columns share only in part.
TEST_F(ColumnFormatTest, TheNumberControlsActOnEverySelectedFormatter)
{
    DSNumericDataColumn *a = numbers("a", {1, 2});
    DSNumericDataColumn *b = numbers("b", {3, 4});
    showInspector();
    // The stored formats as a refresh shows them, with both columns chosen.
    const auto show = [&] {
        this->show();
        // The refresh keeps a selection the grid had.
        if (document->selectedColumns() != QList<DSColumn *>{a, b}) {
            commandClickHeader(a);
            commandClickHeader(b);
        }
        ASSERT_EQ(document->selectedColumns(), (QList<DSColumn *>{a, b}));
        ASSERT_EQ(inspector->shown_panel(), Panel::Format);
    };

    struct Case
    {
        const char *what;
        // style, minimum, maximum, apply minimum of a and of b before
        int a[4], b[4];
        std::function<void(DSColumnFormatDelegate *)> act;
        // minimum, maximum, apply minimum of both afterwards
        int minimum, maximum;
        bool applyMinimum;
    };
    // In the first case a minimum of 5 lifts the maximum from 2 to 5. In the second the columns
    // start at 3 to 4 and 2 to 6, and a maximum of 1 brings both to 1 to 1. In the third the
    // digits 2 to 4 survive while the switch goes off. QSlider signals only a change of value, so
    // a new case must start from a shown value other than the one it sets.
    const Case cases[] = {
        {"the minimum to 5 raises a maximum of 2 and switches the minimum on", {1, 0, 2, 0}, {1, 0, 2, 0},
         [](DSColumnFormatDelegate *d) { d->outlets().minimumDecimalsSlider->setValue(5); }, 5, 5, true},
        {"the maximum to 1 lowers minimums above it", {1, 3, 4, 1}, {1, 2, 6, 1},
         [](DSColumnFormatDelegate *d) { d->outlets().maximumDecimalsSlider->setValue(1); }, 1, 1, true},
        {"switching the minimum off keeps the digits", {1, 2, 4, 1}, {1, 2, 4, 1},
         [](DSColumnFormatDelegate *d) { d->outlets().applyMinimumDecimalsCheckbox->click(); }, 2, 4, false},
    };
    for (const Case &c : cases) {
        setFormat(a, c.a[0], c.a[1], c.a[2], c.a[3]);
        setFormat(b, c.b[0], c.b[1], c.b[2], c.b[3]);
        show();
        c.act(inspector);
        // Both columns are held to the same result, even where they started from different digits,
        // so a control that acted on the first selected formatter alone would fail here.
        for (DSNumericDataColumn *column : {a, b}) {
            const DSNumberFormatter *f = column->number_formatter();
            EXPECT_EQ(f->minimum_fractional_digits(), c.minimum) << c.what;
            EXPECT_EQ(f->maximum_fractional_digits(), c.maximum) << c.what;
            EXPECT_EQ(f->apply_minimum_fractional_digits(), c.applyMinimum) << c.what;
        }
    }

    // A percent and a currency column: the pop-up shows decimal; choosing
    // scientific sets both.
    setFormat(a, 3, 0, 2, false);
    setFormat(b, 2, 0, 2, false);
    show();
    QComboBox *style = inspector->outlets().numberTypeButton;
    EXPECT_EQ(style->currentData().toInt(), 1);
    // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the test
    // emits it itself. Emitting the signal does not move the box, so finding 4 in it afterwards
    // means that the inspector read the style back from the formatters.
    style->activated(style->findData(4));
    EXPECT_EQ(a->number_formatter()->number_style(), 4);
    EXPECT_EQ(b->number_formatter()->number_style(), 4);
    EXPECT_EQ(style->currentData().toInt(), 4);

    // Two durations allowing day+hour and hour+minute: only the hour box is on.
    setFormat(a, 500, 0, 2, false);
    setFormat(b, 500, 0, 2, false);
    // A box is checked when both columns allow its unit, which is the intersection of the masks:
    // 16|32 is 48, 32|64 is 96, and they share 32. The units 16 and 64 are each allowed by one
    // column and so show unchecked.
    a->number_formatter()->setDuration_allowed_units(16 | 32);
    b->number_formatter()->setDuration_allowed_units(32 | 64);
    show();
    EXPECT_TRUE(inspector->outlets().durationOptionsView->isVisibleTo(inspector->window()));
    EXPECT_FALSE(inspector->outlets().numberOptionsView->isVisibleTo(inspector->window()));
    const struct
    {
        int tag;
        bool on;
    } boxes[] = {{4096, false}, {16, false}, {32, true}, {64, false}, {128, false}};
    for (const auto &box : boxes)
        EXPECT_EQ(inspector->duration_allow_checkbox(box.tag)->isChecked(), box.on) << box.tag;
    EXPECT_FALSE(inspector->duration_allow_checkbox(0)->isEnabled()) << "no seconds, no fractions of them";
    // The click adds 128 to each column's own mask and does not copy one mask over both: 48
    // becomes 176 and 96 becomes 224, so the units in which they differ are kept. The box with tag
    // 0 depends on 128 being allowed and becomes enabled with it.
    inspector->duration_allow_checkbox(128)->click();
    EXPECT_EQ(a->number_formatter()->duration_allowed_units(), uint64_t(16 | 32 | 128));
    EXPECT_EQ(b->number_formatter()->duration_allowed_units(), uint64_t(32 | 64 | 128));
    EXPECT_TRUE(inspector->duration_allow_checkbox(0)->isEnabled());
    keepPicture(inspector->window(), QStringLiteral("column_format_durations.png"));
}

// First one text column is selected, to see the number controls disabled and the title name the
// column, then a second one joins it, so that the text controls are tried on two formatters at
// once.
TEST_F(ColumnFormatTest, TheTextControlsAndTheirDisabledState)
{
    DSTextDataColumn *t = texts("t", {"the quick brown fox", "jumps over"});
    DSTextDataColumn *u = texts("u", {"lazy dogs", "sleep"});
    show();
    showInspector();
    commandClickHeader(t);
    EXPECT_EQ(title(), QStringLiteral("t Format"));
    EXPECT_FALSE(inspector->outlets().showDecimalDigitsCheckbox->isEnabled()) << "a text column has no number format";
    EXPECT_FALSE(inspector->outlets().numberTypeButton->isEnabled());
    EXPECT_TRUE(inspector->outlets().applyWordLimitCheckbox->isEnabled());
    commandClickHeader(u);
    // The ellipses are switched off in the formatters themselves, so that the later click on the
    // box turns them on. The refresh brings the box in line with the stored value.
    for (DSTextDataColumn *column : {t, u})
        ds_object_cast<DSTextFormatter>(column->text_formatter())->setAdd_ellipses(false);
    document->refreshView(nullptr);
    EXPECT_FALSE(inspector->outlets().addEllipsesCheckbox->isChecked());
    EXPECT_FALSE(inspector->outlets().addEllipsesCheckbox->isEnabled()) << "no limit, nothing to cut";

    // The word limit has to be switched on first: the ellipsis box is disabled without it, and
    // click() on a disabled button does nothing.
    inspector->outlets().applyWordLimitCheckbox->click();
    inspector->outlets().wordLimitTextField->setValue(2);
    inspector->outlets().addEllipsesCheckbox->click();
    inspector->outlets().applyCaseTransformationCheckbox->click();
    ds_matrix_cell(inspector->outlets().caseTransformationRadioMatrix, 1)->click();
    for (DSTextDataColumn *column : {t, u}) {
        auto *f = ds_object_cast<DSTextFormatter>(column->text_formatter());
        EXPECT_TRUE(f->apply_word_limit());
        EXPECT_EQ(f->word_limit(), 2);
        EXPECT_TRUE(f->add_ellipses());
        EXPECT_TRUE(f->apply_case_transformation());
        EXPECT_EQ(f->case_transformation(), 1);
    }
    // With a limit of 2 the grid still shows all four words, so the limit is seen to be stored in
    // the formatter but left unapplied in the cells, while the upper case is applied.
    EXPECT_EQ(gridText(t, 0), QStringLiteral("THE QUICK BROWN FOX")) << "the grid changes the case, cutting nothing";
    EXPECT_EQ(gridText(u, 1), QStringLiteral("SLEEP"));
    EXPECT_TRUE(inspector->outlets().addEllipsesCheckbox->isEnabled());
    EXPECT_EQ(ds_matrix_selected_tag(inspector->outlets().caseTransformationRadioMatrix), 1);
    keepPicture(inspector->window(), QStringLiteral("column_format_text.png"));
    // The outline's category rows change the case; the pictures' labels
    // also cut after two words, with the ellipsis.
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    DSStatsOutlineDelegate *outline = summary()->stats_outline_delegate();
    summary()->stats_table()->expand(outline->itemOfColumn(t));
    // The outline's name and the category's formatted value are gathered side by side, because
    // only the latter is cut. Four words become "THE QUICK…", while "jumps over" has just two
    // words and gets no ellipsis. Both lists are sorted so that the order of the categories does
    // not matter.
    QStringList names, labels;
    for (qint64 place = 0; place < 2; ++place) {
        const QModelIndex row = outline->itemOfCategory(t, place);
        names << outline->data(row.siblingAtColumn(outline->sectionOfIdentifier(QStringLiteral("name"))),
                               Qt::DisplayRole).toString();
        labels << outline->categoryOfItem(row)->formattedValue();
    }
    names.sort();
    labels.sort();
    EXPECT_EQ(names, (QStringList{"JUMPS OVER", "THE QUICK BROWN FOX"}));
    EXPECT_EQ(labels, (QStringList{"JUMPS OVER", "THE QUICK…"}));
}

// The five values make four categories: 1, 2, 3 and the missing one from NAN. The 2 occurs twice
// but counts as one category, so place 1 is the number 2 and the suggested label is "two".
TEST_F(ColumnFormatTest, NumericCategoriesGetLabelsSpelledOut)
{
    DSNumericDataColumn *n = numbers("n", {1, 2, 2, 3, NAN});
    n->setTreat_as_categories(true);
    show();
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    showInspector();
    selectCategory(n, 1);
    ASSERT_TRUE(table->active_column_category());
    EXPECT_EQ(title(), QStringLiteral("2 Color"));
    EXPECT_EQ(inspector->shown_panel(), Panel::AddLabel) << "an unlabelled number has no colour of its own";
    EXPECT_EQ(inspector->outlets().addLabelTextField->text(), QStringLiteral("two"));
    keepPicture(inspector->window(), QStringLiteral("column_format_add_label.png"));

    // One click labels every number of the column, not just the selected one, and passes over the
    // missing category.
    inspector->outlets().addAllLabelsButton->click();
    const struct
    {
        qint64 place;
        const char *label;
    } expected[] = {{0, "one"}, {1, "two"}, {2, "three"}};
    for (const auto &e : expected) {
        const auto category = summary()->stats_outline_delegate()->categoryOfItem(
            summary()->stats_outline_delegate()->itemOfCategory(n, e.place));
        ASSERT_TRUE(category);
        EXPECT_EQ(category->label(), QString::fromLatin1(e.label));
    }
    EXPECT_EQ(n->temp_summary() ? n->temp_summary()->categories().size() : 0, 4);
    for (const auto &category : n->temp_summary()->categories()) {
        if (category->is_missing()) {
            EXPECT_TRUE(category->label().isEmpty()) << "the missing rows get no label";
        }
    }
    // Selecting the same row again shows what the label changed: the title now uses "two" in place
    // of "2", and the inspector offers the colour panel where it had offered to add a label.
    selectCategory(n, 1);
    EXPECT_EQ(title(), QStringLiteral("two Color"));
    EXPECT_EQ(inspector->shown_panel(), Panel::Color);
}

// Calls the picker's static functions alone, so it needs no document or window. The radii 15, 40,
// 60 and 75 each fall inside a different ring, with 6, 12, 18 and 24 slices.
TEST(HuePickerRule, AClickPicksTheHuePaintedAtThePoint)
{
    // The middle of slice i of each ring, at a radius inside the ring.
    const struct
    {
        double radius;
        int slices;
    } rings[] = {{15, 6}, {40, 12}, {60, 18}, {75, 24}};
    for (const auto &ring : rings) {
        EXPECT_EQ(DSHuePickerView::slicesAtRadius(ring.radius), ring.slices);
        for (int i = 0; i < ring.slices; ++i) {
            // Clockwise from straight up, slice i spans 30° - (i + 1) w to 30° - i w.
            const double angle = std::numbers::pi / 6 - (i + 0.5) * 2 * std::numbers::pi / ring.slices;
            // The angle runs clockwise from straight up, so the sine gives the offset to the right
            // and the cosine the offset upwards.
            const auto hue = DSHuePickerView::hueAtOffset(ring.radius * std::sin(angle), ring.radius * std::cos(angle));
            ASSERT_TRUE(hue);
            EXPECT_NEAR(*hue, (i + 0.5) / ring.slices, 1e-12) << ring.slices << " slices, slice " << i;
        }
    }
    EXPECT_FALSE(DSHuePickerView::hueAtOffset(0, 95)) << "beyond the outer ring";
    EXPECT_EQ(DSHuePickerView::slicesAtRadius(0), 6) << "the centre belongs to the inner ring";
}

// Both text columns hold "apple", while "pear" and "plum" occur in one each. The table keeps the
// chosen hue under the label's text, so a colour picked for t1's apple has to appear in t2 as well
// and leave plum alone.
TEST_F(ColumnFormatTest, TheHueRingRecoloursTheCategoryInEveryColumnShowingIt)
{
    DSTextDataColumn *t1 = texts("t1", {"apple", "pear", "apple"});
    DSTextDataColumn *t2 = texts("t2", {"apple", "plum", "plum"});
    show();
    document->showPane(DSSummaryViewDelegate::paneId, nullptr);
    showInspector();
    selectCategory(t1, 0);
    ASSERT_EQ(title(), QStringLiteral("apple Color"));
    ASSERT_EQ(inspector->shown_panel(), Panel::Color);
    auto *picker = inspector->outlets().huePickerView;
    ASSERT_TRUE(picker);
    // The samples and clicks below take (91, 91) as the ring's centre, which holds only for this
    // size.
    ASSERT_EQ(picker->size(), QSize(182, 182));

    // The picture: each sampled point holds the hue a click there picks
    // (colours within 3 of 255 a channel, away from the slice edges).
    const QImage ring = picker->grab().toImage();
    // Twelve samples go round the 6-slice ring twice and the 12-slice ring once, and cover the
    // first twelve slices of the two outer rings. The step is reduced by the number of slices so
    // that it names an existing one.
    for (double radius : {15.0, 40.0, 60.0, 75.0})
        for (int step = 0; step < 12; ++step) {
            const int n = DSHuePickerView::slicesAtRadius(radius);
            const double angle = std::numbers::pi / 6 - (step % n + 0.5) * 2 * std::numbers::pi / n;
            const double dx = radius * std::sin(angle), dy = radius * std::cos(angle);
            const double hue = *DSHuePickerView::hueAtOffset(dx, dy);
            ds_rgba_s expected;
            ds_hsl_to_rgb(&expected, hue, 0.6, 0.6);
            // The offset dy points up while the picture's rows count down, hence 91 - dy. Rounding
            // to a whole pixel moves the point by at most half a pixel each way, which the middle
            // of a slice can bear.
            const QColor pixel = ring.pixelColor(int(std::lround(91 + dx)), int(std::lround(91 - dy)));
            EXPECT_NEAR(pixel.red(), expected.red * 255, 3) << radius << " " << step;
            EXPECT_NEAR(pixel.green(), expected.green * 255, 3) << radius << " " << step;
            EXPECT_NEAR(pixel.blue(), expected.blue * 255, 3) << radius << " " << step;
        }

    // Clicks 15 and 75 points straight above the centre.
    const struct
    {
        int above;
        double hue;  // 1 - (j + 0.5) / n with j the slice left of the top
    } clicks[] = {{15, 1 - 5.5 / 6}, {75, 1 - 22.5 / 24}};
    // At 15 points up the click lands in the middle of slice 0 of 6, and 1 - 5.5 / 6 equals 0.5 /
    // 6, about 0.083. At 75 points the top is the border between slices 1 and 2 of 24, and the
    // click counts as slice 1: 1 - 22.5 / 24 equals 1.5 / 24, or 0.0625.
    for (const auto &click : clicks) {
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(91, 91 - click.above));
        EXPECT_NEAR(table->label_colors().value(QStringLiteral("apple")).toDouble(), click.hue, 1e-12) << click.above;
        // The summary is asked for again after each click, so its categories carry the hue just
        // picked.
        const auto other = t2->summaryForMask(nullptr, 0, NAN);
        ASSERT_TRUE(other);
        for (const auto &category : other->categories())
            if (category->longValue() == QLatin1String("apple")) {
                EXPECT_NEAR(category->hue(), click.hue, 1e-12) << "the other column's apple follows";
            } else {
                EXPECT_FALSE(std::abs(category->hue() - click.hue) < 1e-12) << "plum keeps its own hue";
            }
    }
    keepPicture(inspector->window(), QStringLiteral("column_format_hue_ring.png"));
    // The colour is one undo step too.
    choose(document, QStringLiteral("&Edit"), QStringLiteral("Undo"));
    // Two clicks made two steps, so one Undo returns to the hue of the first click, 0.5 / 6, and
    // not to the colour apple had at the start.
    EXPECT_NEAR(table->label_colors().value(QStringLiteral("apple")).toDouble(), 1 - 5.5 / 6, 1e-12);
}

// The mean has a number formatter of its own, while the sum shares the column's. The test relies
// on this difference: a change to the mean must leave the column and the sum as they were, but a
// change to the sum reaches the column. The four values add up to 10.9375, with a mean of
// 2.734375.
TEST_F(ColumnFormatTest, ThePivotsSelectedAggregationsAreFormatted)
{
    DSNumericDataColumn *w = numbers("w", {1.25, 2.5, 3.125, 4.0625});
    setFormat(w, 1, 0, 3, false);
    show();
    choose(document, QStringLiteral("&View"), QStringLiteral("Pivot"));
    auto *pivot = document->paneOf<DSPivotViewDelegate>();
    ASSERT_TRUE(pivot);
    QAbstractButton *add = pivot->outlets().pivotFunctionAddButton;
    for (qint64 tag : {0, 1}) {  // mean, then sum
        ds_pivot_select_search_columns(pivot, {w});
        ds_pivot_choose_function(pivot, tag);
        ASSERT_TRUE(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
    }
    QTableView *functions = pivot->pivot_function_list_table();
    // Replaces the selection with the given rows of the function list. The rows match the table's
    // aggregation indexes: 0 is the count that was there already, 1 the mean and 2 the sum, in the
    // order they were added.
    const auto selectFunctions = [&](const QList<int> &rows) {
        QItemSelection selection;
        for (int row : rows)
            selection.select(functions->model()->index(row, 0), functions->model()->index(row, 1));
        functions->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    ASSERT_EQ(functions->model()->rowCount(), 3) << "the count, the mean and the sum";
    DSAggregation *mean = ds_object_cast<DSAggregation>(table->aggregationAtIndex(1));
    DSAggregation *sum = ds_object_cast<DSAggregation>(table->aggregationAtIndex(2));
    ASSERT_TRUE(mean && sum);
    // The grid's text of an aggregation's only row.
    const auto gridText = [&](const DSAggregation *aggregation) {
        QAbstractItemModel *grid = pivot->pivot_table()->model();
        for (int section = 0; section < grid->columnCount(); ++section)
            if (grid->headerData(section, Qt::Horizontal).toString() == aggregation->name())
                return grid->index(0, section).data().toString();
        return QString();
    };
    ASSERT_EQ(gridText(mean), QStringLiteral("2.734")) << "2.734375 to the mean's own three decimals";
    ASSERT_EQ(gridText(sum), QStringLiteral("10.938")) << "10.9375 as the column shows it";

    // The function list's Format button shows the inspector for the mean.
    selectFunctions({1});
    QAbstractButton *format = pivot->outlets().pivotFunctionFormatButton;
    ASSERT_TRUE(format && format->isVisible() && format->isEnabled());
    QTest::mouseClick(format, Qt::LeftButton);
    ASSERT_TRUE(inspector->window()->isVisible());
    EXPECT_EQ(title(), QStringLiteral("%1 Format").arg(mean->name()));
    ASSERT_EQ(inspector->shown_panel(), Panel::Format);
    EXPECT_EQ(DSColumnFormatDelegate::selectedNumberFormattersForDocument(document),
              QList<DSNumberFormatter *>{mean->numberFormatter()});
    EXPECT_EQ(inspector->outlets().maximumDecimalsSlider->value(), 3);
    keepPicture(inspector->window(), QStringLiteral("column_format_pivot_aggregation.png"));

    // One decimal: the mean's own formatter, not the column's, as one undo step.
    inspector->outlets().maximumDecimalsSlider->setValue(1);
    EXPECT_EQ(mean->numberFormatter()->maximum_fractional_digits(), 1);
    EXPECT_EQ(w->number_formatter()->maximum_fractional_digits(), 3) << "the column keeps its format";
    EXPECT_EQ(gridText(mean), QStringLiteral("2.7"));
    EXPECT_EQ(gridText(sum), QStringLiteral("10.938"));
    choose(document, QStringLiteral("&Edit"), QStringLiteral("Undo"));
    EXPECT_EQ(mean->numberFormatter()->maximum_fractional_digits(), 3);
    EXPECT_EQ(gridText(mean), QStringLiteral("2.734"));

    // Both: "Column Format", and one change reaches both (the sum's is the
    // column's own formatter, as the sum shows values of the column).
    selectFunctions({1, 2});
    EXPECT_EQ(title(), QStringLiteral("Column Format"));
    ASSERT_EQ(inspector->shown_panel(), Panel::Format);
    inspector->outlets().showThousandsSeparatorCheckbox->click();
    inspector->outlets().maximumDecimalsSlider->setValue(0);
    EXPECT_EQ(gridText(mean), QStringLiteral("3"));
    EXPECT_EQ(gridText(sum), QStringLiteral("11"));
    EXPECT_EQ(w->number_formatter()->maximum_fractional_digits(), 0);

    // No function selected: the pivot's message.
    functions->selectionModel()->clearSelection();
    EXPECT_EQ(inspector->shown_panel(), Panel::Message);
    EXPECT_EQ(inspector->outlets().selectColumnMessageField->text(),
              QStringLiteral("Select a function to format its values."));
    // The button hides the inspector again.
    selectFunctions({2});
    EXPECT_EQ(title(), QStringLiteral("%1 Format").arg(sum->name()));
    QTest::mouseClick(format, Qt::LeftButton);
    EXPECT_FALSE(inspector->window()->isVisible());
}

TEST_F(ColumnFormatTest, ThePredictViewsOutcomeIsFormatted)
{
    std::vector<double> x, y;
    // A straight line of slope 25.5 from 1000, with a small repeating deviation between -2 and 2,
    // so that the fit is close but not exact: i = 0 gives 998, i = 1 gives 1025.5 and i = 2 gives
    // 1053.
    for (int i = 0; i < 24; ++i) {
        x.push_back(i);
        y.push_back(1000 + 25.5 * i + ((i * 7) % 5 - 2));
    }
    DSNumericDataColumn *price = numbers("price", y);
    DSNumericDataColumn *size = numbers("size", x);
    show();
    // A fatal failure inside the helper would return from the helper only; the wrapper ends this
    // test too, before it looks for a model that was not built.
    ASSERT_NO_FATAL_FAILURE(buildModelInSummary(document, price, {size}));
    ASSERT_TRUE(table->showModel());
    choose(document, QStringLiteral("&View"), QStringLiteral("Predict"));
    auto *predictor = document->paneOf<DSPredictorViewDelegate>();
    ASSERT_TRUE(predictor && predictor->active_prediction());
    // The value view's drawn texts.
    const auto drawnValue = [&] {
        DSRecordingContext context;
        DSPredictionValueView *view = predictor->outlets().predictionValueView;
        view->drawRect(view->bounds(), predictor->style(), false, &context);
        QStringList texts;
        for (const auto &text : context.primitives(DSRecordedPrimitive::Text))
            texts << text.text;
        return texts.join(QLatin1Char(' '));
    };
    // Without this check, a dollar sign drawn from the start would let the later one pass with no
    // change of format.
    ASSERT_FALSE(drawnValue().contains(QLatin1Char('$')));

    // No column header is clicked: in the Predict view the inspector takes the model's outcome as
    // its subject, and edits the very formatter that the price column owns.
    choose(document, QStringLiteral("&View"), QStringLiteral("Show Formatting Options"));
    EXPECT_EQ(title(), QStringLiteral("price Format")) << "the predicted outcome's column";
    ASSERT_EQ(inspector->shown_panel(), Panel::Format);
    EXPECT_EQ(DSColumnFormatDelegate::selectedNumberFormattersForDocument(document),
              QList<DSNumberFormatter *>{price->number_formatter()});
    QComboBox *style = inspector->outlets().numberTypeButton;
    ASSERT_TRUE(style->isEnabled());
    style->activated(style->findData(2));
    EXPECT_EQ(price->number_formatter()->number_style(), 2);
    EXPECT_TRUE(drawnValue().contains(QLatin1Char('$'))) << qPrintable(drawnValue());
    keepPicture(document->document_window(), QStringLiteral("column_format_predicted_outcome_document.png"));
    // Undo has to restore the stored style and also get the Predict view to draw its value without
    // the currency sign again.
    choose(document, QStringLiteral("&Edit"), QStringLiteral("Undo"));
    EXPECT_EQ(price->number_formatter()->number_style(), 1);
    EXPECT_FALSE(drawnValue().contains(QLatin1Char('$')));
}

} // namespace
