#include "model/util/ds_cell_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Blocks of cells with what makes clipboard text hard: separators, quotes
// and line breaks inside cells, empty cells at either end, and non-ASCII.
const QList<QList<QStringList>> k_blocks = {
    {{QStringLiteral("1.5"), QStringLiteral("2")}, {QStringLiteral("-3"), QStringLiteral("4e-2")}},
    {{QStringLiteral("a\tb"), QStringLiteral("say \"hi\"")}, {QStringLiteral("two\nlines"), QStringLiteral("x,y")}},
    {{QString(), QStringLiteral("mid"), QString()}, {QStringLiteral("Köln"), QStringLiteral(" padded "), QStringLiteral("\"")}},
    {{QStringLiteral("crlf\r\ninside")}},
};

// The text as a JSON string.
QByteArray jsonString(const QString &text)
{
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

QJsonArray json(const QList<QStringList> &rows)
{
    QJsonArray array;
    for (const QStringList &row : rows)
        array.append(QJsonArray::fromStringList(row));
    return array;
}

// Python's csv module, which reads and writes text as spreadsheets do, runs
// `script` on the JSON given on its standard input; its output, or a null
// text when python3 is missing.
QString python(const char *script, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    if (!process.waitForStarted(10000))
        return QString();
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Written and read back, every block is its cells again.
TEST(CellText, TabSeparatedRoundTrip)
{
    for (const QList<QStringList> &block : k_blocks)
        EXPECT_EQ(ds_cells_from_tsv(ds_cells_to_tsv(block)), block) << ds_cells_to_tsv(block).toStdString();
    EXPECT_TRUE(ds_cells_from_tsv(QString()).isEmpty());
    // What spreadsheets put on the clipboard: CRLF line ends, no line break
    // after the last row.
    const QList<QStringList> two{{QStringLiteral("a"), QString()}, {QStringLiteral("c"), QStringLiteral("d")}};
    EXPECT_EQ(ds_cells_from_tsv(QStringLiteral("a\t\r\nc\td")), two);
}

// The spreadsheet reading of our text, and ours of its: Python's csv module
// in its Excel dialects (tab-separated, and comma-separated for text/csv).
TEST(CellText, SpreadsheetsReadAndWriteTheSameCells)
{
    const char *readTabs = "import csv, io, json, sys\n"
                           "text = json.load(sys.stdin)\n"
                           "print(json.dumps([list(r) for r in csv.reader(io.StringIO(text, newline=''), "
                           "dialect='excel-tab')]))\n";
    const char *readCommas = "import csv, io, json, sys\n"
                             "text = json.load(sys.stdin)\n"
                             "print(json.dumps([list(r) for r in csv.reader(io.StringIO(text, newline=''))]))\n";
    const char *writeTabs = "import csv, io, json, sys\n"
                            "out = io.StringIO(newline='')\n"
                            "csv.writer(out, dialect='excel-tab', lineterminator='\\r\\n').writerows(json.load(sys.stdin))\n"
                            "print(json.dumps(out.getvalue()))\n";
    for (const QList<QStringList> &block : k_blocks) {
        const QString ours = ds_cells_to_tsv(block);
        const QString read = python(readTabs, jsonString(ours));
        if (read.isNull())
            GTEST_SKIP() << "/usr/bin/python3 is missing";
        EXPECT_EQ(QJsonDocument::fromJson(read.toUtf8()).array(), json(block)) << ours.toStdString();

        const QString csv = ds_cells_to_csv(block);
        const QString readCsv = python(readCommas, jsonString(csv));
        EXPECT_EQ(QJsonDocument::fromJson(readCsv.toUtf8()).array(), json(block)) << csv.toStdString();

        const QString theirs = python(writeTabs, QJsonDocument(json(block)).toJson(QJsonDocument::Compact));
        const QString text = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(theirs).toUtf8()).array()[0].toString();
        EXPECT_EQ(ds_cells_from_tsv(text), block) << text.toStdString();
    }
}
