/*
 * Gives a picture its export menu, both as a pop-up and as a context menu, and carries out the
 * copy and export commands. makeExportMenu() builds a plain menu of titles, installMenu() copies
 * such a menu from the document's host onto the picture, and menuLayout() ties the titles to their
 * actions. Whether the items are enabled is decided once per menu update, from whether the picture
 * has a drawing. Copying is done here, while the exports go through the table export commands.
 */
#include "ui/panes/DSPictureMenuDelegate.h"

#include "ui/document/DSDocumentContext.h"
#include "ui/document/DSDocumentWindowHost.h"
#include "ui/panes/DSTableExportCommands.h"
#include "ui/pictures/DSStatDocumentSubview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>

namespace {

// The items of every picture export menu, in order; an empty title is a
// separator.
const char *const k_copy = "Copy";
const char *const k_exportPDF = "Export as PDF…";
const char *const k_exportPNG = "Export as PNG…";
// menuLayout() spells out the same entries in the same order, so a change to this list has to be
// repeated there.
const char *const k_items[] = {k_copy, "", k_exportPDF, k_exportPNG};

// The save panel's title: the item's without its ellipsis.
QString panelTitle(const char *item)
{
    // The ellipsis takes several bytes in UTF-8, so the title is decoded first and the character
    // then removed as one QChar.
    QString title = QString::fromUtf8(item);
    title.remove(QChar(0x2026));
    return title;
}

} // namespace

DSPictureMenuDelegate::DSPictureMenuDelegate(DSDocumentContext *document, DSStatDocumentSubview *picture)
    : DSStatDocumentMenuDelegate(document, picture), m_picture(picture),
      m_export(std::make_unique<DSTableExportCommands>(document))
{
}

DSPictureMenuDelegate::~DSPictureMenuDelegate() = default;

QMenu *DSPictureMenuDelegate::makeExportMenu(const QString &name, QWidget *parent)
{
    auto *menu = new QMenu(tr("Export"), parent);
    menu->setObjectName(name);
    for (const char *title : k_items) {
        if (*title)
            menu->addAction(QString::fromUtf8(title));
        else
            menu->addSeparator();
    }
    return menu;
}

DSStatDocumentMenuDelegate::MenuLayout DSPictureMenuDelegate::menuLayout()
{
    return {tr("Export"),
            {},
            {{QString::fromUtf8(k_copy), [this] { copyPicture(); }},
             {QString(), {}},
             {QString::fromUtf8(k_exportPDF), [this] { exportPDF(); }},
             {QString::fromUtf8(k_exportPNG), [this] { exportPNG(); }}}};
}

QMenu *DSPictureMenuDelegate::installMenu(const QString &outletName)
{
    DSDocumentContext *window = document();
    DSDocumentWindowHost *host = window ? window->host() : nullptr;
    const QMenu *source = host ? host->menuOutlet(outletName) : nullptr;
    // Leaves before the picture is touched, so its context menu policy stays as it was when there
    // is no menu to copy.
    if (!source || !m_picture)
        return nullptr;
    QMenu *menu = copyMenu(source, m_picture);
    DSStatDocumentSubview *picture = m_picture;
    picture->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context object, so the connection ends with it and the captured
    // pointer is not used afterwards. The requested position is in the picture's own coordinates,
    // while popup() wants global ones.
    connect(picture, &QWidget::customContextMenuRequested, menu,
            [picture, menu](const QPoint &at) { menu->popup(picture->mapToGlobal(at)); });
    return menu;
}

DSStatDocumentSubview *DSPictureMenuDelegate::picture() const
{
    return m_picture;
}

void DSPictureMenuDelegate::menuNeedsUpdate(QMenu *menu)
{
    // Stored before the base class updates the menu, so that validateItem() answers from the
    // picture's current state.
    m_drawn = document() && m_picture && m_picture->hasDrawing();
    DSStatDocumentMenuDelegate::menuNeedsUpdate(menu);
}

bool DSPictureMenuDelegate::validateItem(const QAction *) const
{
    return m_drawn;
}

void DSPictureMenuDelegate::copyPicture()
{
    DSDocumentContext *window = document();
    if (!window || !m_picture)
        return;
    const QImage image = m_picture->renderImage(false);
    const QByteArray pdf = m_picture->PDFData();
    // Both forms are rendered before the clipboard is touched, so a failure of either leaves its
    // earlier contents in place.
    if (image.isNull() || pdf.isEmpty()) {
        window->presentError(ds_make_error(1, tr("The picture could not be copied.")));
        return;
    }
    auto *data = new QMimeData;
    data->setImageData(image);
    data->setData(QStringLiteral("application/pdf"), pdf);
    // The clipboard takes ownership of the data object, which must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void DSPictureMenuDelegate::exportPDF()
{
    m_export->exportPicture(m_picture, panelTitle(k_exportPDF), {DSTableExportCommands::PictureFormat::PDF});
}

void DSPictureMenuDelegate::exportPNG()
{
    m_export->exportPicture(m_picture, panelTitle(k_exportPNG), {DSTableExportCommands::PictureFormat::PNG});
}
