/*
 * Passes a launch's file list to a process that already runs, as one request and one reply over a
 * local socket. Both sides take the address from socketPath(). The sender, handOff(), blocks until
 * a reply line arrives or its time is up. The receiver is event driven: listen() binds the
 * address, a new connection is wired to readRequest(), and that gathers bytes across calls until
 * the request is complete, replies and emits openRequested(). handOff() must be tried before
 * listen(), because listen() takes the address over when it is occupied.
 */
#include "app/DSApplicationInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

const QByteArray k_answer = QByteArrayLiteral("ok\n");
// More than any list of files a launch passes: a peer that sends more is
// not a launch of ours and is cut off.
constexpr qsizetype k_largestRequest = 1 << 20;

// A folder of the user's alone under the temporary folder: made with mode
// 0700, and refused when someone else owns it.
QString privateTemporaryFolder()
{
    // The user id in the name keeps users of one machine apart: user 1000 gets "ostrel-1000".
    const QString folder = QDir::temp().filePath(QStringLiteral("ostrel-%1").arg(getuid()));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // mkpath() also succeeds on a folder that already exists, so its success does not tell who
    // made the folder; the owner has to be read back.
    const QFileInfo info(folder);
    return info.isDir() && info.ownerId() == getuid() ? folder : QString();
}

} // namespace

DSApplicationInstance::DSApplicationInstance(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            // Bytes may have arrived before readyRead was connected, and no signal would follow
            // for them. With nothing to read yet, this call only stores an empty buffer.
            readRequest(socket);
        }
    });
}

DSApplicationInstance::~DSApplicationInstance() = default;

QString DSApplicationInstance::socketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = privateTemporaryFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("ostrel.socket"));
}

bool DSApplicationInstance::handOff(const QStringList &paths, int timeoutMs)
{
    const QString path = socketPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // One deadline covers both waits: if connecting takes 300 of 1000 ms, 700 ms are left for the
    // answer.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    QByteArray request;
    for (const QString &file : paths)
        request += file.toUtf8() + '\n';
    request += '\n';
    socket.write(request);
    QByteArray answer;
    // Bytes already buffered are taken before waiting, since waitForReadyRead() waits for new
    // ones. If the peer closes early the loop ends with a partial answer, which fails the
    // comparison below.
    while (!answer.contains('\n') && !deadline.hasExpired()
           && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(deadline.remainingTime()))))
        answer += socket.readAll();
    return answer == k_answer;
}

bool DSApplicationInstance::listen()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(path))
        return true;
    // Nothing answered there (handOff() came first), so the socket was left
    // by a process that ended.
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void DSApplicationInstance::readRequest(QLocalSocket *socket)
{
    // A request can arrive in several pieces; what came before is kept on the socket itself, so
    // connections do not mix.
    QByteArray received = socket->property("ds_received").toByteArray() + socket->readAll();
    // A request without files is a single newline, which holds no "\n\n", hence the separate test.
    // For "/a\n/b\n\n" the end is 5, and the first 5 bytes split into "/a" and "/b".
    const qsizetype end = received.startsWith('\n') ? 0 : received.indexOf("\n\n");
    if (end < 0 && received.size() > k_largestRequest) {
        socket->abort();
        return;
    }
    if (end < 0) {
        socket->setProperty("ds_received", received);
        return;
    }
    socket->setProperty("ds_received", QVariant());
    QStringList paths;
    for (const QByteArray &line : received.left(end).split('\n'))
        if (!line.isEmpty())
            paths << QString::fromUtf8(line);
    // The reply goes out before the signal, because opening files could outlast the sender's
    // timeout and make it start as a second application. disconnectFromServer() lets pending bytes
    // be written before it closes.
    socket->write(k_answer);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT openRequested(paths);
}
