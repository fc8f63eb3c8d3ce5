/*
 * Checks DSRecordIndex, which answers two questions about a table's records: which record stands
 * in a row, and which row holds a record. The sorted cases take their expected orders from a text
 * fixture, and the other tests spell theirs out. Keys reach the index through a callback that
 * copies slices out of a vector, and masks are packed one bit per record. A query answers for the
 * last rebuild, so in the test that reuses a single index the order of the steps matters.
 */
#include "ui/panes/DSRecordIndex.h"

#include "tests/support/ds_address_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The three integer lists hold record numbers, not bits or flags, so the length of mask is also
// the number of rows a rebuild must report.
struct IndexCase
{
    std::vector<double> keys;
    std::vector<int64_t> mask, ascending, descending;
};

// Reads one line of the form "label value value ...". A wrong label fails the test without
// stopping it, and a line with nothing after its label gives an empty vector. Integers pass
// through double, so they are exact only up to 2^53.
template <class T>
std::vector<T> readLine(std::ifstream &in, const std::string &label)
{
    std::string line, word;
    std::getline(in, line);
    std::istringstream words(line);
    words >> word;
    EXPECT_EQ(word, label);
    std::vector<T> out;
    while (words >> word)
        out.push_back(word == "nan" ? T(NAN) : T(std::stod(word)));
    return out;
}

// Cases written by fixtures/make_record_index.py (numpy's stable argsort).
std::vector<IndexCase> oracleCases()
{
    std::ifstream in("fixtures/record_index.txt");
    std::vector<IndexCase> cases;
    // A block starts with "keys", so peeking at its first letter tells whether another one
    // follows. If the file did not open, peek gives end of file and the result is empty.
    while (in.peek() == 'k') {
        IndexCase c;
        c.keys = readLine<double>(in, "keys");
        c.mask = readLine<int64_t>(in, "mask");
        c.ascending = readLine<int64_t>(in, "ascending");
        c.descending = readLine<int64_t>(in, "descending");
        cases.push_back(std::move(c));
    }
    return cases;
}

// Key source for rebuild: first is an absolute record number, while keys is filled from position
// 0. With first 4 and count 2 it writes records 4 and 5 to keys[0] and keys[1].
void readKeys(void *context, int64_t first, int64_t count, double *keys)
{
    const auto *all = static_cast<const std::vector<double> *>(context);
    for (int64_t k = 0; k < count; ++k)
        keys[k] = (*all)[size_t(first + k)];
}

std::vector<int64_t> rows(const DSRecordIndex &index)
{
    std::vector<int64_t> records;
    for (int64_t row = 0; row < index.rowCount(); ++row)
        records.push_back(index.recordAtRow(row));
    return records;
}

// Packs record numbers lowest bit first: {3, 7} of 10 records gives two bytes, 0x88 and 0x00.
// Records are not checked against n, so each must fit in the rounded-up bytes.
std::vector<uint8_t> maskOf(const std::vector<int64_t> &records, int64_t n)
{
    std::vector<uint8_t> mask(size_t((n + 7) / 8));
    for (int64_t r : records)
        mask[size_t(r >> 3)] |= uint8_t(1 << (r & 7));
    return mask;
}

} // namespace

TEST(DSRecordIndex, SortsLikeAStableArgsortWithMissingFirstAscendingAndLastDescending)
{
    const std::vector<IndexCase> cases = oracleCases();
    // Without this count a missing fixture would leave the loop below empty and the test would
    // pass.
    ASSERT_EQ(cases.size(), 4u);
    for (const IndexCase &c : cases) {
        const int64_t n = int64_t(c.keys.size());
        const std::vector<uint8_t> mask = maskOf(c.mask, n);
        DSRecordIndex index;
        ASSERT_EQ(index.rebuild(mask.data(), int64_t(mask.size()), n, true, readKeys, (void *)&c.keys),
                  int64_t(c.mask.size()));
        EXPECT_EQ(rows(index), c.ascending) << n << " records";
        index.rebuild(mask.data(), int64_t(mask.size()), n, false, readKeys, (void *)&c.keys);
        EXPECT_EQ(rows(index), c.descending) << n << " records";
        // The index still holds the descending order here, so this checks that rowOfRecord is the
        // inverse of recordAtRow.
        for (size_t row = 0; row < c.descending.size(); ++row)
            EXPECT_EQ(index.rowOfRecord(c.descending[row]), int64_t(row));
    }
}

TEST(DSRecordIndex, MasksAndRecordOrderAsCases)
{
    struct Case
    {
        const char *what;
        std::vector<int64_t> included;  // empty: no mask
        int64_t n;
        bool ascending;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {"every record in order", {}, 4, true, {0, 1, 2, 3}},
        {"no sort column descending runs last to first", {}, 4, false, {3, 2, 1, 0}},
        {"mask {3, 7} of 10", {3, 7}, 10, true, {3, 7}},
        {"a mask longer than the table", {1, 12}, 10, true, {1}},
    };
    for (const Case &c : cases) {
        // The mask has room for 16 records whatever n is, so {1, 12} sets a bit past a table of
        // 10, which must give no row.
        const std::vector<uint8_t> mask = maskOf(c.included, 16);
        DSRecordIndex index;
        // No mask means every record, whereas a mask of zero bits means none, so an empty list has
        // to be passed as null.
        index.rebuild(c.included.empty() ? nullptr : mask.data(), c.included.empty() ? 0 : int64_t(mask.size()), c.n,
                      c.ascending, nullptr, nullptr);
        EXPECT_EQ(rows(index), c.expected) << c.what;
    }

    DSRecordIndex index;
    const std::vector<uint8_t> mask = maskOf({3, 7}, 10);
    ASSERT_EQ(index.rebuild(mask.data(), 2, 10, true, nullptr, nullptr), 2);
    for (int64_t record = 0; record < 10; ++record)
        EXPECT_EQ(index.rowOfRecord(record), record == 3 ? 0 : record == 7 ? 1 : -1) << record;
    // Two records are kept, so row 2 is the first one past the end.
    EXPECT_EQ(index.recordAtRow(2), -1);

    const std::vector<uint8_t> none(2, 0);
    EXPECT_EQ(index.rebuild(none.data(), 2, 10, true, nullptr, nullptr), 0) << "a mask of no record gives no rows";
    EXPECT_EQ(index.rebuild(nullptr, 0, 0, true, nullptr, nullptr), 0) << "a table without records";
}

namespace {

// One index rebuilt in turn sorted, whole, masked and sorted again answers
// each order alone (nothing of the one before shows through), and a
// rebuild that the memory cannot hold leaves the last order as it was.
TEST(DSRecordIndex, EachRebuildAnswersItsOwnOrderAndAFailedOneKeepsTheLast)
{
    const std::vector<double> keys{5, 1, 4, 2, 3, 0};
    const std::vector<uint8_t> everyRecord = maskOf({0, 1, 2, 3, 4, 5}, 6), some = maskOf({1, 4}, 6);
    DSRecordIndex index;
    index.rebuild(nullptr, 0, 6, true, readKeys, (void *)&keys);
    // Record 5 has the smallest key, 0, then record 1 with key 1, record 3 with 2, and so on up to
    // record 0 with key 5.
    EXPECT_EQ(rows(index), (std::vector<int64_t>{5, 1, 3, 4, 2, 0}));
    index.rebuild(everyRecord.data(), 1, 6, true, nullptr, nullptr);
    EXPECT_EQ(rows(index), (std::vector<int64_t>{0, 1, 2, 3, 4, 5})) << "a mask of every record";
    EXPECT_EQ(index.rowOfRecord(5), 5);
    EXPECT_EQ(index.rowOfRecord(6), -1);
    index.rebuild(some.data(), 1, 6, true, nullptr, nullptr);
    EXPECT_EQ(rows(index), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(index.rowOfRecord(4), 1);
    EXPECT_EQ(index.rowOfRecord(5), -1);
    // Records 1 and 4 have keys 1 and 3, so descending puts 4 first.
    index.rebuild(some.data(), 1, 6, false, readKeys, (void *)&keys);
    EXPECT_EQ(rows(index), (std::vector<int64_t>{4, 1}));
    EXPECT_EQ(index.rowOfRecord(1), 1);

    DS_SKIP_UNDER_SANITIZER(ds_no_address_limit_under_sanitizer);
    // Keys for 50 million records do not fit in 64 MB.
    const int64_t many = 50000000;
    {
        // 50 million doubles take 400,000,000 bytes against a limit of 67,108,864. The inner block
        // ends the limit's life before the checks that follow.
        const DSAddressLimit limit(64 << 20);
        ASSERT_TRUE(limit.isSet());
        EXPECT_THROW(index.rebuild(nullptr, 0, many, true, [](void *, int64_t, int64_t count, double *out) {
                         std::fill(out, out + count, 0.0);
                     }, nullptr),
                     std::bad_alloc);
    }
    EXPECT_EQ(rows(index), (std::vector<int64_t>{4, 1})) << "the last order stays";
    EXPECT_EQ(index.rowOfRecord(4), 0);
}

} // namespace
