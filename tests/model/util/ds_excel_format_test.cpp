/*
 * Checks what is read out of spreadsheet number format codes: how many decimals they show, and
 * whether they stand for currency, percentages, scientific notation, durations or plain numbers as
 * opposed to dates. Each code in the table goes through all seven functions, so it is also tested
 * for what it must not be taken for. A second test covers the cleaning of sheet names.
 */
#include "model/util/ds_excel_format.h"
#include "tests/support/ds_qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(ExcelFormatCodes, Tests)
{
    const struct
    {
        const char *code;
        // The first counts the run of 0 right after the first decimal point, the second every 0 or
        // # place after it: "#,##0.0#" gives 1 and 2. Exponent digits and later sections do not
        // count, so "0.###E+0" gives 0 and 3. "General" has no count and gives -1, which differs
        // from the 0 of a plain "0".
        int zeros, decimals;
        // A duration is also numeric, while a date or a time of day is not: "h:mm:ss" is a
        // duration, but "h:mm", or the same code with AM/PM, is neither. A dollar sign that only
        // opens a bracketed tag is no currency; in "[$$-409]" the second one is the symbol.
        bool currency, percent, scientific, duration, numeric;
    } cases[] = {
        {"0.00%", 2, 2, false, true, false, false, true},
        {"#,##0.0#", 1, 2, false, false, false, false, true},
        {"0", 0, 0, false, false, false, false, true},
        {"General", -1, -1, false, false, false, false, true},
        {"general", -1, -1, false, false, false, false, true},
        {"$#,##0.00_);($#,##0.00)", 2, 2, true, false, false, false, true},
        {"0.00E+00", 2, 2, false, false, true, false, true},
        {"0.###E+0", 0, 3, false, false, true, false, true},
        {"[h]:mm:ss", -1, -1, false, false, false, true, true},
        {"mm:ss", -1, -1, false, false, false, true, true},
        {"mm:ss.0", 1, 1, false, false, false, true, true},
        {"h:mm:ss", -1, -1, false, false, false, true, true},
        {"h:mm", -1, -1, false, false, false, false, false},
        {"m/d/yy", -1, -1, false, false, false, false, false},
        {"yyyy-mm-dd", -1, -1, false, false, false, false, false},
        {"", -1, -1, false, false, false, false, true},
        {"#.#.#0", 0, 3, false, false, false, false, true},
        // Bracketed tags say nothing of the number: locale and calendar
        // tags on dates (a "0" in "409" is no digit), currency tags whose
        // symbol is not a dollar, colours, conditions, elapsed hours.
        {"[$-409]mmmm d, yyyy;@", -1, -1, false, false, false, false, false},
        {"[$-F800]dddd, mmmm dd, yyyy", -1, -1, false, false, false, false, false},
        {"[$-F400]h:mm:ss AM/PM", -1, -1, false, false, false, false, false},
        {"[$-409]d-mmm-yy h:mm", -1, -1, false, false, false, false, false},
        {"[$€-407]#,##0.00", 2, 2, false, false, false, false, true},
        {"#,##0.00 [$€-407];[Red]-#,##0.00 [$€-407]", 2, 2, false, false, false, false, true},
        {"[$$-409]#,##0.00", 2, 2, true, false, false, false, true},
        {"[Red][>=100.5]0.0;0.00", 1, 1, false, false, false, false, true},
        {"[Red][h]:mm:ss", -1, -1, false, false, false, true, true},
        // Fractions of a second make no number of a time; a code that shows
        // no calendar field (text, literal words) is a number's.
        {"yyyy-mm-dd hh:mm:ss.000", 3, 3, false, false, false, false, false},
        {"@", -1, -1, false, false, false, false, true},
        {"\"yes\";\"yes\";\"no\"", -1, -1, false, false, false, false, true},
        {"0 \"days\"", -1, -1, false, false, false, false, true},
        {"dd\"0\"mm", -1, -1, false, false, false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ds_excel_format_zero_decimals(c.code), c.zeros) << c.code;
        EXPECT_EQ(ds_excel_format_decimals(c.code), c.decimals) << c.code;
        EXPECT_EQ(ds_excel_format_has_currency(c.code), c.currency) << c.code;
        EXPECT_EQ(ds_excel_format_has_percent(c.code), c.percent) << c.code;
        EXPECT_EQ(ds_excel_format_is_scientific(c.code), c.scientific) << c.code;
        EXPECT_EQ(ds_excel_format_is_duration(c.code), c.duration) << c.code;
        EXPECT_EQ(ds_excel_format_is_numeric(c.code), c.numeric) << c.code;
    }
    // A null code gives the same answers as the empty one in the table.
    EXPECT_EQ(ds_excel_format_zero_decimals(nullptr), -1);
    EXPECT_TRUE(ds_excel_format_is_numeric(nullptr));
    EXPECT_FALSE(ds_excel_format_is_duration(nullptr));
}

TEST(ExcelFormatCodes, SheetNames)
{
    EXPECT_EQ(ds_clean_sheet_name("a:b\\c/d?e*f[g]h", "x"), "abcdefgh");
    // Nothing is left after the cleaning, so the second argument becomes the name.
    EXPECT_EQ(ds_clean_sheet_name("[:]", "Sheet1"), "Sheet1");
    EXPECT_EQ(ds_clean_sheet_name(QString(40, 'n'), "x"), QString(32, 'n'));
}

} // namespace
