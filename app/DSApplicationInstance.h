#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running application per user session: the first process listens on a
// local socket in the user's runtime folder, and a later launch hands its
// files to it and ends instead of opening a second application.
//
// The message is the files' absolute paths, one UTF-8 line each, ended by
// an empty line; the running application answers "ok" once it took them.
//
// Main thread only.
class DSApplicationInstance : public QObject
{
    Q_OBJECT

public:
    explicit DSApplicationInstance(QObject *parent = nullptr);
    ~DSApplicationInstance() override;

    // The socket's path: "ostrel.socket" in $XDG_RUNTIME_DIR (a folder only
    // the user reaches), or in a per-user folder under the temporary folder
    // where the session has none.
    static QString socketPath();

    // Hands the files (absolute paths; none asks the running application
    // to come forward) to the running application. True once it answered
    // within timeoutMs; false when none runs, or none answered in time: the
    // caller then starts as the first process.
    static bool handOff(const QStringList &paths, int timeoutMs = 1000);

    // Starts listening; a socket left behind by a process that ended is
    // replaced. False (and nothing listens) when the socket cannot be made.
    bool listen();

Q_SIGNALS:
    // A later launch asked to open these files (absolute paths), or, with
    // none, only to bring the application forward.
    void openRequested(const QStringList &paths);

private:
    void readRequest(class QLocalSocket *socket);

    QLocalServer *m_server;
};
