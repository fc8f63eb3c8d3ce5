#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DSInflatingReader;

// One text of an R character vector: UTF-8, or R's NA.
struct DSRString
{
    QByteArray text;
    bool na = false;
};

// One value of an R file, as much of it as a table can use. Vectors keep
// their elements (integers and logicals as ints, doubles, texts, list
// items); a pairlist keeps its items with their tags; a symbol its name;
// everything else (functions, environments, calls, byte code, external
// pointers, complex and raw vectors, S4 objects) only its type, which says
// what it was. A long vector R keeps in a compact form (1:n, as.character
// of numbers) keeps that form until writtenOut(), so that what the file
// would cost is known before it is paid; short ones arrive written out.
struct DSRValue
{
    // R's type codes.
    enum Type : uint8_t {
        Nil = 0,
        Symbol = 1,
        Pairlist = 2,
        Closure = 3,
        Environment = 4,
        Promise = 5,
        Language = 6,
        Special = 7,
        Builtin = 8,
        Logical = 10,
        Integer = 13,
        Real = 14,
        Complex = 15,
        Character = 16,
        DotDotDot = 17,
        List = 19,
        Expression = 20,
        ByteCode = 21,
        ExternalPointer = 22,
        WeakReference = 23,
        Raw = 24,
        S4 = 25,
        // A value nested deeper than the reader builds values: skipped, it
        // stands in its place.
        Nested = 237,
        // An object of a form this reader cannot unpack (an ALTREP class of
        // a package): it stands in the place of the value.
        Unreadable = 238,
    };

    // A vector in R's compact form: an integer or double sequence (count,
    // start, step), or the texts of numbers (R's as.character, kept as the
    // numbers and the session's scipen).
    struct Compact
    {
        enum Kind : uint8_t { IntegerSequence, RealSequence, NumberTexts };
        Kind kind = IntegerSequence;
        int64_t count = 0;
        double start = 0;
        double step = 0;
        std::shared_ptr<const DSRValue> numbers;
        int scipen = 0;
    };

    Type type = Nil;
    bool object = false;
    std::vector<int32_t> ints;
    std::vector<double> reals;
    std::vector<DSRString> strings;
    std::vector<std::shared_ptr<const DSRValue>> items;
    // A pairlist's tags, one an item (empty where it has none); a symbol's
    // name is tags[0].
    std::vector<QByteArray> tags;
    // The items of a list past those kept: a list that is no object (it has
    // no class) keeps only its first k_keptListItems, which are all a note
    // says of it, and the rest are read past.
    int64_t unreadItems = 0;
    // Attributes in the file's order.
    std::vector<std::pair<QByteArray, std::shared_ptr<const DSRValue>>> attributes;
    // Set for a vector still in its compact form: its elements are empty.
    std::shared_ptr<const Compact> compact;

    // The attribute of that name, or null.
    const DSRValue *attribute(const char *name) const;
    std::shared_ptr<const DSRValue> attributeValue(const char *name) const;
    // Whether the class attribute names `name`.
    bool inherits(const char *name) const;
    // How many items a list that is no object keeps.
    static constexpr int64_t k_keptListItems = 4;

    // The number of elements of a vector (0 for others), compact or not,
    // or of a list, its unread items too.
    int64_t length() const;
    // The bytes writtenOut() takes for the elements of a compact vector: 0
    // for any other value.
    int64_t writtenOutBytes() const;
    // The value with its compact form written out as R writes it (the same
    // attributes): the value itself when it has none. Throws std::bad_alloc
    // when memory runs out.
    static std::shared_ptr<const DSRValue> writtenOut(const std::shared_ptr<const DSRValue> &value);
};

// Reads R's serialization format: a workspace (save(), "RDX2"/"RDX3" and
// their ASCII "RDA" and native "RDB" forms) or a single object (saveRDS(),
// serialize()), in the XDR, ASCII or native binary form, plain or packed by
// gzip, bzip2 or xz; an ASCII file whose lines end in CR LF reads as
// itself. A packed file is inflated as far as the reading needs and no
// further, and its bytes are let go once read past. What the reading keeps
// (the bytes at hand, inflated, and the values made of them) is held to a
// budget, checked before each vector is read or inflated (a vector's bytes
// must fit whole), so a file that would not fit in memory, a bomb among
// them, fails at once as short of memory, saying about how much it needs;
// a file that ends before what it claims fails as damaged. Texts come out
// in UTF-8: those R marks Latin-1 are converted, unmarked ones from the
// file's declared encoding, and any that are still not UTF-8 are read as
// Windows-1252 (counted). Compiled code, values nested deeper than
// k_maxDepth (a Nested value stands in their place) and the items of a
// list that is no object past its first few are read past without
// recursion and without building them, so a crafted file cannot exhaust
// the reading thread's stack, a list of millions of items costs no more
// than its bytes take to read, and what lies beside them still reads. A
// symbol is read whole at any depth, since later references name it. An
// external pointer keeps none of its attributes, so that none that refers
// back to it makes a value hold itself.
class DSRSerialReader
{
public:
    // How a reading ended.
    enum class Outcome { Read, Damaged, OutOfMemory };

    DSRSerialReader(QByteArray file, int64_t budget);
    ~DSRSerialReader();
    DSRSerialReader(const DSRSerialReader &) = delete;
    DSRSerialReader &operator=(const DSRSerialReader &) = delete;

    // A workspace's objects as one pairlist (tags their names), or a single
    // object; none when the bytes are not one whole R file of this kind
    // (Damaged) or the budget does not suffice (OutOfMemory).
    std::shared_ptr<const DSRValue> read();
    Outcome outcome() const { return m_outcome; }
    // Whether the file is a workspace (read it after read()).
    bool isWorkspace() const { return m_workspace; }
    // The bytes the reading holds (after read()), or, after OutOfMemory,
    // about what it would have needed: what it held and what it asked for.
    int64_t heldBytes() const;
    // How many texts were not UTF-8 in their marked or declared encoding
    // and were read as Windows-1252.
    int64_t windows1252Texts() const;

    // How deeply values nest before the reader skips them.
    static constexpr int k_maxDepth = 2000;
    // R's longest vector: 2^52 - 1 elements. A longer claim is damage.
    static constexpr int64_t k_maxLength = (int64_t(1) << 52) - 1;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_workspace = false;
    Outcome m_outcome = Outcome::Damaged;
};
