// The zip writer: archives created and appended to, read back through the
// reader, through `unzip -t` and Python's zipfile; every failure as the
// ZipException it raises, with the file at the path left as it was; and a
// round trip of random names, sizes and levels from a fixed seed.
#include "ZipTestSupport.h"

#include "import/ZipException.h"
#include "import/ZipFile.h"
#include "import/ZipReadStream.h"
#include "import/ZipWriteStream.h"
#include "tests/support/ds_oracles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <csignal>
#include <functional>

namespace {

using ::testing::HasSubstr;

struct Entry
{
    QString name;
    QByteArray data;
    int level = -1;
    QDateTime date; // invalid: written as now
};

// The level a reader gives back: the format keeps only 0 (stored), "best"
// (8, 9), "fast" (1, 2) or else "default".
int levelRead(int written)
{
    switch (written) {
    case 0:
    case 1:
    case 9:
        return written;
    case 2:
        return 1;
    case 8:
        return 9;
    default:
        return -1;
    }
}

uint32_t crcOf(const QByteArray &data)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// Text that deflate shrinks, in `size` bytes.
QByteArray text(qsizetype size, quint32 seed = 1)
{
    QByteArray out;
    out.reserve(size + 8);
    for (quint32 x = seed; out.size() < size; x = x * 1103515245u + 12345u)
        out += QByteArray::number(x % 1000) + ' ';
    out.truncate(size);
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Adds the entries, each written in `pieces` calls.
void writeEntries(ZipFile &zip, const QList<Entry> &entries, int pieces = 3)
{
    for (const Entry &e : entries) {
        std::unique_ptr<ZipWriteStream> stream = e.date.isValid() ? zip.writeFileInZipWithName(e.name, e.date, e.level)
                                                                   : zip.writeFileInZipWithName(e.name, e.level);
        const qsizetype piece = e.data.size() / pieces + 1;
        for (qsizetype at = 0; at < e.data.size(); at += piece)
            stream->writeData(e.data.mid(at, piece));
        stream->finishedWriting();
    }
}

void writeArchive(const QString &path, int32_t mode, const QList<Entry> &entries)
{
    ZipFile zip(path, mode);
    writeEntries(zip, entries);
    zip.close();
}

// The archive at `path` holds exactly these entries, in order, as the
// reading side sees them.
void expectHolds(const QString &path, const QList<Entry> &entries, const std::string &what)
{
    ZipFile zip(path);
    const QList<FileInZipInfo> infos = zip.listFileInZipInfos();
    ASSERT_EQ(infos.size(), entries.size()) << what;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const FileInZipInfo &info = infos[i];
        EXPECT_EQ(info.name, e.name) << what;
        EXPECT_EQ(info.length, uint64_t(e.data.size())) << what << ' ' << e.name.toStdString();
        EXPECT_EQ(info.crc32, crcOf(e.data)) << what << ' ' << e.name.toStdString();
        EXPECT_EQ(info.level, levelRead(e.level)) << what << ' ' << e.name.toStdString();
        EXPECT_FALSE(info.crypted) << what;
        if (e.date.isValid())
            EXPECT_EQ(info.date, e.date) << what << ' ' << e.name.toStdString();
        else
            EXPECT_LE(std::abs(info.date.secsTo(QDateTime::currentDateTime())), 120) << what;
        const QByteArray data = zip.readEntry(e.name).value_or("absent");
        EXPECT_TRUE(data == e.data) << what << ' ' << e.name.toStdString();
    }
    zip.close();
}

// The reason and error of the ZipException that f throws; reason "" when
// it throws none.
std::pair<QString, int64_t> failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ZipException &e) {
        return {e.reason(), e.error()};
    }
    return {QString(), 0};
}

const QDateTime k_date(QDate(2021, 3, 14), QTime(15, 9, 26));

QList<Entry> someEntries()
{
    return {
        {QStringLiteral("index.xml"), "<a/>", 0, k_date},
        {QStringLiteral("Data/big.bin"), QByteArray(200000, 'x'), 9, QDateTime()},
        {QStringLiteral("empty"), QByteArray(), -1, k_date},
        {QStringLiteral("words.txt"), text(30000), 1, k_date},
        {QStringLiteral("Données/résumé €.csv"), "a,b\n1,2\n", -1, k_date},
        {QStringLiteral("表/データ.txt"), text(5000, 7), 6, k_date},
        {QStringLiteral("stored"), "as it is", 0, QDateTime(QDate(2000, 2, 29), QTime(23, 59, 58))},
        // Longer than minizip's lookup takes.
        {QStringLiteral("long/") + QString(300, u'n'), "long name", -1, k_date},
    };
}

// Archives written in each mode, over what was at the path before.
TEST(ZipWriterTest, CreatesAndAppends)
{
    QTemporaryDir dir;
    const QList<Entry> some = someEntries();
    const QList<Entry> first = some.mid(0, 3), more = some.mid(3);
    const struct
    {
        const char *what;
        QByteArray before;        // the file at the path, or null for none
        QList<QList<Entry>> runs; // each run one ZipFile: the first creates, the others append
        bool onlyAppends;         // every run appends
    } cases[] = {
        {"a new archive", QByteArray(), {some}, false},
        {"an archive without entries", QByteArray(), {{}}, false},
        {"a create replaces the file at its path", "not an archive", {some}, false},
        {"appending to an archive", QByteArray(), {first, more}, false},
        {"appending twice", QByteArray(), {first.mid(0, 1), first.mid(1), more}, false},
        {"appending to an archive without entries", QByteArray(), {{}, some}, false},
        {"appending to an archive another writer made", ds_make_zip({{"x.txt", "x", 0}}), {some}, true},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".zip"));
        QList<Entry> holds;
        if (!c.before.isNull()) {
            writeFile(path, c.before);
            if (c.onlyAppends) {
                // Another writer's entry keeps the date it was given.
                ZipFile before(path);
                holds.append(Entry{"x.txt", "x", 0, before.listFileInZipInfos().first().date});
            }
        }
        for (qsizetype run = 0; run < c.runs.size(); ++run) {
            writeArchive(path, run > 0 || c.onlyAppends ? ZipFileModeAppend : ZipFileModeCreate, c.runs[run]);
            holds += c.runs[run];
        }
        expectHolds(path, holds, c.what);
        // No scratch file stays beside the archive.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QString::fromLatin1(c.what)).size(), 1) << c.what;
    }

    // A new archive takes what the umask leaves of 0666; one written over a
    // file, or appended to, keeps that file's permissions.
    const QString fresh = dir.filePath(QStringLiteral("fresh.zip"));
    writeArchive(fresh, ZipFileModeCreate, {});
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0640), 0);
    for (const int32_t mode : {ZipFileModeAppend, ZipFileModeCreate}) {
        writeArchive(fresh, mode, {});
        ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << mode;
    }

    // A stream let go without finishedWriting is closed by the next entry
    // or by the archive's close.
    const QString unfinished = dir.filePath(QStringLiteral("unfinished.zip"));
    {
        ZipFile zip(unfinished, ZipFileModeCreate);
        zip.writeFileInZipWithName(QStringLiteral("one"), k_date, -1)->writeData("1");
        zip.writeFileInZipWithName(QStringLiteral("two"), k_date, 0)->writeData("22");
        zip.close();
    }
    expectHolds(unfinished, {{QStringLiteral("one"), "1", -1, k_date}, {QStringLiteral("two"), "22", 0, k_date}},
                "streams let go unfinished");

    // Dates outside the DOS range are kept at its ends, not wrapped.
    const QString dates = dir.filePath(QStringLiteral("dates.zip"));
    writeArchive(dates, ZipFileModeCreate,
                 {{QStringLiteral("old"), "1970", -1, QDateTime(QDate(1970, 1, 1), QTime(0, 0))},
                  {QStringLiteral("new"), "2200", -1, QDateTime(QDate(2200, 1, 1), QTime(0, 0))}});
    ZipFile zip(dates);
    const QList<FileInZipInfo> infos = zip.listFileInZipInfos();
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos[0].date, QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    EXPECT_EQ(infos[1].date, QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58)));
}

// Every misuse and failure raises the exception the layer promises, and
// leaves the file at the path as it was.
TEST(ZipWriterTest, FailuresRaiseZipException)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive.zip"));
    const QString text = dir.filePath(QStringLiteral("text.csv"));
    writeArchive(archive, ZipFileModeCreate, someEntries().mid(0, 2));
    writeFile(text, "name,value\n1,2\n");
    const QByteArray archiveBytes = readFile(archive), textBytes = readFile(text);
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/a.zip"));
    const auto append = [&](const std::function<void(ZipFile &)> &f) {
        return [&archive, f] {
            ZipFile zip(archive, ZipFileModeAppend);
            f(zip);
            zip.close();
        };
    };
    // Misuse after a close, on an archive of its own (removed after each
    // case): the close itself succeeds.
    const QString closed = dir.filePath(QStringLiteral("closed.zip"));
    const auto afterClose = [&](const std::function<void(ZipFile &)> &f) {
        return [&closed, f] {
            ZipFile zip(closed, ZipFileModeCreate);
            f(zip);
        };
    };
    const struct
    {
        const char *what;
        std::function<void()> run;
        QString reason;
        int64_t error;
    } cases[] = {
        {"an unknown mode", [&] { ZipFile zip(archive, 3); }, "Unknown mode 3", 0},
        {"a create in a folder that does not exist", [&] { ZipFile zip(missing, ZipFileModeCreate); },
         "Can't open '" + missing + "'", 0},
        {"an append to a file that does not exist", [&] { ZipFile zip(missing, ZipFileModeAppend); },
         "Can't open '" + missing + "'", 0},
        {"an append to a file that is not an archive", [&] { ZipFile zip(text, ZipFileModeAppend); },
         "Can't open '" + text + "'", 0},
        {"reading in append mode", append([](ZipFile &z) { z.numFilesInZip(); }),
         "Operation not permitted without Unzip mode", 0},
        {"locating in create mode",
         [&] { ZipFile(dir.filePath(QStringLiteral("c.zip")), ZipFileModeCreate).locateFileInZip("index.xml"); },
         "Operation not permitted without Unzip mode", 0},
        {"listing in append mode", append([](ZipFile &z) { z.listFileInZipInfos(); }),
         "Operation not permitted without Unzip mode", 0},
        {"writing in unzip mode", [&] { ZipFile(archive).writeFileInZipWithName("a", -1); },
         "Operation not permitted with Unzip mode", 0},
        {"a name longer than the format holds",
         append([](ZipFile &z) { z.writeFileInZipWithName(QString(70000, 'n'), -1); }),
         "Error in opening '" + QString(70000, 'n') + "' in zipfile", -102},
        {"a level deflate does not have", append([](ZipFile &z) { z.writeFileInZipWithName("lvl", 12); }),
         "Error in opening 'lvl' in zipfile", -102},
        {"writing after the entry finished", append([](ZipFile &z) {
             std::unique_ptr<ZipWriteStream> s = z.writeFileInZipWithName("one", -1);
             s->finishedWriting();
             s->writeData("late");
         }),
         "Operation not permitted on the closed entry 'one'", 0},
        {"writing after another entry started", append([](ZipFile &z) {
             std::unique_ptr<ZipWriteStream> s = z.writeFileInZipWithName("one", -1);
             z.writeFileInZipWithName("two", -1);
             s->writeData("into two?");
         }),
         "Operation not permitted on the closed entry 'one'", 0},
        {"writing after the archive closed", afterClose([](ZipFile &z) {
             std::unique_ptr<ZipWriteStream> s = z.writeFileInZipWithName("one", -1);
             z.close();
             s->writeData("late");
         }),
         "Operation not permitted on the closed entry 'one'", 0},
        {"starting an entry after the archive closed", afterClose([](ZipFile &z) {
             z.close();
             z.writeFileInZipWithName("late", -1);
         }),
         "Operation not permitted on the closed archive '" + closed + "'", 0},
        {"an encrypted entry, which this minizip cannot write readably", append([](ZipFile &z) {
             z.writeFileInZipWithName("secret", QDateTime::currentDateTime(), -1, "password", 0x12345678);
         }),
         "Error in opening 'secret' in zipfile", -102},
        {"an archive abandoned with an entry half written", [&] {
             ZipFile zip(archive, ZipFileModeAppend);
             zip.writeFileInZipWithName("half", -1)->writeData("abc");
             throw ZipException("abandoned");
         },
         "abandoned", 0},
    };
    for (const auto &c : cases) {
        const auto [reason, error] = failureOf(c.run);
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(readFile(archive) == archiveBytes) << c.what;
        EXPECT_TRUE(readFile(text) == textBytes) << c.what;
        EXPECT_FALSE(QFile::exists(missing)) << c.what;
        QFile::remove(closed);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        EXPECT_EQ(files, (QStringList{"archive.zip", "text.csv"})) << c.what;
    }
}

// A file size limit stands in for a full disk: the write fails where the
// limit stops it, and the archive at the path keeps its old bytes.
TEST(ZipWriterTest, FullDiskKeepsTheOldArchive)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("archive.zip"));
    writeArchive(archive, ZipFileModeCreate, someEntries().mid(0, 3));
    const QByteArray before = readFile(archive);
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    limit.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    QByteArray noise(3 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    for (const int32_t mode : {ZipFileModeAppend, ZipFileModeCreate}) {
        const auto [reason, error] = failureOf([&] {
            ZipFile zip(archive, mode);
            writeEntries(zip, {{QStringLiteral("noise.bin"), noise, 0, k_date}});
            zip.close();
        });
        EXPECT_THAT(reason.toStdString(), HasSubstr("Error in ")) << mode;
        EXPECT_NE(error, 0) << mode;
        EXPECT_TRUE(readFile(archive) == before) << mode;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"archive.zip"}) << mode;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    expectHolds(archive, someEntries().mid(0, 3), "after the full disk");
}

// An archive of more entries than the classic end record counts, written
// once for the cases that read it.
constexpr int k_manyEntries = 0x10000 + 5;
const QString &manyEntriesArchive()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString path = dir.filePath(QStringLiteral("many.zip"));
        ZipFile zip(path, ZipFileModeCreate);
        for (int i = 0; i < k_manyEntries; ++i) {
            std::unique_ptr<ZipWriteStream> stream = zip.writeFileInZipWithName(QString::number(i), k_date, 0);
            stream->writeData(QByteArray::number(i));
            stream->finishedWriting();
        }
        zip.close();
        return path;
    }();
    return path;
}

// More entries than the classic end record counts: the writer adds the
// zip64 end records, and the reader finds every entry. (An entry beyond
// 4 GiB is written and read back by bench/import/zip64_entry_bench.)
TEST(ZipWriterTest, Zip64DirectoryOfManyEntries)
{
    const QString &path = manyEntriesArchive();
    const int n = k_manyEntries;
    ZipFile zip(path);
    EXPECT_EQ(zip.numFilesInZip(), uint64_t(n));
    EXPECT_EQ(zip.readEntry(QString::number(n - 1)), QByteArray::number(n - 1));
    EXPECT_EQ(zip.readEntry(QStringLiteral("0")), QByteArray("0"));
    const QByteArray bytes = readFile(path);
    EXPECT_TRUE(bytes.contains(QByteArray("PK\x06\x06", 4))) << "no zip64 end record";
    EXPECT_TRUE(bytes.contains(QByteArray("PK\x06\x07", 4))) << "no zip64 end locator";
}

// Debian's minizip reads no zip64 sizes: an entry whose directory record
// gives them (as one of 4 GiB or more has) lists with its true sizes and is
// refused when read, never read short or listed as 4 GiB less one byte.
// The record is forged on a small archive: writing 4 GiB is a benchmark's
// work (bench/import/zip64_entry_bench.cpp).
TEST(ZipWriterTest, Zip64SizesListTrueAndAreNotRead)
{
    QByteArray zip = ds_make_zip({{"big.bin", "abc", 0}, {"small", "x", 0}});
    const qsizetype central = ds_zip_central_record(zip, QStringLiteral("big.bin"));
    ASSERT_GT(central, 0);
    const uint64_t length = uint64_t(5) << 30;
    QByteArray extra("\x01\x00\x10\x00", 4);
    for (int i = 0; i < 16; ++i)
        extra.append(char((length >> (8 * (i % 8))) & 0xFF));
    zip.insert(central + 46 + 7, extra);
    zip[central + 30] = char(extra.size());
    ds_zip_put32(&zip, central + 20, 0xFFFFFFFF);
    ds_zip_put32(&zip, central + 24, 0xFFFFFFFF);
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    // The central directory grew by the extra field.
    const uint32_t directoryAt = uint32_t(uchar(zip[end + 16]) | uchar(zip[end + 17]) << 8 |
                                          uchar(zip[end + 18]) << 16 | uchar(zip[end + 19]) << 24);
    ds_zip_put32(&zip, end + 12, uint32_t(end) - directoryAt);
    ZipFile archive(zip, QStringLiteral("z64.zip"));
    const QList<FileInZipInfo> infos = archive.listFileInZipInfos();
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos[0].length, length);
    EXPECT_EQ(infos[0].size, length);
    try {
        archive.readEntry(QStringLiteral("big.bin"), length);
        ADD_FAILURE() << "an entry with zip64 sizes was read";
    } catch (const ZipException &e) {
        EXPECT_EQ(e.reason(), QStringLiteral("Can't read 'big.bin' in 'z64.zip': its sizes need zip64, which this "
                                             "reader cannot read"));
    }
    EXPECT_EQ(archive.readEntry(QStringLiteral("small")), QByteArray("x"));
}

// What Python's zipfile reads of an archive: per entry its name, size,
// CRC-32, date, UTF-8 flag and the CRC of the data it inflates.
QJsonArray readByPython(const QString &python, const QString &path)
{
    static const char *k_script = R"(
import json, sys, zipfile, zlib
out = []
with zipfile.ZipFile(sys.argv[1]) as z:
    if z.testzip() is not None:
        raise SystemExit("testzip failed")
    for i in z.infolist():
        data = z.read(i)
        out.append(dict(name=i.filename, size=i.file_size, crc=i.CRC, date=list(i.date_time),
                        utf8=bool(i.flag_bits & 0x800), datacrc=zlib.crc32(data), length=len(data)))
print(json.dumps(out))
)";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(k_script), path});
    process.waitForFinished(120000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

TEST(ZipWriterTest, OtherReadersAgree)
{
    DS_FIND_ORACLE(python, "/usr/bin/python3");
    DS_FIND_ORACLE(unzip, "unzip");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("some.zip"));
    const QList<Entry> entries = someEntries();
    writeArchive(path, ZipFileModeCreate, entries.mid(0, 4));
    writeArchive(path, ZipFileModeAppend, entries.mid(4));
    const QString &many = manyEntriesArchive();

    for (const QString &archive : {path, many}) {
        QProcess test;
        test.start(unzip, {QStringLiteral("-t"), archive});
        test.waitForFinished(120000);
        const QString out = QString::fromUtf8(test.readAllStandardOutput());
        EXPECT_EQ(test.exitCode(), 0) << out.toStdString() << test.readAllStandardError().toStdString();
        EXPECT_THAT(out.toStdString(), HasSubstr("No errors detected"));
    }

    const QJsonArray read = readByPython(python, path);
    ASSERT_EQ(read.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const QJsonObject o = read[i].toObject();
        EXPECT_EQ(o["name"].toString(), e.name);
        EXPECT_EQ(o["utf8"].toBool(), e.name.toUtf8().size() != e.name.size()) << e.name.toStdString();
        EXPECT_EQ(o["size"].toInteger(), e.data.size()) << e.name.toStdString();
        EXPECT_EQ(o["crc"].toInteger(), crcOf(e.data)) << e.name.toStdString();
        EXPECT_EQ(o["datacrc"].toInteger(), crcOf(e.data)) << e.name.toStdString();
        if (e.date.isValid()) {
            const QDate d = e.date.date();
            const QTime t = e.date.time();
            EXPECT_EQ(o["date"].toArray(), (QJsonArray{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()}))
                << e.name.toStdString();
        }
    }
    // Of the zip64 directory, its count and its last entry.
    QProcess count;
    count.start(python, {QStringLiteral("-c"),
                         QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                        "i = z.infolist(); print(len(i), z.read(i[-1]).decode())"),
                         many});
    count.waitForFinished(120000);
    EXPECT_EQ(count.readAllStandardOutput().trimmed(),
              QByteArray::number(k_manyEntries) + ' ' + QByteArray::number(k_manyEntries - 1));
}

// Random names (ASCII, accented, CJK and emoji, with folders, up to 400
// bytes), sizes (empty to 256 KB, random or compressible bytes) and levels,
// each archive written partly by create and partly by append, in random
// pieces, must read back exactly. A fixed seed makes every run the same.
TEST(ZipWriterTest, RandomArchivesRoundTrip)
{
    QRandomGenerator random(20240611);
    static const QStringList k_pieces{"a", "Z", "0", "_", ".", "-", " ", "é", "ß", "€", "表", "データ", "😀", "/"};
    QTemporaryDir dir;
    for (int archive = 0; archive < 12; ++archive) {
        QList<Entry> entries;
        QSet<QString> names;
        const int count = int(random.bounded(1, 40));
        while (entries.size() < count) {
            QString name;
            const int length = int(random.bounded(1, 120));
            for (int i = 0; i < length && name.toUtf8().size() < 390; ++i)
                name += k_pieces[random.bounded(k_pieces.size())];
            if (name.startsWith('/') || name.endsWith('/') || names.contains(name))
                continue;
            names.insert(name);
            // Sizes spread over orders of magnitude: most small, some large.
            const qsizetype size = qsizetype(std::pow(2.0, random.bounded(18.0))) - 1;
            QByteArray data(size, '\0');
            if (random.bounded(2))
                random.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
            else
                data = text(size, random.generate());
            static const int k_levels[] = {0, -1, 1, 9};
            const QDateTime date(QDate(int(random.bounded(1980, 2100)), int(random.bounded(1, 13)),
                                       int(random.bounded(1, 29))),
                                 QTime(int(random.bounded(24)), int(random.bounded(60)), 2 * int(random.bounded(30))));
            entries.append(Entry{name, data, k_levels[random.bounded(4)], date});
        }
        const QString path = dir.filePath(QStringLiteral("random%1.zip").arg(archive));
        const qsizetype split = random.bounded(entries.size() + 1);
        {
            ZipFile zip(path, ZipFileModeCreate);
            writeEntries(zip, entries.mid(0, split), int(random.bounded(1, 5)));
            zip.close();
        }
        ZipFile zip(path, ZipFileModeAppend);
        writeEntries(zip, entries.mid(split), int(random.bounded(1, 5)));
        zip.close();
        expectHolds(path, entries, "random archive " + std::to_string(archive));
    }
}

} // namespace
