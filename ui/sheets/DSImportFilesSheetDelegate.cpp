/*
 * Holds what the import sheets share: finding the widgets, choosing files, checking them and
 * handing an importer to the document. A button click reaches the subclass's override, which calls
 * back into chooseDataFiles() or chooseDescriptionFile() with its own file types and title. The
 * data files are kept as a URL list beside a text for display, while the describing file is kept
 * only as its field's text. connectControls() must run before the fields can show or keep
 * anything.
 */
#include "ui/sheets/DSImportFilesSheetDelegate.h"

#include "model/DSDataImporter.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/ds_nib_outlets.h"
#include "ui/sheets/DSFileMenuDelegate.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QList<QUrl> DSImportFilesSheetDelegate::chooseWithPanel(QWidget *parent, bool multiple,
                                                        const std::optional<QStringList> &types, const QString &title)
{
    // The panel lives on the stack and is gone when this returns; only the URLs leave.
    QFileDialog panel(parent);
    panel.setObjectName(QStringLiteral("import_panel"));
    return DSFileMenuDelegate::chooseFiles(&panel, multiple, types, title);
}

// The text is for display, and the import reads m_dataURLArray instead, so shortening it loses no
// file. It is empty only for an empty list, which lets refreshView() test the field to see whether
// data files were chosen.
QString DSImportFilesSheetDelegate::textForDataFiles(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return QString();
    if (urls.size() == 1)
        return urls.first().toString();
    return QStringLiteral("%1 and %2 more").arg(urls.first().toString()).arg(urls.size() - 1);
}

DSImportFilesSheetDelegate::Outlets DSImportFilesSheetDelegate::bind(const QObjectList &objects,
                                                                   const QString &descriptionField)
{
    // Only the describing field's name varies between sheets. Its toLatin1() temporary lives until
    // the end of the full expression, so the pointer from constData() stays valid during the call.
    return {
        .dataFileTextField = ds_bind_outlet<QLineEdit>(objects, "data_file_text_field"),
        .chooseDataButton = ds_bind_outlet<QPushButton>(objects, "choose_data_button"),
        .step2Label = ds_bind_outlet<QLabel>(objects, "step2_label"),
        .step2Instructions = ds_bind_outlet<QLabel>(objects, "step2_instructions"),
        .descriptionTextField = ds_bind_outlet<QLineEdit>(objects, descriptionField.toLatin1().constData()),
        .chooseDictionaryButton = ds_bind_outlet<QPushButton>(objects, "choose_dictionary_button"),
        .cancelButton = ds_bind_outlet<QPushButton>(objects, "cancel_button"),
        .beginImportButton = ds_bind_outlet<QPushButton>(objects, "begin_import_button"),
    };
}

// Run this once for each set of widgets: a second call on the same buttons would connect them
// again, and one click would then run its action twice.
void DSImportFilesSheetDelegate::connectControls(const QString &descriptionField)
{
    m_ui = bind(top_level_objects(), descriptionField);
    // Calling through a pointer to a virtual member still reaches the subclass's override, so the
    // base can connect actions it leaves pure. With this as the context object, the connection
    // ends when the delegate is destroyed.
    const auto connectButton = [this](QPushButton *button, auto action) {
        QObject::connect(button, &QPushButton::clicked, this, [this, button, action] { (this->*action)(button); });
    };
    connectButton(m_ui.chooseDataButton, &DSImportFilesSheetDelegate::chooseDataFile);
    connectButton(m_ui.chooseDictionaryButton, &DSImportFilesSheetDelegate::chooseDictionaryFile);
    connectButton(m_ui.beginImportButton, &DSImportFilesSheetDelegate::saveSheet);
    connectButton(m_ui.cancelButton, &DSImportFilesSheetDelegate::closeSheet);
}

void DSImportFilesSheetDelegate::showSheet(QWidget *window)
{
    // A refused sheet (another one is up) keeps its choices untouched.
    if (!document() || document()->attached_sheet() || isShown()) {
        // The base still gets the call and deals with the refusal itself; only the clearing below
        // is skipped.
        DSStatDocumentSheetDelegate::showSheet(window);
        return;
    }
    m_dataURLArray.clear();
    if (m_ui.dataFileTextField)
        m_ui.dataFileTextField->clear();
    if (m_ui.descriptionTextField)
        m_ui.descriptionTextField->clear();
    // Setting the controls after the clearing keeps the begin button from staying enabled by an
    // earlier showing's choices.
    refreshView(nullptr);
    DSStatDocumentSheetDelegate::showSheet(window);
}

void DSImportFilesSheetDelegate::presentError(const DSError &error)
{
    if (document())
        document()->presentError(error);
}

QList<QUrl> DSImportFilesSheetDelegate::chooseFiles(bool multiple, const std::optional<QStringList> &types,
                                                    const QString &title)
{
    // With an empty chooser the answer is the same as for a cancelled panel, so callers handle
    // both in one way.
    return m_chooser ? m_chooser(sheet(), multiple, types, title) : QList<QUrl>();
}

void DSImportFilesSheetDelegate::chooseDataFiles(const std::optional<QStringList> &types, const QString &title)
{
    const QList<QUrl> urls = chooseFiles(true, types, title);
    // The list and its text change together or not at all. The refresh below also runs after a
    // cancel, when it sets the button from unchanged fields.
    if (!urls.isEmpty()) {
        m_dataURLArray = urls;
        if (m_ui.dataFileTextField)
            m_ui.dataFileTextField->setText(textForDataFiles(urls));
    }
    refreshView(nullptr);
}

void DSImportFilesSheetDelegate::chooseDescriptionFile(const QStringList &types, const QString &title,
                                                       const std::function<bool(const QUrl &, DSError *)> &check)
{
    const QList<QUrl> chosen = chooseFiles(false, types, title);
    if (chosen.isEmpty())
        return;
    DSError error;
    // The check runs before the field is touched, so a rejected file cannot replace one accepted
    // earlier.
    if (!check(chosen.first(), &error)) {
        presentError(error);
        return;
    }
    setDescriptionURL(chosen.first());
    refreshView(nullptr);
}

// Reads back what setDescriptionURL() wrote. A missing field and an empty one both give an empty
// URL, which a subclass may take as no file chosen.
QUrl DSImportFilesSheetDelegate::descriptionURL() const
{
    const QString text = m_ui.descriptionTextField ? m_ui.descriptionTextField->text() : QString();
    return text.isEmpty() ? QUrl() : QUrl(text);
}

void DSImportFilesSheetDelegate::setDescriptionURL(const QUrl &url)
{
    if (m_ui.descriptionTextField)
        m_ui.descriptionTextField->setText(url.toString());
}

// Stops at the first file that fails, so one error is presented however many are gone. A folder
// fails isFile() too, and so does a URL that is not local, as its local path is empty. An empty
// list passes.
bool DSImportFilesSheetDelegate::dataFilesExist()
{
    for (const QUrl &url : m_dataURLArray)
        if (!QFileInfo(url.toLocalFile()).isFile()) {
            presentError(ds_make_error(4, QStringLiteral("The data file “%1” could not be found.").arg(url.fileName())));
            return false;
        }
    return true;
}

void DSImportFilesSheetDelegate::beginImport(std::shared_ptr<DSDataImporter> importer)
{
    if (!document())
        return;
    if (!document()->beginImport(std::move(importer), 0))
        document()->beep();
}

void DSImportFilesSheetDelegate::setBeginEnabled(bool enabled)
{
    if (m_ui.beginImportButton)
        m_ui.beginImportButton->setEnabled(enabled);
}
