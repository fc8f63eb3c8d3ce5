/*
 * Checks the case transformation and the word and character limits of the text formatter against
 * literal results. A table drives the combined call: each case fills the settings struct, passes
 * it with a locale's word tokenizer and compares the whole string, ellipsis included. Ranges and
 * the in-place word truncation have tests of their own, because they also join two texts or report
 * whether anything was cut.
 */
#include "model/ds_text_format.h"
#include "tests/support/ds_qt_printers.h"
#include "us_locale.h"

#include <gtest/gtest.h>

namespace {


TEST(TextFormat, CaseAndLimits)
{
    enum Limit { None, Words, Characters };
    const struct
    {
        const char *text;
        int caseTransformation; // 99: none applied
        Limit limit;
        // Characters are counted in QString's UTF-16 units. The emoji in "ab\U0001F600cd" takes
        // units 3 and 4, so a limit of 3 falls inside the pair and the expected result drops it
        // whole, leaving "ab".
        int count;
        bool ellipses;
        const char *result;
    } cases[] = {
        {"one two three", 99, Words, 2, true, "one two\u2026"},
        {"one two three", 99, Characters, 3, false, "one"},
        {"one two three", 99, Characters, 3, true, "one\u2026"},
        {"one two", 99, Words, 2, true, "one two"},
        {"one two.", 99, Words, 2, true, "one two\u2026"},
        {"one, two", 99, Words, 5, true, "one, two"},
        {"one two", 99, Characters, 7, true, "one two"},
        {"hello wORLD", 0, None, 0, true, "Hello World"},
        {"hello world", 1, None, 0, true, "HELLO WORLD"},
        {"Hello World", -1, None, 0, true, "hello world"},
        {"Hello World", 5, None, 0, true, "Hello World"},
        {"istanbul", 1, None, 0, true, "ISTANBUL"},
        {"ab\U0001F600cd", 99, Characters, 3, false, "ab"},
        {"abc", 99, Characters, -2, false, ""},
        {"one two", 99, Words, 0, true, "one two"},
    };
    for (const auto &c : cases) {
        ds_text_format_s f;
        f.apply_case_transformation = c.caseTransformation != 99;
        f.case_transformation = c.caseTransformation;
        f.apply_word_limit = c.limit == Words;
        // Both limits get the same count, so the two flags alone decide which one acts.
        f.word_limit = c.count;
        f.apply_character_limit = c.limit == Characters;
        f.character_limit = c.count;
        f.add_ellipses = c.ellipses;
        DSWordTokenizer tokenizer(kUS);
        EXPECT_EQ(ds_text_format_and_truncate(f, QString::fromUtf8(c.text), tokenizer), QString::fromUtf8(c.result))
            << c.text;
    }
}

TEST(TextFormat, CaseAloneAndRanges)
{
    ds_text_format_s f;
    f.apply_case_transformation = true;
    f.case_transformation = 1;
    f.apply_character_limit = true;
    f.character_limit = 3;
    DSWordTokenizer tokenizer(kUS);
    // The limit of 3 is still set, but this call changes case only and keeps all six letters.
    EXPECT_EQ(ds_text_format_string(f, "abcdef", tokenizer), "ABCDEF");
    EXPECT_TRUE(ds_text_format_string(f, QString(), tokenizer).isNull());
    // Each end is cut to three characters on its own before the dash joins them; equal ends, as
    // below, give one text and no dash.
    EXPECT_EQ(ds_text_format_and_truncate_range(f, DSRange("apple", "banana"), tokenizer),
              QString::fromUtf8("APP\u2026 \u2014 BAN\u2026"));
    EXPECT_EQ(ds_text_format_and_truncate_range(f, DSRange("kiwi", "kiwi"), tokenizer), QString::fromUtf8("KIW\u2026"));
    DSWordTokenizer turkish(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(ds_text_format_string(f, "istanbul", turkish), QString::fromUtf8("\u0130STANBUL"));
}

TEST(TextFormat, TruncatingWords)
{
    DSWordTokenizer tokenizer(kUS);
    QString text = "alpha beta gamma";
    EXPECT_EQ(ds_truncate_words(text, 2, tokenizer), 1);
    EXPECT_EQ(text, "alpha beta");
    // The first call shortened text itself, so two words are left and there is nothing more to
    // cut.
    EXPECT_EQ(ds_truncate_words(text, 2, tokenizer), 0);
    EXPECT_EQ(ds_truncate_words(text, 5, tokenizer), 0);
    EXPECT_EQ(text, "alpha beta");
    EXPECT_EQ(ds_ellipsis(), QString::fromUtf8("\u2026 "));
}

} // namespace
