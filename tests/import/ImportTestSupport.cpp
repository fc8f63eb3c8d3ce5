#include "ImportTestSupport.h"

#include "import/DSDataImporterMultiple.h"

#include "tests/support/ds_missing_rows.h"

#include "app/ds_register_model_classes.h"
#include "import/DSDataImporterCSV.h"
#include "import/DSImportOperation.h"
#include "model/DSColumn.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_application_defaults.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSObjectPool.h"
#include "stats/DSCommandTable.h"
#include "stats/ds_command_syntax.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

std::shared_ptr<const DSManagedObjectModel> ds_import_test_model()
{
    static const auto model = [] {
        ds_register_application_defaults();
        ds_register_model_classes();
        return DSManagedObjectModel::modelNamed(QStringLiteral("DSDataModel006"));
    }();
    return model;
}

QUrl ImportFiles::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return QUrl::fromLocalFile(file.fileName());
}

ImportRun::ImportRun(std::shared_ptr<DSDataImporter> importer) : importer(std::move(importer))
{
    this->importer->setProgressObserver([this](double p) { progress.push_back(p); });
}

void ImportRun::run()
{
    DSImportOperation operation;
    operation.start(importer, ds_import_test_model());
    operation.waitForDone();
}

void ImportRun::runAbortingAt(double threshold)
{
    importer->setProgressObserver([this, threshold](double p) {
        progress.push_back(p);
        if (p >= threshold && p < 1)
            importer->setAsyncAbort(true);
    });
    run();
    importer->setProgressObserver([this](double p) { progress.push_back(p); });
}

QList<DSDataTable *> ImportRun::tables() const
{
    QList<DSDataTable *> out;
    if (const auto pool = importer->asyncResult())
        for (DSManagedObject *object : pool->objectsOfEntity(QStringLiteral("DSDataTable")))
            out.append(ds_object_cast<DSDataTable>(object));
    return out;
}

DSImportedTable ds_import_one_table(const QString &path)
{
    ds_import_test_model();
    DSImportedTable imported;
    imported.run = std::make_unique<ImportRun>(
        std::make_shared<DSDataImporterMultiple>(QList<QUrl>{QUrl::fromLocalFile(path)}));
    imported.run->run();
    const QList<DSDataTable *> tables = imported.run->tables();
    EXPECT_EQ(tables.size(), 1) << imported.run->errorText().toStdString();
    if (tables.size() == 1)
        imported.table = tables[0];
    return imported;
}

QString ImportRun::errorText() const
{
    const auto &error = importer->asyncError();
    return error ? QStringLiteral("%1 %2").arg(error->code).arg(error->localizedDescription) : QString();
}

std::vector<double> ds_column_values(DSNumericDataColumn *column)
{
    const double *values = nullptr;
    const qint64 k = column->getValues(&values);
    std::vector<double> out(values, values + k);
    out.resize(size_t(column->table()->num_records()), NAN);
    return out;
}

namespace {

std::vector<double> timeRows(DSTimeDataColumn *column, bool intervals)
{
    const double *values = nullptr, *lengths = nullptr;
    const qint64 k = column->getTimeValues(&values, &lengths);
    const double *rows = intervals ? lengths : values;
    std::vector<double> out(rows, rows + (rows ? k : 0));
    out.resize(size_t(column->table()->num_records()), NAN);
    return out;
}

} // namespace

std::vector<double> ds_time_values(DSTimeDataColumn *column)
{
    return timeRows(column, false);
}

std::vector<double> ds_time_intervals(DSTimeDataColumn *column)
{
    return timeRows(column, true);
}

std::vector<std::string> ds_text_values(DSTextDataColumn *column)
{
    const char *const *texts = nullptr;
    const qint64 k = column->getTextValues(&texts);
    std::vector<std::string> out;
    for (qint64 i = 0; i < k; ++i)
        out.emplace_back(texts[i] ? texts[i] : "");
    out.resize(size_t(column->table()->num_records()));
    return out;
}

DSColumn *ds_column_named(DSDataTable *table, const char *name)
{
    for (DSColumn *column : table->columns())
        if (column->name() == QString::fromUtf8(name))
            return column;
    ADD_FAILURE() << "no column " << name;
    return nullptr;
}

QStringList ds_column_names(DSDataTable *table)
{
    QStringList out;
    for (DSColumn *column : table->sortedColumns())
        out << QStringLiteral("%1 %2 %3").arg(column->index()).arg(column->name(), column->entity()->name());
    return out;
}

namespace {

// The fields of one line of a CSV file whose quoted fields hold no newline.
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
            field += c, ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << field, field.clear();
        else
            field += c;
    }
    fields << field;
    return fields;
}

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// "NA" must be a row the column counts missing; any other cell the value.
void expectNumbersMatch(const std::vector<double> &values, const std::vector<bool> &missing,
                        const QList<QStringList> &rows, qsizetype c, const QString &name)
{
    for (qsizetype r = 0; r < rows.size() && r < qsizetype(values.size()); ++r) {
        const QString &cell = rows[r][c];
        if (cell == QLatin1String("NA")) {
            EXPECT_TRUE(missing[size_t(r)]) << name.toStdString() << " row " << r;
            continue;
        }
        // A value stored as a 4-byte float equals the other reader's
        // printed decimal at that precision.
        const double expected = cell == QLatin1String("Inf")    ? INFINITY
                                : cell == QLatin1String("-Inf") ? -INFINITY
                                                                : cell.toDouble();
        if (std::isinf(expected)) {
            EXPECT_EQ(values[r], expected) << name.toStdString() << " row " << r;
            continue;
        }
        const bool asFloat = std::trunc(expected) != expected && double(float(values[r])) == values[r] &&
                             float(values[r]) == float(expected);
        if (!asFloat) {
            EXPECT_NEAR(values[r], expected, 1e-12 * std::max(1.0, std::fabs(expected)))
                << name.toStdString() << " row " << r;
        }
    }
}

} // namespace

void ds_expect_table_matches_csv(DSDataTable *table, const QString &csvPath, const QStringList &skip)
{
    SCOPED_TRACE(csvPath.toStdString());
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const QStringList names = csvFields(lines[0]);
    QList<QStringList> rows;
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows << csvFields(lines[i]);
    EXPECT_EQ(table->num_records(), rows.size());
    for (qsizetype c = 0; c < names.size(); ++c) {
        if (skip.contains(names[c]))
            continue;
        DSColumn *column = nullptr;
        for (DSColumn *candidate : table->columns())
            if (candidate->name().compare(names[c], Qt::CaseInsensitive) == 0)
                column = candidate;
        ASSERT_NE(column, nullptr) << names[c].toStdString();
        const std::vector<bool> missing = ds_missing_rows(column);
        if (auto *numeric = ds_object_cast<DSNumericDataColumn>(column)) {
            expectNumbersMatch(ds_column_values(numeric), missing, rows, c, names[c]);
        } else if (auto *time = ds_object_cast<DSTimeDataColumn>(column)) {
            expectNumbersMatch(ds_time_values(time), missing, rows, c, names[c]);
        } else {
            const std::vector<std::string> texts = ds_text_values(ds_object_cast<DSTextDataColumn>(column));
            for (qsizetype r = 0; r < rows.size() && r < qsizetype(texts.size()); ++r) {
                if (rows[r][c] == QLatin1String("NA")) {
                    EXPECT_TRUE(missing[size_t(r)]) << names[c].toStdString() << " row " << r;
                    continue;
                }
                EXPECT_EQ(withoutTrailingBlanks(QString::fromStdString(texts[r])), withoutTrailingBlanks(rows[r][c]))
                    << names[c].toStdString() << " row " << r;
            }
        }
    }
}

std::vector<std::vector<std::string>> ds_read_csv_fixture(const QString &path)
{
    QFile file(path);
    std::vector<std::vector<std::string>> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QByteArray bytes = file.readAll();
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            if (!field.empty() && field.back() == '\r')
                field.pop_back();
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

QString ds_import_fixture(const QString &relativePath)
{
    return QStringLiteral(OSTREL_TEST_SOURCE_DIR "/fixtures/") + relativePath;
}

QString ds_shared_test_data(const QString &relativePath)
{
    return QDir::cleanPath(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/../../../shared/testdata/") + relativePath);
}

bool ds_shared_test_data_present()
{
    return QFileInfo(ds_shared_test_data({})).isDir();
}

std::string ds_case_name_of_file(const std::string &file)
{
    std::string name = file;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

QByteArray ds_file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ds_expect_table_equals_csv(DSDataTable *table, const std::vector<std::vector<std::string>> &rows,
                                DSTimeTextReader readTime, const std::function<bool(const std::string &, size_t)> &skip)
{
    ASSERT_TRUE(table);
    ASSERT_GE(rows.size(), 1u);
    ASSERT_EQ(table->num_records(), qint64(rows.size() - 1));
    const QList<DSColumn *> columns = table->sortedColumns();
    ASSERT_EQ(columns.size(), qsizetype(rows[0].size()));
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (size_t c = 0; c < rows[0].size(); ++c) {
        DSColumn *column = columns[qsizetype(c)];
        EXPECT_EQ(column->name().toStdString(), rows[0][c]);
        for (size_t r = 1; r < rows.size(); ++r) {
            const std::string &cell = rows[r][c];
            SCOPED_TRACE(rows[0][c] + " row " + std::to_string(r) + ": " + cell);
            if (skip && skip(rows[0][c], r))
                continue;
            if (auto *numeric = ds_object_cast<DSNumericDataColumn>(column)) {
                const double expected = cell.empty() ? NAN : std::strtod(cell.c_str(), nullptr);
                EXPECT_TRUE(same(ds_column_values(numeric)[r - 1], expected)) << ds_column_values(numeric)[r - 1];
            } else if (auto *time = ds_object_cast<DSTimeDataColumn>(column)) {
                double interval = 0;
                const double expected = readTime(cell.c_str(), &interval);
                EXPECT_TRUE(same(ds_time_values(time)[r - 1], expected)) << ds_time_values(time)[r - 1];
                EXPECT_EQ(ds_time_intervals(time)[r - 1], interval);
            } else if (auto *text = ds_object_cast<DSTextDataColumn>(column)) {
                EXPECT_EQ(ds_text_values(text)[r - 1], cell);
            } else {
                ADD_FAILURE() << "a column of no importable kind";
            }
        }
    }
}

bool ds_same_values(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

DSCSVReading ds_read_csv_in_pieces(const QUrl &url, qint64 pieceBytes, bool streamed)
{
    auto importer = std::make_shared<DSDataImporterCSV>(QList<QUrl>{url});
    importer->setPieceBytes(pieceBytes);
    importer->setStreamsFrom(streamed ? 1 : qint64(1) << 30);
    ImportRun run(importer);
    run.run();
    if (run.tables().size() != 1)
        return {{}, {run.errorText()}};
    return {ds_column_names(run.tables()[0]), importer->asyncNotes()};
}

QJsonArray ds_pandas_columns(const QString &python, const QString &path, const QStringList &words, QString *error)
{
    QProcess pandas;
    pandas.start(python, QStringList{QStringLiteral(OSTREL_TEST_SOURCE_DIR "/pandas_columns_oracle.py"), path} + words);
    pandas.waitForFinished(120000);
    if (pandas.exitStatus() != QProcess::NormalExit || pandas.exitCode() != 0) {
        *error = QStringLiteral("python3 with pandas failed: ") + QString::fromUtf8(pandas.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(pandas.readAllStandardOutput()).array();
}

qint64 ds_expect_cells_as_pandas_reads(DSDataTable *table, const QJsonArray &columns)
{
    qint64 compared = 0;
    // Ours against pandas' values, null where pandas has none.
    const auto expectValues = [&](const std::vector<double> &ours, const QJsonArray &theirs, const QByteArray &name) {
        EXPECT_EQ(ours.size(), size_t(theirs.size())) << name.constData();
        for (size_t r = 0; r < std::min(ours.size(), size_t(theirs.size())); ++r, ++compared) {
            if (theirs[qsizetype(r)].isDouble())
                EXPECT_DOUBLE_EQ(ours[r], theirs[qsizetype(r)].toDouble()) << name.constData() << " row " << r;
            else
                EXPECT_TRUE(std::isnan(ours[r])) << name.constData() << " row " << r << " holds " << ours[r];
        }
    };
    for (const QJsonValue &value : columns) {
        const QJsonObject oracle = value.toObject();
        const QByteArray name = oracle["name"].toString().toUtf8();
        DSColumn *column = ds_column_named(table, name.constData());
        if (!column)
            continue;
        if (auto *text = ds_object_cast<DSTextDataColumn>(column)) {
            const std::vector<std::string> ours = ds_text_values(text);
            const QJsonArray written = oracle["written"].toArray();
            EXPECT_EQ(ours.size(), size_t(written.size())) << name.constData();
            // R's NA is a missing text, as pandas reads it too.
            for (size_t r = 0; r < std::min(ours.size(), size_t(written.size())); ++r, ++compared)
                EXPECT_EQ(ours[r], written[qsizetype(r)] == QLatin1String("NA") ? std::string()
                                                                                 : written[qsizetype(r)].toString().toStdString())
                    << name.constData() << " row " << r;
        } else if (auto *numeric = ds_object_cast<DSNumericDataColumn>(column)) {
            expectValues(ds_column_values(numeric), oracle["numbers"].toArray(), name);
        } else if (auto *time = ds_object_cast<DSTimeDataColumn>(column)) {
            expectValues(ds_time_values(time), oracle[time->isTimeOfDay() ? "clock" : "dates"].toArray(), name);
        }
    }
    return compared;
}

QByteArray ds_dbf_table(const std::vector<DSDbfField> &fields, const std::vector<std::vector<QByteArray>> &records)
{
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    int recordLength = 1;
    for (const DSDbfField &field : fields)
        recordLength += field.width;
    QByteArray header(32, '\0');
    header[0] = 0x03;
    header[1] = 126, header[2] = 12, header[3] = 15;
    qToLittleEndian<quint32>(quint32(records.size()), header.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), header.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), header.data() + 10);
    header[29] = 0x57;
    int offset = 1;
    for (const DSDbfField &field : fields) {
        QByteArray descriptor(32, '\0');
        descriptor.replace(0, field.name.size(), field.name);
        descriptor[11] = field.type;
        qToLittleEndian<quint32>(quint32(offset), descriptor.data() + 12);
        descriptor[16] = char(field.width);
        descriptor[17] = char(field.decimals);
        header += descriptor;
        offset += field.width;
    }
    header += '\r';
    QByteArray table = header;
    for (const std::vector<QByteArray> &record : records) {
        table += ' ';
        for (size_t j = 0; j < fields.size(); ++j)
            table += (j < record.size() ? record[j] : QByteArray()).rightJustified(fields[j].width, ' ', true);
    }
    return table + '\x1A';
}

namespace {

// The line that writes the columns (their names in the syntax) to
// "out.tsv", tab-separated, missing ones blank; a text that holds a tab
// or a quote is quoted, its quotes doubled (PSPP quotes those alone, R
// every text).
QString writeLine(qint64 syntax, const QStringList &names)
{
    if (syntax == ds_syntax_spss)
        return QStringLiteral("save translate /outfile=\"out.tsv\" /type=tab /replace /keep=%1.\n").arg(names.join(u' '));
    return QStringLiteral("write.table(with(df, data.frame(%1, check.names = FALSE)), \"out.tsv\", sep = \"\\t\", "
                          "quote = TRUE, qmethod = \"double\", na = \"\", row.names = FALSE, col.names = FALSE)\n")
        .arg(names.join(QStringLiteral(", ")));
}

// The text without the blanks (' ') at its ends, or at its end alone
// where leading ones are kept.
QString cutBlanks(const QString &text, bool leadingBlanks = false)
{
    qsizetype first = 0, end = text.size();
    while (!leadingBlanks && first < end && text[first] == u' ')
        ++first;
    while (end > first && text[end - 1] == u' ')
        --end;
    return text.mid(first, end - first);
}

// The lines of what writeLine() wrote, each its cells, blanks cut (those
// at its end alone where leadingBlanks keeps those before a text): a
// quoted cell is read to its closing quote, tabs and line ends in it
// kept. An empty line is no line.
std::vector<QStringList> writtenLines(const QString &written, bool leadingBlanks)
{
    std::vector<QStringList> lines;
    QStringList cells;
    QString cell;
    bool quoted = false, inLine = false;
    const auto endCell = [&] { cells << cutBlanks(std::exchange(cell, QString()), leadingBlanks); };
    for (qsizetype k = 0; k < written.size(); ++k) {
        const QChar c = written[k];
        if (quoted) {
            if (c != u'"')
                cell += c;
            else if (k + 1 < written.size() && written[k + 1] == u'"')
                cell += written[++k];
            else
                quoted = false;
        } else if (c == u'\n') {
            if (std::exchange(inLine, false)) {
                endCell();
                lines.push_back(std::exchange(cells, QStringList()));
            }
        } else {
            inLine = true;
            if (c == u'"' && cell.isEmpty())
                quoted = true;
            else if (c == u'\t')
                endCell();
            else
                cell += c;
        }
    }
    if (inLine) {
        endCell();
        lines.push_back(cells);
    }
    return lines;
}

} // namespace

std::vector<QStringList> ds_run_text_writing(const QString &program, qint64 syntax, const QString &text,
                                             const QStringList &names, const QString &file, const QString &copyAs,
                                             QString *failure, QString *printed, bool leadingBlanks)
{
    QTemporaryDir dir;
    QFile::copy(file, dir.filePath(copyAs));
    const QString pasted = text + writeLine(syntax, names);
    QFile script(dir.filePath(QStringLiteral("text.txt")));
    if (!script.open(QIODevice::WriteOnly) || script.write(pasted.toUtf8()) < 0)
        return {};
    script.close();
    QProcess run;
    run.setWorkingDirectory(dir.path());
    run.start(program, {script.fileName()});
    run.waitForFinished(120000);
    const QString said = QString::fromUtf8(run.readAllStandardOutput()) + QString::fromUtf8(run.readAllStandardError());
    if (printed)
        *printed = said;
    QFile out(dir.filePath(QStringLiteral("out.tsv")));
    if (!out.open(QIODevice::ReadOnly)) {
        *failure = program + QStringLiteral(" wrote nothing:\n") + said + QStringLiteral("\n") + pasted;
        return {};
    }
    return writtenLines(QString::fromUtf8(out.readAll()), leadingBlanks);
}

std::vector<QStringList> ds_pasted_columns(DSDataTable *table, qint64 syntax, const QString &program,
                                           const QString &file, const QString &copyAs, QString *failure,
                                           QString *printed)
{
    const DSCommandTable read(table);
    QStringList names;
    QString formats;
    for (DSColumn *column : table->sortedColumns()) {
        const QString name = read.name(column->name(), syntax);
        if (ds_object_cast<DSTextDataColumn>(column)) {
            names << name;
        } else if (ds_object_cast<DSNumericDataColumn>(column)) {
            names << (syntax == ds_syntax_r ? QStringLiteral("sprintf(\"%.17g\", %1)").arg(name) : name);
            if (syntax == ds_syntax_spss)
                formats += QStringLiteral("formats %1 (e40.16).\n").arg(name);
        }
    }
    return ds_run_text_writing(program, syntax, read.preamble(syntax) + formats, names, file, copyAs, failure,
                               printed);
}

void ds_expect_columns_read(DSDataTable *table, const std::vector<QStringList> &lines)
{
    qsizetype j = 0;
    for (DSColumn *column : table->sortedColumns()) {
        auto *text = ds_object_cast<DSTextDataColumn>(column);
        auto *numbers = ds_object_cast<DSNumericDataColumn>(column);
        if (!text && !numbers)
            continue;
        SCOPED_TRACE(column->name().toStdString());
        const std::vector<std::string> cells = text ? ds_text_values(text) : std::vector<std::string>();
        const std::vector<double> values = numbers ? ds_column_values(numbers) : std::vector<double>();
        ASSERT_EQ(lines.size(), text ? cells.size() : values.size());
        for (size_t r = 0; r < lines.size(); ++r) {
            ASSERT_GT(lines[r].size(), j);
            const QString &read = lines[r][j];
            if (text) {
                EXPECT_EQ(read.toStdString(), cutBlanks(QString::fromStdString(cells[r])).toStdString())
                    << "row " << r + 1;
            } else if (std::isnan(values[r])) {
                EXPECT_TRUE(read.isEmpty() || read == QLatin1String(".") || read == QLatin1String("NA") ||
                            read == QLatin1String("NaN"))
                    << "row " << r + 1 << ": " << read.toStdString();
            } else {
                bool number = false;
                EXPECT_EQ(read.toDouble(&number), values[r])
                    << "row " << r + 1 << ": " << read.toStdString() << ", the window holds "
                    << QString::number(values[r], 'g', 17).toStdString();
                EXPECT_TRUE(number) << "row " << r + 1 << ": " << read.toStdString();
            }
        }
        ++j;
    }
}
