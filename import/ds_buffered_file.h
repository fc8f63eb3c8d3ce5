#pragma once

#include <cstdint>
#include <memory>
#include <sys/types.h>

// A file read through a buffer of its own, for readers that ask for a few
// bytes at a time (ReadStat reads a row per call): each refill is one
// pread() of a megabyte, not a system call per request. Reads and seeks
// behave as read(2) and lseek(2) on the file would.
struct ds_buffered_file_s
{
    int fd = -1;
    int64_t position = 0;      // where the next read starts
    int64_t bufferStart = 0;   // the file offset of buffer[0]
    int64_t bufferLength = 0;  // how many bytes of the buffer hold the file's
    std::unique_ptr<char[]> buffer;

    ~ds_buffered_file_s();
};

// Opens path for reading; the descriptor, or -1 (errno set).
int ds_buffered_file_open(ds_buffered_file_s *file, const char *path);
// Closes the file; 0, or -1 when it was not open.
int ds_buffered_file_close(ds_buffered_file_s *file);
// Moves the position to offset from the start (whence 0), the position (1)
// or the end (2); the new position, or -1, unmoved, when it would be
// negative or the file's size cannot be read.
int64_t ds_buffered_file_seek(ds_buffered_file_s *file, int64_t offset, int whence);
// Copies up to n bytes from the position on: their count (0 at the end),
// or -1 when the file cannot be read.
ssize_t ds_buffered_file_read(ds_buffered_file_s *file, void *to, size_t n);
