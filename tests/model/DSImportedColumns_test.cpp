#include "ModelTestSupport.h"
#include "tests/support/ds_test_sizes.h"

#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "model/DSTextDataColumn.h"
#include "model/DSTimeDataColumn.h"
#include "model/ds_compression.h"
#include "model/ds_row_mask.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSObjectPool.h"
#include "platform/store/DSUndoManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// An import's columns are deflated by the document's save, not when the
// import ends: the columns of an import's pool hold their arrays plain, a
// copy into the document takes them over as they are, and the save stores
// the zlib streams the stored form has always had.

namespace {

constexpr qint64 k_importedRows = 3000;

// The rows every case imports; the text and time columns stop short of the
// table's rows, which the import fills as missing.
double numberAt(qint64 r) { return r % 7 == 0 ? NAN : r % 11 == 0 ? -0.0 : double(r) / 4 - 100; }
std::string textAt(qint64 r) { return r % 5 == 0 ? std::string() : "t" + std::to_string(r * 31 % 977); }
double timeAt(qint64 r) { return double(r) * 86400 + 0.5; }
constexpr qint64 k_textRows = k_importedRows - 40;
constexpr qint64 k_timeRows = k_importedRows - 3;

QUrl fileUrl(const QString &path) { return QUrl::fromLocalFile(path); }

struct Columns
{
    DSNumericDataColumn *x = nullptr;
    DSTextDataColumn *t = nullptr;
    DSTimeDataColumn *d = nullptr;
};

// The columns of a table, in order.
Columns columnsOf(DSTable *table)
{
    const QList<DSColumn *> columns = table->sortedColumns();
    if (columns.size() != 3)
        return {};
    return {ds_object_cast<DSNumericDataColumn>(columns[0]), ds_object_cast<DSTextDataColumn>(columns[1]),
            ds_object_cast<DSTimeDataColumn>(columns[2])};
}

// An import: a table of the three kinds filled and finished in a pool on a
// worker thread, as the importers do.
DSDataTable *importIntoPool(DSObjectPool &pool)
{
    DSDataTable *built = nullptr;
    std::thread worker([&] {
        auto *table = pool.insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
        table->setName(QStringLiteral("Imported"));
        auto *x = pool.insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        auto *t = pool.insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        auto *d = pool.insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        x->setName(QStringLiteral("x"));
        t->setName(QStringLiteral("t"));
        d->setName(QStringLiteral("d"));
        table->insertNewColumns({x, t, d}, 0);
        for (qint64 r = 0; r < k_importedRows; ++r) {
            x->appendValue(numberAt(r));
            if (r < k_textRows)
                t->appendTextValue(textAt(r).c_str());
            if (r < k_timeRows)
                d->appendTimeValue(timeAt(r), 86400);
        }
        table->setNum_records(k_importedRows);
        if (DSDataColumn::saveAfterImport({x, t, d}))
            built = table;
    });
    worker.join();
    return built;
}

// Every row of the three columns against the imported rows (bit for bit
// for the numbers: -0 and NaN included). Empty when they all match.
std::string mismatchOf(const Columns &c, const char *when)
{
    const double *values = nullptr;
    const char *const *texts = nullptr;
    const double *times = nullptr, *intervals = nullptr;
    if (c.x->getValues(&values) != k_importedRows || c.t->getTextValues(&texts, 0, k_importedRows) != k_importedRows
        || c.d->getTimeValues(&times, &intervals) < k_timeRows)
        return std::string(when) + ": row counts";
    for (qint64 r = 0; r < k_importedRows; ++r) {
        const double x = numberAt(r);
        if (std::isnan(x) ? !std::isnan(values[r]) : std::memcmp(&x, &values[r], sizeof x) != 0)
            return std::string(when) + ": number at row " + std::to_string(r);
        const std::string text = r < k_textRows ? textAt(r) : std::string();
        if (std::string(texts[r] ? texts[r] : "") != text)
            return std::string(when) + ": text at row " + std::to_string(r);
        if (r < k_timeRows && (times[r] != timeAt(r) || intervals[r] != 86400))
            return std::string(when) + ": time at row " + std::to_string(r);
    }
    // The missing rows: the NaN numbers, the times past the imported ones.
    const uint8_t *numbersMissing = nullptr, *timesMissing = nullptr;
    c.x->getMissingMask(&numbersMissing, 0, k_importedRows);
    c.d->getMissingMask(&timesMissing, 0, k_importedRows);
    for (qint64 r = 0; r < k_importedRows; ++r) {
        if ((numbersMissing && ds_mask_test(numbersMissing, r)) != std::isnan(numberAt(r)))
            return std::string(when) + ": missing number at row " + std::to_string(r);
        if ((timesMissing && ds_mask_test(timesMissing, r)) != (r >= k_timeRows))
            return std::string(when) + ": missing time at row " + std::to_string(r);
    }
    if (c.x->containsOnlyIntegers())
        return std::string(when) + ": quarters read as whole numbers";
    return {};
}

bool holds(const Columns &c) { return c.x->holdsImportedValues() && c.t->holdsImportedValues() && c.d->holdsImportedValues(); }
bool holdsNone(const Columns &c)
{
    return !c.x->holdsImportedValues() && !c.t->holdsImportedValues() && !c.d->holdsImportedValues();
}
// Whether every stored attribute is still the empty data of a new column.
bool storesNothing(const Columns &c)
{
    return c.x->values().isEmpty() && c.t->text_values().isEmpty() && c.t->text_offsets().isEmpty()
           && c.d->time_values().isEmpty() && c.d->time_intervals().isEmpty();
}

class DSImportedColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.initWithType(DSStatDocument::nativeType));
        root = document.data_root();
        ASSERT_TRUE(dir.isValid());
    }

    // The import's table copied into the document as the window does it,
    // as one undo step; the pool is gone afterwards.
    DSTable *importIntoDocument()
    {
        auto pool = std::make_shared<DSObjectPool>(document.managedObjectModel());
        DSDataTable *built = importIntoPool(*pool);
        if (!built)
            return nullptr;
        DSUndoManager *undo = document.managedObjectContext()->undoManager();
        undo->beginUndoGrouping();
        auto *copy = ds_object_cast<DSTable>(root->duplicateManagedObject(built));
        if (copy) {
            root->insertTable(copy, root->tables().size());
            copy->setData_root(root);
        }
        document.managedObjectContext()->processPendingChanges();
        undo->endUndoGrouping();
        return copy;
    }

    // The columns of importIntoDocument()'s table; none when it failed.
    Columns importedColumns()
    {
        DSTable *table = importIntoDocument();
        return table ? columnsOf(table) : Columns{};
    }

    bool save(const QString &name)
    {
        DSError error;
        const bool saved = document.writeSafelyToURL(fileUrl(dir.filePath(name)), DSStatDocument::nativeType,
                                                     DSSaveOperation::SaveAs, &error);
        if (!saved)
            ADD_FAILURE() << error.localizedDescription.toStdString();
        return saved;
    }

    DSStatDocument document;
    DSDataRoot *root = nullptr;
    QTemporaryDir dir;
};

} // namespace

// The pool's columns hold their arrays and store nothing; the document's
// copies take them over and store nothing either until the save, which
// stores streams that inflate to exactly the arrays; the saved file reads
// back the imported rows.
TEST_F(DSImportedColumnsTest, ImportedColumnsAreDeflatedByTheSave)
{
    DSObjectPool pool(document.managedObjectModel());
    DSDataTable *built = importIntoPool(pool);
    ASSERT_TRUE(built);
    const Columns pooled = columnsOf(built);
    ASSERT_TRUE(pooled.x && pooled.t && pooled.d);
    EXPECT_TRUE(holds(pooled));
    EXPECT_TRUE(storesNothing(pooled));
    EXPECT_EQ(mismatchOf(pooled, "in the pool"), "");
    EXPECT_TRUE(pooled.t->treat_as_categories() == false) << "977 distinct texts";

    auto *copy = ds_object_cast<DSTable>(root->duplicateManagedObject(built));
    ASSERT_TRUE(copy);
    root->insertTable(copy, root->tables().size());
    copy->setData_root(root);
    const Columns imported = columnsOf(copy);
    ASSERT_TRUE(imported.x && imported.t && imported.d);
    EXPECT_TRUE(holds(imported));
    EXPECT_TRUE(storesNothing(imported)) << "nothing deflated on the way into the document";
    EXPECT_EQ(mismatchOf(imported, "in the document"), "");
    imported.x->teardown();
    imported.t->teardown();
    imported.d->teardown();
    EXPECT_EQ(mismatchOf(imported, "after a teardown"), "");

    ASSERT_TRUE(save(QStringLiteral("Imported.ostrel")));
    EXPECT_TRUE(holdsNone(imported));
    EXPECT_FALSE(storesNothing(imported));
    // The stored form: zlib streams of the plain arrays.
    const QByteArray values = zlibInflate(imported.x->values()).value_or(QByteArray());
    ASSERT_EQ(values.size(), k_importedRows * qsizetype(sizeof(double)));
    double first;
    std::memcpy(&first, values.constData() + sizeof(double), sizeof first);
    EXPECT_EQ(first, numberAt(1));
    const QByteArray offsets = zlibInflate(imported.t->text_offsets()).value_or(QByteArray());
    EXPECT_EQ(offsets.size(), k_importedRows * qsizetype(sizeof(int64_t))) << "filled to the table's rows";
    EXPECT_TRUE(zlibInflate(imported.t->text_values()).value_or(QByteArray()).endsWith('\0'));
    EXPECT_EQ(zlibInflate(imported.d->time_values()).value_or(QByteArray()).size(),
              k_importedRows * qsizetype(sizeof(double)));
    EXPECT_EQ(mismatchOf(imported, "after the save"), "");

    DSStatDocument reopened;
    ASSERT_TRUE(reopened.readFromURL(fileUrl(dir.filePath(QStringLiteral("Imported.ostrel"))),
                                     DSStatDocument::nativeType));
    EXPECT_TRUE(reopened.damageReport().isEmpty()) << reopened.damageReport().toStdString();
    DSTable *readTable = nullptr;
    for (DSTable *t : reopened.data_root()->tables())
        if (t->name() == QLatin1String("Imported"))
            readTable = t;
    ASSERT_TRUE(readTable);
    const Columns read = columnsOf(readTable);
    ASSERT_TRUE(read.x && read.t && read.d);
    EXPECT_EQ(mismatchOf(read, "reopened"), "");
}

// After the save of an import, one cell edit leaves one column to deflate
// at the next save, and the other columns' stored bytes stay the same.
TEST_F(DSImportedColumnsTest, ASaveAfterOneEditDeflatesOneColumn)
{
    DSTable *table = importIntoDocument();
    ASSERT_TRUE(table);
    const Columns c = columnsOf(table);
    ASSERT_TRUE(c.x && c.t && c.d);
    EXPECT_TRUE(c.x->needsSavePreparation() && c.t->needsSavePreparation() && c.d->needsSavePreparation());
    ASSERT_TRUE(save(QStringLiteral("First.ostrel")));
    const QByteArray texts = c.t->text_values(), times = c.d->time_values();
    ASSERT_TRUE(c.x->replaceNumericValueAtIndex(3, 42));
    EXPECT_TRUE(c.x->needsSavePreparation());
    EXPECT_FALSE(c.t->needsSavePreparation());
    EXPECT_FALSE(c.d->needsSavePreparation());
    ASSERT_TRUE(save(QStringLiteral("Second.ostrel")));
    EXPECT_EQ(c.t->text_values().constData(), texts.constData()) << "not stored again";
    EXPECT_EQ(c.d->time_values().constData(), times.constData()) << "not stored again";
    const double *values = nullptr;
    ASSERT_EQ(c.x->getValues(&values), k_importedRows);
    EXPECT_EQ(values[3], 42);
}

// A cell edit after the first read writes the column's own copy of its
// rows, never the held arrays it read them from: once the column drops its
// unsaved edit as a fault does, it reads the imported rows again. For each
// kind, the edit shows while it stands.
TEST_F(DSImportedColumnsTest, EditsAfterTheFirstReadLeaveTheHeldArraysAsImported)
{
    const Columns c = importedColumns();
    ASSERT_TRUE(c.x && c.t && c.d);
    ASSERT_EQ(mismatchOf(c, "first read"), "");
    struct Edit
    {
        const char *kind;
        DSManagedObject *column;
        std::function<bool()> write;
        std::function<bool()> shows;
    };
    const double *values = nullptr, *times = nullptr, *intervals = nullptr;
    const char *const *texts = nullptr;
    const Edit edits[] = {
        {"number", c.x, [&] { return c.x->replaceNumericValueAtIndex(8, 1e6); },
         [&] { return c.x->getValues(&values) == k_importedRows && values[8] == 1e6; }},
        {"text", c.t, [&] { return c.t->replaceTextValueAtIndex(8, "edited"); },
         [&] { return c.t->getTextValues(&texts, 0, k_importedRows) == k_importedRows && std::string(texts[8]) == "edited"; }},
        {"time", c.d, [&] { return c.d->replaceTimeValueAtIndex(8, timeAt(5000), 60); },
         [&] { return c.d->getTimeValues(&times, &intervals) >= k_timeRows && times[8] == timeAt(5000) &&
                      intervals[8] == 60; }},
    };
    DSManagedObjectContext *context = document.managedObjectContext();
    DSUndoManager *undo = context->undoManager();
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.kind);
        undo->beginUndoGrouping();
        ASSERT_TRUE(edit.write());
        context->processPendingChanges();
        undo->endUndoGrouping();
        EXPECT_TRUE(edit.shows());
        edit.column->didTurnIntoFault();
        EXPECT_TRUE(holds(c));
        EXPECT_EQ(mismatchOf(c, edit.kind), "");
    }
}

// What a document does with an import's columns before its first save
// keeps their values: undo of the import and its redo, a row change, a copy
// through the pasteboard's encoding, and a copy within the document.
TEST_F(DSImportedColumnsTest, HeldValuesSurviveWhatADocumentDoes)
{
    DSTable *table = importIntoDocument();
    ASSERT_TRUE(table);
    const Columns c = columnsOf(table);
    ASSERT_TRUE(c.x && c.t && c.d);
    EXPECT_EQ(mismatchOf(c, "imported"), "");

    DSUndoManager *undo = document.managedObjectContext()->undoManager();
    undo->undo();
    EXPECT_FALSE(root->tables().contains(table));
    undo->redo();
    ASSERT_TRUE(root->tables().contains(table));
    EXPECT_TRUE(holds(c)) << "undo and redo keep the held arrays";
    EXPECT_EQ(mismatchOf(c, "after undo and redo"), "");

    // The pasteboard's encoding stands on its own: it deflates.
    DSError error;
    undo->beginUndoGrouping();
    const DSObjectList pasted =
        root->insertObjectsFromArchive(DSDataRoot::archivedManagedObjectDependencies(table), &error);
    document.managedObjectContext()->processPendingChanges();
    undo->endUndoGrouping();
    ASSERT_FALSE(pasted.isEmpty()) << error.localizedDescription.toStdString();
    auto *pastedTable = ds_object_cast<DSTable>(pasted.first());
    ASSERT_TRUE(pastedTable);
    const Columns p = columnsOf(pastedTable);
    ASSERT_TRUE(p.x && p.t && p.d);
    EXPECT_TRUE(holdsNone(p));
    EXPECT_EQ(mismatchOf(p, "pasted"), "");

    // A copy within the document takes the held arrays, edits included.
    undo->beginUndoGrouping();
    ASSERT_TRUE(c.x->replaceNumericValueAtIndex(0, 7));
    auto *copy = ds_object_cast<DSNumericDataColumn>(root->duplicateManagedObject(c.x));
    document.managedObjectContext()->processPendingChanges();
    undo->endUndoGrouping();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->holdsImportedValues());
    const double *values = nullptr;
    ASSERT_EQ(copy->getValues(&values), k_importedRows);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[4], numberAt(4));
    const uint8_t *missing = nullptr;
    copy->getMissingMask(&missing, 0, k_importedRows);
    EXPECT_FALSE(missing && ds_mask_test(missing, 0)) << "the edited row is no longer missing in the copy";
    EXPECT_TRUE(missing && ds_mask_test(missing, 7));
    undo->beginUndoGrouping();
    ASSERT_TRUE(c.x->replaceNumericValueAtIndex(0, numberAt(0)));
    undo->endUndoGrouping();

    // A row change stores the held arrays first, then changes the rows.
    undo->beginUndoGrouping();
    c.x->addRows(2);
    c.t->addRows(2);
    c.d->addRows(2);
    ds_object_cast<DSDataTable>(table)->setNum_records(k_importedRows + 2);
    document.managedObjectContext()->processPendingChanges();
    undo->endUndoGrouping();
    EXPECT_TRUE(holdsNone(c));
    EXPECT_FALSE(storesNothing(c));
    ASSERT_EQ(c.x->getValues(&values), k_importedRows + 2);
    EXPECT_TRUE(std::isnan(values[k_importedRows + 1]));
    undo->undo();
    EXPECT_EQ(mismatchOf(c, "after undoing the added rows"), "");
}

namespace {

// Whether any of the columns' stored arrays is in memory.
bool anyStoredArrayInMemory(const Columns &c)
{
    const auto inMemory = [](const DSManagedObject *column, const std::vector<QString> &keys) {
        return std::any_of(keys.begin(), keys.end(), [column](const QString &key) { return column->isValueLoaded(key); });
    };
    return inMemory(c.x, c.x->storedAttributeKeys()) || inMemory(c.t, c.t->storedAttributeKeys())
           || inMemory(c.d, c.d->storedAttributeKeys());
}

// The saved document at path, opened, and the columns of its imported table.
Columns openSaved(DSStatDocument *document, const QString &path)
{
    if (!document->readFromURL(fileUrl(path), DSStatDocument::nativeType) || !document->damageReport().isEmpty())
        return {};
    for (DSTable *t : document->data_root()->tables())
        if (t->name() == QLatin1String("Imported"))
            return columnsOf(t);
    return {};
}

} // namespace

// An opened document's columns leave their deflated arrays in the file once
// the open has checked them: the decoded values stand for them. Nothing a
// document does loses a value by it: reading every row, a teardown that
// decodes again from the file, a cell edit with its undo and redo, a copy
// within the document, a save that fails, a save in place and a save
// elsewhere, each reopened.
TEST_F(DSImportedColumnsTest, AnOpenedDocumentLeavesItsStoredArraysInTheFile)
{
    ASSERT_TRUE(importIntoDocument());
    ASSERT_TRUE(save(QStringLiteral("Imported.ostrel")));

    DSStatDocument opened;
    const Columns c = openSaved(&opened, dir.filePath(QStringLiteral("Imported.ostrel")));
    ASSERT_TRUE(c.x && c.t && c.d);
    EXPECT_FALSE(anyStoredArrayInMemory(c)) << "left in the file by the open's check";
    EXPECT_EQ(mismatchOf(c, "opened"), "");
    EXPECT_FALSE(anyStoredArrayInMemory(c)) << "the first read decodes what the check inflated";
    c.x->teardown();
    c.t->teardown();
    c.d->teardown();
    EXPECT_EQ(mismatchOf(c, "decoded again from the file"), "");
    EXPECT_FALSE(anyStoredArrayInMemory(c));

    DSUndoManager *undo = opened.managedObjectContext()->undoManager();
    undo->beginUndoGrouping();
    ASSERT_TRUE(c.x->replaceNumericValueAtIndex(1, 42));
    undo->endUndoGrouping();
    const double *values = nullptr;
    ASSERT_EQ(c.x->getValues(&values), k_importedRows);
    EXPECT_EQ(values[1], 42);
    undo->undo();
    EXPECT_EQ(mismatchOf(c, "edit undone"), "");
    undo->redo();
    ASSERT_EQ(c.x->getValues(&values), k_importedRows);
    EXPECT_EQ(values[1], 42);

    auto *copy = ds_object_cast<DSTable>(opened.data_root()->duplicateManagedObject(c.x->table()));
    ASSERT_TRUE(copy);
    opened.data_root()->insertTable(copy, opened.data_root()->tables().size());
    copy->setData_root(opened.data_root());
    opened.managedObjectContext()->processPendingChanges();
    const Columns copied = columnsOf(copy);
    ASSERT_TRUE(copied.x && copied.t && copied.d);
    ASSERT_EQ(copied.x->getValues(&values), k_importedRows);
    EXPECT_EQ(values[1], 42);
    EXPECT_EQ(values[2], numberAt(2));
    const char *const *texts = nullptr;
    ASSERT_EQ(copied.t->getTextValues(&texts, 0, k_importedRows), k_importedRows);
    EXPECT_EQ(std::string(texts[1]), textAt(1));

    // A file where the save wants a folder fails it.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DSError error;
    EXPECT_FALSE(opened.writeSafelyToURL(fileUrl(dir.filePath(QStringLiteral("blocker/x.ostrel"))),
                                         DSStatDocument::nativeType, DSSaveOperation::SaveAs, &error));
    ASSERT_EQ(c.x->getValues(&values), k_importedRows);
    EXPECT_EQ(values[1], 42) << "after a failed save";
    ASSERT_TRUE(opened.writeSafelyToURL(fileUrl(dir.filePath(QStringLiteral("Imported.ostrel"))),
                                        DSStatDocument::nativeType, DSSaveOperation::Save, &error))
        << error.localizedDescription.toStdString();
    ASSERT_TRUE(opened.writeSafelyToURL(fileUrl(dir.filePath(QStringLiteral("Elsewhere.ostrel"))),
                                        DSStatDocument::nativeType, DSSaveOperation::SaveAs, &error))
        << error.localizedDescription.toStdString();
    for (const char *name : {"Imported.ostrel", "Elsewhere.ostrel"}) {
        DSStatDocument reopened;
        const Columns r = openSaved(&reopened, dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(r.x && r.t && r.d) << name;
        ASSERT_EQ(r.x->getValues(&values), k_importedRows) << name;
        EXPECT_EQ(values[1], 42) << name;
        ASSERT_TRUE(r.x->replaceNumericValueAtIndex(1, numberAt(1)));
        EXPECT_EQ(mismatchOf(r, name), "");
        EXPECT_EQ(reopened.data_root()->tables().size(), opened.data_root()->tables().size())
            << name << ": the copy was saved too";
    }
}

// The first read of each column decodes the arrays the open's check read
// whole, and reads none of them from the file again: with the file cut to
// nothing after the open, every column still reads every row (the times
// read theirs back from the file, found it unreadable and were damaged).
TEST_F(DSImportedColumnsTest, AnOpenedColumnsFirstReadNeedsNoMoreOfItsFile)
{
    ASSERT_TRUE(importIntoDocument());
    ASSERT_TRUE(save(QStringLiteral("Imported.ostrel")));
    const QString path = dir.filePath(QStringLiteral("Imported.ostrel"));

    DSStatDocument opened;
    const Columns c = openSaved(&opened, path);
    ASSERT_TRUE(c.x && c.t && c.d);
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo &file : files)
        ASSERT_TRUE(QFile::resize(file.filePath(), 0)) << file.fileName().toStdString();
    EXPECT_EQ(mismatchOf(c, "opened, its file cut"), "");
    EXPECT_FALSE(c.x->isDamaged() || c.t->isDamaged() || c.d->isDamaged());
}

namespace {

// One case of the finishing scans: a table of `rows` rows whose numbers,
// times and texts are appended for the first `appended` rows only (the rest
// filled as missing when the columns are finished).
struct ScanCase
{
    const char *what;
    qint64 rows;
    qint64 appended;
    // The number of row r of n appended ones, written in place as a reader
    // parsing into the column's rows does (infinities included).
    std::function<double(qint64 r, qint64 n)> number;
    // The text of row r (empty: blank).
    std::function<std::string(qint64 r, qint64 n)> text;
};

// What one plain pass over the appended rows says the finished columns
// hold: the reference the chunked scans are held to.
struct ScanReference
{
    std::vector<char> numberMissing, timeMissing;
    bool onlyIntegers = true;
    bool numberCategories = false;
    bool textCategories = false;
};

ScanReference referenceOf(const ScanCase &c)
{
    ScanReference ref;
    ref.numberMissing.assign(size_t(c.rows), 1);
    ref.timeMissing.assign(size_t(c.rows), 1);
    std::vector<double> distinct;
    std::vector<std::string> texts;
    bool blank = c.appended < c.rows;
    for (qint64 r = 0; r < c.appended; ++r) {
        const double x = std::isinf(c.number(r, c.appended)) ? NAN : c.number(r, c.appended);
        ref.numberMissing[size_t(r)] = std::isnan(x);
        ref.timeMissing[size_t(r)] = std::isnan(x);
        if (!std::isnan(x)) {
            ref.onlyIntegers = ref.onlyIntegers && std::trunc(x) == x && std::fabs(x) < 0x1p63;
            if (distinct.size() < 3 && std::none_of(distinct.begin(), distinct.end(), [&](double y) { return y == x; }))
                distinct.push_back(x);
        }
        const std::string text = c.text(r, c.appended);
        if (text.empty())
            blank = true;
        else if (texts.size() < 200 && std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.push_back(text);
    }
    ref.numberCategories = distinct.size() <= 2;
    ref.textCategories = qint64(texts.size()) + (blank ? 1 : 0) < 151;
    return ref;
}

// The first row whose bit in mask (over rows rows) differs from expected;
// -1 when none does.
qint64 firstMaskMismatch(const uint8_t *mask, const std::vector<char> &expected)
{
    for (size_t r = 0; r < expected.size(); ++r)
        if ((mask && ds_mask_test(mask, qint64(r))) != bool(expected[r]))
            return qint64(r);
    return -1;
}

} // namespace

// An import finishes its columns with passes over their rows cut into
// chunks (of 512-row multiples, all columns' chunks side by side), merged
// after: the missing rows, infinities made NaN, whole numbers, and whether
// a column makes categories are what one plain pass over the rows finds,
// at row counts around the chunks' and the mask bytes' edges, with the
// one NaN, third value or 151st text in the last row (a fraction in the
// one before), or none.
TEST_F(DSImportedColumnsTest, FinishingScansAgreeWithOnePassAtChunkEdges)
{
    const auto whole = [](qint64 r, qint64) { return double(r % 1000); };
    const auto lastNan = [](qint64 r, qint64 n) { return r + 1 == n ? NAN : double(r); };
    const auto lastInf = [](qint64 r, qint64 n) { return r + 1 == n ? -INFINITY : double(r % 3); };
    const auto fractionNextToLast = [](qint64 r, qint64 n) { return r + 2 == n ? 0.5 : double(r); };
    const auto twoThenThird = [](qint64 r, qint64 n) { return r + 1 == n ? 3.0 : r % 2 ? -0.0 : 1.0; };
    const auto twoOnly = [](qint64 r, qint64) { return r % 3 == 0 ? 0.0 : r % 3 == 1 ? -0.0 : 7.0; };
    // NaN and infinity on either side of every 512-row edge, fractions
    // past 2^52 whole, huge values not.
    const auto edges = [](qint64 r, qint64) {
        const qint64 at = r % 512;
        return at == 0 ? double(INFINITY) : at == 511 ? NAN : at == 1 ? 0x1p53 + 2 : at == 2 ? 1e300 : -double(r);
    };
    const auto noText = [](qint64, qint64) { return std::string("same"); };
    const auto text150 = [](qint64 r, qint64) { return "t" + std::to_string(r % 150); };
    const auto text150ThenBlank = [](qint64 r, qint64 n) {
        return r + 1 == n ? std::string() : "t" + std::to_string(r % 150);
    };
    const auto text151Last = [](qint64 r, qint64 n) {
        return r + 1 == n ? std::string("last") : "t" + std::to_string(r % 150);
    };
    const ScanCase cases[] = {
        {"one row", 1, 1, lastNan, noText},
        {"a byte less one", 7, 7, lastInf, text150},
        {"a byte", 8, 8, fractionNextToLast, text150ThenBlank},
        {"a byte and one", 9, 9, twoThenThird, noText},
        {"below the alignment", 511, 511, edges, text151Last},
        {"the alignment", 512, 512, lastNan, text150},
        {"the alignment and one", 513, 513, edges, text150ThenBlank},
        {"a chunk each, less one", 24 * 512 - 1, 24 * 512 - 1, lastInf, text151Last},
        {"a chunk each", 24 * 512, 24 * 512, twoOnly, text150},
        {"a chunk each and one", 24 * 512 + 1, 24 * 512 + 1, lastNan, text150ThenBlank},
        {"long, no NaN", 100003, 100003, whole, noText},
        {"long, NaN last", 100003, 100003, lastNan, text151Last},
        {"long, a fraction next to last", 70001, 70001, fractionNextToLast, text150},
        {"long, a third value last", 70001, 70001, twoThenThird, text150},
        {"long, edges", 100003, 100003, edges, text150},
        {"filled past the appended rows", 12300, 12289, whole, text150},
        {"filled, a third value last", 12300, 12289, twoThenThird, text151Last},
        {"nothing appended", 600, 0, whole, noText},
    };
    for (const ScanCase &c : cases) {
        // The chunk edges show at 12,289 rows too; the long cases are for
        // the plain build.
        if (ds_test_under_sanitizer && c.rows > 20000)
            continue;
        SCOPED_TRACE(c.what);
        DSObjectPool pool(document.managedObjectModel());
        auto *table = pool.insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
        auto *x = pool.insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
        auto *t = pool.insertNewObject<DSTextDataColumn>(QStringLiteral("DSTextDataColumn"));
        auto *d = pool.insertNewObject<DSTimeDataColumn>(QStringLiteral("DSTimeDataColumn"));
        table->insertNewColumns({x, t, d}, 0);
        ASSERT_TRUE(x->extendRows(c.appended) && d->extendRows(c.appended));
        for (qint64 r = 0; r < c.appended; ++r) {
            x->extendedRows()[r] = c.number(r, c.appended);
            d->extendedTimes()[r] = std::isinf(c.number(r, c.appended)) ? NAN : c.number(r, c.appended);
            d->extendedIntervals()[r] = 1;
            ASSERT_TRUE(t->appendTextValue(c.text(r, c.appended).c_str()));
        }
        d->writeTimeValues(0, d->extendedTimes(), d->extendedIntervals(), c.appended);
        table->setNum_records(c.rows);
        ASSERT_TRUE(DSDataColumn::saveAfterImport({x, t, d}));

        const ScanReference ref = referenceOf(c);
        const double *values = nullptr;
        ASSERT_EQ(x->getValues(&values), c.rows);
        for (qint64 r = 0; r < c.rows; ++r)
            ASSERT_FALSE(std::isinf(values[r])) << "row " << r;
        const uint8_t *numbers = nullptr, *times = nullptr;
        x->getMissingMask(&numbers, 0, c.rows);
        d->getMissingMask(&times, 0, c.rows);
        EXPECT_EQ(firstMaskMismatch(numbers, ref.numberMissing), -1);
        EXPECT_EQ(firstMaskMismatch(times, ref.timeMissing), -1);
        EXPECT_EQ(x->containsOnlyIntegers(), ref.onlyIntegers);
        EXPECT_EQ(x->treat_as_categories(), ref.numberCategories);
        EXPECT_EQ(t->treat_as_categories(), ref.textCategories);
    }
}
