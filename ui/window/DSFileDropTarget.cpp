/*
 * Turns a window into a drop target by filtering its events: install() hangs the filter on the
 * window, and readableFiles() tests the files afresh on each drag event and on the drop. A list
 * with even one unreadable entry counts as empty, and the event then goes on unhandled. A drop
 * that passes is accepted before its files go to the callback.
 */
#include "ui/window/DSFileDropTarget.h"

#include "model/DSStatDocument.h"
#include "ui/sheets/DSFileMenuDelegate.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

DSFileDropTarget::DSFileDropTarget(QWidget *window, Open open)
    : QObject(window), m_window(window), m_open(std::move(open))
{
}

void DSFileDropTarget::install(QWidget *window, Open open)
{
    if (!window)
        return;
    window->setAcceptDrops(true);
    window->installEventFilter(new DSFileDropTarget(window, std::move(open)));
}

bool DSFileDropTarget::isDocumentPackage(const QUrl &url)
{
    // Case does not matter here: a folder Trial.OSTREL is a package, while a plain file of that
    // name is not.
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()
           && (suffix == DSStatDocument::packageExtension || suffix == DSStatDocument::readOnlyPackageExtension);
}

QList<QUrl> DSFileDropTarget::readableFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    // An extension counts in its lower- and upper-case forms only, as in the
    // sidebar.
    const QStringList extensions = DSFileMenuDelegate::allSupportedFileExtensions();
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls)
        if (!url.isLocalFile()
            || (!isDocumentPackage(url) && !extensions.contains(QFileInfo(url.toLocalFile()).suffix())))
            return {};
    return urls;
}

bool DSFileDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves both.
        auto *drag = static_cast<QDropEvent *>(event);
        if (readableFiles(drag->mimeData()).isEmpty())
            return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QList<QUrl> files = readableFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        // Reported as a copy, so the source of the drag does not remove its files as after a move.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        m_open(files);
        return true;
    }
    default:
        return false;
    }
}
