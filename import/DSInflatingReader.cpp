#include "import/DSInflatingReader.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace {

// The codecs count their buffers in 32 bits: each call gets at most this.
constexpr qint64 k_slice = qint64(1) << 30;

unsigned slice(qint64 n)
{
    return unsigned(std::min(n, k_slice));
}

bool startsGzipMember(const QByteArray &file, qint64 at)
{
    return file.size() - at >= 3 && file[at] == '\x1F' && file[at + 1] == '\x8B' && file[at + 2] == '\x08';
}

} // namespace

// The state of the one codec the file needs.
struct DSInflatingReader::Codec
{
    z_stream gzip{};
    bz_stream bzip2{};
    lzma_stream xz = LZMA_STREAM_INIT;
    bool started = false;
};

DSInflatingReader::Kind DSInflatingReader::kindOf(const QByteArray &file)
{
    if (file.startsWith("\x1F\x8B"))
        return Kind::Gzip;
    if (file.startsWith("BZh"))
        return Kind::Bzip2;
    if (file.startsWith("\xFD" "7zXZ"))
        return Kind::Xz;
    return Kind::Plain;
}

DSInflatingReader::DSInflatingReader(QByteArray file)
    : m_file(std::move(file)), m_kind(kindOf(m_file)), m_codec(new Codec)
{
    switch (m_kind) {
    case Kind::Plain:
        m_codec->started = true;
        break;
    case Kind::Gzip:
        m_codec->started = inflateInit2(&m_codec->gzip, MAX_WBITS + 16) == Z_OK;
        break;
    case Kind::Bzip2:
        m_codec->started = BZ2_bzDecompressInit(&m_codec->bzip2, 0, 0) == BZ_OK;
        break;
    case Kind::Xz:
        m_codec->started = lzma_stream_decoder(&m_codec->xz, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
        break;
    }
}

DSInflatingReader::~DSInflatingReader()
{
    if (!m_codec->started)
        return;
    switch (m_kind) {
    case Kind::Plain:
        break;
    case Kind::Gzip:
        inflateEnd(&m_codec->gzip);
        break;
    case Kind::Bzip2:
        BZ2_bzDecompressEnd(&m_codec->bzip2);
        break;
    case Kind::Xz:
        lzma_end(&m_codec->xz);
        break;
    }
}

bool DSInflatingReader::read(QByteArray *out, qint64 most)
{
    if (m_ended || most <= 0)
        return true;
    if (!m_codec->started)
        return false;
    const qsizetype before = out->size();
    try {
        out->resize(before + most);
    } catch (const std::bad_alloc &) {
        return false;
    }
    qint64 got = 0;
    while (got < most && !m_ended) {
        const qint64 wrote = inflateInto(out->data() + before + got, most - got);
        if (wrote < 0) {
            out->resize(before);
            return false;
        }
        got += wrote;
    }
    out->resize(before + got);
    return true;
}

qint64 DSInflatingReader::inflateInto(char *to, qint64 room)
{
    const qint64 left = m_file.size() - m_consumed;
    auto *from = const_cast<char *>(m_file.constData()) + m_consumed;
    switch (m_kind) {
    case Kind::Plain: {
        const qint64 n = std::min(room, left);
        std::copy(from, from + n, to);
        m_consumed += n;
        m_ended = m_consumed == m_file.size();
        return n;
    }
    case Kind::Gzip: {
        z_stream &zs = m_codec->gzip;
        zs.next_in = reinterpret_cast<Bytef *>(from);
        zs.avail_in = slice(left);
        zs.next_out = reinterpret_cast<Bytef *>(to);
        zs.avail_out = slice(room);
        const uInt inBefore = zs.avail_in, outBefore = zs.avail_out;
        const int status = inflate(&zs, Z_NO_FLUSH);
        m_consumed += inBefore - zs.avail_in;
        const qint64 wrote = outBefore - zs.avail_out;
        if (status == Z_STREAM_END) {
            // Another member follows on; anything else after the end is damage.
            if (m_consumed == m_file.size())
                m_ended = true;
            else if (!startsGzipMember(m_file, m_consumed) || inflateReset(&zs) != Z_OK)
                return -1;
            return wrote;
        }
        // No progress with all the input given: the stream is cut.
        if ((status != Z_OK && status != Z_BUF_ERROR) || (wrote == 0 && inBefore == zs.avail_in))
            return -1;
        return wrote;
    }
    case Kind::Bzip2: {
        bz_stream &bz = m_codec->bzip2;
        bz.next_in = from;
        bz.avail_in = slice(left);
        bz.next_out = to;
        bz.avail_out = slice(room);
        const unsigned inBefore = bz.avail_in, outBefore = bz.avail_out;
        const int status = BZ2_bzDecompress(&bz);
        m_consumed += inBefore - bz.avail_in;
        const qint64 wrote = outBefore - bz.avail_out;
        if (status == BZ_STREAM_END) {
            if (m_consumed != m_file.size())
                return -1;
            m_ended = true;
            return wrote;
        }
        if (status != BZ_OK || (wrote == 0 && inBefore == bz.avail_in))
            return -1;
        return wrote;
    }
    case Kind::Xz: {
        lzma_stream &xz = m_codec->xz;
        xz.next_in = reinterpret_cast<const uint8_t *>(from);
        xz.avail_in = size_t(left);
        xz.next_out = reinterpret_cast<uint8_t *>(to);
        xz.avail_out = size_t(room);
        const size_t inBefore = xz.avail_in, outBefore = xz.avail_out;
        const lzma_ret status = lzma_code(&xz, left == 0 ? LZMA_FINISH : LZMA_RUN);
        m_consumed += qint64(inBefore - xz.avail_in);
        const qint64 wrote = qint64(outBefore - xz.avail_out);
        if (status == LZMA_STREAM_END) {
            m_ended = true;
            return wrote;
        }
        if ((status != LZMA_OK && status != LZMA_BUF_ERROR) || (wrote == 0 && inBefore == xz.avail_in && left == 0))
            return -1;
        return wrote;
    }
    }
    return -1;
}
