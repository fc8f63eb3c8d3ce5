/*
 * Runs a document's sheet as one undo group, from showing to ending. showSheet() opens the group
 * and attaches the controller to the document; saveSheet() and closeSheet() settle the group and
 * finish through endSheet(), which resets the state before didEndSheet() hides the dialog. The
 * m_shown flag ties them together, since an ending is ignored once it is false. A static table
 * beside this maps class names to makers.
 */
#include "ui/sheets/DSStatDocumentSheetDelegate.h"

#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSUndoManager.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/ds_nib_outlets.h"

#include <QDialog>
#include <QHash>

namespace {

// Built on first use, so registering works whatever the order of static initialisation.
QHash<QString, DSStatDocumentSheetDelegate::Maker> &registry()
{
    static QHash<QString, DSStatDocumentSheetDelegate::Maker> makers;
    return makers;
}

DSUndoManager *undoManagerOf(DSDocumentContext *document)
{
    return document ? document->managedObjectContext()->undoManager() : nullptr;
}

} // namespace

DSStatDocumentSheetDelegate::DSStatDocumentSheetDelegate() = default;

DSStatDocumentSheetDelegate::~DSStatDocumentSheetDelegate() = default;

void DSStatDocumentSheetDelegate::registerClass(const QString &className, Maker maker)
{
    registry().insert(className, std::move(maker));
}

DSStatDocumentSheetDelegate::Maker DSStatDocumentSheetDelegate::registeredClass(const QString &className)
{
    return registry().value(className);
}

QString DSStatDocumentSheetDelegate::nibName() const
{
    // The 10 is "DS" (2) plus "Delegate" (8). The 26 characters of "DSPowerColumnSheetDelegate"
    // are cut to 18, then lose the first 2, leaving "PowerColumnSheet"; a name of 10 or fewer
    // gives an empty string.
    const QString name = className();
    return name.size() > 10 ? name.left(name.size() - 8).mid(2) : QString();
}

DSDocumentContext *DSStatDocumentSheetDelegate::document() const
{
    return m_document;
}

void DSStatDocumentSheetDelegate::setDocument(DSDocumentContext *document)
{
    m_document = document;
}

QDialog *DSStatDocumentSheetDelegate::sheet() const
{
    return m_sheet;
}

void DSStatDocumentSheetDelegate::setSheet(QDialog *sheet)
{
    m_sheet = sheet;
}

QWidget *DSStatDocumentSheetDelegate::window() const
{
    return m_sheet;
}

void DSStatDocumentSheetDelegate::didLoadNib()
{
    if (!m_sheet)
        m_sheet = ds_bind_outlet<QDialog>(top_level_objects(), "sheet");
    // Escape hides the dialog before rejected() arrives, so closeSheet() then undoes the group and
    // finds nothing left to hide.
    if (m_sheet)
        QObject::connect(m_sheet, &QDialog::rejected, this, [this] { closeSheet(m_sheet); });
    DSNibController::didLoadNib();
}

void DSStatDocumentSheetDelegate::showSheet(QWidget *window)
{
    if (!m_document || !m_sheet)
        return;
    // A shown sheet is the attached one: showing it again is refused too.
    if (m_document->attached_sheet() || m_shown) {
        m_document->beep();
        return;
    }
    if (DSUndoManager *undo = undoManagerOf(m_document))
        undo->beginUndoGrouping();
    m_shown = true;
    m_document->setAttached_sheet(this);
    // setParent() without flags would clear the window flags and embed the dialog in the window;
    // it also hides the widget, so it has to come before open().
    if (window && m_sheet->parentWidget() != window)
        m_sheet->setParent(window, m_sheet->windowFlags() | Qt::Sheet);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->open();
}

void DSStatDocumentSheetDelegate::saveSheet(QObject *)
{
    if (!m_shown)
        return;
    if (m_document) {
        // Runs while the group is still open, so that undo steps it registers join this sheet's
        // group.
        m_document->managedObjectContext()->processPendingChanges();
        if (DSUndoManager *undo = undoManagerOf(m_document))
            undo->endUndoGrouping();
    }
    endSheet(QDialog::Accepted);
}

void DSStatDocumentSheetDelegate::closeSheet(QObject *)
{
    if (!m_shown)
        return;
    if (DSUndoManager *undo = undoManagerOf(m_document)) {
        undo->endUndoGrouping();
        undo->undo();
    }
    endSheet(QDialog::Rejected);
}

void DSStatDocumentSheetDelegate::endSheet(int returnCode)
{
    // Cleared before done() can emit rejected(), whose closeSheet() would otherwise undo a second
    // time.
    m_shown = false;
    if (m_document && m_document->attached_sheet() == this)
        m_document->setAttached_sheet(nullptr);
    didEndSheet(m_sheet, returnCode);
}

void DSStatDocumentSheetDelegate::didEndSheet(QDialog *sheet, int returnCode)
{
    // done() hides the dialog; its rejected() then finds the sheet ended.
    if (sheet && sheet->isVisible())
        sheet->done(returnCode);
}

void DSStatDocumentSheetDelegate::teardown()
{
    closeSheet(nullptr);
    DSNibController::teardown();
}
