// R workspaces and serialised objects written by R itself
// (tests/import/fixtures/stat/make_stat_files.R and
// fixtures/rfiles/make_r_workspaces.R), against the values R holds; and
// Stata, R and SPSS files read in one run.
#include "ImportTestSupport.h"

#include "import/DSDataImporterMultiple.h"
#include "import/DSDataImporterRData.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_compression.h"
#include "platform/store/DSObjectPool.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <bzlib.h>
#include <lzma.h>

#include <cmath>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/stat/") + name;
}

QByteArray bigEndian(quint32 word)
{
    char big[4];
    qToBigEndian(word, big);
    return QByteArray(big, 4);
}

// A compact sequence's stored count, start and step, as R writes them.
QByteArray sequenceInfo(double count, double start, double step)
{
    QByteArray bytes;
    for (double x : {count, start, step}) {
        char big[8];
        qToBigEndian(x, big);
        bytes.append(big, 8);
    }
    return bytes;
}

// A budget of 0 keeps the importer's own (what the system has available).
std::unique_ptr<ImportRun> importR(const QList<QUrl> &urls, qint64 budget = 0)
{
    ds_import_test_model();
    auto importer = std::make_shared<DSDataImporterRData>(urls);
    if (budget > 0)
        importer->setMemoryBudget(budget);
    auto run = std::make_unique<ImportRun>(importer);
    run->run();
    return run;
}

// The bytes packed as R packs them: gzip, bzip2 or xz.
enum class Packing { Gzip, Bzip2, Xz };

QByteArray pack(const QByteArray &bytes, Packing packing)
{
    if (packing == Packing::Gzip)
        return gzipDeflate(bytes).value_or(QByteArray());
    QByteArray out(bytes.size() / 2 + 65536, Qt::Uninitialized);
    if (packing == Packing::Bzip2) {
        auto length = unsigned(out.size());
        if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char *>(bytes.constData()),
                                     unsigned(bytes.size()), 9, 0, 0) != BZ_OK)
            return {};
        out.truncate(length);
        return out;
    }
    size_t length = 0;
    if (lzma_easy_buffer_encode(0, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()),
                                size_t(bytes.size()), reinterpret_cast<uint8_t *>(out.data()), &length,
                                size_t(out.size())) != LZMA_OK)
        return {};
    out.truncate(qsizetype(length));
    return out;
}

// Whether the error is the one of an import short of memory, naming the
// file and, when both are known, about how much it needs and what is
// available (*needed then about the bytes it needs, to the MB).
bool isMemoryError(const QString &errorText, const QString &fileName, qint64 *needed = nullptr)
{
    static const QRegularExpression figures(
        QStringLiteral("^1 There is not enough memory to import “(.+)”: it needs about ([0-9.]+) (MB|GB), and "
                       "[0-9.]+ (MB|GB) is available\\.$"));
    const QRegularExpressionMatch match = figures.match(errorText);
    if (match.hasMatch() && match.captured(1) == fileName) {
        if (needed)
            *needed = qint64(match.captured(2).toDouble() * (match.captured(3) == QLatin1String("GB") ? 1 << 30 : 1 << 20));
        return true;
    }
    return !needed && errorText == QStringLiteral("1 There is not enough memory to import “%1”.").arg(fileName);
}

TEST(RDataImport, WorkspacesGiveTheirFramesInOrder)
{
    for (const char *file : {"four.RData", "four_plain.RData", "four_v2.rda"}) {
        SCOPED_TRACE(file);
        auto run = importR({QUrl::fromLocalFile(fixture(QLatin1String(file)))});
        const QList<DSDataTable *> tables = run->tables();
        ASSERT_EQ(tables.size(), 4) << run->errorText().toStdString();
        const char *const names[] = {"mtcars", "iris", "airquality", "esoph"};
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(tables[t]->name(), QLatin1String(names[t]));
            ds_expect_table_matches_csv(tables[t], fixture(QLatin1String(names[t]) + QStringLiteral(".R.csv")));
        }
        DSColumn *species = ds_column_named(tables[1], "Species");
        EXPECT_TRUE(species->treat_as_categories());
        EXPECT_EQ(species->category_labels().value(QCborValue(1.0)).toString(), QStringLiteral("setosa"));
        EXPECT_EQ(species->category_labels().value(QCborValue(3.0)).toString(), QStringLiteral("virginica"));
        EXPECT_FALSE(ds_column_named(tables[1], "Sepal.Length")->treat_as_categories());
    }
}

// The xz workspace of mtcars reads as the gzip one does.
TEST(RDataImport, XZWorkspaceReads)
{
    auto run = importR({QUrl::fromLocalFile(fixture(QStringLiteral("mtcars_xz.RData")))});
    ASSERT_EQ(run->tables().size(), 1) << run->errorText().toStdString();
    EXPECT_EQ(run->tables()[0]->name(), QStringLiteral("mtcars"));
    ds_expect_table_matches_csv(run->tables()[0], fixture(QStringLiteral("mtcars.R.csv")));
}

TEST(RDataImport, SingleObjectsAndTimes)
{
    auto iris = importR({QUrl::fromLocalFile(fixture(QStringLiteral("iris.rds")))});
    ASSERT_EQ(iris->tables().size(), 1) << iris->errorText().toStdString();
    EXPECT_EQ(iris->tables()[0]->name(), QStringLiteral("iris"));
    ds_expect_table_matches_csv(iris->tables()[0], fixture(QStringLiteral("iris.R.csv")));

    auto times = importR({QUrl::fromLocalFile(fixture(QStringLiteral("times.rds")))});
    ASSERT_EQ(times->tables().size(), 1) << times->errorText().toStdString();
    DSDataTable *table = times->tables()[0];
    ds_expect_table_matches_csv(table, fixture(QStringLiteral("times.R.csv")));
    const struct { const char *column; double interval; } k_intervals[] = {
        {"midnight", 86400}, {"noon", 1}, {"day", 86400}};
    for (const auto &c : k_intervals) {
        auto *time = ds_object_cast<DSTimeDataColumn>(ds_column_named(table, c.column));
        ASSERT_NE(time, nullptr) << c.column;
        EXPECT_EQ(ds_time_intervals(time)[0], c.interval) << c.column;
    }
    DSColumn *flag = ds_column_named(table, "flag");
    EXPECT_TRUE(flag->treat_as_categories()) << "logicals are kept, labelled";
    EXPECT_EQ(flag->category_labels().value(QCborValue(0.0)).toString(), QStringLiteral("FALSE"));
    EXPECT_EQ(flag->category_labels().value(QCborValue(1.0)).toString(), QStringLiteral("TRUE"));
    EXPECT_EQ(ds_column_values(ds_object_cast<DSNumericDataColumn>(ds_column_named(table, "big")))[0], 16777217.0);
}

TEST(RDataImport, CompressedFilesLeaveNothingInTheTemporaryFolder)
{
    QTemporaryDir privateTemp;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
    auto run = importR({QUrl::fromLocalFile(fixture(QStringLiteral("four.RData"))),
                        QUrl::fromLocalFile(fixture(QStringLiteral("iris.rds")))});
    qputenv("TMPDIR", saved);
    EXPECT_EQ(run->tables().size(), 5);
    EXPECT_TRUE(QDir(privateTemp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(RDataImport, FailuresAndStops)
{
    ImportFiles files;
    QFile whole(fixture(QStringLiteral("four.RData")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray gzip = whole.readAll();
    QFile plainFile(fixture(QStringLiteral("four_plain.RData")));
    ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
    const QByteArray plain = plainFile.readAll();
    // bzip2 and xz streams cut short fail as a cut gzip stream does.
    const QByteArray xz = ds_file_bytes(ds_import_fixture(QStringLiteral("tools/packed_xz.RData")));
    const QByteArray bzip2 = ds_file_bytes(ds_import_fixture(QStringLiteral("tools/packed_bzip2.RData")));
    ASSERT_FALSE(xz.isEmpty() || bzip2.isEmpty());
    const struct { QUrl url; const char *error; } k_cases[] = {
        {files.write(QStringLiteral("cut_xz.RData"), xz.left(xz.size() - 9)),
         "Error parsing the RData file: cut_xz.RData"},
        {files.write(QStringLiteral("cut_bzip2.RData"), bzip2.left(bzip2.size() / 2)),
         "Error parsing the RData file: cut_bzip2.RData"},
        {QUrl::fromLocalFile(fixture(QStringLiteral("ragged.rds"))), "Error parsing the RData file: ragged.rds"},
        {files.write(QStringLiteral("one.RData"), "R"), "Error reading from the RData file: one.RData"},
        {QUrl::fromLocalFile(QStringLiteral("/nonexistent/gone.rds")), "Error opening the RData file: gone.rds"},
        {files.write(QStringLiteral("cut.RData"), gzip.left(gzip.size() / 2)), "Error parsing the RData file: cut.RData"},
        {files.write(QStringLiteral("cut_plain.RData"), plain.left(plain.size() / 2)),
         "Error parsing the RData file: cut_plain.RData"},
        {files.write(QStringLiteral("head.RData"), plain.left(40)), "Error parsing the RData file: head.RData"},
    };
    for (const auto &c : k_cases) {
        SCOPED_TRACE(c.error);
        auto run = importR({QUrl::fromLocalFile(fixture(QStringLiteral("iris.rds"))), c.url});
        EXPECT_EQ(run->importer->asyncResult(), nullptr);
        EXPECT_EQ(run->errorText(), QStringLiteral("1 ") + QLatin1String(c.error));
    }

    ds_import_test_model();
    auto importer = std::make_shared<DSDataImporterRData>(
        QList<QUrl>{QUrl::fromLocalFile(fixture(QStringLiteral("four.RData")))});
    importer->setAsyncAbort(true);
    DSObjectPool pool(ds_import_test_model());
    DSError error;
    EXPECT_FALSE(importer->parseIntoPool(pool, &error));
    EXPECT_EQ(error.code, 0) << "a stop is no error";
    EXPECT_TRUE(error.localizedDescription.isEmpty());
}

// A compact sequence (R's 1:n) is written out from the count, start and
// step stored for it: counts and steps that are no whole numbers, or that
// reach past R's integers, end with the parse error; one of 2^31 - 2
// values fails as short of memory (under a budget of 1 GiB) before it is
// written out. The fuzz input that
// once made a reader write through a null pointer is among them. A list in
// a list nested deeper than the reader recurses (200,000 deep, as R would
// write it) is read past and named.
TEST(RDataImport, DamagedCompactFormsAreRefused)
{
    QFile file(fixture(QStringLiteral("sequence.rds")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray plain = file.readAll();
    const QByteArray stored = sequenceInfo(5, 1, 1);
    const qsizetype at = plain.indexOf(stored);
    ASSERT_GT(at, 0);

    auto sequence = importR({QUrl::fromLocalFile(fixture(QStringLiteral("sequence.rds")))});
    ASSERT_EQ(sequence->tables().size(), 1) << sequence->errorText().toStdString();
    EXPECT_EQ(ds_column_values(ds_object_cast<DSNumericDataColumn>(ds_column_named(sequence->tables()[0], "n"))),
              (std::vector<double>{1, 2, 3, 4, 5}));

    QFile seed(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../fuzz/corpus/rdata/compact_intseq_null_write"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const double huge = 2147483646;
    const struct { const char *name; QByteArray info; } k_cases[] = {
        {"half.rds", sequenceInfo(0.5, 1, 1)},
        {"nan.rds", sequenceInfo(std::nan(""), 1, 1)},
        {"negative.rds", sequenceInfo(-1, 1, 1)},
        {"past_r.rds", sequenceInfo(std::ldexp(1.0, 53), 1, 1)},
        {"past_int.rds", sequenceInfo(5, 2147483646, 1)},
        {"fraction_step.rds", sequenceInfo(5, 1, 0.5)},
    };
    ImportFiles files;
    for (const auto &c : k_cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = plain;
        bytes.replace(at, stored.size(), c.info);
        auto run = importR({files.write(QLatin1String(c.name), bytes)});
        EXPECT_EQ(run->importer->asyncResult(), nullptr);
        EXPECT_EQ(run->errorText(), QStringLiteral("1 Error parsing the RData file: ") + QLatin1String(c.name));
    }
    QByteArray hugeBytes = plain;
    hugeBytes.replace(at, stored.size(), sequenceInfo(huge, 1, 1));
    auto run = importR({files.write(QStringLiteral("huge.rds"), hugeBytes)}, qint64(1) << 30);
    qint64 needed = 0;
    EXPECT_TRUE(isMemoryError(run->errorText(), QStringLiteral("huge.rds"), &needed)) << run->errorText().toStdString();
    EXPECT_GE(needed, qint64(huge) * 4) << "its integers at least";

    // The fuzz input's first byte only told the fuzz target to name it .rds.
    run = importR({files.write(QStringLiteral("null_write.rds"), seed.readAll().mid(1))});
    EXPECT_EQ(run->importer->asyncResult(), nullptr);
    EXPECT_EQ(run->errorText(), QStringLiteral("1 Error parsing the RData file: null_write.rds"));

    QByteArray deep("X\n");
    for (quint32 word : {2u, 0x40202u, 0x20300u})
        deep += bigEndian(word);
    for (int i = 0; i < 200000; ++i)
        deep += bigEndian(19) + bigEndian(1);
    deep += bigEndian(254);
    run = importR({files.write(QStringLiteral("deep.rds"), deep)});
    EXPECT_EQ(run->importer->asyncResult(), nullptr);
    EXPECT_EQ(run->errorText(),
              QStringLiteral("1 “deep.rds” holds a list of 1 item (a list of 1 item), which cannot be imported as a table."));
}

// Packed R files that inflate far beyond what their parse can need, as
// bombs do: zeros where the header belongs and a good object followed by
// zeros (no byte may follow the object) are refused as damaged, a vector
// that claims more values than the budget holds (2^31 - 1 doubles, or 2
// MiB of them under a budget of 1 MiB) as short of memory, before it is
// inflated. Inflating stops where the parse fails, so none costs its 8 MiB.
// A good file that inflates past the budget is refused at it too, and
// reads under a larger one.
TEST(RDataImport, BombsAreRefusedWithinTheBudget)
{
    QFile file(fixture(QStringLiteral("sequence.rds")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    ASSERT_TRUE(good.startsWith("X\n"));
    const QByteArray zeros(8 << 20, '\0');
    // An .rds of one vector of doubles claiming `count` values.
    const auto claims = [](quint32 count) -> QByteArray {
        return QByteArray("X\n") + bigEndian(2) + bigEndian(0x40202) + bigEndian(0x20300) + bigEndian(14) +
               bigEndian(count);
    };
    const struct { const char *name; QByteArray bytes; bool memory; } k_bombs[] = {
        {"zeros", zeros, false},
        {"padded", good + zeros, false},
        {"claims_16_gib", claims(0x7FFFFFFF) + zeros, true},
        {"claims_2_mib", claims(1 << 18) + zeros.left(1 << 20), true},
    };
    const struct { const char *name; Packing packing; } k_packings[] = {
        {"gzip", Packing::Gzip}, {"bzip2", Packing::Bzip2}, {"xz", Packing::Xz}};
    constexpr qint64 k_budget = 1 << 20;
    ImportFiles files;
    for (const auto &packing : k_packings) {
        for (const auto &bomb : k_bombs) {
            const QString name = QStringLiteral("%1_%2.rds").arg(QLatin1String(bomb.name), QLatin1String(packing.name));
            SCOPED_TRACE(name.toStdString());
            const QByteArray packed = pack(bomb.bytes, packing.packing);
            ASSERT_FALSE(packed.isEmpty());
            auto run = importR({files.write(name, packed)}, k_budget);
            EXPECT_EQ(run->importer->asyncResult(), nullptr);
            qint64 needed = 0;
            if (bomb.memory) {
                EXPECT_TRUE(isMemoryError(run->errorText(), name, &needed)) << run->errorText().toStdString();
                EXPECT_GT(needed, k_budget);
            } else {
                EXPECT_EQ(run->errorText(), QStringLiteral("1 Error parsing the RData file: ") + name);
            }
        }
        const QString name = QStringLiteral("good_%1.rds").arg(QLatin1String(packing.name));
        SCOPED_TRACE(name.toStdString());
        const QUrl url = files.write(name, pack(good, packing.packing));
        auto refused = importR({url}, good.size() - 1);
        qint64 needed = 0;
        EXPECT_TRUE(isMemoryError(refused->errorText(), name, &needed)) << refused->errorText().toStdString();
        auto read = importR({url}, k_budget);
        EXPECT_EQ(read->tables().size(), 1) << read->errorText().toStdString();
    }
}

// R's as.character of numbers may be stored as the numbers (a deferred
// string): they read as R writes them ("1.5", not "2"); such a column a
// row short of its frame still fails the file.
TEST(RDataImport, DeferredTextReadsAsRWritesIt)
{
    const struct
    {
        const char *file;
        const char *column;
        std::vector<std::string> texts;
    } k_cases[] = {
        {"deferred.rds", "whole", {"1", "20", "300"}},
        {"deferred_fraction.rds", "half", {"1.5", "2.5"}},
    };
    for (const auto &c : k_cases) {
        SCOPED_TRACE(c.file);
        auto run = importR({QUrl::fromLocalFile(fixture(QLatin1String(c.file)))});
        ASSERT_EQ(run->tables().size(), 1) << run->errorText().toStdString();
        auto *text = ds_object_cast<DSTextDataColumn>(ds_column_named(run->tables()[0], c.column));
        ASSERT_TRUE(text);
        EXPECT_EQ(ds_text_values(text), c.texts);
    }
    auto run = importR({QUrl::fromLocalFile(fixture(QStringLiteral("deferred_short.rds")))});
    EXPECT_EQ(run->importer->asyncResult(), nullptr);
    EXPECT_EQ(run->errorText(), QStringLiteral("1 Error parsing the RData file: deferred_short.rds"));
}

// Workspaces and objects as R >= 3.5 saves them (fixtures/rfiles/
// make_r_workspaces.R), against R's own reading of their data frames:
// byte-compiled and plain functions, an environment, a list and a formula
// beside a frame; lm and glm fits; R's compact forms (1:n, 5:1,
// as.numeric(1:n), as.character of integers and doubles) in a workspace and
// in .rds files, packed and plain; the ASCII form; texts and a column name
// marked Latin-1, in both forms; bit64's 64-bit integers (numbers, a column
// with one past 2^53 text of every digit, said so). What is no data is left
// out and named.
TEST(RDataImport, WorkspacesAsPeopleSaveThem)
{
    const auto rfile = [](const char *name) {
        return QUrl::fromLocalFile(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/rfiles/") + QLatin1String(name));
    };
    const auto skipped = [](const char *file, const char *object, const char *what) {
        return QStringLiteral("“%1”: “%2”, %3, is not a table and was not imported.")
            .arg(QLatin1String(file), QLatin1String(object), QString::fromUtf8(what));
    };
    const struct
    {
        const char *file;
        QStringList tables; // name=R's reading
        QStringList notes;
    } k_cases[] = {
        {"bytecode.RData",
         {"people=people.R.csv"},
         {skipped("bytecode.RData", "compiled", "a function"), skipped("bytecode.RData", "plain", "a function"),
          skipped("bytecode.RData", "stash", "an environment"),
          skipped("bytecode.RData", "settings", "a list of 2 items (“a”: 1 number; “b”: 1 text)"),
          skipped("bytecode.RData", "model_formula", "a formula")}},
        {"models.RData",
         {"people=people.R.csv"},
         {skipped("models.RData", "fit_lm", "an object of class “lm”"),
          skipped("models.RData", "fit_glm", "an object of class “glm”")}},
        {"compact.RData", {"compact=compact.R.csv"}, {}},
        {"compact.rds", {"compact=compact.R.csv"}, {}},
        {"compact_plain.rds", {"compact_plain=compact.R.csv"}, {}},
        {"ascii.RData", {"people=people.R.csv"}, {skipped("ascii.RData", "compiled", "a function")}},
        {"ascii.rds", {"ascii=people.R.csv"}, {}},
        {"latin1.RData", {"latin=latin.R.csv"}, {}},
        {"latin1_ascii.RData", {"latin=latin.R.csv"}, {}},
        {"integer64.rds",
         {"integer64=integer64.R.csv"},
         {QStringLiteral("“integer64.rds”: column “ids” of “integer64” holds 64-bit integers; 1 of them is beyond "
                         "what a double holds exactly (2^53), so the column is read as text, every digit kept.")}},
    };
    for (const auto &c : k_cases) {
        SCOPED_TRACE(c.file);
        auto run = importR({rfile(c.file)});
        const QList<DSDataTable *> tables = run->tables();
        ASSERT_EQ(tables.size(), c.tables.size()) << run->errorText().toStdString();
        for (qsizetype t = 0; t < tables.size(); ++t) {
            const QStringList expected = c.tables[t].split(u'=');
            EXPECT_EQ(tables[t]->name(), expected[0]);
            ds_expect_table_matches_csv(tables[t], rfile(expected[1].toLatin1().constData()).toLocalFile());
        }
        EXPECT_EQ(run->importer->asyncNotes(), c.notes);
        if (QLatin1String(c.file).startsWith(QLatin1String("latin1"))) {
            EXPECT_EQ(ds_column_names(tables[0]).value(0), QStringLiteral("0 größe DSNumericDataColumn"));
        }
    }
}

// One run reads Stata, R and SPSS files, each through its own reader, under
// AddressSanitizer too.
TEST(RDataImport, StataAndRFilesInOneProcess)
{
    ds_import_test_model();
    const QList<QUrl> urls{QUrl::fromLocalFile(fixture(QStringLiteral("stata15.dta"))),
                           QUrl::fromLocalFile(fixture(QStringLiteral("four.RData"))),
                           QUrl::fromLocalFile(fixture(QStringLiteral("spss.sav")))};
    ImportRun run(std::make_shared<DSDataImporterMultiple>(urls));
    run.run();
    ASSERT_EQ(run.tables().size(), 6) << run.errorText().toStdString();
    EXPECT_EQ(run.tables()[0]->name(), QStringLiteral("stata15"));
    EXPECT_EQ(run.tables()[1]->name(), QStringLiteral("mtcars"));
    EXPECT_EQ(run.tables()[5]->name(), QStringLiteral("spss"));
    EXPECT_EQ(ds_column_named(run.tables()[0], "sex")->category_labels().value(QCborValue(1.0)).toString(),
              QStringLiteral("Male"));
}

} // namespace
