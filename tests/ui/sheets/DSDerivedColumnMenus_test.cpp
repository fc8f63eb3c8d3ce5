// The Column menu's arithmetic: its submenus and the power and scale
// sheets, reached from the menu bar of a real document window offscreen.
// Values of the columns made here are checked where the columns are; these
// tests check which columns the menus make, where, with which parameters
// and names, and what the items show.
#include "derived_column_test_support.h"

#include "derived/DSComputeLogarithmColumn.h"
#include "derived/DSComputePowerColumn.h"
#include "derived/DSComputeQuantileColumn.h"
#include "derived/DSComputeScaledColumn.h"
#include "model/DSColumnSelection.h"
#include "model/DSDataTable.h"
#include "model/DSNumberFormatter.h"
#include "model/DSNumericDataColumn.h"
#include "ui/menus/DSColumnOperandMenuDelegate.h"
#include "ui/menus/DSColumnParameterMenuDelegate.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <cmath>

namespace {

using State = DSColumnParameterMenuDelegate::ItemState;

// Each test starts with x as the table's one column and works through the menus. A test selects
// columns, opens a submenu and triggers an item, then looks at the table or at the sheet that came
// up.
class DerivedColumnMenusTest : public DerivedColumnWindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, as the table used in the next lines comes from
        // it.
        DerivedColumnWindowTest::SetUp();
        // The squares of 1 to 8. Later checks use row 1, which is 4, and row 2, which is 9.
        x = addNumericColumn(table, QStringLiteral("x"), {1, 4, 9, 16, 25, 36, 49, 64});
        table->setNum_records(8);
    }

    // Chooses the submenu's item for the columns.
    void choose(const QString &submenu, const QString &title, const QList<DSColumn *> &columns)
    {
        // The selection must be set before the submenu opens, because the items and their states
        // are worked out for the selected columns at that moment.
        select(columns);
        QMenu *menu = openSubmenu(submenu);
        // A failed assertion leaves this helper but not the calling test, which goes on with its
        // own checks.
        ASSERT_TRUE(menu) << submenu.toStdString();
        QAction *action = item(menu, title);
        ASSERT_TRUE(action) << title.toStdString();
        action->trigger();
    }

    // The sheet up on the window, its field and its buttons.
    DSStatDocumentSheetDelegate *sheetUp() const { return document->attached_sheet(); }
    QLineEdit *field() const
    {
        // Gives null when no sheet is up, so a test should assert that the sheet is there before
        // it reads the field.
        return sheetUp() ? sheetUp()->sheet()->findChild<QLineEdit *>(QStringLiteral("text_field")) : nullptr;
    }
    void clickButton(const char *name) const
    {
        // The sheet must be up, as it is used here without a check. Tests assert sheetUp() or
        // choose an item that opens a sheet beforehand.
        auto *button = sheetUp()->sheet()->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QList<DSColumn *> selected() const { return table->column_selection()->columns(); }

    DSNumericDataColumn *x = nullptr;
};

TEST_F(DerivedColumnMenusTest, PowerItemsShowMixedStatesAndOneItemSetsEveryPowerColumn)
{
    choose(QStringLiteral("raise_to_power_menu"), QStringLiteral("Square (x²)"), {x});
    choose(QStringLiteral("raise_to_power_menu"), QStringLiteral("Cube (x³)"), {x});
    // Each new column follows its input; the later one comes first.
    ASSERT_EQ(columnNames(), (QStringList{"x", "(x)³", "(x)²"}));
    auto *cube = dynamic_cast<DSComputePowerColumn *>(table->columnAtIndex(1));
    auto *square = dynamic_cast<DSComputePowerColumn *>(table->columnAtIndex(2));
    ASSERT_TRUE(cube && square);
    // The new column replaces the selection, which is why the tests select their columns again
    // before each command.
    EXPECT_EQ(selected(), QList<DSColumn *>{cube});

    struct Case
    {
        const char *title;
        State state;
    };
    // One selected column has exponent 3 and the other 2, so each of these two items fits one
    // column and not the other. The remaining items fit neither and are off.
    const Case both[] = {{"Cube (x³)", State::Mixed},
                         {"Square (x²)", State::Mixed},
                         {"Square Root (√x)", State::Off},
                         {"Reciprocal Square Root (1/√x)", State::Off},
                         {"Reciprocal (1/x)", State::Off},
                         {"Other Exponent…", State::Off}};
    select({square, cube});
    QMenu *menu = openSubmenu(QStringLiteral("raise_to_power_menu"));
    ASSERT_TRUE(menu);
    for (const Case &c : both) {
        SCOPED_TRACE(c.title);
        QAction *action = item(menu, QString::fromUtf8(c.title));
        ASSERT_TRUE(action);
        EXPECT_EQ(DSColumnParameterMenuDelegate::stateOfItem(action), c.state);
        EXPECT_FALSE(action->isChecked());
        // The two sides agree just when a mixed item has an icon and any other item has none. A
        // mixed item is not checked, so the icon is what sets it apart from one that is off.
        EXPECT_EQ(action->icon().isNull(), c.state != State::Mixed);
    }
    keepPicture(menu, QStringLiteral("raise_to_power_menu_mixed.png"));

    // Tag 50 gives both 0.5, in place: no column is added.
    QAction *root = item(menu, QStringLiteral("Square Root (√x)"));
    EXPECT_EQ(DSColumnParameterMenuDelegate::tagOfItem(root), 50);
    // Both selected columns are power columns, so the item changes their exponents. On a plain
    // column such as x it would make a new one.
    root->trigger();
    EXPECT_EQ(square->exponent(), 0.5);
    EXPECT_EQ(cube->exponent(), 0.5);
    // The names follow the new exponent, and two columns may end up with the same name.
    EXPECT_EQ(columnNames(), (QStringList{"x", "√(x)", "√(x)"}));
    // States are brought up to date when the submenu opens, so it is opened again before the
    // check. The action root is used across openings and therefore has to survive them.
    menu = openSubmenu(QStringLiteral("raise_to_power_menu"));
    EXPECT_EQ(DSColumnParameterMenuDelegate::stateOfItem(root), State::On);
    EXPECT_TRUE(root->isChecked());

    // A plain column among them turns every item off.
    select({square, x});
    menu = openSubmenu(QStringLiteral("raise_to_power_menu"));
    EXPECT_EQ(DSColumnParameterMenuDelegate::stateOfItem(root), State::Off);
}

TEST_F(DerivedColumnMenusTest, LogarithmItemsMakeAColumnThenChangeIt)
{
    struct Case
    {
        const char *title;
        // In these four items the tag joins base and increment: 10 for the base, 0 for the natural
        // logarithm, plus 1 for 1+x. So 11 is base 10 with increment and 1 is the natural
        // logarithm with increment.
        int tag;
        // 0 stands for the natural logarithm.
        double base;
        bool increment;
        const char *name;
    };
    const Case cases[] = {
        {"Base 10 log10(x)", 10, 10, false, "log10(x)"},
        {"ln(1+x)", 1, 0, true, "ln(1+x)"},
        {"log10(1+x)", 11, 10, true, "log10(1+x)"},
        {"Natural Logarithm ln(x)", 0, 0, false, "ln(x)"},
    };
    // The first item makes the column after x; the rest change it.
    DSColumn *log = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // On the first pass log is null and x is selected, which makes the column. From then on
        // the logarithm column itself is selected, so the item changes it and the table stays at
        // two columns.
        choose(QStringLiteral("take_logarithm_menu"), QString::fromUtf8(c.title), {log ? log : x});
        ASSERT_EQ(table->columns().size(), 2);
        log = table->columnAtIndex(1);
        auto *logarithm = dynamic_cast<DSComputeLogarithmColumn *>(log);
        ASSERT_TRUE(logarithm);
        EXPECT_EQ(logarithm->base(), c.base);
        EXPECT_EQ(logarithm->increment(), c.increment);
        EXPECT_EQ(log->name(), QString::fromUtf8(c.name));
        QMenu *menu = openSubmenu(QStringLiteral("take_logarithm_menu"));
        QAction *chosen = item(menu, QString::fromUtf8(c.title));
        EXPECT_EQ(DSColumnParameterMenuDelegate::tagOfItem(chosen), c.tag);
        EXPECT_EQ(DSColumnParameterMenuDelegate::stateOfItem(chosen), State::On);
    }
    // Relies on the natural logarithm being the last case. Row 2 of x is 9. The std:: prefix is
    // needed because the local variable log hides the function's plain name.
    EXPECT_NEAR(values(log)[2], std::log(9.0), 1e-15);
}

TEST_F(DerivedColumnMenusTest, StandardizingTwoColumnsPutsEachAfterItsInputAndSelectsBoth)
{
    DSColumn *b = addNumericColumn(table, QStringLiteral("B"), {2, 2, 3, 3, 4, 4, 5, 5});
    x->setName(QStringLiteral("A"));
    select({x, b});
    chooseColumnCommand(QStringLiteral("Standardize"));
    // Inserting std(A) moves B from index 1 to 2, so its own result lands at 3. Both results are
    // selected, in table order.
    ASSERT_EQ(columnNames(), (QStringList{"A", "std(A)", "B", "std(B)"}));
    EXPECT_EQ(selected(), (QList<DSColumn *>{table->columnAtIndex(1), table->columnAtIndex(3)}));
    keepPicture(document->document_window(), QStringLiteral("standardized_columns_window.png"));
}

TEST_F(DerivedColumnMenusTest, DivideMultiplyAndSubtractListTheirOperandsAndMakeOneColumnPerSelected)
{
    DSColumn *b = addNumericColumn(table, QStringLiteral("b"), {1, 2, 3, 4, 5, 6, 7, 8});
    // The zero in row 4 is there for the division below.
    addNumericColumn(table, QStringLiteral("c"), {2, 2, 2, 2, 0, 2, 2, 2});
    addTextColumn(table, QStringLiteral("t"), {"a", "b", "a", "b", "a", "b", "a", "b"});
    // Set to a particular value so that the check on the scaled column below can tell that it took
    // over its input's format.
    x->number_formatter()->setMaximum_fractional_digits(4);
    select({x, b});
    for (const char *name : {"divide_by_menu", "multiply_by_menu", "subtract_menu"}) {
        SCOPED_TRACE(name);
        QMenu *menu = openSubmenu(QString::fromLatin1(name));
        ASSERT_TRUE(menu);
        // Subtracting offers columns alone, while dividing and multiplying put two fixed constants
        // and the constant sheet first.
        const QStringList constants = QString::fromLatin1(name) == QLatin1String("subtract_menu")
                                          ? QStringList{}
                                          : QStringList{"100", "1,000", "Constant…"};
        // No text column in any list; opening twice does not repeat items.
        open(menu);
        EXPECT_EQ(titles(menu), (constants + QStringList{"x", "b", "c"}));
    }
    choose(QStringLiteral("divide_by_menu"), QStringLiteral("c"), {x, b});
    EXPECT_EQ(columnNames(), (QStringList{"x", "x / c", "b", "b / c", "c", "t"}));
    // Row 4 is 25 / 0, which must be missing and not infinite. In the column made from b, row 7 is
    // 8 / 2 = 4.
    EXPECT_TRUE(std::isnan(values(table->columnAtIndex(1))[4]));
    EXPECT_EQ(values(table->columnAtIndex(3))[7], 4);

    choose(QStringLiteral("divide_by_menu"), QStringLiteral("1,000"), {x});
    auto *scaled = dynamic_cast<DSComputeScaledColumn *>(table->columnAtIndex(1));
    ASSERT_TRUE(scaled);
    // The constant is kept as typed, with a flag for dividing, and not turned into 0.001. This
    // lets the name read x / 1000.
    EXPECT_EQ(scaled->scalar(), 1000);
    EXPECT_TRUE(scaled->invert());
    EXPECT_EQ(scaled->name(), QStringLiteral("x / 1000"));
    EXPECT_EQ(scaled->number_formatter()->maximum_fractional_digits(), 4);

    choose(QStringLiteral("multiply_by_menu"), QStringLiteral("100"), {b});
    // The new column from x has moved b to index 3, so what is made from b lands at 4. The next
    // subtraction lands there too and pushes this one to 5.
    EXPECT_EQ(table->columnAtIndex(4)->name(), QStringLiteral("b × 100"));
    choose(QStringLiteral("subtract_menu"), QStringLiteral("c"), {b});
    EXPECT_EQ(table->columnAtIndex(4)->name(), QStringLiteral("b − c"));
    EXPECT_EQ(values(table->columnAtIndex(4))[1], 0);

    // A text column among the selected ones empties the subtract list.
    select({b, table->columnAtIndex(table->columns().size() - 1)});
    // The last column is t, the text one. The list is emptied even though b alone would have
    // operands to offer.
    EXPECT_EQ(titles(openSubmenu(QStringLiteral("subtract_menu"))), QStringList());
}

TEST_F(DerivedColumnMenusTest, QuantileItemsMakeCategoriesAndRelabelThem)
{
    choose(QStringLiteral("compute_quantiles_menu"), QStringLiteral("Deciles"), {x});
    auto *quantile = dynamic_cast<DSComputeQuantileColumn *>(table->columnAtIndex(1));
    ASSERT_TRUE(quantile);
    EXPECT_TRUE(quantile->treat_as_categories());
    EXPECT_EQ(quantile->name(), QStringLiteral("decile(x)"));
    // The quantile column itself is selected this time, so the item changes its count from ten to
    // four groups instead of adding a column. The labels have to be replaced along with the count.
    choose(QStringLiteral("compute_quantiles_menu"), QStringLiteral("Quartiles"), {quantile});
    EXPECT_EQ(table->columns().size(), 2);
    EXPECT_EQ(quantile->quantile_count(), 4);
    EXPECT_EQ(quantile->category_labels(), DSComputeQuantileColumn::categoryLabelsForCount(4));
}

TEST_F(DerivedColumnMenusTest, ThePowerSheetTakesAnyExponentAndRefusesText)
{
    choose(QStringLiteral("raise_to_power_menu"), QStringLiteral("Other Exponent…"), {x});
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(sheetUp()->nibName(), QStringLiteral("PowerColumnSheet"));
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->text(), QStringLiteral("2"));
    keepPicture(sheetUp()->sheet(), QStringLiteral("power_column_sheet.png"));

    field()->setText(QStringLiteral("two"));
    // Taken just before the click, so that the check counts the beeps of this one refusal.
    const int beeps = host.beeps;
    clickButton("save_button");
    EXPECT_EQ(host.beeps, beeps + 1);
    // A refused entry leaves the sheet open for correction and makes no column.
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(table->columns().size(), 1);

    field()->setText(QStringLiteral("2.5"));
    clickButton("save_button");
    EXPECT_FALSE(sheetUp());
    ASSERT_EQ(columnNames(), (QStringList{"x", "pow(x, 2.5)"}));
    // Row 1 of x is 4, and 4 to the power 2.5 is 32. The small tolerance allows for rounding in
    // the power function.
    EXPECT_NEAR(values(table->columnAtIndex(1))[1], std::pow(4.0, 2.5), 1e-12);

    // Reopened on the power column, the sheet shows its exponent.
    choose(QStringLiteral("raise_to_power_menu"), QStringLiteral("Other Exponent…"), {table->columnAtIndex(1)});
    ASSERT_TRUE(sheetUp());
    EXPECT_EQ(field()->text(), QStringLiteral("2.5"));
    clickButton("cancel_button");
    EXPECT_FALSE(sheetUp());
}

TEST_F(DerivedColumnMenusTest, TheScaleSheetsMultiplyOrDivideByAnyConstant)
{
    struct Case
    {
        const char *menu;
        const char *typed;
        bool invert;
        const char *name;
        // The expected value in row 1, where x is 4: 4 × 12 = 48 and 4 / 0.5 = 8.
        double row1;
    };
    const Case cases[] = {
        {"multiply_by_menu", "12", false, "x × 12", 48},
        {"divide_by_menu", "0.5", true, "x / 0.5", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        choose(QString::fromLatin1(c.menu), QStringLiteral("Constant…"), {x});
        ASSERT_TRUE(sheetUp());
        EXPECT_EQ(field()->text(), QStringLiteral("100"));
        field()->setText(QString::fromLatin1(c.typed));
        clickButton("save_button");
        ASSERT_FALSE(sheetUp());
        auto *scaled = dynamic_cast<DSComputeScaledColumn *>(table->columnAtIndex(1));
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->invert(), c.invert);
        EXPECT_EQ(scaled->name(), QString::fromUtf8(c.name));
        EXPECT_DOUBLE_EQ(values(scaled)[1], c.row1);
        // Reopened on it, the sheet of its kind shows its scalar and edits it.
        choose(QString::fromLatin1(c.menu), QStringLiteral("Constant…"), {scaled});
        // The sheet has to be opened from the menu of the same kind, multiply or divide, to show
        // the column's own scalar instead of the default 100.
        EXPECT_EQ(field()->text(), QString::fromLatin1(c.typed));
        field()->setText(QStringLiteral("4"));
        clickButton("save_button");
        EXPECT_EQ(scaled->scalar(), 4);
        // Still two columns, so the second save changed the existing one.
        EXPECT_EQ(table->columns().size(), 2);
        // Leaves x alone in the table again, since the next case expects its column at index 1 and
        // a count of two.
        document->managedObjectContext()->deleteObject(table->removeColumnFromIndex(1));
    }
}

} // namespace
