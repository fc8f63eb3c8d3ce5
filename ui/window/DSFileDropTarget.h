#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QMimeData;
class QWidget;

// Files dropped anywhere on a window. The window takes drops, and a drag of
// files the application reads (documents and importable files) is accepted
// wherever nothing under the pointer takes it first (a drag that a view
// ignores goes on to its parents, up to the window). The drop hands the
// files to the window's owner.
//
// Main thread only; the target lives as long as the window.
class DSFileDropTarget : public QObject
{
public:
    using Open = std::function<void(const QList<QUrl> &files)>;

    // Makes the window (not owned) a drop target handing files to open.
    static void install(QWidget *window, Open open);

    // The dragged files when every one is a local document package or a
    // file with an extension the importers read; none otherwise.
    static QList<QUrl> readableFiles(const QMimeData *data);
    // Whether the file is a document package (.ostrel or .ostrel-ro).
    static bool isDocumentPackage(const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DSFileDropTarget(QWidget *window, Open open);

    QWidget *m_window;
    Open m_open;
};
