#include "import/ds_csv_stretch_scan.h"

#include "import/ds_text_decoding.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// What one block of 64 bytes holds, bit i for its byte i.
struct BlockMasks
{
    uint64_t quotes = 0;
    uint64_t lineEnds = 0;  // '\n' and '\r'
    uint64_t blanks = 0;    // ' ' and '\t' other than the delimiter
    uint64_t high = 0;      // 0x80 and above
    bool holdsNul = false;
    uint64_t quoted = 0;    // bit i set when quotes[0..i] holds an odd number
};

// The bytes a block's blanks are: a space and a tab, or twice the one of
// them that is not the delimiter.
struct BlankBytes
{
    char a = ' ';
    char b = '\t';
};

BlankBytes blankBytes(unsigned char delimiter)
{
    BlankBytes blank;
    if (delimiter == ' ')
        blank.a = '\t';
    else if (delimiter == '\t')
        blank.b = ' ';
    return blank;
}

// Bit i set when bits 0..i of x hold an odd number of ones.
uint64_t prefixParity(uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Reading the stretch with one guess of whether it starts inside quotes:
// a line end outside quotes ends a record, and the text between two such
// line ends holds a record when it holds a record byte (any byte but a
// line end or a blank). A line end inside quotes follows the quote that
// opened them, so it never decides whether a line holds a record.
struct Reading
{
    // Just past the first line end outside quotes, -1 before one is met.
    qsizetype end = -1;
    // Whether a record byte lies before that first line end.
    bool headHoldsRecord = false;
    // The line ends outside quotes that end a line holding a record.
    qint64 recordsEnded = 0;
    // 1 when the last line end or record byte read so far is a record byte
    // (a record is open), else 0.
    uint64_t open = 0;

    // Reads a block at offset `at` of the stretch: its record bytes, and
    // its line ends outside quotes under this guess.
    void add(uint64_t recordBytes, uint64_t outside, qsizetype at)
    {
        // Adding the record bytes shifted by one to the bits of everything
        // else carries from each record byte through the bytes that are
        // neither, and sets the next line end or record byte: a line end
        // so set ends a line that holds a record.
        const uint64_t others = ~(recordBytes | outside);
        uint64_t sum = 0;
        const bool carried = __builtin_add_overflow((recordBytes << 1) | open, others, &sum);
        const uint64_t ended = sum & outside;
        if (end < 0 && outside != 0) {
            const int first = __builtin_ctzll(outside);
            end = at + first + 1;
            headHoldsRecord = (ended >> first) & 1;
        }
        recordsEnded += __builtin_popcountll(ended);
        open = uint64_t(carried) | (recordBytes >> 63);
    }
};

// What a scan counts of the blocks read so far. Kept apart from the UTF-8
// check, which rarely runs, so that it stays in registers.
struct Counts
{
    bool nul = false;
    qint64 quotes = 0;
    // All ones when the quotes before the block are odd.
    uint64_t inside = 0;
    Reading readings[2];

    // Reads the block at the stretch's byte `at`, whose bytes past `valid`
    // lie past the stretch (bytes 1, which no mask but record bytes' holds).
    void add(const BlockMasks &m, qsizetype at, uint64_t valid)
    {
        nul = nul || m.holdsNul;
        quotes += __builtin_popcountll(m.quotes);
        const uint64_t quoted = m.quoted ^ inside;
        inside = uint64_t(int64_t(quoted) >> 63);
        const uint64_t recordBytes = valid & ~(m.blanks | m.lineEnds);
        readings[0].add(recordBytes, m.lineEnds & ~quoted, at);
        readings[1].add(recordBytes, m.lineEnds & quoted, at);
    }
};

// The UTF-8 check of a stretch read a slice at a time: its edges, and the
// sequences that start at its high bytes.
struct Utf8Check
{
    qsizetype size = 0;
    qsizetype after = 0;
    DSPlainStretch edges;
    // The slice being read: its bytes, from the stretch's byte `from`.
    const char *slice = nullptr;
    qsizetype from = 0;
    // How far the check may read (to the end of the stretch's last
    // sequence, or the bytes read past the slice), and where the sequences
    // it checked end.
    qsizetype checkEnd = 0;
    qsizetype checked = 0;
    bool utf8 = true;

    // Starts reading the slice [from, to) at bytes, which holds the
    // stretch's bytes to the end of the stretch's last UTF-8 sequence or 3
    // past `to`, whichever comes first. Only the first slice holds the
    // stretch's first bytes, only the last its last 3 (every slice but the
    // last ends 4 bytes or more before the stretch).
    void startSlice(const char *bytes, qsizetype sliceFrom, qsizetype to)
    {
        slice = bytes;
        from = sliceFrom;
        if (from == 0) {
            edges.leading = ds_text_stretch_edges(bytes, to).leading;
            checked = edges.leading;
            utf8 = edges.leading < 4;
        }
        if (to < size) {
            checkEnd = to + 3;
            return;
        }
        edges.spill = ds_text_stretch_edges(bytes, to - from).spill;
        checkEnd = size + edges.spill;
        // A stretch whose last sequence runs past what follows it is not
        // plain: none of its sequences needs a check.
        utf8 = utf8 && edges.spill <= after;
    }

    // Checks the UTF-8 sequences that start at the high bytes of the block
    // at the stretch's byte `at` (those not inside a sequence checked
    // before).
    void add(uint64_t high, qsizetype at)
    {
        for (; high != 0 && utf8; high &= high - 1) {
            const qsizetype p = at + __builtin_ctzll(high);
            if (p < checked)
                continue;
            const size_t length = ds_utf8_sequence_length(slice + (p - from), size_t(checkEnd - p));
            utf8 = length != 0;
            checked = p + qsizetype(length);
        }
    }
};

DSCSVStretchScan finishScan(const Counts &counts, const Utf8Check &check, bool first)
{
    DSCSVStretchScan result;
    result.plain = check.edges;
    result.plain.plain = check.utf8 && !counts.nul;
    DSCSVStretchEnds &ends = result.ends;
    ends.quotes = counts.quotes;
    for (int q = 0; q < 2; ++q)
        ends.end[q] = counts.readings[q].end;
    // The first stretch starts at a record: its records are counted from
    // its start, the line before its first line end among them.
    if (first) {
        const Reading &r = counts.readings[0];
        ends.records[0] = r.recordsEnded + qint64(r.open);
        ends.endsBetween[0] = r.open == 0;
        return result;
    }
    for (int q = 0; q < 2; ++q) {
        const Reading &r = counts.readings[q];
        if (r.end < 0)
            continue;
        ends.records[q] = r.recordsEnded - qint64(r.headHoldsRecord) + qint64(r.open);
        ends.endsBetween[q] = r.open == 0;
    }
    ends.headHoldsRecord = counts.readings[0].end > 0 && counts.readings[0].headHoldsRecord;
    return result;
}

// The last bytes of a stretch (fewer than 64) in a block of their own,
// padded with bytes 1, and the mask of those that are the stretch's.
struct Tail
{
    alignas(64) char bytes[64];
    uint64_t valid = 0;

    Tail(const char *text, qsizetype size)
    {
        assert(size >= 0 && size < 64);
        std::memset(bytes, 1, sizeof bytes);
        std::memcpy(bytes, text, size_t(size));
        valid = (uint64_t(1) << size) - 1;
    }
};

// Where the slice that starts at `from` ends: sliceBytes on, or at the
// stretch's end when fewer than 64 bytes would be left after it, so that
// every slice but the last is whole blocks and the last holds a whole
// block or the whole stretch.
qsizetype sliceEnd(qsizetype from, qsizetype size, qsizetype sliceBytes)
{
    const qsizetype to = from + sliceBytes;
    return size - to < 64 ? size : to;
}

// Reads the stretch a slice at a time, its blocks with
// Masks(const char *block, BlankBytes) for the masks of a block.
template <class Masks>
std::optional<DSCSVStretchScan> scanSlices(qsizetype size, qsizetype after, unsigned char delimiter, bool first,
                                           qsizetype sliceBytes, DSCSVSliceSource source, Masks masks)
{
    assert(sliceBytes > 0 && sliceBytes % 64 == 0);
    const BlankBytes blank = blankBytes(delimiter);
    Counts counts;
    Utf8Check check;
    check.size = size;
    check.after = after;
    qsizetype from = 0;
    do {
        const qsizetype to = sliceEnd(from, size, sliceBytes);
        // An empty stretch has no bytes to ask for.
        const char *bytes = to > from ? source(from, to) : "";
        if (!bytes)
            return std::nullopt;
        check.startSlice(bytes, from, to);
        qsizetype at = from;
        for (; at + 64 <= to; at += 64) {
            const BlockMasks m = masks(bytes + (at - from), blank);
            if (m.high != 0)
                check.add(m.high, at);
            counts.add(m, at, ~uint64_t(0));
        }
        if (to == size) {
            const Tail tail(bytes + (at - from), size - at);
            const BlockMasks m = masks(tail.bytes, blank);
            if (m.high != 0)
                check.add(m.high, at);
            counts.add(m, at, tail.valid);
        }
        from = to;
    } while (from < size);
    return finishScan(counts, check, first);
}

// The masks of a block read a byte at a time, for processors without the
// vector instructions the other paths use.
BlockMasks portableMasks(const char *block, BlankBytes blank)
{
    BlockMasks m;
    for (int i = 0; i < 64; ++i) {
        const char c = block[i];
        const uint64_t bit = uint64_t(1) << i;
        m.quotes |= c == '"' ? bit : 0;
        m.lineEnds |= c == '\n' || c == '\r' ? bit : 0;
        m.blanks |= c == blank.a || c == blank.b ? bit : 0;
        m.high |= (static_cast<unsigned char>(c) & 0x80) != 0 ? bit : 0;
        m.holdsNul = m.holdsNul || c == '\0';
    }
    m.quoted = prefixParity(m.quotes);
    return m;
}

std::optional<DSCSVStretchScan> scanPortable(qsizetype size, qsizetype after, unsigned char delimiter, bool first,
                                             qsizetype sliceBytes, DSCSVSliceSource source)
{
    return scanSlices(size, after, delimiter, first, sliceBytes, source,
                      [](const char *block, BlankBytes blank) { return portableMasks(block, blank); });
}

#if defined(__x86_64__)

// The bytes of 16 equal to c.
inline __m128i equal16(__m128i v, char c)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

// The bytes of 16 that are set (their top bit), at bit `shift` and up.
inline uint64_t bits16(__m128i v, int shift)
{
    return uint64_t(uint32_t(_mm_movemask_epi8(v))) << shift;
}

BlockMasks sse2Masks(const char *block, BlankBytes blank)
{
    BlockMasks m;
    __m128i nuls = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * k));
        const int shift = 16 * k;
        m.quotes |= bits16(equal16(v, '"'), shift);
        m.lineEnds |= bits16(_mm_or_si128(equal16(v, '\n'), equal16(v, '\r')), shift);
        m.blanks |= bits16(_mm_or_si128(equal16(v, blank.a), equal16(v, blank.b)), shift);
        m.high |= bits16(v, shift);
        nuls = _mm_or_si128(nuls, equal16(v, '\0'));
    }
    m.holdsNul = _mm_movemask_epi8(nuls) != 0;
    m.quoted = prefixParity(m.quotes);
    return m;
}

__attribute__((flatten)) std::optional<DSCSVStretchScan> scanSse2(qsizetype size, qsizetype after,
                                                                   unsigned char delimiter, bool first,
                                                                   qsizetype sliceBytes, DSCSVSliceSource source)
{
    return scanSlices(size, after, delimiter, first, sliceBytes, source,
                      [](const char *block, BlankBytes blank) { return sse2Masks(block, blank); });
}

// The bytes of 32 equal to c.
__attribute__((target("avx2"))) inline __m256i equal32(__m256i v, char c)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

// The bytes of two times 32 that are set (their top bit).
__attribute__((target("avx2"))) inline uint64_t bits64(__m256i low, __m256i high)
{
    return uint64_t(uint32_t(_mm256_movemask_epi8(low))) | uint64_t(uint32_t(_mm256_movemask_epi8(high))) << 32;
}

__attribute__((target("avx2,pclmul"))) BlockMasks avx2Masks(const char *block, BlankBytes blank)
{
    BlockMasks m;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
    m.quotes = bits64(equal32(low, '"'), equal32(high, '"'));
    m.lineEnds = bits64(_mm256_or_si256(equal32(low, '\n'), equal32(low, '\r')),
                        _mm256_or_si256(equal32(high, '\n'), equal32(high, '\r')));
    m.blanks = bits64(_mm256_or_si256(equal32(low, blank.a), equal32(low, blank.b)),
                      _mm256_or_si256(equal32(high, blank.a), equal32(high, blank.b)));
    m.high = bits64(low, high);
    const __m256i nuls = _mm256_or_si256(equal32(low, '\0'), equal32(high, '\0'));
    m.holdsNul = !_mm256_testz_si256(nuls, nuls);
    // Carry-less multiplication by all ones is the prefix parity.
    m.quoted = uint64_t(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_set_epi64x(0, int64_t(m.quotes)), _mm_set1_epi8(char(0xFF)), 0)));
    return m;
}

__attribute__((target("avx2,pclmul,popcnt,bmi"), flatten)) std::optional<DSCSVStretchScan>
scanAvx2(qsizetype size, qsizetype after, unsigned char delimiter, bool first, qsizetype sliceBytes,
         DSCSVSliceSource source)
{
    return scanSlices(size, after, delimiter, first, sliceBytes, source,
                      [](const char *block, BlankBytes blank) { return avx2Masks(block, blank); });
}

bool avx2Runs()
{
    static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
                             __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    return runs;
}

#endif

} // namespace

bool ds_csv_scan_path_runs(DSCSVScanPath path)
{
    switch (path) {
    case DSCSVScanPath::Portable:
        return true;
#if defined(__x86_64__)
    case DSCSVScanPath::Sse2:
        return true;
    case DSCSVScanPath::Avx2:
        return avx2Runs();
#endif
    default:
        return false;
    }
}

DSCSVScanPath ds_csv_fastest_scan_path()
{
#if defined(__x86_64__)
    static const DSCSVScanPath fastest = avx2Runs() ? DSCSVScanPath::Avx2 : DSCSVScanPath::Sse2;
    return fastest;
#else
    return DSCSVScanPath::Portable;
#endif
}

std::optional<DSCSVStretchScan> ds_csv_scan_stretch_in_slices(DSCSVScanPath path, qsizetype size, qsizetype after,
                                                              unsigned char delimiter, bool first,
                                                              qsizetype sliceBytes, DSCSVSliceSource source)
{
    assert(ds_csv_scan_path_runs(path));
    switch (path) {
#if defined(__x86_64__)
    case DSCSVScanPath::Sse2:
        return scanSse2(size, after, delimiter, first, sliceBytes, source);
    case DSCSVScanPath::Avx2:
        return scanAvx2(size, after, delimiter, first, sliceBytes, source);
#endif
    default:
        return scanPortable(size, after, delimiter, first, sliceBytes, source);
    }
}

DSCSVStretchScan ds_csv_scan_stretch(DSCSVScanPath path, const char *stretch, qsizetype size, qsizetype after,
                                     unsigned char delimiter, bool first)
{
    // One slice, longer than the stretch.
    return *ds_csv_scan_stretch_in_slices(path, size, after, delimiter, first, (size / 64 + 1) * 64,
                                          [stretch](qsizetype, qsizetype) { return stretch; });
}
