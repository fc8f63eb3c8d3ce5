#include "import/ds_sas7bdat_rows.h"

#include <QFile>
#include <QtEndian>

namespace {

// The layout of a data file, as far as the row count needs it.
struct Layout
{
    bool u64 = false;
    bool littleEndian = true;
    qint64 headerSize = 0;
    qint64 pageSize = 0;
    quint64 pageCount = 0;
};

template <class T>
T readAt(const QByteArray &bytes, qsizetype at, bool littleEndian)
{
    return littleEndian ? qFromLittleEndian<T>(bytes.constData() + at) : qFromBigEndian<T>(bytes.constData() + at);
}

// The file header: its size, the page size and count. None for a header
// that is not one.
std::optional<Layout> readLayout(QFile &file)
{
    const QByteArray header = file.read(256);
    if (header.size() < 256)
        return std::nullopt;
    Layout layout;
    layout.u64 = uchar(header[32]) == 0x33;
    const qsizetype pad = uchar(header[35]) == 0x33 ? 4 : 0;
    if (header[37] != 0 && header[37] != 1)
        return std::nullopt;
    layout.littleEndian = header[37] == 1;
    layout.headerSize = readAt<quint32>(header, 196 + pad, layout.littleEndian);
    layout.pageSize = readAt<quint32>(header, 200 + pad, layout.littleEndian);
    layout.pageCount = layout.u64 ? readAt<quint64>(header, 204 + pad, layout.littleEndian)
                                  : readAt<quint32>(header, 204 + pad, layout.littleEndian);
    // ReadStat's own bounds on a header it reads.
    if (layout.headerSize < 1024 || layout.pageSize < 1024 || layout.headerSize > (1 << 24) ||
        layout.pageSize > (1 << 24) || layout.pageCount > (1 << 24))
        return std::nullopt;
    return layout;
}

constexpr quint16 k_pageTypeMask = 0x0F00;
constexpr quint16 k_dataPage = 0x0100;
constexpr quint16 k_compressedPage = 0x9000;
constexpr quint32 k_rowSizeSignature = 0xF7F7F7F7;

// The row count of the row-size subheader on the page, if it holds one.
std::optional<uint64_t> rowCountOnPage(const QByteArray &page, const Layout &layout)
{
    const qsizetype pageHeader = layout.u64 ? 40 : 24;
    const qsizetype pointerSize = layout.u64 ? 24 : 12;
    const qsizetype word = layout.u64 ? 8 : 4;
    const bool le = layout.littleEndian;
    const quint16 subheaders = readAt<quint16>(page, pageHeader - 4, le);
    for (qsizetype i = 0; i < subheaders; ++i) {
        const qsizetype pointer = pageHeader + i * pointerSize;
        if (pointer + pointerSize > page.size())
            return std::nullopt;
        const quint64 offset = layout.u64 ? readAt<quint64>(page, pointer, le) : readAt<quint32>(page, pointer, le);
        const quint64 length =
            layout.u64 ? readAt<quint64>(page, pointer + word, le) : readAt<quint32>(page, pointer + word, le);
        const qsizetype countAt = layout.u64 ? 48 : 24;
        if (length < quint64(countAt + word) || offset > quint64(page.size()) ||
            length > quint64(page.size()) - offset)
            continue;
        quint32 signature = readAt<quint32>(page, qsizetype(offset), le);
        if (!le && layout.u64 && signature == 0xFFFFFFFF)
            signature = readAt<quint32>(page, qsizetype(offset) + 4, le);
        if (signature != k_rowSizeSignature)
            continue;
        return layout.u64 ? readAt<quint64>(page, qsizetype(offset) + countAt, le)
                          : readAt<quint32>(page, qsizetype(offset) + countAt, le);
    }
    return std::nullopt;
}

} // namespace

std::optional<uint64_t> ds_sas7bdat_row_count(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<Layout> layout = readLayout(file);
    if (!layout)
        return std::nullopt;
    // The subheaders that describe the rows come on the pages before the
    // first page of rows only.
    for (quint64 i = 0; i < layout->pageCount; ++i) {
        if (!file.seek(layout->headerSize + qint64(i) * layout->pageSize))
            return std::nullopt;
        const QByteArray page = file.read(layout->pageSize);
        if (page.size() < layout->pageSize)
            return std::nullopt;
        const qsizetype typeAt = (layout->u64 ? 40 : 24) - 8;
        const quint16 type = readAt<quint16>(page, typeAt, layout->littleEndian);
        if ((type & k_pageTypeMask) == k_dataPage)
            return std::nullopt;
        if (type & k_compressedPage)
            continue;
        if (const std::optional<uint64_t> rows = rowCountOnPage(page, *layout))
            return rows;
    }
    return std::nullopt;
}
