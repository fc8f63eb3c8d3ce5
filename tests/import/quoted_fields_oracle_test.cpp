// Files whose texts are quoted (delimiters, doubled quotes and line ends of
// every kind inside quotes, empty quoted fields, spaces before an opening
// quote, blank lines, a last record without a line end) import to the
// cells pandas reads from the same files. pandas reads them at run time;
// without Python and pandas the test is skipped.
#include "ImportTestSupport.h"
#include "tests/support/ds_oracles.h"

#include "import/DSDataImporterCSV.h"
#include "model/DSDataTable.h"
#include "model/DSTextDataColumn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(QuotedFieldsOracle, TextsAsPandasReadsThem)
{
    ds_import_test_model();
    const struct
    {
        const char *what;
        QByteArray text;
        char delimiter;
    } cases[] = {
        {"doubled quotes", "a,b\n\"say \"\"hi\"\"\",x\n\"\"\"\",y\n\"p\"\"\"\"q\",z\n", ','},
        {"line ends in quotes", "a,b\n\"one\ntwo\",x\n\"three\r\nfour\",y\n\"five\rsix\",z\n\"\n\n\",w\n", ','},
        {"CRLF records", "a,b\r\n\"x,y\",p\r\n\"z\",q\r\nr,\"s\r\nt\"\r\n", ','},
        {"delimiters and empty quoted fields", "a,b,c\n\"x,y\",\"\",z\n\"\",w,\"v;u\"\nq,\"\",\"\"\n", ','},
        {"spaces inside and before quotes", "a,b\n \"x\", \"y \"\n\" z\",\"  \"\nw,\"v w\"\n", ','},
        {"blank lines between quoted records", "a,b\n\"x\",y\n\n\"z\n\nw\",v\n\nu,\"t\"\n", ','},
        {"last record without a line end", "a,b\nx,y\nz,\"w\nv\"", ','},
        {"tabs in quotes", "a\tb\n\"x\ty\"\tz\n\"w\"\t\"v\"\"u\"\n", '\t'},
        {"semicolons in quotes", "a;b\n\"x;y\";z\n\"w\";\"v\"\"u\"\n", ';'},
    };
    DS_FIND_ORACLE(python, "/usr/bin/python3");
    ImportFiles files;
    QByteArray delimiters;
    for (const auto &c : cases)
        if (!delimiters.contains(c.delimiter))
            delimiters.append(c.delimiter);
    for (char delimiter : delimiters) {
        QStringList paths;
        std::vector<size_t> read;
        for (size_t k = 0; k < std::size(cases); ++k)
            if (cases[k].delimiter == delimiter) {
                paths << files.write(QStringLiteral("quoted%1.csv").arg(k), cases[k].text).toLocalFile();
                read.push_back(k);
            }
        QProcess pandas;
        pandas.start(python, QStringList{QStringLiteral(OSTREL_TEST_SOURCE_DIR "/quoted_fields_oracle.py"),
                                         QString(QChar(delimiter))} + paths);
        pandas.waitForFinished(120000);
        if (pandas.exitStatus() != QProcess::NormalExit || pandas.exitCode() != 0)
            DS_ORACLE_FAILED("python3 with pandas failed: " << pandas.readAllStandardError().toStdString());
        const QJsonArray tables = QJsonDocument::fromJson(pandas.readAllStandardOutput()).array();
        ASSERT_EQ(qsizetype(tables.size()), paths.size());
        for (size_t t = 0; t < read.size(); ++t) {
            const auto &c = cases[read[t]];
            auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{QUrl::fromLocalFile(paths[qsizetype(t)])});
            importer->setDelimiter(c.delimiter);
            ImportRun run(importer);
            run.run();
            ASSERT_EQ(run.tables().size(), 1) << c.what << ": " << run.errorText().toStdString();
            DSDataTable *table = run.tables().first();
            const QJsonArray expected = tables[qsizetype(t)].toArray();
            const QJsonArray names = expected.first().toArray();
            ASSERT_EQ(table->sortedColumns().size(), names.size()) << c.what;
            EXPECT_EQ(table->num_records(), expected.size() - 1) << c.what;
            for (qsizetype i = 0; i < names.size(); ++i) {
                auto *column = ds_object_cast<DSTextDataColumn>(table->sortedColumns()[i]);
                ASSERT_NE(column, nullptr) << c.what << ", column " << i;
                EXPECT_EQ(column->name(), names[i].toString()) << c.what;
                const std::vector<std::string> got = ds_text_values(column);
                ASSERT_EQ(qsizetype(got.size()), expected.size() - 1) << c.what;
                for (qsizetype r = 1; r < expected.size(); ++r)
                    // An empty cell is a missing text here, an empty one there.
                    EXPECT_EQ(got[size_t(r - 1)], expected[r].toArray()[i].toString().toStdString())
                        << c.what << ", column " << i << ", record " << r;
            }
        }
    }
}

} // namespace
