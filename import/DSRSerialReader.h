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
// what it was. Compact forms arrive expanded.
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
        // An object of a form this reader cannot unpack (an ALTREP class of
        // a package): it stands in the place of the value.
        Unreadable = 238,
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
    // Attributes in the file's order.
    std::vector<std::pair<QByteArray, std::shared_ptr<const DSRValue>>> attributes;

    // The attribute of that name, or null.
    const DSRValue *attribute(const char *name) const;
    // Whether the class attribute names `name`.
    bool inherits(const char *name) const;
    // The number of elements of a vector (0 for others).
    int64_t length() const;
};

// Reads R's serialization format: a workspace (save(), "RDX2"/"RDX3" and
// their ASCII "RDA" and native "RDB" forms) or a single object (saveRDS(),
// serialize()), in the XDR, ASCII or native binary form, plain or packed by
// gzip, bzip2 or xz. A packed file is inflated as far as the reading needs
// and no further, and neither the bytes kept (inflated) nor what compact
// forms expand to may pass the limit, so a bomb fails where it stops making
// sense: at zeros, at a length the rest cannot hold, or at the limit. Texts
// come out in UTF-8: those R marks Latin-1 are converted, unmarked ones from
// the file's declared encoding. Nesting is limited, so a crafted file
// cannot exhaust the reading thread's stack.
class DSRSerialReader
{
public:
    DSRSerialReader(QByteArray file, int64_t maxBytes);
    ~DSRSerialReader();
    DSRSerialReader(const DSRSerialReader &) = delete;
    DSRSerialReader &operator=(const DSRSerialReader &) = delete;

    // A workspace's objects as one pairlist (tags their names), or a single
    // object; none when the bytes are not one whole R file of this kind,
    // or the limit is reached.
    std::shared_ptr<const DSRValue> read();
    // Whether the file is a workspace (read it after read()).
    bool isWorkspace() const { return m_workspace; }

    // How deeply values may nest.
    static constexpr int k_maxDepth = 2000;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_workspace = false;
};

// The most bytes an R file's reading keeps by default: half the machine's
// memory. A file beyond it would end in the system's out-of-memory killer
// rather than in a message.
int64_t ds_rdata_default_max_bytes();
