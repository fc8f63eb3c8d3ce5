// The plain text index functions on random data, against references built
// with the standard library: the index is the sorted set of distinct texts,
// every entry is its text's first row, every row's position names its own
// text, both index paths (one-byte table and hashing) agree, and the
// weighted counts, by chunks of rows or by ranges of entries, equal a
// serial count.

#include "model/ds_text_index.h"
#include "tests/support/ds_test_sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Rows {
    std::vector<std::string> texts;
    std::vector<const char *> pointers;  // NULL for a missing string
};

// n rows drawn from `pool`, about one in nine NULL and one in eleven empty.
Rows randomRows(std::mt19937 &random, int64_t n, const std::vector<std::string> &pool)
{
    Rows rows;
    rows.texts.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i)
        rows.texts.push_back(pool[random() % pool.size()]);
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t kind = random() % 99;
        rows.pointers.push_back(kind < 11 ? nullptr : kind < 20 ? "" : rows.texts[size_t(i)].c_str());
    }
    return rows;
}

// The rows as a stored column holds them: every text once, zero
// terminated, one after another, and each row's offset (-1 for no text).
struct StoredRows {
    std::string texts;
    std::vector<int64_t> offsets;

    explicit StoredRows(const Rows &rows)
    {
        for (const char *t : rows.pointers) {
            offsets.push_back(t ? int64_t(texts.size()) : -1);
            if (t)
                texts.append(t).push_back('\0');
        }
    }
    ds_text_rows_view view() const
    {
        return {texts.data(), int64_t(texts.size()), reinterpret_cast<const char *>(offsets.data()),
                int64_t(offsets.size())};
    }
};

// Checks the index and positions of the rows against a std::set of their
// texts; answers the index as strings.
std::vector<std::string> checkIndex(const Rows &rows, const char *what)
{
    const int64_t n = int64_t(rows.pointers.size());
    std::set<std::string> distinct;
    bool blank = false;
    for (const char *t : rows.pointers) {
        if (ds_text_blank(t))
            blank = true;
        else
            distinct.insert(t);
    }
    std::vector<const char *> index(distinct.size() + 1);
    const int64_t length = ds_text_index_build(rows.pointers.data(), n, [&](int64_t m) {
        index.resize(size_t(m));
        return index.data();
    });
    EXPECT_EQ(length, int64_t(distinct.size()) + (blank ? 1 : 0)) << what;
    EXPECT_EQ(ds_text_unique_count(rows.pointers.data(), n), length) << what;
    // The same rows read in place, as a stored column hands them out.
    EXPECT_EQ(ds_text_unique_count(StoredRows(rows).view(), n), length) << what << ", stored";
    std::vector<std::string> texts;
    for (int64_t p = 0; p < length; ++p)
        texts.push_back(index[size_t(p)] ? index[size_t(p)] : "<null>");
    std::vector<std::string> expected(distinct.begin(), distinct.end());  // std::string orders by bytes
    if (blank)
        expected.push_back("<null>");
    EXPECT_EQ(texts, expected) << what;

    // Each entry is the first row holding its text, not a later copy.
    std::map<std::string, const char *> first;
    for (const char *t : rows.pointers)
        if (!ds_text_blank(t))
            first.emplace(t, t);
    for (int64_t p = 0; p < length; ++p)
        if (index[size_t(p)]) {
            EXPECT_EQ(index[size_t(p)], first[index[size_t(p)]]) << what << " entry " << p;
        }

    std::vector<int32_t> positions(size_t(n), -7);
    EXPECT_TRUE(ds_text_index_positions(index.data(), length, rows.pointers.data(), n, positions.data()));
    for (int64_t i = 0; i < n; ++i) {
        const char *t = rows.pointers[size_t(i)];
        const int32_t p = positions[size_t(i)];
        if (ds_text_blank(t))
            EXPECT_EQ(p, length - 1) << what << " row " << i;
        else
            EXPECT_TRUE(p >= 0 && p < length && std::strcmp(index[size_t(p)], t) == 0) << what << " row " << i;
    }
    // The positions the build gives from its own pass are the same.
    std::vector<const char *> again(static_cast<size_t>(length));
    std::vector<int32_t> built(size_t(n), -7);
    EXPECT_EQ(ds_text_index_build(rows.pointers.data(), n, [&](int64_t) { return again.data(); }, built.data()), length)
        << what;
    EXPECT_EQ(again, index) << what;
    EXPECT_EQ(built, positions) << what;
    return texts;
}

TEST(ds_text_index, BothPathsAgreeWithAReferenceOnRandomData)
{
    std::mt19937 random(19);
    std::vector<std::string> bytes;
    for (int b = 1; b < 256; b += 3)
        bytes.push_back(std::string(1, char(b)));
    std::vector<std::string> words = bytes;
    for (int i = 0; i < 3000; ++i)
        words.push_back("w" + std::to_string(random() % 5000) + std::string(random() % 40, char('a' + i % 26)));
    for (int64_t n : {1, 7, 600, 50000}) {
        const Rows oneByte = randomRows(random, n, bytes);
        const std::vector<std::string> byTable = checkIndex(oneByte, "one-byte");
        // The same rows with one two-byte text added go through hashing; the
        // index is the one-byte index with that text in its place.
        Rows hashed = oneByte;
        hashed.pointers.push_back("\x01\x01");
        std::vector<std::string> expected = byTable;
        expected.insert(std::upper_bound(expected.begin(), expected.end() - (expected.back() == "<null>"), "\x01\x01"),
                        "\x01\x01");
        EXPECT_EQ(checkIndex(hashed, "hashed"), expected) << n;
        checkIndex(randomRows(random, n, words), "words");
    }
    // Columns of codes, nearly every row its own text: the texts of the
    // rows' chunks are merged through many partitions and sorted in
    // buckets by their first eight bytes, which the second column's codes
    // all share. Counted alone, codes of up to 16 bytes are told apart by
    // their bytes as two words (the third column's codes are 2 to 10 bytes
    // long, crossing the first word's end), longer ones as the index finds
    // them (the fourth column's, 20 to 26 bytes).
    const struct {
        const char *prefix;
        uint32_t numbers;
        int64_t rows;  // past the sample that tells many texts from few
    } columns[] = {{"c", 10000000, 120000},
                   {"customer-", 10000000, 120000},
                   {"m", 1000000000, 70000},
                   {"a-much-longer-code-", 10000000, 70000}};
    for (const auto &column : columns) {
        std::vector<std::string> codes;
        for (int i = 0; i < 400000; ++i)
            codes.push_back(column.prefix + std::to_string(random() % column.numbers));
        checkIndex(randomRows(random, column.rows, codes), column.prefix);
    }
    // Codes and no blank row, found by hashing in partitions: no blank entry.
    {
        std::vector<std::string> codes;
        for (int i = 0; i < 400000; ++i)
            codes.push_back("n" + std::to_string(random() % 10000000));
        Rows full = randomRows(random, 100000, codes);
        for (size_t i = 0; i < full.pointers.size(); ++i)
            full.pointers[i] = full.texts[i].c_str();
        const std::vector<std::string> index = checkIndex(full, "codes without blanks");
        EXPECT_NE(index.back(), "<null>");
    }
    // Codes beside one text held by half of the rows: the rows are grouped
    // by partitions of their hashes, the common text's partition far
    // larger than the others.
    {
        std::vector<std::string> codes(400000, "common");
        for (int i = 0; i < 400000; ++i)
            codes.push_back("k" + std::to_string(random() % 10000000));
        checkIndex(randomRows(random, 150000, codes), "codes and one common text");
    }
    EXPECT_EQ(ds_text_index_build(nullptr, 0, [](int64_t) -> const char ** { return nullptr; }), 0);
}

// Texts that differ in a single byte, at any place of any length up to 20,
// are distinct entries: the hash table reads every byte of a short text
// into the words it compares.
TEST(ds_text_index, TextsOneByteApartAreDistinct)
{
    std::vector<std::string> texts;
    for (size_t length = 2; length <= 20; ++length)
        for (size_t at = 0; at < length; ++at)
            for (const char byte : {'b', '\xff'}) {
                std::string text(length, 'a');
                text[at] = byte;
                texts.push_back(text);
            }
    Rows rows;
    for (const std::string &text : texts)
        rows.texts.push_back(text);
    for (const std::string &text : rows.texts)
        rows.pointers.push_back(text.c_str());
    const std::vector<std::string> index = checkIndex(rows, "one byte apart");
    std::set<std::string> distinct(texts.begin(), texts.end());
    EXPECT_EQ(index, std::vector<std::string>(distinct.begin(), distinct.end()));
}

// Sixteen chunks merged pairwise count what one serial loop counts: weights,
// the include mask, missing flags, rows fewer than the chunks.
TEST(ds_text_index, ChunkedCountsEqualASerialCount)
{
    std::mt19937 random(7);
    for (int64_t n : {5, 16, 1000, 100003}) {
        const int64_t length = 1 + int64_t(random() % 50);
        std::vector<const char *> index(size_t(length), "t");
        std::vector<int32_t> positions(static_cast<size_t>(n)), weights(static_cast<size_t>(n - n / 3));
        for (auto &p : positions)
            p = int32_t(random() % uint32_t(length));
        for (auto &w : weights)
            w = int32_t(random() % 5);
        std::vector<uint8_t> mask(size_t((n + 7) / 8)), missing(size_t((n + 7) / 16 + 1));
        for (auto &b : mask)
            b = uint8_t(random());
        for (auto &b : missing)
            b = uint8_t(random() & random());
        const ds_text_rows_s rows = {positions.data(), n, missing.data(), int64_t(missing.size()),
                                     weights.data(), int64_t(weights.size())};
        std::vector<ds_txt_counts_s> counts(static_cast<size_t>(length));
        ASSERT_TRUE(ds_text_index_counts(index.data(), length, &rows, mask.data(), int64_t(mask.size()), counts.data()));
        EXPECT_EQ(ds_text_count_chunks(length), 16);

        std::vector<int64_t> serial(size_t(length), 0), flags(size_t(length), 0);
        for (int64_t i = 0; i < n; ++i) {
            const int32_t p = positions[size_t(i)];
            if (i / 8 < int64_t(missing.size()) && (missing[size_t(i / 8)] >> (i % 8)) & 1)
                flags[size_t(p)] = 1;
            if ((mask[size_t(i / 8)] >> (i % 8)) & 1)
                serial[size_t(p)] += i < int64_t(weights.size()) ? weights[size_t(i)] : 1;
        }
        for (int64_t p = 0; p < length; ++p) {
            EXPECT_EQ(counts[size_t(p)].count, serial[size_t(p)]) << n << " entry " << p;
            EXPECT_EQ(counts[size_t(p)].missing, flags[size_t(p)]) << n << " entry " << p;
        }
    }
    EXPECT_LT(ds_text_count_chunks(int64_t(1) << 21), 16) << "a long index is counted in fewer chunks";
}

enum Bytes { none, full, shorter };  // a row bit mask: NULL, one bit a row, half the rows' bytes

struct CountCase {
    const char *what;
    int64_t rows, length;
    uint32_t hot;  // percent of the rows at entry length / 2
    bool weights;
    Bytes mask, missing;
    bool outside;  // some positions outside [0, length)
    bool byRanges;
};

// Counts random rows of C by ds_text_index_counts and by a plain serial
// loop, which must agree on every entry.
void expectCountsEqualASerialCount(const CountCase &c, std::mt19937 &random)
{
    const int64_t n = c.rows, length = c.length;
    ASSERT_EQ(ds_text_counts_by_ranges(length, n), c.byRanges) << c.what;
    // Entries told apart by their pointers, all that a count reads.
    const std::string letters(size_t(length), 'a');
    std::vector<const char *> index;
    for (int64_t p = 0; p < length; ++p)
        index.push_back(letters.c_str() + p);
    std::vector<int32_t> positions(static_cast<size_t>(n));
    const int32_t outside[] = {-1, int32_t(length), INT32_MIN, INT32_MAX};
    for (auto &p : positions) {
        const uint32_t r = random();
        p = r % 100 < c.hot ? int32_t(length / 2) : int32_t(random() % uint32_t(length));
        if (c.outside && r % 997 == 0)
            p = outside[r % 4];
    }
    std::vector<int32_t> weights(c.weights ? size_t(n - n / 3) : 0);
    for (auto &w : weights)
        w = int32_t(random() % 5);
    const auto bits = [&](Bytes kind, uint32_t ones) {
        std::vector<uint8_t> mask(kind == none ? 0 : kind == full ? size_t((n + 7) / 8) : size_t(n / 16));
        for (auto &b : mask)
            for (int k = 0; k < 8; ++k)
                b |= uint8_t((random() % 100 < ones) << k);
        return mask;
    };
    const std::vector<uint8_t> mask = bits(c.mask, 70), missing = bits(c.missing, 2);
    const ds_text_rows_s rows = {positions.data(), n, c.missing == none ? nullptr : missing.data(),
                                 int64_t(missing.size()), c.weights ? weights.data() : nullptr,
                                 int64_t(weights.size())};
    std::vector<ds_txt_counts_s> counts(static_cast<size_t>(length), ds_txt_counts_s{"stale", -5, 7});
    ASSERT_TRUE(ds_text_index_counts(index.data(), length, &rows, c.mask == none ? nullptr : mask.data(),
                                     int64_t(mask.size()), counts.data()))
        << c.what;

    const auto bit = [](const std::vector<uint8_t> &bytes, int64_t i) {
        return i / 8 < int64_t(bytes.size()) && (bytes[size_t(i / 8)] >> (i % 8)) & 1;
    };
    std::vector<int64_t> serial(size_t(length), 0), flags(size_t(length), 0);
    for (int64_t i = 0; i < n; ++i) {
        const int32_t p = positions[size_t(i)];
        if (p < 0 || p >= length)
            continue;
        if (c.missing != none && bit(missing, i))
            flags[size_t(p)] = 1;
        if (c.mask == none || bit(mask, i))
            serial[size_t(p)] += i < int64_t(weights.size()) ? weights[size_t(i)] : 1;
    }
    int64_t wrong = 0;
    for (int64_t p = 0; p < length; ++p) {
        const ds_txt_counts_s &got = counts[size_t(p)];
        if (got.text != index[size_t(p)] || got.count != serial[size_t(p)] || got.missing != flags[size_t(p)])
            if (++wrong <= 3)
                ADD_FAILURE() << c.what << " entry " << p << ": " << got.count << " for " << serial[size_t(p)]
                              << ", missing " << got.missing << " for " << flags[size_t(p)];
    }
    EXPECT_EQ(wrong, 0) << c.what;
}

// Both ways of counting, chunks of rows with arrays of their own and ranges
// of entries reading every row, count what a plain serial loop counts, on
// cases each way takes: a long index with a hot entry, short ones, an index
// near the boundary between the ways, weights (zeros among them, fewer than
// the rows), an include mask absent or shorter than the rows, missing rows,
// positions outside the index, no rows. Every entry of out is written,
// whatever it held.
TEST(ds_text_index, EitherWayOfCountingEqualsASerialCount)
{
    const CountCase cases[] = {
        {"codes", 200003, 150000, 0, false, none, full, false, true},
        {"codes with a hot entry", 200003, 150000, 60, true, full, full, true, true},
        {"codes, rows past the masks", 200003, 150000, 5, true, shorter, shorter, true, true},
        {"a long index over fewer rows than a block", 37, 1000, 0, true, full, full, true, true},
        {"no rows", 0, 10, 0, false, none, none, false, true},
        {"just past the boundary", 200003, 5600, 0, true, full, full, true, true},
        {"just before the boundary", 200003, 5500, 0, true, full, full, true, false},
        {"categories", 200003, 5, 0, true, full, full, true, false},
        {"categories, one hot, rows past the masks", 100000, 3, 90, false, shorter, shorter, false, false},
        {"categories, each row 1", 200003, 5, 0, false, none, full, true, false},
        {"categories, each row 1, rows past the missing mask", 100000, 3, 90, false, none, shorter, false, false},
    };
    std::mt19937 random(11);
    for (const CountCase &c : cases)
        expectCountsEqualASerialCount(c, random);
}

// An index too long for sixteen chunks' arrays is counted in fewer chunks
// of rows. Counting by chunks needs about nine rows to every entry of their
// arrays, and fewer chunks' arrays are still millions of entries: millions
// of rows, whatever the index's length. The sanitizers see the same chunks
// of rows, sixteen of them, in the case above.
TEST(ds_text_index, ALongIndexOverManyRowsCountsInFewerChunks)
{
    DS_SKIP_UNDER_SANITIZER("a case for its size: the build without a sanitizer runs it");
    const CountCase c = {"a long index over many rows, fewer chunks", 9100000, 1000000, 10, true, full, full, true,
                         false};
    ASSERT_LT(ds_text_count_chunks(c.length), 16);
    std::mt19937 random(11);
    expectCountsEqualASerialCount(c, random);
}

} // namespace
