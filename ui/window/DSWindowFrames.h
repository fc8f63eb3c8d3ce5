#pragma once

#include <QRect>
#include <QString>
#include <QUrl>

#include <optional>

// Where each saved document's window was and how large, so that a document
// reopens as it was left: the window's geometry (its contents' rectangle
// on the virtual desktop, as QWidget::geometry() gives it) by document
// path, newest first, at most maximumCount of them. The document store has
// no place for it, and a window moved is no edit of the document, so it is
// kept in the user defaults under defaultsKey.
//
// Main thread only.
class DSWindowFrames
{
public:
    static constexpr int maximumCount = 100;
    static const QString defaultsKey;

    // The geometry noted for the document at url, if any (not a local
    // file: none).
    static std::optional<QRect> frameForURL(const QUrl &url);
    // Notes the geometry for the document at url (a local file), first.
    // Nothing is written when it is already noted first.
    static void noteFrame(const QUrl &url, const QRect &geometry);

};
