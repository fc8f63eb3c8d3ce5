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

    QByteArray &bytes() { return m_bytes; }
    // Gives back the whole pages inside bytes [from, to): they read as
    // nothing from then on.
    void release(qsizetype from, qsizetype to);
    // Gives back every page not yet given back; bytes() is empty after.
    void releaseAll();

private:
    // Whether bytes() are still the mapping's.
    bool mapped() const { return m_map && m_bytes.constData() == m_map; }

    char *m_map = nullptr;
    size_t m_mapBytes = 0;
    QByteArray m_bytes;
    std::mutex m_releasing;
    // The page ranges given back (start, end), as offsets into the mapping.
    std::vector<std::pair<size_t, size_t>> m_released;
};
