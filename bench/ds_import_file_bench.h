#pragma once
// A whole import (parse, stored columns) of the file an environment variable
// names, as the benchmarks beside their run_*_bench.sh scripts time it.

#include "app/ds_register_model_classes.h"
#include "model/DSDataRoot.h"
#include "model/DSStatDocument.h"
#include "model/DSTable.h"
#include "model/ds_application_defaults.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSObjectPool.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

// How far a timed import goes: the importer's parse into its pool; on into
// a new document, as the window copies an import's tables; and on to the
// document's first save, which deflates the stored columns.
enum class DSBenchImportEnd { Pool, Document, Saved };

// Copies the pool's tables into a new document as the window does after an
// import and, for Saved, saves it into a temporary folder. False when a
// step fails.
inline bool ds_bench_import_into_document(const DSObjectPool &pool, DSBenchImportEnd end)
{
    DSStatDocument document;
    if (!document.initWithType(DSStatDocument::nativeType))
        return false;
    DSDataRoot *root = document.data_root();
    for (DSManagedObject *object : pool.objectsOfEntity(QStringLiteral("DSTable"))) {
        auto *copy = ds_object_cast<DSTable>(root->duplicateManagedObject(object));
        if (!copy)
            return false;
        root->insertTable(copy, root->tables().size());
        copy->setData_root(root);
    }
    document.managedObjectContext()->processPendingChanges();
    if (end != DSBenchImportEnd::Saved)
        return true;
    QTemporaryDir dir;
    DSError error;
    return dir.isValid() && document.writeSafelyToURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("bench.ostrel"))),
                                                      DSStatDocument::nativeType, DSSaveOperation::SaveAs, &error);
}

// The file the environment variable names; an empty URL, the benchmark
// skipped with a hint, when it names none.
inline QUrl ds_bench_file_url(benchmark::State &state, const char *variable)
{
    const char *path = std::getenv(variable);
    if (!path || !QFileInfo::exists(QString::fromLocal8Bit(path))) {
        state.SkipWithError((std::string("set ") + variable + " to a file (its run_*_bench.sh makes one)").c_str());
        return {};
    }
    return QUrl::fromLocalFile(QString::fromLocal8Bit(path));
}

// The document's entity model, its classes and the defaults registered.
inline std::shared_ptr<const DSManagedObjectModel> ds_bench_import_model()
{
    ds_register_application_defaults();
    ds_register_model_classes();
    return DSManagedObjectModel::modelNamed(QStringLiteral("DSDataModel006"));
}

// Imports the file with a new Importer each iteration, as far as end;
// skips with a hint when the variable names no file, and stops at a failed
// import.
template <class Importer>
void ds_bench_import_file(benchmark::State &state, const char *variable, DSBenchImportEnd end = DSBenchImportEnd::Pool)
{
    const QUrl url = ds_bench_file_url(state, variable);
    if (url.isEmpty())
        return;
    const auto model = ds_bench_import_model();
    for (auto _ : state) {
        Importer importer({url});
        importer.asyncParse(model);
        if (!importer.asyncResult()
            || (end != DSBenchImportEnd::Pool && !ds_bench_import_into_document(*importer.asyncResult(), end))) {
            state.SkipWithError("the import failed");
            return;
        }
        benchmark::DoNotOptimize(importer.asyncResult()->objects().size());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(url.toLocalFile()).size());
}
