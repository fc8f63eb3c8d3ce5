#include "import/DSCSVFileText.h"

#include "model/DSColumnBuffer.h"
#include "platform/dispatch/ds_parallel_for.h"

#include <QFile>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <utility>
#include <vector>

namespace {

// A large file is read in pieces of this size side by side.
constexpr qint64 k_readPiece = qint64(8) << 20;

size_t pageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

// Reads [0, size) of the file into to, pieces side by side; false when a
// read fails or the file holds more.
bool readSideBySide(int handle, char *to, qint64 size)
{
    const uint64_t n = uint64_t((size + k_readPiece - 1) / k_readPiece);
    std::atomic<bool> whole{true};
    ds_dispatch_apply(n, [&](uint64_t i) {
        for (qint64 at = qint64(i) * k_readPiece, end = std::min(at + k_readPiece, size); at < end;) {
            const ssize_t got = ::pread(handle, to + at, size_t(end - at), off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                whole = false;
                return;
            }
            at += got;
        }
    });
    char more = 0;
    return whole && ::pread(handle, &more, 1, off_t(size)) == 0;
}

} // namespace

DSCSVFileText::~DSCSVFileText()
{
    releaseAll();
}

bool DSCSVFileText::stream(QFile &file, qint64 smallest)
{
    if (file.isSequential() || file.handle() < 0 || file.size() < std::max<qint64>(smallest, 1))
        return false;
    releaseAll();
    m_file = &file;
    m_streamedSize = file.size();
    return true;
}

void DSCSVFileText::readWhole()
{
    if (!m_file)
        return;
    QFile &file = *m_file;
    m_file = nullptr;
    m_streamedSize = 0;
    file.seek(0);
    read(file);
}

DSCSVFileText::Stretch::Block DSCSVFileText::takeBlock(size_t bytes)
{
    {
        const std::lock_guard<std::mutex> lock(m_blocksLock);
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
            if (it->capacity >= bytes) {
                const Stretch::Block block = *it;
                m_blocks.erase(it);
                return block;
            }
    }
    // A sixteenth more than asked, so that a block made for one piece fits
    // the next, a few bytes longer or shorter, and reserves little more
    // than it holds.
    const size_t page = pageSize();
    const size_t capacity = (bytes + bytes / 16 + page - 1) / page * page;
    void *map = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return map == MAP_FAILED ? Stretch::Block{} : Stretch::Block{static_cast<char *>(map), capacity};
}

void DSCSVFileText::keepBlock(Stretch::Block block)
{
    if (!block.data)
        return;
    const std::lock_guard<std::mutex> lock(m_blocksLock);
    m_blocks.push_back(block);
}

DSCSVFileText::Stretch DSCSVFileText::load(qint64 from, qint64 to)
{
    Stretch stretch;
    if (!m_file || from < 0 || to < from || to > m_streamedSize)
        return stretch;
    const qint64 size = to - from;
    Stretch::Block block = takeBlock(size_t(size) + 1);
    stretch.m_outOfMemory = !block.data;
    if (!block.data)
        return stretch;
    for (qint64 at = 0; at < size;) {
        const ssize_t got = ::pread(m_file->handle(), block.data + at, size_t(size - at), off_t(from + at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            keepBlock(block);
            return stretch;
        }
        at += got;
    }
    block.data[size] = '\0';
    stretch.m_owner = this;
    stretch.m_block = block;
    stretch.m_size = qsizetype(size);
    return stretch;
}

DSCSVFileText::Stretch::Stretch(Stretch &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_block(std::exchange(other.m_block, {})),
      m_size(std::exchange(other.m_size, 0)), m_outOfMemory(std::exchange(other.m_outOfMemory, false))
{
}

DSCSVFileText::Stretch &DSCSVFileText::Stretch::operator=(Stretch &&other) noexcept
{
    if (this != &other) {
        if (m_owner)
            m_owner->keepBlock(m_block);
        m_owner = std::exchange(other.m_owner, nullptr);
        m_block = std::exchange(other.m_block, {});
        m_size = std::exchange(other.m_size, 0);
        m_outOfMemory = std::exchange(other.m_outOfMemory, false);
    }
    return *this;
}

DSCSVFileText::Stretch::~Stretch()
{
    if (m_owner)
        m_owner->keepBlock(m_block);
}

void DSCSVFileText::read(QFile &file)
{
    releaseAll();
    const qint64 size = file.size();
    if (size < 2 * k_readPiece || file.isSequential() || file.handle() < 0) {
        m_bytes = file.readAll();
        return;
    }
    // One byte more, which stays zero: the bytes end in a NUL as a
    // QByteArray's do.
    m_mapBytes = size_t(size) + 1;
    void *map = ::mmap(nullptr, m_mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::bad_alloc();
    m_map = static_cast<char *>(map);
    ds_advise_huge_pages(m_map, m_mapBytes);
    if (readSideBySide(file.handle(), m_map, size)) {
        m_bytes = QByteArray::fromRawData(m_map, size);
        m_mappedFrom = file.handle();
        return;
    }
    releaseAll();
    file.seek(0);
    m_bytes = file.readAll();
}

qint64 DSCSVFileText::lineOf(qint64 offset)
{
    qint64 lines = 1;
    if (!isStreamed() && !mapped()) {
        const qsizetype end = qsizetype(std::clamp<qint64>(offset, 0, m_bytes.size()));
        return lines + std::count(m_bytes.constData(), m_bytes.constData() + end, '\n');
    }
    // A mapping's pages may have been given back: its file is read again.
    constexpr qint64 k_block = qint64(1) << 20;
    std::vector<char> block(size_t(isStreamed() ? 0 : k_block));
    for (qint64 from = 0; from < offset; from += k_block) {
        const qint64 to = std::min(from + k_block, offset);
        if (isStreamed()) {
            const Stretch stretch = load(from, to);
            if (!stretch.isRead())
                break;
            lines += std::count(stretch.data(), stretch.data() + stretch.size(), '\n');
            continue;
        }
        const ssize_t read = ::pread(m_mappedFrom, block.data(), size_t(to - from), off_t(from));
        if (read <= 0)
            break;
        lines += std::count(block.data(), block.data() + read, '\n');
    }
    return lines;
}

void DSCSVFileText::release(qsizetype from, qsizetype to)
{
    if (!mapped())
        return;
    const size_t page = pageSize();
    const size_t start = (size_t(std::max<qsizetype>(from, 0)) + page - 1) / page * page;
    const size_t end = std::min(size_t(std::max<qsizetype>(to, 0)), m_mapBytes) / page * page;
    if (end <= start)
        return;
    ::munmap(m_map + start, end - start);
    const std::lock_guard<std::mutex> lock(m_releasing);
    m_released.emplace_back(start, end);
}

void DSCSVFileText::releaseAll()
{
    {
        const std::lock_guard<std::mutex> lock(m_blocksLock);
        for (const Stretch::Block &block : m_blocks)
            ::munmap(block.data, block.capacity);
        m_blocks.clear();
    }
    m_bytes.clear();
    if (!m_map)
        return;
    // Only what is still this mapping's: a range given back may hold
    // another mapping by now.
    std::sort(m_released.begin(), m_released.end());
    const size_t page = pageSize();
    const size_t total = (m_mapBytes + page - 1) / page * page;
    size_t at = 0;
    for (const auto &[start, end] : m_released) {
        if (start > at)
            ::munmap(m_map + at, start - at);
        at = std::max(at, end);
    }
    if (total > at)
        ::munmap(m_map + at, total - at);
    m_released.clear();
    m_map = nullptr;
    m_mapBytes = 0;
    m_mappedFrom = -1;
}
