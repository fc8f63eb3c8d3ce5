// The buffered reader the statistical-package files are read through gives
// what read(2) and lseek(2) give on the same file, whatever the sizes of the
// requests and wherever they cross the buffer's megabyte.
#include "import/ds_buffered_file.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

TEST(BufferedFile, ReadsAndSeeksAsTheFileDoes)
{
    constexpr int64_t mb = int64_t(1) << 20;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    std::vector<char> bytes(size_t(3 * mb + 12345));
    std::mt19937 random(7);
    for (char &b : bytes)
        b = char(random());
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    file.flush();

    const struct
    {
        int whence;      // -1: no seek before the read
        int64_t offset;
        size_t read;
    } steps[] = {
        {-1, 0, 10},           {-1, 0, size_t(mb)},     {0, mb - 3, 7},       {1, -4, 100},
        {0, 5, size_t(2 * mb)}, {2, -20, 100},           {2, 0, 10},           {2, 50, 10},
        {0, 3 * mb, 20000},    {1, -(3 * mb), 1},        {-1, 0, size_t(mb) + 1}, {0, -1, 1},
        {1, -10, 4},           {0, 2 * mb - 1, size_t(mb) - 1},
    };
    ds_buffered_file_s buffered;
    ASSERT_GE(ds_buffered_file_open(&buffered, file.fileName().toLocal8Bit().constData()), 0);
    const int plain = ::open(file.fileName().toLocal8Bit().constData(), O_RDONLY);
    ASSERT_GE(plain, 0);
    for (size_t k = 0; k < std::size(steps); ++k) {
        const auto &step = steps[k];
        if (step.whence >= 0) {
            const off_t expected = ::lseek(plain, off_t(step.offset), step.whence);
            EXPECT_EQ(ds_buffered_file_seek(&buffered, step.offset, step.whence), int64_t(expected)) << "step " << k;
        }
        std::vector<char> a(step.read), b(step.read);
        const ssize_t expected = ::read(plain, b.data(), b.size());
        ASSERT_EQ(ds_buffered_file_read(&buffered, a.data(), a.size()), expected) << "step " << k;
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + std::max<ssize_t>(expected, 0), b.begin())) << "step " << k;
    }
    ::close(plain);
    EXPECT_EQ(ds_buffered_file_close(&buffered), 0);
    EXPECT_EQ(ds_buffered_file_close(&buffered), -1) << "closed once";
    EXPECT_EQ(ds_buffered_file_open(&buffered, "/nonexistent/file.dta"), -1);
}
