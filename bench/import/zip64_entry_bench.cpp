// An archive past 4 GiB through the zip writer: one stored entry of 4.5 GiB
// and a small entry after it (whose header then starts beyond 4 GiB),
// listed through the reader with its true size and CRC-32, then read and
// checked whole by `unzip -t` and Python's zipfile. Too big for a unit test;
// ZIP64_BENCH_DIR names the folder (default: the temporary folder), which
// needs 4.6 GB free. Prints CPU and wall time of each step and the load.
#include "import/ZipException.h"
#include "import/ZipFile.h"
#include "import/ZipReadStream.h"
#include "import/ZipWriteStream.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr uint64_t k_bigLength = (uint64_t(9) << 29); // 4.5 GiB
constexpr qsizetype k_block = 1 << 24;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toStdString() : std::string("?");
}

// Bytes that change from block to block, so nothing along the way can
// pass them off as a run of zeros.
QByteArray block(uint64_t number)
{
    QByteArray bytes(k_block, Qt::Uninitialized);
    uint64_t x = number * 0x9E3779B97F4A7C15ull + 1;
    for (qsizetype i = 0; i < bytes.size(); i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::memcpy(bytes.data() + i, &x, 8);
    }
    return bytes;
}

void BM_Zip64Entry(benchmark::State &state)
{
    const QString base = qEnvironmentVariable("ZIP64_BENCH_DIR", QDir::tempPath());
    QTemporaryDir dir(base + QStringLiteral("/zip64-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("big.zip"));
    for (auto _ : state) {
        const auto step = [&state](const char *what, auto &&f) {
            const double cpu = cpuSeconds();
            const auto wall = std::chrono::steady_clock::now();
            try {
                f();
            } catch (const ZipException &e) {
                std::printf("%s: %s (%lld)\n", what, e.what(), static_cast<long long>(e.error()));
                state.SkipWithError(e.what());
            }
            std::printf("%-28s wall %7.2f s  cpu %7.2f s  load %s\n", what,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                        cpuSeconds() - cpu, loadAverage().c_str());
        };
        uLong crc = crc32(0, nullptr, 0);
        step("write 4.5 GiB stored", [&] {
            ZipFile zip(path, ZipFileModeCreate);
            std::unique_ptr<ZipWriteStream> big = zip.writeFileInZipWithName(QStringLiteral("big.bin"), 0);
            for (uint64_t n = 0; n * k_block < k_bigLength; ++n) {
                const QByteArray bytes = block(n);
                crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
                big->writeData(bytes);
            }
            big->finishedWriting();
            std::unique_ptr<ZipWriteStream> after = zip.writeFileInZipWithName(QStringLiteral("after.txt"), -1);
            after->writeData(QByteArray("beyond 4 GiB"));
            after->finishedWriting();
            zip.close();
        });
        // Debian's minizip reads no zip64 sizes or offsets: the reader lists
        // the entry's true size and CRC-32 and refuses to read it (and the
        // entry after it, whose header offset needs zip64).
        step("list through the reader", [&] {
            ZipFile zip(path);
            const QList<FileInZipInfo> infos = zip.listFileInZipInfos();
            if (infos.size() != 2 || infos[0].length != k_bigLength || infos[0].crc32 != crc)
                state.SkipWithError("the directory does not hold the entries written");
            for (const char *name : {"big.bin", "after.txt"}) {
                try {
                    zip.readEntry(QString::fromLatin1(name), k_bigLength);
                    std::printf("  %s was read\n", name);
                } catch (const ZipException &e) {
                    std::printf("  %s refused: %s\n", name, e.what());
                }
            }
            zip.close();
        });
        for (const auto &[program, arguments] :
             {std::pair<QString, QStringList>{QStringLiteral("unzip"), {QStringLiteral("-tq"), path}},
              {QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                               "sys.exit(z.testzip() is not None or z.getinfo('big.bin').file_size != %1)")
                    .arg(k_bigLength),
                path}}}) {
            step(qPrintable(QStringLiteral("check by ") + QFileInfo(program).fileName()), [&] {
                QProcess check;
                check.start(program, arguments);
                if (!check.waitForFinished(-1) || check.exitCode() != 0)
                    std::printf("  %s failed: %s%s\n", qPrintable(program), check.readAllStandardOutput().constData(),
                                check.readAllStandardError().constData());
            });
        }
        state.counters["archive GB"] = double(QFileInfo(path).size()) / 1e9;
        QFile::remove(path);
    }
}

} // namespace

BENCHMARK(BM_Zip64Entry)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
