#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// The documents and imported files the user opened last, newest first, for
// File ▸ Open Recent in every window: kept in the user defaults under
// "recent_documents" as paths, at most maximumCount of them.
//
// Main thread only.
class DSRecentDocuments : public QObject
{
    Q_OBJECT

public:
    static constexpr int maximumCount = 10;

    // The application's list.
    static DSRecentDocuments &shared();

    // The files of the list that are still there, newest first.
    QList<QUrl> urls() const;
    // Puts a local file (a document package or an imported file) first;
    // other addresses (a database server's) are not files and are skipped.
    // changed() is emitted only when the list changes.
    void noteURL(const QUrl &url);
    void clear();

Q_SIGNALS:
    void changed();

private:
    DSRecentDocuments() = default;
    QStringList storedPaths() const;
    void store(const QStringList &paths);
};
