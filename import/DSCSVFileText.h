#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <mutex>
#include <utility>
#include <vector>

class QFile;

// The bytes of a delimited-text file in memory, given back a stretch at a
// time once read, so that an import never holds the whole file beside the
// columns it fills. A large regular file is read in pieces side by side
// into a mapping of its own (asking for huge pages); its whole pages inside
// a stretch released by release() are unmapped at once (resident memory
// and address space alike). Anything else (small, sequential or unsized
// files, and text handed over as bytes) is held in a QByteArray that
// release() leaves alone.
//
// bytes() may be replaced by the caller (a decoding to UTF-8): release()
// then leaves the new bytes alone as well. Offsets are into bytes().
// release() may be called from any thread; the rest from one.
//
// A large regular file may instead stay on disk (stream()) and be read a
// stretch at a time (load()), each stretch in memory only while it is used.
class DSCSVFileText
{
public:
    DSCSVFileText() = default;
    // Text handed over as bytes: nothing is released.
    explicit DSCSVFileText(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    ~DSCSVFileText();
    DSCSVFileText(const DSCSVFileText &) = delete;
    DSCSVFileText &operator=(const DSCSVFileText &) = delete;

    // Reads the whole of the open file (by readAll() unless it is a large
    // regular file, or when it changed size while read). Throws
    // std::bad_alloc when memory runs out.
    void read(QFile &file);

    // Leaves a regular file of at least `smallest` bytes on disk: nothing is
    // read until load() or readWhole(), so that an import can hold only the
    // stretches it is reading. The file stays open, unmoved, while this text
    // is used. False (nothing done) for any other file, for read().
    bool stream(QFile &file, qint64 smallest);
    // Whether the text is still only on disk (stream() took it).
    bool isStreamed() const { return m_file != nullptr; }
    // The streamed file's size in bytes.
    qint64 streamedSize() const { return m_streamedSize; }

    // Bytes [from, to) of a streamed file read into memory of their own,
    // followed by a NUL, for as long as the stretch lives (its memory is
    // then kept for the next load, so reading piece after piece touches no
    // fresh pages). Any thread.
    class Stretch
    {
    public:
        Stretch() = default;
        Stretch(Stretch &&other) noexcept;
        Stretch &operator=(Stretch &&other) noexcept;
        Stretch(const Stretch &) = delete;
        Stretch &operator=(const Stretch &) = delete;
        ~Stretch();

        const char *data() const { return m_block.data; }
        qsizetype size() const { return m_size; }
        // False when the file no longer held the bytes (it shrank) or memory
        // ran out (outOfMemory()): the stretch then holds nothing.
        bool isRead() const { return m_block.data != nullptr; }
        bool outOfMemory() const { return m_outOfMemory; }

    private:
        friend class DSCSVFileText;
        struct Block
        {
            char *data = nullptr;
            size_t capacity = 0;
        };
        DSCSVFileText *m_owner = nullptr;
        Block m_block;
        qsizetype m_size = 0;
        bool m_outOfMemory = false;
    };
    Stretch load(qint64 from, qint64 to);
    // Reads the whole of a streamed file as read() reads it; the text is no
    // longer streamed.
    void readWhole();

    QByteArray &bytes() { return m_bytes; }
    // The line (from 1) that the byte at `offset` of bytes(), or of the
    // streamed file, stands on; read again from the file where its pages
    // were given back. Before releaseAll(); from the importing thread.
    qint64 lineOf(qint64 offset);
    // Gives back the whole pages inside bytes [from, to): they read as
    // nothing from then on.
    void release(qsizetype from, qsizetype to);
    // Gives back every page not yet given back, and the memory kept for
    // stretches (none may be alive); bytes() is empty after.
    void releaseAll();

private:
    // Whether bytes() are still the mapping's.
    bool mapped() const { return m_map && m_bytes.constData() == m_map; }

    // Takes a kept block of at least `bytes`, or maps a new one; gives one
    // back to keep.
    Stretch::Block takeBlock(size_t bytes);
    void keepBlock(Stretch::Block block);

    QFile *m_file = nullptr;
    qint64 m_streamedSize = 0;
    std::mutex m_blocksLock;
    std::vector<Stretch::Block> m_blocks;

    // The file a mapping was read from, open while the text is used.
    int m_mappedFrom = -1;
    char *m_map = nullptr;
    size_t m_mapBytes = 0;
    QByteArray m_bytes;
    std::mutex m_releasing;
    // The page ranges given back (start, end), as offsets into the mapping.
    std::vector<std::pair<size_t, size_t>> m_released;
};
