#include "import/ds_buffered_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t k_fileBufferBytes = int64_t(1) << 20;

// pread() until n bytes or the end: the count, or -1.
ssize_t preadWhole(int fd, char *to, size_t n, int64_t offset)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, to + got, n - got, off_t(offset + int64_t(got)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += size_t(r);
    }
    return ssize_t(got);
}

} // namespace

ds_buffered_file_s::~ds_buffered_file_s()
{
    ds_buffered_file_close(this);
}

int ds_buffered_file_open(ds_buffered_file_s *file, const char *path)
{
    file->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    file->position = file->bufferStart = file->bufferLength = 0;
    if (file->fd >= 0 && !file->buffer)
        file->buffer = std::make_unique<char[]>(size_t(k_fileBufferBytes));
    return file->fd;
}

int ds_buffered_file_close(ds_buffered_file_s *file)
{
    if (file->fd < 0)
        return -1;
    const int closed = ::close(file->fd);
    file->fd = -1;
    file->bufferLength = 0;
    return closed;
}

int64_t ds_buffered_file_seek(ds_buffered_file_s *file, int64_t offset, int whence)
{
    int64_t base = whence == 0 ? 0 : file->position;
    if (whence == 2) {
        struct stat status;
        if (::fstat(file->fd, &status) != 0)
            return -1;
        base = int64_t(status.st_size);
    }
    if (offset < -base)
        return -1;
    return file->position = base + offset;
}

ssize_t ds_buffered_file_read(ds_buffered_file_s *file, void *to, size_t n)
{
    auto *out = static_cast<char *>(to);
    size_t copied = 0;
    while (copied < n) {
        const int64_t at = file->position - file->bufferStart;
        if (at >= 0 && at < file->bufferLength) {
            const size_t count = std::min(n - copied, size_t(file->bufferLength - at));
            std::memcpy(out + copied, file->buffer.get() + at, count);
            copied += count;
            file->position += int64_t(count);
            continue;
        }
        // A request as large as the buffer goes straight to the file.
        if (n - copied >= size_t(k_fileBufferBytes)) {
            const ssize_t r = preadWhole(file->fd, out + copied, n - copied, file->position);
            if (r < 0)
                return copied > 0 ? ssize_t(copied) : -1;
            copied += size_t(r);
            file->position += r;
            break;
        }
        const ssize_t r = preadWhole(file->fd, file->buffer.get(), size_t(k_fileBufferBytes), file->position);
        file->bufferStart = file->position;
        file->bufferLength = std::max<ssize_t>(r, 0);
        if (r <= 0)
            return copied > 0 || r == 0 ? ssize_t(copied) : -1;
    }
    return ssize_t(copied);
}
