#pragma once
// What a benchmark of a document window needs before its first window: one
// application for the program (the program's own, so that its threads and
// allocator are set up as the program's are), settings in a scratch folder, and the
// defaults, entity classes, nib and sheets registered as the program does.
#include "app/ds_register_model_classes.h"
#include "model/DSDataRoot.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSTable.h"
#include "model/DSUserDefaults.h"
#include "platform/store/DSManagedObjectContext.h"
#include "model/ds_application_defaults.h"
#include "ui/panes/ds_register_panes.h"
#include "app/ds_register_sheet_classes.h"
#include "ui/DSApplication.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/window/DSStatDocumentNib.h"
#include "ui/window/DSStatDocumentWindow.h"
#include "varrow/vrw_context.h"

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

inline void ds_bench_window_application()
{
    static int argc = 1;
    static char name[] = "ostrel_bench";
    static char *argv[] = {name, nullptr};
    // Never destroyed: destroying an application from the exit handlers,
    // after Qt's own statics are gone, crashes in its input devices.
    static QApplication *application = new DSApplication(argc, argv);
    (void)application;
    static QTemporaryDir settings;
    static const bool registered = [] {
        DSUserDefaults::setStandardUserDefaults(
            std::make_unique<DSUserDefaults>(settings.filePath(QStringLiteral("Ostrel.conf"))));
        ds_register_application_defaults();
        ds_register_model_classes();
        DSStatDocumentNib::registerNib();
        ds_register_sheet_classes();
        ds_register_panes();
        return true;
    }();
    (void)registered;
}

// The application side of a benchmark that fits models: a fitting context
// on the CPU device (null when none could be made), nothing else; it beeps
// at nobody.
class DSBenchFittingHost : public DSDocumentWindowHost
{
public:
    DSBenchFittingHost()
    {
        int32_t status = 0;
        context = vrw_context_init(CL_DEVICE_TYPE_CPU, &status);
    }
    ~DSBenchFittingHost() override { vrw_context_free(context); }
    DSBenchFittingHost(const DSBenchFittingHost &) = delete;
    DSBenchFittingHost &operator=(const DSBenchFittingHost &) = delete;

    VRWContext_s *varrow_context() const override { return context; }
    const DSSmallNumberFormatter *formatterNamed(const QString &) const override { return nullptr; }
    void incrementActionCount() override {}
    void orderOutSplashWindow() override {}
    void hideEstimationCommand(QObject *) override {}
    void beep() override {}

    VRWContext_s *context = nullptr;
};

// A new untitled document with its window shown at that size (the
// application made first), on the host when one is given; the host
// outlives the document.
inline std::unique_ptr<DSStatDocumentWindow> ds_bench_shown_window(int width, int height,
                                                                   DSDocumentWindowHost *host = nullptr)
{
    ds_bench_window_application();
    auto document = std::make_unique<DSStatDocumentWindow>(host);
    document->initWithType(DSStatDocument::nativeType);
    document->makeWindowControllers();
    document->document_window()->resize(width, height);
    document->document_window()->show();
    return document;
}

// A new untitled document without a window (the application made first).
inline std::unique_ptr<DSStatDocument> ds_bench_document()
{
    ds_bench_window_application();
    auto document = std::make_unique<DSStatDocument>();
    document->initWithType(DSStatDocument::nativeType);
    return document;
}

// A new empty data table "T" of rows records, the last of the document's
// tables.
inline DSDataTable *ds_bench_new_table(DSStatDocument *document, int64_t rows)
{
    auto *table = document->managedObjectContext()->insertNewObject<DSDataTable>(QStringLiteral("DSDataTable"));
    DSDataRoot *root = document->data_root();
    table->setIndex(root->tables().size());
    table->setData_root(root);
    table->makeDependencies();
    table->setName(QStringLiteral("T"));
    table->setNum_records(rows);
    return table;
}

// A stored numeric column named name appended to the table, holding
// value(i) for the rows i < rows, saved as an import saves it.
template <class Value>
DSNumericDataColumn *ds_bench_numeric_column(DSTable *table, const QString &name, int64_t rows, Value value)
{
    auto *column = table->managedObjectContext()->insertNewObject<DSNumericDataColumn>(QStringLiteral("DSNumericDataColumn"));
    column->setName(name);
    table->insertNewColumns({column}, table->columns().size());
    for (int64_t i = 0; i < rows; ++i)
        column->appendValue(value(i));
    column->saveAfterImport();
    return column;
}
