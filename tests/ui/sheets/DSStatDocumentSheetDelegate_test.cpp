/*
 * Exercises the behaviour that document sheets share, in a real document window: loading, showing,
 * cancelling and saving. A sheet that is shown attaches itself to the window and opens an undo
 * group; cancelling reverts what was done in the group, and saving keeps it as a single undo step.
 * A bare delegate with a nib registered by the fixture shows this without the additions of a real
 * sheet. The real sheets serve to check the registry, the refusal of a second sheet, and the
 * progress bar of an import.
 */
#include "sheet_test_support.h"

#include "model/DSDataRoot.h"
#include "model/DSTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/DSNib.h"
#include "ui/sheets/DSDataImporterSheetDelegate.h"
#include "ui/sheets/DSExporterSheetDelegate.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"
#include "ui/sheets/DSImportRun.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A sheet with nothing of its own: the base's behaviour alone.
class DSPlainSheetDelegate : public DSStatDocumentSheetDelegate
{
};

// The document's own sheets come with its window, but plain is made here, so the fixture has to
// connect it, load it and take it down itself.
class SheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureWindowTestApplication();
        // The bare delegate sets no nib name; the base arrives at "PlainSheet" for it, so the
        // registration must use exactly that name and come before awakeFromNib().
        DSNib::registerNib(QStringLiteral("PlainSheet"), [](QObject *) {
            auto *sheet = new QDialog;
            sheet->setObjectName(QStringLiteral("sheet"));
            (new QVBoxLayout(sheet))->addWidget(new QLabel(QStringLiteral("A plain sheet")));
            return QObjectList{sheet};
        });
        document = showNewDocumentWindow(&host);
        ASSERT_TRUE(document);
        context = document->managedObjectContext();
        // The document is set before the nib is loaded, and sheet() is checked only after both.
        plain.setDocument(document.get());
        plain.awakeFromNib();
        ASSERT_TRUE(plain.sheet());
        table = document->active_table();
    }

    void TearDown() override
    {
        // Taken down while the document it points to still exists; context and table are dangling
        // once the document is reset.
        plain.teardown();
        document.reset();
    }

    // Renames the active table as one processed change.
    void rename(const QString &name)
    {
        table->setName(name);
        // Processing at once records the rename for undo now instead of leaving it pending.
        context->processPendingChanges();
    }

    // Declared before the document, which is given its address, so that it is destroyed after it.
    FakeHost host;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSManagedObjectContext *context = nullptr;
    DSTable *table = nullptr;
    DSPlainSheetDelegate plain;
};

TEST_F(SheetTest, TheRegistryMakesTheRegisteredSheetsWhichLoadTheirOwnFiles)
{
    // The number of registered sheets; adding or removing one means changing it here.
    EXPECT_EQ(DSStatDocumentWindow::sheetDelegateInfo().size(), 18);
    auto *importer = document->data_importer_sheet_delegate();
    auto *exporter = document->exporter_sheet_delegate();
    ASSERT_TRUE(importer);
    ASSERT_TRUE(exporter);
    EXPECT_TRUE(dynamic_cast<DSDataImporterSheetDelegate *>(importer));
    EXPECT_TRUE(dynamic_cast<DSExporterSheetDelegate *>(exporter));
    EXPECT_EQ(importer->nibName(), QStringLiteral("DataImporterSheet"));
    EXPECT_EQ(exporter->nibName(), QStringLiteral("ExporterSheet"));
    EXPECT_EQ(plain.nibName(), QStringLiteral("PlainSheet"));
    for (DSStatDocumentSheetDelegate *sheet : document->sheet_delegates()) {
        EXPECT_EQ(sheet->document(), document.get());
        EXPECT_TRUE(sheet->sheet()) << sheet->className().toStdString();
    }
    // Every sheet of the document has its controller, of its class.
    for (const auto &[property, className] : DSStatDocumentWindow::sheetDelegateInfo()) {
        DSStatDocumentSheetDelegate *sheet = document->sheetDelegate(property);
        ASSERT_TRUE(sheet) << property.toStdString();
        EXPECT_EQ(sheet->className(), className) << property.toStdString();
    }
    EXPECT_EQ(document->sheetDelegate(QStringLiteral("stacked_table_sheet_delegate"))->nibName(),
              QStringLiteral("StackedTableSheet"));
    ASSERT_TRUE(document->sheetDelegate(QStringLiteral("recode_variable_sheet_delegate")));
    EXPECT_EQ(document->sheetDelegate(QStringLiteral("recode_variable_sheet_delegate"))->nibName(),
              QStringLiteral("RecodeVariableSheet"));
}

TEST_F(SheetTest, ASecondSheetBeepsAndOpensNoGroup)
{
    plain.showSheet(document->windowForSheet());
    ASSERT_TRUE(plain.isShown());
    EXPECT_TRUE(plain.sheet()->isVisible());
    EXPECT_EQ(plain.sheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(document->attached_sheet(), &plain);
    // Showing the sheet opened one undo group, which stays open until the sheet is cancelled or
    // saved.
    EXPECT_EQ(context->undoManager()->groupingLevel(), 1);

    auto *exporter = document->exporter_sheet_delegate();
    exporter->showSheet(document->windowForSheet());
    // The refused sheet must leave everything as it was: one beep, no window, and the level still
    // 1 instead of 2.
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(exporter->isShown());
    EXPECT_FALSE(exporter->sheet()->isVisible());
    EXPECT_EQ(context->undoManager()->groupingLevel(), 1);
    // The refused sheet's cancel must not end the group of the one that is up.
    exporter->closeSheet(nullptr);
    exporter->saveSheet(nullptr);
    EXPECT_EQ(context->undoManager()->groupingLevel(), 1);
    EXPECT_TRUE(plain.isShown());

    plain.closeSheet(nullptr);
    EXPECT_FALSE(plain.sheet()->isVisible());
    EXPECT_EQ(document->attached_sheet(), nullptr);
    EXPECT_EQ(context->undoManager()->groupingLevel(), 0);
}

TEST_F(SheetTest, CancellingRevertsExactlyTheSheetsChanges)
{
    // An earlier undo step, there to be lost if cancelling undoes too much.
    rename(QStringLiteral("Before"));
    ASSERT_TRUE(context->undoManager()->canUndo());

    struct Case
    {
        const char *name;
        bool changeInside;
    };
    // The empty sheet is the delicate case: with nothing in its group, an undo on cancel could
    // take back the rename to "Before" instead.
    for (const Case c : {Case{"an empty sheet", false}, Case{"a sheet that renamed", true}}) {
        SCOPED_TRACE(c.name);
        plain.showSheet(document->windowForSheet());
        if (c.changeInside)
            rename(QStringLiteral("Inside"));
        // Escape cancels, as the Cancel button would.
        QTest::keyClick(plain.sheet(), Qt::Key_Escape);
        EXPECT_FALSE(plain.isShown());
        EXPECT_EQ(table->name(), QStringLiteral("Before"));
        EXPECT_TRUE(context->undoManager()->canUndo());
    }
    // A single undo must reach the first name, which shows that neither cancelled sheet left a
    // step behind.
    document->undo();
    EXPECT_EQ(table->name(), QStringLiteral("New Table"));
}

TEST_F(SheetTest, ASavedSheetIsOneUndoStep)
{
    plain.showSheet(document->windowForSheet());
    rename(QStringLiteral("First"));
    // Left unprocessed on purpose: saving has to bring the pending change into the group before
    // closing it, or one undo would not take back both renames.
    table->setName(QStringLiteral("Second"));  // still pending when saved
    plain.saveSheet(nullptr);
    EXPECT_FALSE(plain.sheet()->isVisible());
    EXPECT_EQ(table->name(), QStringLiteral("Second"));
    document->undo();
    EXPECT_EQ(table->name(), QStringLiteral("New Table"));
    EXPECT_FALSE(context->undoManager()->canUndo());
}

TEST_F(SheetTest, TheProgressBarFollowsTheRunAndEveryEndingAbortsIt)
{
    auto *sheet = dynamic_cast<DSDataImporterSheetDelegate *>(document->data_importer_sheet_delegate());
    ASSERT_TRUE(sheet);
    auto run = std::make_shared<DSImportRun>(std::make_shared<SlowFakeImporter>(QStringList{}, nullptr));
    run->importer()->setAsyncProgress(0.25);
    sheet->setImporter(run);
    sheet->showSheet(document->windowForSheet());
    ASSERT_TRUE(sheet->isShown());
    // Progress is shown in thousandths, so 0.25 reads as 250. It was set before the sheet opened
    // and must be there at once; later values arrive through the event loop and are waited for.
    EXPECT_EQ(sheet->progress_bar()->value(), 250);
    run->importer()->setAsyncProgress(0.6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->progress_bar()->value() == 600; }))
        << sheet->progress_bar()->value();
    keepPicture(sheet->sheet(), QStringLiteral("import_progress_sheet.png"));
    run->importer()->setAsyncProgressIsIndeterminate(true);
    // A maximum of 0 is how QProgressBar shows a busy bar without a percentage.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->progress_bar()->maximum() == 0; }));

    sheet->saveSheet(nullptr);
    // The test's own shared pointer keeps the run alive to be asked, although the sheet has let go
    // of it.
    EXPECT_TRUE(run->asyncAbort());
    EXPECT_EQ(sheet->importer(), nullptr);
}

} // namespace
