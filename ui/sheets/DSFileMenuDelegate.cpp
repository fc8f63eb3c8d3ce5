/*
 * Turns the File menu's import commands into running imports. Some commands run a modal file panel
 * and pass its URLs to beginImport(), which builds an importer by class name and hands it to the
 * document; others open one of the document's sheets. Panel titles, accepted types and name
 * filters draw on the extensions of the registered importers, so a new importer shows up in them
 * without a second list. addImportItems() builds the menu from a table, and menuNeedsUpdate()
 * later finds the items again by object name or title, so those strings tie the two together.
 */
#include "ui/sheets/DSFileMenuDelegate.h"

#include "import/DSDataImporterCSV.h"
#include "import/ds_register_importer_classes.h"
#include "model/DSImporterInfo.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/sheets/DSDatabaseRecentURLMenuDelegate.h"
#include "ui/sheets/DSImportDatabaseSheetDelegate.h"
#include "ui/sheets/DSStatDocumentSheetDelegate.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace {

// Separators tagged 1 and 2 set the import items apart.
constexpr int k_firstSeparatorTag = 1;
// Zero is not free for a further tag: menuNeedsUpdate() uses it for items that are not separators.
constexpr int k_secondSeparatorTag = 2;

// The import items in menu order: object (action) name and first title.
// A null name stands for a separator of the tag.
struct ImportItem
{
    // Becomes the action's object name, which menuNeedsUpdate() compares with its literals and
    // with k_alwaysShown, so a rename has to be made in all three places.
    const char *name;
    // Shown until the first update; menuNeedsUpdate() then replaces some titles, such as "Import
    // Database File..." with "Import DBF or Access Database...". It must start with "Import ", or
    // the item is never enabled or disabled.
    const char *title;
    // Null for separators, which addImportItems() handles before it would connect an action.
    void (DSFileMenuDelegate::*action)();
    int separatorTag;
};

// addImportItems() walks this table from top to bottom, so a row's place here is its place in the
// menu.
const ImportItem k_importItems[] = {
    {nullptr, nullptr, nullptr, k_firstSeparatorTag},
    {"importCSV", "Import Comma- or Tab-Separated Values...", &DSFileMenuDelegate::importCSV, 0},
    {"importOtherDelimited", "Import Delimiter-Separated File...", &DSFileMenuDelegate::importOtherDelimited, 0},
    {"importSpreadsheet", "Import Excel or Numbers Spreadsheet...", &DSFileMenuDelegate::importSpreadsheet, 0},
    {"importRData", "Import R Workspace or Single Object...", &DSFileMenuDelegate::importRData, 0},
    {"importSQLite", "Import SQLite Database...", &DSFileMenuDelegate::importSQLite, 0},
    {"importDatabaseFile", "Import Database File...", &DSFileMenuDelegate::importDatabaseFile, 0},
    {"importBinaryData", "Import Stata or SPSS Data File...", &DSFileMenuDelegate::importBinaryData, 0},
    {"importSAS7BDAT", "Import SAS Binary File...", &DSFileMenuDelegate::importSAS7BDAT, 0},
    {nullptr, nullptr, nullptr, k_secondSeparatorTag},
    {"importDatabase", "Import From Server...", &DSFileMenuDelegate::importDatabase, 0},
    {"importStataDictionary", "Import Text Using Stata Dictionary...", &DSFileMenuDelegate::importStataDictionary, 0},
    {"importCommands", "Import Text Using Commands...", &DSFileMenuDelegate::importCommands, 0},
};

// The items every update shows, by action name.
const char *const k_alwaysShown[] = {"importDatabaseFile", "importSQLite",          "importRData",
                                     "importDatabase",     "importBinaryData",      "importSAS7BDAT",
                                     "importStataDictionary", "importCommands"};

// Whether a group's extensions are all of them, or only those its menu
// item's panel offers.
enum ExtensionsOffered { AnyPanel, OnGroupPanel };

// The extensions of the group's importers in its panel's order: by rank,
// then as registered.
QStringList extensionsOfGroup(DSImportGroup group, ExtensionsOffered offered)
{
    // Points at the registry's own entries instead of copying them, so ds_importer_infos() has to
    // return a list that outlives this call.
    QList<const DSImportedFileType *> files;
    for (const DSImporterInfo &importer : ds_importer_infos())
        if (importer.group == group)
            for (const DSImportedFileType &file : importer.fileTypes)
                if (file.onGroupPanel || offered == AnyPanel)
                    files << &file;
    // The sort must be stable for equal ranks to keep registration order: a, b and c with ranks 2,
    // 1 and 1 come out as b, c, a.
    std::stable_sort(files.begin(), files.end(), [](const DSImportedFileType *a, const DSImportedFileType *b) {
        return a->panelRank < b->panelRank;
    });
    QStringList extensions;
    for (const DSImportedFileType *file : files)
        extensions << QString::fromLatin1(file->extension);
    return extensions;
}

// The mixed-case spelling of the extension an importer accepts besides
// lower and upper case, or null.
const char *otherSpellingOf(const QString &extension)
{
    // The first importer that knows the extension decides, even when it has no other spelling;
    // later importers are then not asked.
    for (const DSImporterInfo &importer : ds_importer_infos())
        if (const DSImportedFileType *file = importer.fileTypeOf(extension))
            return file->otherSpelling;
    return nullptr;
}

QString joined(const QStringList &words, const QString &separator)
{
    return words.join(separator);
}

// The document's fixed parts: none without a document.
const DSStatDocumentOutlets &partsOf(const DSDocumentContext *document)
{
    // A static empty set lets the function return a reference in both cases, so choosers can read
    // an accessory without testing for a document first.
    static const DSStatDocumentOutlets none{};
    return document ? document->outlets() : none;
}

// A new panel of its own for one chooser.
QList<QUrl> runChooser(DSDocumentContext *document, bool multiple, const std::optional<QStringList> &types,
                       const QString &title, QWidget *accessory)
{
    QWidget *parent = document ? document->document_window() : nullptr;
    // The window is the panel's parent for placement and modality, but the panel is deleted on
    // return. chooseFiles() has taken the accessory out again by then; otherwise it would be
    // deleted along with the panel.
    auto panel = std::make_unique<QFileDialog>(parent);
    panel->setObjectName(QStringLiteral("import_panel"));
    return DSFileMenuDelegate::chooseFiles(panel.get(), multiple, types, title, accessory);
}

} // namespace

DSDocumentContext *DSFileMenuDelegate::document() const
{
    return m_document;
}

// Leaves the menu as it is; the enabled states follow when the menu is next about to show.
void DSFileMenuDelegate::setDocument(DSDocumentContext *document)
{
    m_document = document;
}

DSFileMenuDelegate::DSFileMenuDelegate(QObject *parent) : QObject(parent)
{
}

const QStringList &DSFileMenuDelegate::supportedFileExtensions()
{
    // Built on the first call and kept, so it reflects the registry as it stood then. An extension
    // that two importers declare appears twice.
    static const QStringList list = [] {
        QStringList extensions;
        for (const DSImporterInfo &importer : ds_importer_infos())
            for (const DSImportedFileType &file : importer.fileTypes)
                extensions << QString::fromLatin1(file.extension);
        return extensions;
    }();
    return list;
}

const QStringList &DSFileMenuDelegate::delimitedTextExtensions()
{
    // OnGroupPanel drops the extensions an importer reads but does not offer on this item's panel.
    // Like the group lists below, it is computed once, on first use.
    static const QStringList list = extensionsOfGroup(DSImportGroup::DelimitedText, OnGroupPanel);
    return list;
}

const QStringList &DSFileMenuDelegate::spreadsheetExtensions()
{
    static const QStringList list = extensionsOfGroup(DSImportGroup::Spreadsheet, OnGroupPanel);
    return list;
}

const QStringList &DSFileMenuDelegate::rExtensions()
{
    static const QStringList list = extensionsOfGroup(DSImportGroup::R, OnGroupPanel);
    return list;
}

const QStringList &DSFileMenuDelegate::databaseFileExtensions()
{
    static const QStringList list = extensionsOfGroup(DSImportGroup::DatabaseFile, OnGroupPanel);
    return list;
}

const QStringList &DSFileMenuDelegate::statisticalPackageExtensions()
{
    static const QStringList list = extensionsOfGroup(DSImportGroup::StatisticalPackage, OnGroupPanel);
    return list;
}

QString DSFileMenuDelegate::phraseForExtensions(const QStringList &extensions)
{
    if (extensions.isEmpty())
        return QString();
    if (extensions.size() == 1)
        return QStringLiteral(".%1").arg(extensions[0]);
    if (extensions.size() == 2)
        return QStringLiteral(".%1 or .%2").arg(extensions[0], extensions[1]);
    QString phrase;
    // Handles all but the last extension, which gets the "or": csv, tsv and txt give ".csv, .tsv,
    // " from the loop and then "or .txt".
    for (qsizetype i = 0; i + 1 < extensions.size(); ++i)
        phrase += QStringLiteral(".%1, ").arg(extensions[i]);
    return phrase + QStringLiteral("or .%1").arg(extensions.last());
}

QString DSFileMenuDelegate::titleForImporting(const QString &kind, const QStringList &extensions)
{
    const QString phrase = phraseForExtensions(extensions);
    // Kind and phrase go into one arg() call, so a percent sequence inside the kind is not taken
    // for the phrase's place.
    return phrase.isEmpty() ? QStringLiteral("Import %1").arg(kind)
                            : QStringLiteral("Import %1 (%2)").arg(kind, phrase);
}

std::optional<QStringList> DSFileMenuDelegate::allExtensionsForExtensions(const std::optional<QStringList> &extensions)
{
    // No value means that any file may be chosen, which differs from an empty list, so it is
    // passed through instead of becoming one.
    if (!extensions)
        return std::nullopt;
    QStringList all;
    for (const QString &extension : *extensions) {
        // The given spelling stays first. "csv" yields "csv" and "CSV", plus a third entry only if
        // its importer names another spelling.
        all << extension << extension.toUpper();
        if (const char *other = otherSpellingOf(extension))
            all << QString::fromLatin1(other);
    }
    return all;
}

QStringList DSFileMenuDelegate::allSupportedFileExtensions()
{
    // The list converts to an optional that holds a value even when the list is empty, so there is
    // a result to dereference.
    return *allExtensionsForExtensions(supportedFileExtensions());
}

QStringList DSFileMenuDelegate::nameFiltersForTypes(const QStringList &types)
{
    struct Format
    {
        const char *name;
        QStringList extensions;
    };
    // AnyPanel is used because the types may come from the general panel, which also accepts
    // extensions that a group's own panel leaves out.
    static const Format formats[] = {
        {"Ostrel documents", {"ostrel", "ostrel-ro"}},
        {"Delimited text", extensionsOfGroup(DSImportGroup::DelimitedText, AnyPanel)},
        {"Excel and Numbers spreadsheets", extensionsOfGroup(DSImportGroup::Spreadsheet, AnyPanel)},
        {"SQLite databases", extensionsOfGroup(DSImportGroup::SQLite, AnyPanel)},
        {"Access and dBase databases", extensionsOfGroup(DSImportGroup::DatabaseFile, AnyPanel)},
        {"Stata, SPSS and SAS data", extensionsOfGroup(DSImportGroup::StatisticalPackage, AnyPanel)},
        {"R workspaces and objects", extensionsOfGroup(DSImportGroup::R, AnyPanel)},
    };
    const auto patterns = [](const QStringList &extensions) {
        QStringList globs;
        for (const QString &extension : extensions)
            globs << QStringLiteral("*.%1").arg(extension);
        return globs.join(QLatin1Char(' '));
    };
    QStringList filters;
    for (const Format &format : formats) {
        QStringList own;
        // The comparison is in lower case, but the type keeps its spelling in the pattern: "csv"
        // and "CSV" both land in delimited text, if that group has csv, and give "Delimited text
        // (*.csv *.CSV)".
        for (const QString &type : types)
            if (format.extensions.contains(type.toLower()))
                own << type;
        if (!own.isEmpty())
            filters << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(format.name), patterns(own));
    }
    // Qt starts on the first filter, so a mixed panel opens with every accepted file visible. With
    // a single format the combined entry would only repeat it. A type that no format lists appears
    // in this combined entry alone.
    if (filters.size() > 1)
        filters.prepend(QStringLiteral("All readable files (%1)").arg(patterns(types)));
    return filters;
}

QList<QUrl> DSFileMenuDelegate::chooseFiles(QFileDialog *panel, bool multiple, const std::optional<QStringList> &types,
                                            const QString &title, QWidget *accessory)
{
    // The accessory goes into Qt's own panel layout, under the file list.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowTitle(title);
    panel->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    // Without types no filter is set, and the panel lists files whatever their extension.
    if (types)
        panel->setNameFilters(nameFiltersForTypes(*types));
    // Adding the accessory to the panel's layout changes its parent, so the old one is noted
    // first. The QPointer turns null if that parent is destroyed while the panel runs.
    QPointer<QWidget> owner = accessory ? accessory->parentWidget() : nullptr;
    if (auto *layout = qobject_cast<QGridLayout *>(panel->layout()); layout && accessory) {
        // Rows count from zero, so rowCount() names the first row after the existing ones: with
        // rows 0 to 3 the accessory goes into row 4, across all columns.
        layout->addWidget(accessory, layout->rowCount(), 0, 1, layout->columnCount());
        accessory->show();
    }
    const bool chosen = panel->exec() == QDialog::Accepted;
    // Done whether the panel was accepted or cancelled, and before the caller deletes the panel,
    // which would delete a child accessory too. The controls keep their settings, which
    // delimiterForDocument() reads afterwards.
    if (accessory) {
        accessory->hide();
        accessory->setParent(owner);
    }
    // A cancelled panel can still have a file highlighted, so the result code decides, not the
    // selection.
    return chosen ? panel->selectedUrls() : QList<QUrl>();
}

QList<QUrl> DSFileMenuDelegate::chooseCSVForDocument(DSDocumentContext *document, bool multiple)
{
    // The accepted types include the upper-case and other spellings, while the title is phrased
    // from the plain list, so each extension is named there once.
    return runChooser(document, multiple, allExtensionsForExtensions(delimitedTextExtensions()),
                      titleForImporting(QStringLiteral("Comma- or Tab-Separated Values"), delimitedTextExtensions()),
                      partsOf(document).csvImportAccessory);
}

QList<QUrl> DSFileMenuDelegate::chooseOtherDelimitedForDocument(DSDocumentContext *document, bool multiple)
{
    // A file with a delimiter of its own can have any extension, so no types are passed and the
    // title names none.
    return runChooser(document, multiple, std::nullopt, QStringLiteral("Import Delimiter-Separated File"),
                      partsOf(document).delimitedTextImportAccessory);
}

QList<QUrl> DSFileMenuDelegate::chooseSpreadsheetForDocument(DSDocumentContext *document, bool multiple)
{
    return runChooser(document, multiple, allExtensionsForExtensions(spreadsheetExtensions()),
                      titleForImporting(QStringLiteral("Excel or Numbers Spreadsheet"), spreadsheetExtensions()),
                      partsOf(document).spreadsheetImportAccessory);
}

QList<QUrl> DSFileMenuDelegate::chooseRDataForDocument(DSDocumentContext *document, bool multiple)
{
    return runChooser(document, multiple, allExtensionsForExtensions(rExtensions()),
                      titleForImporting(QStringLiteral("R Workspace or Single Object"), rExtensions()), nullptr);
}

QList<QUrl> DSFileMenuDelegate::chooseSQLiteForDocument(DSDocumentContext *document, bool multiple)
{
    // Takes files of any extension, since no types are passed; the menu item then names the SQLite
    // importer outright.
    return runChooser(document, multiple, std::nullopt,
                      QStringLiteral("Import %1").arg(QStringLiteral("SQLite Database")), nullptr);
}

QList<QUrl> DSFileMenuDelegate::chooseDatabaseFileForDocument(DSDocumentContext *document, bool multiple)
{
    // Gives "DBF or Microsoft Access Database", to which titleForImporting() adds the extensions
    // in brackets.
    const QString kind = QStringLiteral("%1 Database").arg(joined({"DBF", "Microsoft Access"}, QStringLiteral(" or ")));
    return runChooser(document, multiple, allExtensionsForExtensions(databaseFileExtensions()),
                      titleForImporting(kind, databaseFileExtensions()), nullptr);
}

QList<QUrl> DSFileMenuDelegate::chooseBinaryDataForDocument(DSDocumentContext *document, bool multiple)
{
    return runChooser(document, multiple, allExtensionsForExtensions(statisticalPackageExtensions()),
                      titleForImporting(QStringLiteral("Stata or SPSS Data File"), statisticalPackageExtensions()),
                      nullptr);
}

QList<QUrl> DSFileMenuDelegate::chooseAnyForDocument(DSDocumentContext *document, bool multiple)
{
    // The accessory is brought up to date before the panel takes it in and shows it.
    if (document)
        document->refreshImportAccessory();
    return runChooser(document, multiple, allSupportedFileExtensions(),
                      QStringLiteral("Import %1").arg(phraseForExtensions(supportedFileExtensions())),
                      partsOf(document).generalImportAccessory);
}

qint64 DSFileMenuDelegate::delimiterForDocument(DSDocumentContext *document)
{
    // The comma stands when there is no document, no accessory or no checked button.
    qint64 tag = ',';
    const DSStatDocumentOutlets &parts = partsOf(document);
    // Each button carries its character code in the "tag" property, so a checked button tagged 9
    // makes the result a tab. Should several be checked, the last one found wins.
    if (QWidget *matrix = parts.delimitedTextImportMatrix)
        for (QAbstractButton *cell : matrix->findChildren<QAbstractButton *>())
            if (cell->isChecked())
                tag = cell->property("tag").toLongLong();
    // A tag of -1 marks the choice whose delimiter is typed into the field.
    if (tag != -1)
        return tag;
    const QLineEdit *field = parts.delimitedTextImportField;
    const QString text = field ? field->text() : QString();
    // Only the first character counts: ";|" gives 59. An empty field gives 32, the code of a
    // space.
    return text.isEmpty() ? 32 : text.at(0).unicode();
}

void DSFileMenuDelegate::addImportItems(QMenu *menu)
{
    QAction *importData = menu->addAction(QStringLiteral("Import Data..."));
    importData->setObjectName(QStringLiteral("importData"));
    // The document is looked up when the item is triggered, so one set after the menu was built is
    // used. The action goes along as the sender.
    connect(importData, &QAction::triggered, this, [this, importData] {
        if (m_document)
            m_document->importData(importData);
    });
    for (const ImportItem &item : k_importItems) {
        if (!item.name) {
            // The tag is stored as the separator's data, where menuNeedsUpdate() reads it back.
            menu->addSeparator()->setData(item.separatorTag);
            continue;
        }
        QAction *action = menu->addAction(QString::fromUtf8(item.title));
        action->setObjectName(QString::fromLatin1(item.name));
        connect(action, &QAction::triggered, this, [this, method = item.action] { (this->*method)(); });
        // Called inside the loop so that the recent servers come directly below "Import From
        // Server...".
        if (action->objectName() == QLatin1String("importDatabase"))
            addRecentDatabaseMenu(menu);
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

void DSFileMenuDelegate::beginImport(const QString &className, const QList<QUrl> &urls)
{
    // The chooser runs as an argument of this call, so the panel has already closed here. An empty
    // list means it was cancelled.
    if (urls.isEmpty() || !m_document)
        return;
    std::shared_ptr<DSDataImporter> importer = DSDataImporter::importerForClassName(className, urls);
    // Applies when the importer itself is the CSV one, the class importOtherDelimited() asks for
    // by name. The cast also yields null for a null importer, which is passed on unchanged.
    if (auto *csv = dynamic_cast<DSDataImporterCSV *>(importer.get()))
        csv->setDelimiter(delimiterForDocument(m_document));
    m_document->beginImport(std::move(importer), 0);
}

void DSFileMenuDelegate::importCSV()
{
    // The commands that name DSDataImporterMultiple leave the choice of format to it, whereas
    // importOtherDelimited() and importSQLite() fix the format by class name.
    beginImport(QStringLiteral("DSDataImporterMultiple"), chooseCSVForDocument(m_document, true));
}

void DSFileMenuDelegate::importOtherDelimited()
{
    beginImport(QStringLiteral("DSDataImporterCSV"), chooseOtherDelimitedForDocument(m_document, true));
}

void DSFileMenuDelegate::importSpreadsheet()
{
    beginImport(QStringLiteral("DSDataImporterMultiple"), chooseSpreadsheetForDocument(m_document, true));
}

void DSFileMenuDelegate::importRData()
{
    beginImport(QStringLiteral("DSDataImporterMultiple"), chooseRDataForDocument(m_document, true));
}

void DSFileMenuDelegate::importSQLite()
{
    beginImport(QStringLiteral("DSDataImporterSQLite"), chooseSQLiteForDocument(m_document, true));
}

void DSFileMenuDelegate::importDatabaseFile()
{
    beginImport(QStringLiteral("DSDataImporterMultiple"), chooseDatabaseFileForDocument(m_document, true));
}

void DSFileMenuDelegate::importBinaryData()
{
    beginImport(QStringLiteral("DSDataImporterMultiple"), chooseBinaryDataForDocument(m_document, true));
}

void DSFileMenuDelegate::showSheet(const QString &property)
{
    // Without a document nothing happens, not even a beep; the beep is for a document that has no
    // sheet delegate under this name.
    if (!m_document)
        return;
    if (DSStatDocumentSheetDelegate *sheet = m_document->sheetDelegate(property))
        sheet->showSheet(m_document->windowForSheet());
    else
        m_document->beep();
}

// The URL must be cleared before showSheet(), because the sheet hands its stored URL to the first
// step on opening.
void DSFileMenuDelegate::importDatabase()
{
    // The File menu's command starts from no connection; a recent one
    // comes from the recent-connections menu.
    if (auto *sheet = m_document ? dynamic_cast<DSImportDatabaseSheetDelegate *>(m_document->sheetDelegate(
                                       QStringLiteral("import_database_sheet_delegate")))
                                 : nullptr)
        sheet->setServer_url(QUrl());
    showSheet(QStringLiteral("import_database_sheet_delegate"));
}

void DSFileMenuDelegate::addRecentDatabaseMenu(QMenu *menu)
{
    // Receives the document held at this moment, so setDocument() has to come before
    // addImportItems() for the recent servers to work on it. Being a child of this object, it
    // lives as long as the menu delegate.
    auto *recents = new DSDatabaseRecentURLMenuDelegate(m_document, this);
    QMenu *submenu = menu->addMenu(QStringLiteral("Import From Recent Server"));
    submenu->setObjectName(QStringLiteral("recent_database_menu"));
    submenu->menuAction()->setObjectName(QStringLiteral("importRecentDatabase"));
    // Fills the submenu once now, so it has its entries before it first opens; each later opening
    // fills it again.
    recents->menuNeedsUpdate(submenu);
    connect(submenu, &QMenu::aboutToShow, recents, [recents, submenu] { recents->menuNeedsUpdate(submenu); });
}

void DSFileMenuDelegate::importSAS7BDAT()
{
    showSheet(QStringLiteral("import_sas_binary_sheet_delegate"));
}

void DSFileMenuDelegate::importStataDictionary()
{
    showSheet(QStringLiteral("import_stata_dictionary_sheet_delegate"));
}

void DSFileMenuDelegate::importCommands()
{
    showSheet(QStringLiteral("import_spss_dictionary_sheet_delegate"));
}

void DSFileMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // A missing document, an open sheet or a running tutorial each disable the import items.
    const bool canImport = m_document && !m_document->attached_sheet() && !m_document->isTutorialRunning();
    for (QAction *item : menu->actions()) {
        const QString name = item->objectName();
        // Matching by title also covers "Import Data..." and the recent servers' submenu. The
        // titles set below keep the prefix, so the next update still finds the items.
        if (item->text().startsWith(QLatin1String("Import ")))
            item->setEnabled(canImport);
        if (name == QLatin1String("importDatabaseFile"))
            item->setText(
                QStringLiteral("Import %1 Database...").arg(joined({"DBF", "Access"}, QStringLiteral(" or "))));
        else if (name == QLatin1String("importDatabase"))
            item->setText(
                QStringLiteral("Import From %1 Server...").arg(joined({"MySQL", "PostgreSQL"}, QStringLiteral(" or "))));
        else if (name == QLatin1String("importBinaryData")) {
            item->setText(QStringLiteral("Import Stata or SPSS Data File..."));
            item->setToolTip(
                QStringLiteral("Supported formats: %1").arg(joined({"DTA", "SAV", "POR"}, QStringLiteral(", "))));
        } else if (name == QLatin1String("importCommands"))
            item->setText(QStringLiteral("Import Text Using SAS or SPSS Commands..."));
        // Other items may hold data for their own use, so only a separator's is read; 0 matches
        // neither tag.
        const int tag = item->isSeparator() ? item->data().toInt() : 0;
        // The submenu is matched by title because its object name is not in k_alwaysShown. Items
        // that match nothing here, such as importCSV, keep the visibility they have.
        if (tag == k_firstSeparatorTag || tag == k_secondSeparatorTag ||
            item->text().compare(QLatin1String("Import From Recent Server"), Qt::CaseInsensitive) == 0 ||
            std::any_of(std::begin(k_alwaysShown), std::end(k_alwaysShown),
                        [&](const char *shown) { return name == QLatin1String(shown); }))
            item->setVisible(true);
    }
}
