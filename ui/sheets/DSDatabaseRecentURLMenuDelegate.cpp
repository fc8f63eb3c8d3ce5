/*
 * Builds the recent-connections menu from the user defaults each time it is needed. Each item
 * carries its URL as data, and triggering it passes that URL to the document's import sheet. The
 * stored list is the one source: clearing changes it, not a menu already built.
 */
#include "ui/sheets/DSDatabaseRecentURLMenuDelegate.h"

#include "database/ds_database_url.h"
#include "model/DSUserDefaults.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"

#include <QAction>
#include <QMenu>

namespace {

const QString k_recents = QStringLiteral("recent_database_urls");

} // namespace

DSDatabaseRecentURLMenuDelegate::DSDatabaseRecentURLMenuDelegate(DSDocumentContext *document, QObject *parent)
    : QObject(parent), m_document(document)
{
}

QString DSDatabaseRecentURLMenuDelegate::friendlyNameForURL(const QUrl &url)
{
    return ds_friendly_name_for_database_url(url);
}

void DSDatabaseRecentURLMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // Clearing deletes the actions the menu owns and their connections with them, so repeated
    // rebuilds do not stack up handlers.
    menu->clear();
    const QVariantList recents = DSUserDefaults::standardUserDefaults().arrayForKey(k_recents).value_or(QVariantList());
    for (const QVariant &entry : recents) {
        const QUrl url(entry.toString());
        QAction *item = menu->addAction(friendlyNameForURL(url));
        item->setData(url);
        QObject::connect(item, &QAction::triggered, this, [this, item] { openRecentDatabaseURL(item); });
    }
    if (!recents.isEmpty())
        menu->addSeparator();
    QAction *clear = menu->addAction(QStringLiteral("Clear Menu"));
    clear->setObjectName(QStringLiteral("clearRecentMenu"));
    clear->setEnabled(!recents.isEmpty());
    if (!recents.isEmpty())
        QObject::connect(clear, &QAction::triggered, this, [this] { clearRecentMenu(); });
}

void DSDatabaseRecentURLMenuDelegate::openRecentDatabaseURL(QAction *item)
{
    if (!m_document)
        return;
    auto *sheet = dynamic_cast<DSImportDatabaseSheetDelegate *>(
        m_document->sheetDelegate(QStringLiteral("import_database_sheet_delegate")));
    // The cast gives null both for a missing delegate and for one of another type; either way the
    // user hears a beep.
    if (!sheet) {
        m_document->beep();
        return;
    }
    // The URL is set before the sheet is shown, so that it opens already filled in.
    sheet->setServer_url(item->data().toUrl());
    sheet->showSheet(m_document->windowForSheet());
}

void DSDatabaseRecentURLMenuDelegate::clearRecentMenu()
{
    // The menu shows the empty list at its next menuNeedsUpdate().
    DSUserDefaults::standardUserDefaults().setObject(QVariantList(), k_recents);
}
