#pragma once
// The fixture of the tests on a shown document window: numbers written in
// US English, a new document's window shown on a Host of the test's, its
// store's context and its active table; after the test the document is
// closed and the locale put back.
#include "sheet_test_support.h"

#include "model/DSDataTable.h"
#include "platform/store/DSManagedObjectContext.h"
#include "ui/window/DSStatDocumentWindow.h"

#include <QLocale>

#include <memory>

template <class Host = FakeHost>
class ShownDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        document = showNewDocumentWindow(&host);
        ASSERT_TRUE(document);
        context = document->managedObjectContext();
        table = ds_object_cast<DSDataTable>(document->active_table());
    }

    void TearDown() override
    {
        document.reset();
        QLocale::setDefault(QLocale::system());
    }

    Host host;
    std::unique_ptr<DSStatDocumentWindow> document;
    DSManagedObjectContext *context = nullptr;
    DSDataTable *table = nullptr;
};
