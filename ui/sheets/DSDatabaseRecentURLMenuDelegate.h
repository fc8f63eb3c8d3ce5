#pragma once

#include "ui/document/DSDocumentContextPointer.h"

#include <QObject>
#include <QUrl>

class DSDocumentContext;
class QAction;
class QMenu;

// The menu of recent database connections ("recent_database_urls"): one
// item per connection, titled "user@host:port (MySQL)" (the port only when
// it is not the standard one), that reopens the import sheet preloaded with
// it; then a separator and "Clear Menu". The stored connections never hold
// a password.
//
// Main thread only. The document is not owned.
class DSDatabaseRecentURLMenuDelegate : public QObject
{
public:
    explicit DSDatabaseRecentURLMenuDelegate(DSDocumentContext *document, QObject *parent = nullptr);

    // Rebuilds the menu from the stored list.
    void menuNeedsUpdate(QMenu *menu);
    static QString friendlyNameForURL(const QUrl &url);
    // Shows the document's database import sheet preloaded with the item's
    // URL; nothing without a document.
    void openRecentDatabaseURL(QAction *item);
    // Stores an empty list.
    void clearRecentMenu();

private:
    DSDocumentContextPointer m_document;
};
