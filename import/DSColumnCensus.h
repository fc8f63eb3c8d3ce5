#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cstddef>

// The spellings that files write in a cell in place of a missing value: R's
// NA, a NaN, the words of pandas, databases and Python ("N/A", "n/a",
// "NULL", "null", "None", "#N/A", "<NA>"), the old C runtime's NaN texts
// ("-1.#IND"), the dot, dashes and question mark of Stata and SAS exports,
// printed tables and UCI's data sets (".", "-", "--", "?"), and Excel's
// error values exported as text ("#DIV/0!"). Each spelling has an index
// from 0 to DSColumnCensus::k_words - 1; NA and NaN come first.
//
// The index of the spelling all n bytes at s are, or -1. Spellings are
// taken as written (pandas' own list is exact too), but a NaN in any case,
// signed or with a payload, as strtod reads one ("nan", "-NaN",
// "nan(0x1)").
int ds_missing_word(const char *s, size_t n);

// What an importer that learns a column's kind from its cells counts of
// them, for the rule that decides whether the column is text and for the
// import's notes: the cells read as values of its kind, the texts it cannot
// read, and the cells written as each missing-value word. Blank cells and
// missing-value words are neither values nor texts: they decide no
// column's kind.
struct DSColumnCensus
{
    static constexpr int k_words = 25;
    // The indexes of R's NA and of a NaN: the missing value itself, which
    // the notes do not name.
    static constexpr int k_na = 0;
    static constexpr int k_nan = 1;

    qint64 values = 0;
    qint64 texts = 0;
    std::array<qint64, k_words> words{};

    void addWord(int word) { ++words[size_t(word)]; }
    // The spelling of a word's index (a NaN's as "NaN").
    static QString spelling(int word);
    // The spellings of the words counted, in index order.
    QStringList spellings() const;
    bool anyWord() const;

    // Whether the column is read as text: more than 1 in 20 of its filled
    // cells (values and texts) are texts. Below that a few texts among
    // values ("3 kg", "unknown") are missing; above it the column's texts
    // are what it holds, and it keeps every cell as written, as R's
    // read.csv and pandas read a column that is not all numbers.
    bool readsAsText() const { return readsAsText(texts, values); }
    static bool readsAsText(qint64 texts, qint64 values) { return texts * k_textShare > texts + values; }

    // The note on the missing-value words of a column that reads them as
    // missing, once a column: "<where>: 412 cells written “N/A” and 3
    // written “-” are missing.", the spellings most written first; NA and
    // NaN are not named. Empty when there is nothing to name.
    QString wordsNote(const QString &where) const;

private:
    static constexpr qint64 k_textShare = 20;
};
