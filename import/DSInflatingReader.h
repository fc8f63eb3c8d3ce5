#pragma once

#include <QByteArray>

#include <memory>

// The bytes a file packs, handed out a part at a time, so that a reader
// inflates no further than it has use for: a gzip, bzip2 or xz file (told
// apart by their signatures, as R writes its workspaces and objects) is
// inflated as the reader asks, any other file is its own bytes. A stream
// must be whole to its end: damage, a cut and bytes after its end (other
// than further gzip members or xz streams, which read as one) fail it, so
// a damaged file never reads as a shorter one. Holds the file's bytes and
// the codec's state; one thread at a time.
class DSInflatingReader
{
public:
    enum class Kind { Plain, Gzip, Bzip2, Xz };

    explicit DSInflatingReader(QByteArray file);
    ~DSInflatingReader();
    DSInflatingReader(const DSInflatingReader &) = delete;
    DSInflatingReader &operator=(const DSInflatingReader &) = delete;

    Kind kind() const { return m_kind; }
    // The kind a file's first bytes show.
    static Kind kindOf(const QByteArray &file);

    // Appends to *out the next bytes of the stream, `most` at most and
    // fewer only at its end. False when the stream is damaged or cut there,
    // or memory ran out; *out then keeps what came before.
    bool read(QByteArray *out, qint64 most);

    // Whether every byte has been handed out and the stream ended whole.
    bool atEnd() const { return m_ended; }

private:
    struct Codec;

    // Inflates into to[0, room): the bytes written, or -1 on failure.
    qint64 inflateInto(char *to, qint64 room);

    QByteArray m_file;
    qint64 m_consumed = 0;
    Kind m_kind = Kind::Plain;
    bool m_ended = false;
    std::unique_ptr<Codec> m_codec;
};
