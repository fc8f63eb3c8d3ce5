#pragma once
// The fixture of the model pane's window tests: a document opened as the
// application opens one (window and menu bar) with a fitting context, the
// model pane the window made, and fixture CSV files imported as File ▸
// Import imports them.
#include "../../charts/model_painter_support.h"
#include "../sheets/sheet_test_support.h"

#include "model/DSTable.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/window/DSDocumentController.h"

class ModelPaneWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ensureWindowTestApplication();
        if (needsDevice()) {
            vrw.reset(vrw_test_context(0));
            ASSERT_TRUE(vrw) << "no OpenCL device";
        }
        host.context = vrw.get();
        controller = std::make_unique<DSDocumentController>(&host);
        document = controller->openUntitledDocument();
        ASSERT_TRUE(document);
        document->document_window()->resize(1200, 820);
        table = document->active_table();
        pane = document->paneOf<DSModelViewDelegate>();
        ASSERT_TRUE(pane) << "the window makes its model pane";
    }

    void TearDown() override
    {
        if (document)
            document->close();
        controller.reset();
        QLocale::setDefault(QLocale::system());
    }

    // Whether the case fits models; one that runs without an OpenCL device
    // on purpose answers false, and the window then has no fitting context.
    virtual bool needsDevice() const { return true; }

    // Imports the CSV file and waits for its table, which becomes the
    // active one.
    void importFile(const QString &path)
    {
        table = importTestCSVFile(document, path);
        ASSERT_TRUE(table && table->num_records() > 100);
    }

    // The active table's column of that name; a failure when there is none.
    DSColumn *column(const char *name) const
    {
        for (DSColumn *column : table->sortedColumns())
            if (column->name() == QString::fromUtf8(name))
                return column;
        ADD_FAILURE() << "no column " << name;
        return nullptr;
    }

    FittingHost host;
    std::unique_ptr<VRWContext_s, VRWContextFree> vrw;
    std::unique_ptr<DSDocumentController> controller;
    DSStatDocumentWindow *document = nullptr;
    DSTable *table = nullptr;
    DSModelViewDelegate *pane = nullptr;
};
