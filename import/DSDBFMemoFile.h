#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The memo file beside a dBase table, which holds the texts of its memo
// fields: the table's field holds the number of the block where its memo
// starts. Three layouts:
// - dBase III (.dbt): 512-byte blocks; a memo runs to its end mark (1A),
//   or, where a writer left none, to a zero byte (which ends a text), the
//   next memo's block (setMemoStarts) or the end of the file, so that no
//   memo reads on through the memos after it;
// - dBase IV (.dbt of a table of version 8B or CB): blocks of the size its
//   header gives (bytes 20-21, little-endian); a memo starts with FF FF 08
//   00 and its length, the 8 bytes of that start included;
// - FoxPro and Visual FoxPro (.fpt): blocks of the size its header gives
//   (bytes 6-7, big-endian); a memo starts with its kind (1 text, 0
//   picture, 2 object) and its length, big-endian.
// Every block number and length read is checked against the file: a memo
// that does not lie inside it is damaged, never read past its end.
//
// One thread at a time; memos are read from the file as they are asked for.
class DSDBFMemoFile
{
public:
    // The memo file of the table at tablePath, named as the table with the
    // extension .dbt or .fpt in any case (the one its version, the table's
    // first byte, calls for first); null when there is none or it cannot
    // be opened.
    static std::unique_ptr<DSDBFMemoFile> open(const QString &tablePath, uint8_t tableVersion);

    // Whether a table of this version (its first byte) is FoxPro's, whose
    // memos lie in a .fpt file.
    static bool keepsFoxProMemos(uint8_t tableVersion);

    QString fileName() const;

    // Whether a memo's length is found by its end mark alone (dBase III):
    // a file whose writer left no marks then needs the blocks where the
    // table's memos start (setMemoStarts) to end each at the next.
    bool endsAtMarks() const { return m_layout == DBase3; }
    // The blocks where the table's memos start, in any order.
    void setMemoStarts(std::vector<uint64_t> blocks);

    enum class Status { Text, Binary, Damaged };
    struct Memo
    {
        Status status = Status::Damaged;
        QByteArray bytes;  // of a text, up to its end mark
    };
    // The memo that starts in the block.
    Memo memoAt(uint64_t block);

private:
    enum Layout { DBase3, DBase4, FoxPro };
    DSDBFMemoFile(const QString &path, Layout layout);
    Memo readDBase3(uint64_t block);
    Memo readSized(qint64 offset);

    QFile m_file;
    Layout m_layout;
    qint64 m_size = 0;
    qint64 m_blockSize = 512;
    // The first block a memo may start in: the one after the header.
    uint64_t m_firstBlock = 1;
    // Sorted, without repeats.
    std::vector<uint64_t> m_memoStarts;
};
