// R files that try the reader's bounds (fixtures/rfiles/make_r_hostile.R,
// also in the R-file fuzz target's corpus): lengths R never writes, a
// reference that closes a cycle, nesting deeper than the reader recurses
// beside a data frame (new symbols at its limit among it), a weak
// reference, lists of many NULLs, and compact sequences that would not fit
// in memory written out. Each ends as R would have it (the frame kept, the
// rest named) or in a message that says why, under AddressSanitizer and
// under an address-space limit.
#include "ImportTestSupport.h"

#include "import/DSDataImporterMultiple.h"
#include "import/DSDataImporterRData.h"
#include "model/DSDataTable.h"
#include "model/ds_compression.h"
#include "tests/support/ds_address_limit.h"

#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>

namespace {

QString hostileFixture(const QString &name)
{
    return ds_import_fixture(QStringLiteral("rfiles/") + name);
}

// A budget of 0 keeps the importer's own: what the system has available.
std::unique_ptr<ImportRun> importHostileFile(const QUrl &url, qint64 budget = 0)
{
    ds_import_test_model();
    auto importer = std::make_shared<DSDataImporterRData>(QList<QUrl>{url});
    if (budget > 0)
        importer->setMemoryBudget(budget);
    auto run = std::make_unique<ImportRun>(importer);
    run->run();
    return run;
}

// The workspace of a list nested 5,000 deep beside a data frame, its list
// nested `depth` deep instead (deeper than R itself can write), unpacked.
QByteArray deeperList(int depth)
{
    const std::optional<QByteArray> unpacked = gzipInflate(ds_file_bytes(hostileFixture(QStringLiteral("deep_list.RData"))));
    if (!unpacked)
        return {};
    // Each level: a list (type 19) of one item.
    char level[8];
    qToBigEndian(quint32(19), level);
    qToBigEndian(quint32(1), level + 4);
    const QByteArray one(level, 8);
    const qsizetype at = unpacked->indexOf(one.repeated(5000));
    if (at < 0 || depth < 5000)
        return {};
    QByteArray bytes = *unpacked;
    bytes.insert(at, one.repeated(depth - 5000));
    return bytes;
}

// How a file ends: its tables (name=R's reading) and notes, or its error.
struct HostileCase
{
    const char *file;
    QStringList tables;
    QStringList notes;
    // The error's text, or a pattern of it ("memory": the message of an
    // import short of memory).
    const char *error = nullptr;
};

QString hostileSkippedNote(const char *file, const char *object, const char *what)
{
    return QStringLiteral("“%1”: “%2”, %3, is not a table and was not imported.")
        .arg(QLatin1String(file), QLatin1String(object), QString::fromUtf8(what));
}

const char *const k_hostileParseError = "Error parsing the RData file: %1";
const char *const k_hostileMemory = "memory";

const HostileCase k_hostileCases[] = {
    {"long_real_2e60.rds", {}, {}, k_hostileParseError},
    {"long_real_2e61.rds", {}, {}, k_hostileParseError},
    {"long_integer_2e62.rds", {}, {}, k_hostileParseError},
    {"long_logical_2e62.rds", {}, {}, k_hostileParseError},
    {"long_complex_2e60.rds", {}, {}, k_hostileParseError},
    {"long_text_2e61.rds", {}, {}, k_hostileParseError},
    {"long_list_2e62.rds", {}, {}, k_hostileParseError},
    {"long_raw_2e62.rds", {}, {}, k_hostileParseError},
    {"long_real_max.rds", {}, {}, k_hostileParseError},
    {"long_packed.rds", {}, {}, k_hostileMemory},
    {"cycle.rds", {"cycle=cycle.R.csv"}, {}},
    {"deep_list.RData",
     {"ids=cycle.R.csv"},
     {hostileSkippedNote("deep_list.RData", "x", "a list of 1 item (a list of 1 item)")}},
    {"deep_function.RData", {"ids=cycle.R.csv"}, {hostileSkippedNote("deep_function.RData", "f", "a function")}},
    {"deep_symbols.RData",
     {"ids=cycle.R.csv"},
     {hostileSkippedNote("deep_symbols.RData", "f", "a formula"),
      hostileSkippedNote("deep_symbols.RData", "g", "a formula")}},
    {"deep_attributes.RData",
     {"ids=cycle.R.csv"},
     {hostileSkippedNote("deep_attributes.RData", "chain", "a list of 0 items")}},
    {"deep_pairlist.RData", {"ids=cycle.R.csv"}, {hostileSkippedNote("deep_pairlist.RData", "p", "a pairlist")}},
    {"weakref.RData", {"ids=cycle.R.csv"}, {hostileSkippedNote("weakref.RData", "w", "a weak reference")}},
    {"nulls.RData",
     {"ids=cycle.R.csv"},
     {hostileSkippedNote("nulls.RData", "x", "a list of 100000 items (NULL; NULL; NULL; NULL; and 99996 more)")}},
    {"huge_sequence.rds", {}, {}, k_hostileMemory},
    {"twenty_sequences.rds", {}, {}, k_hostileMemory},
};

// The budget of a machine of 1 GiB: the huge sequences need more than
// there is, whatever the machine running the test has.
constexpr qint64 k_smallMachine = qint64(1) << 30;

void expectEnds(const HostileCase &c, const ImportRun &run)
{
    const QList<DSDataTable *> tables = run.tables();
    const QString fileName = QString::fromUtf8(c.file);
    if (c.error == k_hostileMemory) {
        static const QRegularExpression memory(
            QStringLiteral("^1 There is not enough memory to import “(.+)”: it needs about [0-9.]+ (MB|GB), and "
                           "[0-9.]+ (MB|GB) is available\\.$"));
        const QRegularExpressionMatch match = memory.match(run.errorText());
        EXPECT_TRUE(match.hasMatch() && match.captured(1) == fileName) << run.errorText().toStdString();
    } else if (c.error) {
        EXPECT_EQ(run.errorText(), QStringLiteral("1 ") + QString::fromUtf8(c.error).arg(fileName));
    }
    ASSERT_EQ(tables.size(), c.tables.size()) << run.errorText().toStdString();
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const QStringList expected = c.tables[t].split(u'=');
        EXPECT_EQ(tables[t]->name(), expected[0]);
        ds_expect_table_matches_csv(tables[t], hostileFixture(expected[1]));
    }
    EXPECT_EQ(run.importer->asyncNotes(), c.notes);
}

TEST(RDataHostileFiles, EachEndsAsRWouldOrSaysWhy)
{
    for (const HostileCase &c : k_hostileCases) {
        SCOPED_TRACE(c.file);
        expectEnds(c, *importHostileFile(QUrl::fromLocalFile(hostileFixture(QString::fromUtf8(c.file))), k_smallMachine));
    }
    // A list 1,000,000 deep (8 MB) is read past without recursion, and the
    // frame beside it kept.
    const QByteArray deeper = deeperList(1000000);
    ASSERT_FALSE(deeper.isEmpty());
    ImportFiles files;
    const HostileCase c{"deeper_list.RData",
                        {"ids=cycle.R.csv"},
                        {hostileSkippedNote("deeper_list.RData", "x", "a list of 1 item (a list of 1 item)")}};
    expectEnds(c, *importHostileFile(files.write(QStringLiteral("deeper_list.RData"), deeper)));
}

// Under an address-space limit the importer's own budget is what the limit
// leaves: the sequences that would not fit are refused before they are
// written out, and the rest ends as it does without one.
TEST(RDataHostileFiles, UnderAnAddressLimitEachEndsAsWithout)
{
    DS_SKIP_UNDER_SANITIZER(ds_no_address_limit_under_sanitizer);
    for (const HostileCase &c : k_hostileCases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<ImportRun> run;
        {
            const DSAddressLimit limit(ds_thread_stack_bytes() + (qint64(256) << 20));
            ASSERT_TRUE(limit.isSet());
            run = importHostileFile(QUrl::fromLocalFile(hostileFixture(QString::fromUtf8(c.file))));
        }
        expectEnds(c, *run);
    }
}

// New symbols at the reader's nesting limit (long formulas, an attribute
// chain and a pairlist 3,000 deep), a weak reference and a list of 10^5
// NULLs, each beside a data frame, chosen together as the window imports
// them: every frame comes in, and the notes name what each file held
// besides.
TEST(RDataHostileFiles, DeepSymbolsBesideAFrameAsTheWindowImportsThem)
{
    ds_import_test_model();
    const char *const files[] = {"deep_symbols.RData", "deep_attributes.RData", "deep_pairlist.RData",
                                 "weakref.RData", "nulls.RData"};
    QList<QUrl> urls;
    QStringList notes;
    for (const char *file : files) {
        urls << QUrl::fromLocalFile(hostileFixture(QString::fromUtf8(file)));
        for (const HostileCase &c : k_hostileCases)
            if (qstrcmp(c.file, file) == 0)
                notes << c.notes;
    }
    ImportRun run(std::make_shared<DSDataImporterMultiple>(urls));
    run.run();
    const QList<DSDataTable *> tables = run.tables();
    ASSERT_EQ(tables.size(), qsizetype(std::size(files))) << run.errorText().toStdString();
    for (DSDataTable *table : tables) {
        EXPECT_EQ(table->name(), QStringLiteral("ids"));
        ds_expect_table_matches_csv(table, hostileFixture(QStringLiteral("cycle.R.csv")));
    }
    EXPECT_EQ(run.importer->asyncNotes(), notes);
}

// A list of 10^8 NULLs, 15 KB packed by bzip2 (400 MB inflated, 800 MB in
// R), is read past as it inflates: under an address-space limit of 640 MB,
// which the list's pointers alone would pass, the file is refused naming
// what it holds, as the window imports it. (About 2 s; its time beside
// R's is measured by bench/import/run_rdata_bombs.sh.)
TEST(RDataHostileFiles, UnderAnAddressLimitAListOfAHundredMillionNullsIsRefusedNamingIt)
{
    DS_SKIP_UNDER_SANITIZER(ds_no_address_limit_under_sanitizer);
    ds_import_test_model();
    std::unique_ptr<ImportRun> run;
    {
        const DSAddressLimit limit(ds_thread_stack_bytes() + (qint64(640) << 20));
        ASSERT_TRUE(limit.isSet());
        run = std::make_unique<ImportRun>(std::make_shared<DSDataImporterMultiple>(
            QList<QUrl>{QUrl::fromLocalFile(hostileFixture(QStringLiteral("nulls.rds")))}));
        run->run();
    }
    EXPECT_TRUE(run->tables().isEmpty());
    EXPECT_EQ(run->errorText(), QStringLiteral("1 “nulls.rds” holds a list of 100000000 items (NULL; NULL; NULL; "
                                               "NULL; and 99999996 more), which cannot be imported as a table."));
}

} // namespace
