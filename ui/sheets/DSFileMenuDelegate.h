#pragma once

#include "ui/document/DSDocumentContextPointer.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <optional>

class DSDocumentContext;
class QFileDialog;
class QMenu;
class QWidget;

// The File menu's import commands. The class side gives the importable
// file extensions as the panels list them (from the registered importers,
// import/ds_register_importer_classes.h) and how titles phrase them, and it
// runs the open panels (each with its title, accepted types and the
// document's accessory view). An instance serves one document's menu: it
// keeps the import items' titles and enabled state current and turns each
// command into a panel, an importer and the document's beginImport() at
// index 0.
//
// Main thread only.
class DSFileMenuDelegate : public QObject
{
    Q_OBJECT

public:
    explicit DSFileMenuDelegate(QObject *parent = nullptr);

    // The extension lists, lower case, in the order panels show them: every
    // importer's in registration order, and each group's (DSImportGroup) as
    // its menu item's panel offers them.
    static const QStringList &supportedFileExtensions();
    static const QStringList &delimitedTextExtensions();
    static const QStringList &spreadsheetExtensions();
    static const QStringList &rExtensions();
    static const QStringList &databaseFileExtensions();
    static const QStringList &statisticalPackageExtensions();

    // ".a", ".a or .b", ".a, .b, or .c"; empty for no extension.
    static QString phraseForExtensions(const QStringList &extensions);
    // "Import kind (phrase)", or "Import kind" when the phrase is empty.
    static QString titleForImporting(const QString &kind, const QStringList &extensions);
    // Each extension, its upper-case form, and its importer's other
    // spelling ("RData" after "rdata"): the types a panel accepts. None for
    // none.
    static std::optional<QStringList> allExtensionsForExtensions(const std::optional<QStringList> &extensions);
    static QStringList allSupportedFileExtensions();
    // A panel's name filters for the types: one per format the types hold
    // (delimited text, spreadsheets, SQLite, Access and dBase, the
    // statistical packages' data, R, Ostrel documents), after "All readable
    // files" with every type when they hold more than one format.
    static QStringList nameFiltersForTypes(const QStringList &types);

    // Runs the panel modally with the title, accepting only files of the
    // types when there are any, never directories, one file or several, the
    // accessory (may be null; it is handed back to its owner afterwards)
    // below the file list. The chosen files, or an empty list when the
    // panel was cancelled.
    static QList<QUrl> chooseFiles(QFileDialog *panel, bool multiple, const std::optional<QStringList> &types,
                                   const QString &title, QWidget *accessory = nullptr);

    // The choosers, each on a new panel; an empty list when cancelled.
    static QList<QUrl> chooseCSVForDocument(DSDocumentContext *document, bool multiple);
    static QList<QUrl> chooseOtherDelimitedForDocument(DSDocumentContext *document, bool multiple);
    static QList<QUrl> chooseSpreadsheetForDocument(DSDocumentContext *document, bool multiple);
    static QList<QUrl> chooseRDataForDocument(DSDocumentContext *document, bool multiple);
    static QList<QUrl> chooseSQLiteForDocument(DSDocumentContext *document, bool multiple);
    static QList<QUrl> chooseDatabaseFileForDocument(DSDocumentContext *document, bool multiple);
    static QList<QUrl> chooseBinaryDataForDocument(DSDocumentContext *document, bool multiple);
    static QList<QUrl> chooseAnyForDocument(DSDocumentContext *document, bool multiple);

    // The delimiter the document's delimited-text accessory names: the
    // selected choice's character code, or for the typed choice the first
    // character of its field (a space when the field is empty).
    static qint64 delimiterForDocument(DSDocumentContext *document);

    // The document whose window holds the menu (not owned).
    DSDocumentContext *document() const;
    void setDocument(DSDocumentContext *document);

    // Adds the import items to the menu (objects named after their actions,
    // "importCSV", ...; separators with data 1 and 2) and keeps them current
    // whenever the menu is about to show.
    void addImportItems(QMenu *menu);

    // The menu actions. Each panel allows several files; a cancelled panel
    // imports nothing.
    void importCSV();
    void importOtherDelimited();
    void importSpreadsheet();
    void importRData();
    void importSQLite();
    void importDatabaseFile();
    void importBinaryData();
    void importDatabase();
    void importSAS7BDAT();
    void importStataDictionary();
    void importCommands();

    // Import items are enabled only while the document runs no tutorial and
    // its window shows no sheet; sets the titles that name formats and shows
    // every import item.
    void menuNeedsUpdate(QMenu *menu);

private:
    void beginImport(const QString &className, const QList<QUrl> &urls);
    void showSheet(const QString &property);
    // The submenu "Import From Recent Server" of the recent database
    // connections ("recent_database_menu").
    void addRecentDatabaseMenu(QMenu *menu);

    DSDocumentContextPointer m_document;
};
