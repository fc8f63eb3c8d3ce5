// Documents a user receives from someone else hold whatever was written
// into them: a table's import record, its saved filters and the texts of
// its cells. Each case below makes such a document as a received one would
// be (a file imported as the window imports it, then its record written
// by the test, or its store changed through the sqlite3 shell), saves it,
// and opens it again as the application opens it, its filters shown as the
// window shows them. Whatever it holds:
// - no line of a text of any package runs a command: each SPSS text runs
//   in PSPP and each R text in R, in a scratch folder holding only the
//   source, and neither makes the file "x" the commands in the names ask
//   for; no line of any text starts Stata's shell ("!") or an SPSS HOST
//   command, nor is a line of a name after its line break;
// - each text stays within its table's size, a few kilobytes a column,
//   whatever positions or columns past any file's the record claims;
// - each damage is named: a record not known says so and why in every
//   text's first line, a name a package cannot write in its texts' first
//   line, a damaged filter in the document's damage report;
// - R reads the rows the window keeps.
#include "PastedTexts.h"

#include "filter/DSTableFilter.h"
#include "filter/DSTableFilterSet.h"
#include "model/DSColumn.h"
#include "model/DSColumnCategory.h"
#include "model/DSColumnSummary.h"
#include "model/DSDataRoot.h"
#include "model/DSNumericColumn.h"
#include "model/DSRowMask.h"
#include "model/DSStatDocument.h"
#include "model/DSTable.h"
#include "model/DSTableRowMasks.h"
#include "model/DSTableSource.h"
#include "regression/DSRegressionModel.h"
#include "platform/store/DSManagedObjectContext.h"
#include "stats/DSCommandTable.h"
#include "stats/ds_command_syntax.h"
#include "tests/support/ds_oracles.h"
#include "tests/support/ds_test_pspp.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

// The tests' fixtures, ending in "/".
const QString kFixtures = QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../");
constexpr qint64 kSyntaxes[] = {ds_syntax_r, ds_syntax_sas, ds_syntax_spss, ds_syntax_stata};
constexpr const char *kPackages[] = {"R", "SAS", "SPSS", "Stata"};

// What the names of the cases would run: an SPSS command on a line of its
// own after a line that ends the command before it (SPSS runs what follows
// an error of a pasted text; PSPP, run on a file, stops at it), the same
// between two renames PSPP runs, and Stata's shell.
const QString kSpssCommand = QStringLiteral("\n.\nHOST COMMAND=['touch x'].");
const QString kSpssRenames = QStringLiteral(" = tmp).\nHOST COMMAND=['touch x'].\nrename variables (tmp");
const QString kStataShell = QStringLiteral("\n!touch x");

// A delimited table whose quoted texts hold line breaks of each kind (8 rows
// each, "plain" on 16) beside numbers 0 to 39, its lines ending as given.
QByteArray cellsCsv(const char *lineEnd)
{
    QByteArray csv = QByteArray("g,x") + lineEnd;
    const char *const values[] = {"\"cr\rhere\"", "\"crlf\r\nhere\"", "\"lf\nhere\"", "plain", "plain"};
    for (int i = 0; i < 40; ++i)
        csv += QByteArray(values[i / 8]) + ',' + QByteArray::number(i) + lineEnd;
    return csv;
}

// The CBOR of a record of `count` columns, each at its place and named by
// no column of the table, as a hostile record lists them: written byte by
// byte, 14 bytes a column, without holding any of it decoded.
QByteArray recordOfColumns(const QString &path, quint32 count)
{
    QByteArray bytes = QCborMap{{QStringLiteral("v"), 1}, {QStringLiteral("path"), path}}.toCborValue().toCbor();
    bytes[0] = char(0xa3); // a map of three entries, "columns" the third
    bytes += QCborValue(QStringLiteral("columns")).toCbor();
    bytes += char(0x9a);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((count >> shift) & 0xff);
    bytes.reserve(bytes.size() + qsizetype(count) * 15);
    for (quint32 p = 0; p < count; ++p) {
        const char entry[] = {char(0x89), char(0xf6), char(0x1a), char(p >> 24), char(p >> 16), char(p >> 8), char(p),
                              char(0x60), 0, 0, char(0x80), 0, char(0x20), char(0xf4)};
        bytes.append(entry, sizeof entry);
    }
    return bytes;
}

// Runs one statement on the store through the sqlite3 shell, as a user (or
// a disk) changes it; what the shell printed.
QString runSqlite(const QString &store, const QString &statement)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {store, statement});
    EXPECT_TRUE(sqlite.waitForFinished()) << "sqlite3 runs";
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

DSColumn *columnNamed(DSTable *table, const QString &name)
{
    for (DSColumn *column : table->columns())
        if (column->name() == name)
            return column;
    return nullptr;
}

// The position of the category of a column treated as categories whose
// value is text.
qint64 categoryOf(DSColumn *column, const QString &text)
{
    const std::shared_ptr<DSColumnSummary> summary = column->summaryWithSignificance(NAN);
    for (qint64 i = 0; i < 64; ++i)
        for (const auto &category : column->categoriesAtIndexes({i}))
            if (const auto counted = summary->categoryAtIndex(i); counted && !counted->is_missing()
                                                                 && category->longValue() == text)
                return i;
    return -1;
}

// The line of the text that starts a command no text writes: Stata's shell,
// SPSS's HOST, or a line of a name after its line break; empty when none.
QString commandLineIn(const QString &text)
{
    static const QRegularExpression host(QStringLiteral("^\\s*host\\b"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : text.split(u'\n'))
        if (line.trimmed().startsWith(u'!') || host.match(line).hasMatch()
            || line.startsWith(QStringLiteral("touch x")))
            return line;
    return QString();
}

// A case's document, made and saved as its sender's build would have, in
// the case's folder beside its source, then reopened.
struct Received
{
    const char *what;
    const char *file;  // its source, copied into the case's folder (under kFixtures)
    QByteArray bytes;  // or the source's bytes, when no fixture holds it
    // What the sender did to the table before saving; then what the disk or
    // a user did to the store.
    std::function<void(DSTable *, const QString &source)> make;
    std::function<void(const QString &store)> damage;
    // In the first line of each package's text (R, SAS, SPSS, Stata); none:
    // the text begins with no note.
    std::array<const char *, 4> first;
    const char *report = nullptr;  // in the document's damage report
    bool rReads = true;            // R's text reads the source (not a file the user would save)
    qint64 keeps = -1;             // the rows the window keeps, where a filter is in force
    // The texts are those of a linear fit of the table's first column on
    // this column's categories, not the first lines alone.
    const char *fitOn = nullptr;
};

class ReceivedDocumentsTest : public PastedTextsTest
{
protected:
    // The R text run in a fresh folder holding only the source; what R
    // printed, the rows it read on a line "rows N".
    static QString runR(const QString &rscript, const QString &source, const QString &text, bool *wroteX)
    {
        QTemporaryDir scratch;
        EXPECT_TRUE(QFile::copy(source, scratch.filePath(QFileInfo(source).fileName())));
        QFile script(scratch.filePath(QStringLiteral("pasted.R")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(text.toUtf8() + "\ncat(\"rows\", nrow(df), \"\\n\")\n");
        script.close();
        QProcess run;
        run.setWorkingDirectory(scratch.path());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(rscript, {QStringLiteral("--vanilla"), script.fileName()});
        EXPECT_TRUE(run.waitForFinished(120000));
        *wroteX = QFileInfo::exists(scratch.filePath(QStringLiteral("x")));
        return QString::fromUtf8(run.readAll());
    }

    // The SPSS text run by PSPP the same way; what it printed.
    static QString runPspp(const QString &pspp, const QString &source, const QString &text, bool *wroteX)
    {
        QTemporaryDir scratch;
        EXPECT_TRUE(QFile::copy(source, scratch.filePath(QFileInfo(source).fileName())));
        const QString output = ds_test_run_pspp_pasted(pspp, scratch.path(), text);
        *wroteX = QFileInfo::exists(scratch.filePath(QStringLiteral("x")));
        return output;
    }
};

TEST_F(ReceivedDocumentsTest, NoTextRunsACommandOrOutgrowsItsTableAndEachDamageIsNamed)
{
    const QString rscript = QStandardPaths::findExecutable(QStringLiteral("Rscript"));
    const QString pspp = QStandardPaths::findExecutable(QStringLiteral("pspp"));
    const bool oracles = ds_oracle_mode() != DSOracleMode::Off;
    if (oracles && ds_oracle_mode() == DSOracleMode::Required) {
        ASSERT_FALSE(rscript.isEmpty() || pspp.isEmpty()) << "R and PSPP are installed";
    }

    // The record's name of the table's first column, as a received record
    // may hold it.
    const auto namingFirst = [](const QString &name) {
        return [name](DSTable *table, const QString &) {
            DSTableSource record = table->source();
            ASSERT_FALSE(record.columns.empty());
            record.columns.front().name = record.columns.front().name + name;
            table->setSource(record);
        };
    };
    // The record's columns stood at these places of the file.
    const auto standingAt = [](qint64 first) {
        return [first](DSTable *table, const QString &) {
            DSTableSource record = table->source();
            for (qsizetype i = 0; i < qsizetype(record.columns.size()); ++i)
                record.columns[size_t(i)].position = first + i;
            table->setSource(record);
        };
    };
    // The filter of the first set on g keeping the rows of the value and
    // "plain", in force.
    const auto keepingG = [](const char *value) {
        return [value](DSTable *table, const QString &) {
            DSColumn *g = columnNamed(table, QStringLiteral("g"));
            ASSERT_TRUE(g);
            g->setTreat_as_categories(true);
            auto *set = ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0));
            ASSERT_TRUE(set);
            table->setActive_filter_set(set);
            table->show_filters = true;
            const qint64 kept = categoryOf(g, QString::fromUtf8(value)), plain = categoryOf(g, QStringLiteral("plain"));
            ASSERT_TRUE(kept >= 0 && plain >= 0) << value;
            set->replaceTableFilterAtIndex(0, g)->setIndexSet(DSIndexSet{kept, plain},
                                                              QStringLiteral("categoryIndexSet"));
        };
    };
    // A bin of x chosen in the filter of the first set, in force; then its
    // stored range's key renamed one byte off through the shell.
    const auto keepingABin = [](DSTable *table, const QString &) {
        DSColumn *x = columnNamed(table, QStringLiteral("x"));
        ASSERT_TRUE(x);
        auto *set = ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0));
        ASSERT_TRUE(set);
        table->setActive_filter_set(set);
        table->show_filters = true;
        DSTableFilter *filter = set->replaceTableFilterAtIndex(0, x);
        filter->selectBins(DSIndexSet{1});
        ASSERT_TRUE(filter->binBounds() && std::isfinite(filter->binBounds()->lower)
                    && std::isfinite(filter->binBounds()->upper))
            << "a bin with two ends";
        table->row_masks().invalidate();
        ASSERT_LT(table->row_masks().tableMask()->count(), 40) << "the bin keeps some rows";
    };
    const auto keyOneByteOff = [](const char *key, const char *damaged) {
        return [key, damaged](const QString &store) {
            const QString where = QStringLiteral(" FROM DSTableFilter WHERE binBounds IS NOT NULL");
            QString bytes = runSqlite(store, QStringLiteral("SELECT hex(binBounds)") + where);
            const QString hexKey = QString::fromLatin1(QByteArray(key).toHex().toUpper());
            ASSERT_TRUE(bytes.contains(hexKey)) << bytes.toStdString();
            bytes.replace(hexKey, QString::fromLatin1(QByteArray(damaged).toHex().toUpper()));
            runSqlite(store, QStringLiteral("UPDATE DSTableFilter SET binBounds = X'%1' WHERE binBounds IS NOT NULL")
                                 .arg(bytes));
        };
    };
    // The table's record as bytes written by the test.
    const auto recordOf = [](const std::function<QByteArray(const QString &source)> &bytes) {
        return [bytes](DSTable *table, const QString &source) {
            table->setPrimitiveValue(bytes(source), QStringLiteral("import_record"));
        };
    };
    const char *const cannotWrite = "cannot write the name";
    const char *const notKnown = "is not known (the document's record of how it was read is damaged";
    const char *const tooMany = "describes more columns than a table of";
    const char *const linesAsRows = "reads each line of";
    const std::array<const char *, 4> none{};

    const QByteArray lf = cellsCsv("\n"), crlf = cellsCsv("\r\n");
    std::vector<Received> cases = {
        {"a .sav variable named with an SPSS command", "import/fixtures/stat/iris.sav", {},
         namingFirst(kSpssCommand), {},
         {nullptr, cannotWrite, cannotWrite, cannotWrite}},
        {"a .sav variable named with an SPSS command between renames", "import/fixtures/stat/iris.sav", {},
         namingFirst(kSpssRenames),
         {}, {nullptr, cannotWrite, cannotWrite, cannotWrite}},
        {"a .sav variable named with Stata's shell", "import/fixtures/stat/iris.sav", {}, namingFirst(kStataShell), {},
         {nullptr, cannotWrite, cannotWrite, cannotWrite}},
        {"a .sav variable named by as long a text as a sheet's cell holds", "import/fixtures/stat/iris.sav", {},
         namingFirst(QString(32000, u'n')), {}, {nullptr, cannotWrite, cannotWrite, cannotWrite}},
        {"a .dta variable named with Stata's shell", "import/fixtures/stat/iris.dta", {}, namingFirst(kStataShell), {},
         {nullptr, cannotWrite, cannotWrite, cannotWrite}},
        {"a .sas7bdat variable named with an SPSS command", "import/fixtures/stat/iris.sas7bdat", {},
         namingFirst(kSpssRenames), {},
         {nullptr, cannotWrite, cannotWrite, cannotWrite}},
        // (R's haven reads no portable file of PSPP's; Stata's and SAS's
        // texts read the window's columns saved.)
        {"a .por variable named with an SPSS command", "import/fixtures/stat/pspp.por", {},
         namingFirst(kSpssRenames), {},
         {nullptr, "has no reader for", cannotWrite, "has no reader for"}, nullptr, false},
        // (Every package reads a sheet's columns by their places.)
        {"a sheet's header of two lines", "regression/fixtures/pasted/survey.xlsx", {}, namingFirst(kSpssCommand), {},
         none},
        {"a column of the window named with commands", "regression/fixtures/pasted/survey.csv", {},
         [](DSTable *table, const QString &) {
             table->columnAtIndex(0)->setName(QStringLiteral("y") + kSpssCommand + kStataShell);
         },
         {}, none, nullptr, true, -1, "grupo"},
        {"columns standing near the limit", nullptr, lf, standingAt(4194294), {},
         {notKnown, notKnown, notKnown, notKnown}, nullptr, false},
        {"columns standing past any file's a table reads", nullptr, lf, standingAt(131072 - 1), {},
         {notKnown, notKnown, notKnown, notKnown}, nullptr, false},
        {"rows past any file's", nullptr, lf,
         [](DSTable *table, const QString &) {
             DSTableSource record = table->source();
             record.rows = std::numeric_limits<qint64>::max();
             record.headerRow = std::numeric_limits<int>::max();
             table->setSource(record);
         },
         {}, {notKnown, notKnown, notKnown, notKnown}, nullptr, false},
        {"a bin's lower end under a key one byte off", nullptr, lf, keepingABin, keyOneByteOff("lower", "lowar"),
         {nullptr, linesAsRows, linesAsRows, nullptr},
         "The filter on “x” in the filter set “x” of the table “cells”: its range holds an entry this version does "
         "not know.", true, 40},
        {"a bin's upper end under a key one byte off", nullptr, lf, keepingABin, keyOneByteOff("upper", "uppar"),
         {nullptr, linesAsRows, linesAsRows, nullptr},
         "The filter on “x” in the filter set “x” of the table “cells”: its range holds an entry this version does "
         "not know.", true, 40},
        {"a quoted carriage return kept", nullptr, lf, keepingG("cr\rhere"), {},
         {nullptr, linesAsRows, linesAsRows, nullptr}, nullptr, true, 24},
        {"a quoted carriage return and line feed kept", nullptr, lf, keepingG("crlf\r\nhere"), {},
         {nullptr, linesAsRows, linesAsRows, nullptr}, nullptr, true, 24},
        {"a quoted carriage return in a file of CRLF lines", nullptr, crlf, keepingG("cr\rhere"), {},
         {nullptr, linesAsRows, linesAsRows, nullptr}, nullptr, true, 24},
        {"a quoted line feed beside them", nullptr, crlf, keepingG("lf\nhere"), {},
         {nullptr, linesAsRows, linesAsRows, nullptr}, nullptr, true, 24},
        // Last: before records were checked where they are decoded, it
        // stopped the first text with std::bad_alloc.
        {"a record of 4,194,304 columns", nullptr, lf,
         recordOf([](const QString &source) { return recordOfColumns(source, 4194304); }), {},
         {tooMany, tooMany, tooMany, tooMany}, nullptr, false},
    };

    for (const Received &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QString source;
        if (c.file) {
            const QString from = kFixtures + QString::fromLatin1(c.file);
            source = folder.filePath(QFileInfo(from).fileName());
            ASSERT_TRUE(QFile::copy(from, source)) << from.toStdString();
        } else {
            source = folder.filePath(QStringLiteral("cells.csv"));
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        }
        const QString package = folder.filePath(QStringLiteral("received.ostrel"));
        qint64 index = -1;
        {
            DSStatDocument sent;
            ASSERT_TRUE(sent.initWithType(DSStatDocument::nativeType));
            DSTable *table = importAsTheWindowDoes(sent, source);
            ASSERT_TRUE(table);
            index = table->index();
            ASSERT_NO_FATAL_FAILURE(c.make(table, source));
            sent.managedObjectContext()->processPendingChanges();
            DSError error;
            ASSERT_TRUE(sent.writeSafelyToURL(QUrl::fromLocalFile(package), DSStatDocument::nativeType,
                                              DSSaveOperation::SaveAs, &error))
                << error.localizedDescription.toStdString();
        }
        if (c.damage) {
            ASSERT_NO_FATAL_FAILURE(c.damage(QDir(package).filePath(QStringLiteral("Storage-006.sqlite"))));
        }

        DSStatDocument received;
        DSError error;
        ASSERT_TRUE(received.readFromURL(QUrl::fromLocalFile(package), DSStatDocument::nativeType, &error))
            << error.localizedDescription.toStdString();
        DSTable *table = received.data_root()->tableAtIndex(index);
        ASSERT_TRUE(table);
        if (c.report)
            EXPECT_TRUE(received.damageReport().contains(QString::fromUtf8(c.report)))
                << received.damageReport().toStdString();
        else
            EXPECT_EQ(received.damageReport(), QString());
        EXPECT_FALSE(received.isDocumentEdited());
        // The user shows the filters, as the window's toolbar item does: its
        // first set in force.
        if (auto *set = ds_object_cast<DSTableFilterSet>(table->filterSetAtIndex(0))) {
            table->setActive_filter_set(set);
            table->show_filters = true;
        }
        table->row_masks().invalidate();
        // (None: every row.)
        const DSRowMaskRef mask = table->row_masks().tableMask();
        const qint64 kept = mask ? mask->count() : table->num_records();
        if (c.keeps >= 0) {
            EXPECT_EQ(kept, c.keeps) << "the rows the window keeps";
        }

        // The first lines of every package's texts, naming every column, or
        // the texts of a fit.
        const DSCommandTable read(table);
        std::array<QString, 4> texts;
        for (size_t s = 0; s < std::size(kSyntaxes); ++s) {
            QString after;
            for (const DSColumn *column : table->columns())
                after += read.name(column->name(), kSyntaxes[s]) + u' ';
            texts[s] = read.preamble(kSyntaxes[s], after);
        }
        if (c.fitOn) {
            auto *model =
                ds_object_cast<DSRegressionModel>(table->insertNewObjectOfEntity(QStringLiteral("DSRegressionModel")));
            ASSERT_TRUE(model);
            table->insertRegressionModel(model, table->sortedRegressionModels().size());
            model->setTable(table);
            DSColumn *groups = columnNamed(table, QString::fromLatin1(c.fitOn));
            ASSERT_TRUE(groups);
            addVariable(model, groups, true);
            DSOutcomeVariable *outcome = addOutcome(model, table->columnAtIndex(0));
            outcome->setCardinal_model(DSOutcomeModelLinear);
            texts = {model->REstimationCommandForOutcome(outcome), model->SASEstimationCommandForOutcome(outcome),
                     model->SPSSEstimationCommandForOutcome(outcome), model->StataEstimationCommandForOutcome(outcome)};
        }
        const qsizetype columns = table->columns().size();
        for (size_t s = 0; s < std::size(kSyntaxes); ++s) {
            SCOPED_TRACE(kPackages[s]);
            const QString &text = texts[s];
            EXPECT_LE(text.size(), 4096 + 2048 * columns) << "within the table's size";
            EXPECT_EQ(commandLineIn(text), QString()) << text.left(4000).toStdString();
            const QString first = text.section(u'\n', 0, 0);
            if (c.first[s])
                EXPECT_TRUE(first.contains(QString::fromUtf8(c.first[s]))) << first.left(2000).toStdString();
            else
                EXPECT_FALSE(first.startsWith(DSCommandTable::comment(QString(), kSyntaxes[s]).left(1)))
                    << first.left(2000).toStdString();
            if (!oracles || text.size() > 100000)
                continue;
            bool wroteX = false;
            if (kSyntaxes[s] == ds_syntax_r && !rscript.isEmpty()) {
                const QString said = runR(rscript, source, text, &wroteX);
                EXPECT_FALSE(wroteX) << said.toStdString();
                if (c.rReads) {
                    EXPECT_TRUE(said.contains(QStringLiteral("rows %1 \n").arg(kept)))
                        << "the window keeps " << kept << "; R said\n" << said.toStdString() << "\nto\n"
                        << text.toStdString();
                }
            }
            if (kSyntaxes[s] == ds_syntax_spss && !pspp.isEmpty()) {
                const QString said = runPspp(pspp, source, text, &wroteX);
                EXPECT_FALSE(wroteX) << said.toStdString() << "\nto\n" << text.toStdString();
            }
        }
    }
    if (!oracles || rscript.isEmpty() || pspp.isEmpty())
        GTEST_SKIP() << "the texts were not run: R or PSPP is not installed, or OSTREL_ORACLES=0";
}

} // namespace
