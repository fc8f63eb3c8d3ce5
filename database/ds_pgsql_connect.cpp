#include "database/ds_pgsql_connect.h"

#include "database/ds_cleartext_refusal.h"

#include <libpq-fe.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The protocol's requests for an encrypted link, which the server answers
// with one byte: 'S' or 'G' to go on encrypted, 'N' to go on in clear.
constexpr uint32_t k_sslRequest = 80877103;
constexpr uint32_t k_gssEncRequest = 80877104;
// An authentication request ('R') carries its kind: 0 the sign-in is
// accepted, 3 the password as it is.
constexpr uint32_t k_authOk = 0;
constexpr uint32_t k_authCleartextPassword = 3;
// Messages before the sign-in are small. A longer one is not handed on:
// our end of the socket pair holds it until libpq reads it, and libpq
// reads only when this thread calls it.
constexpr uint32_t k_maxMessage = 64 * 1024;

uint32_t bigEndian32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Waits until `fd` is ready for `events`; false when the deadline passes or
// the wait fails. An error or a hang-up counts as ready: the next read or
// write tells what happened.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, int(std::min<long long>(left, INT_MAX)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

enum class Step { Go, Refused, TimedOut, Failed };

// Stands between libpq and the server from the moment the TCP connection is
// made until the link is encrypted or the server has accepted the sign-in.
//
// States: idle (no socket held) → relaying (libpq's descriptor holds our
// socket pair's other end, the server's socket is m_server) → idle again,
// either handed back (libpq's descriptor holds the server's socket again)
// or dropped (libpq gave its descriptor up for a new attempt, or the
// connection ends).
class Relay
{
public:
    Relay() = default;
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;
    ~Relay() { drop(); }

    bool active() const { return m_server >= 0; }
    bool authenticated() const { return m_authenticated; }

    // Puts one end of a new socket pair in the place of libpq's connected
    // socket `fd`, keeping the server's socket; false (nothing changed) when
    // the system refuses a descriptor.
    bool takeOver(int fd)
    {
        int pair[2];
        const int server = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (server < 0)
            return false;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
            close(server);
            return false;
        }
        struct stat st{};
        if (dup3(pair[0], fd, O_CLOEXEC) < 0 || fstat(fd, &st) != 0) {
            close(server);
            close(pair[0]);
            close(pair[1]);
            return false;
        }
        close(pair[0]);
        *this = State{server, pair[1], fd, st.st_dev, st.st_ino};
        return true;
    }

    // Whether libpq's descriptor no longer holds our end: libpq closed it
    // to start another attempt (a descriptor of the same number may then be
    // a new socket).
    bool lostBy(int fd) const
    {
        struct stat st{};
        return fd != m_libpqFd || fstat(fd, &st) != 0 || st.st_dev != m_dev || st.st_ino != m_ino;
    }

    // Whether libpq has read all that was handed on and sent nothing more.
    bool drained(int fd) const
    {
        int forLibpq = 0, fromLibpq = 0;
        return ioctl(fd, FIONREAD, &forLibpq) == 0 && forLibpq == 0 && ioctl(m_ours, FIONREAD, &fromLibpq) == 0 &&
               fromLibpq == 0;
    }

    // Puts the server's socket back in libpq's place; what the server sent
    // and nobody read is still in it, for libpq. Drops the relay when the
    // system refuses.
    void handBack(int fd)
    {
        if (dup3(m_server, fd, O_CLOEXEC) < 0)
            shutdown(fd, SHUT_RDWR);
        drop();
    }

    void drop()
    {
        if (m_server >= 0)
            close(m_server);
        if (m_ours >= 0)
            close(m_ours);
        *this = State{};
    }

    // Passes on everything libpq has written, noting whether it asked for
    // an encrypted link.
    Step sendClientBytes(Clock::time_point deadline)
    {
        char buffer[8192];
        for (;;) {
            const ssize_t n = read(m_ours, buffer, sizeof buffer);
            if (n <= 0)
                return n == 0 || errno == EAGAIN || errno == EINTR ? Step::Go : Step::Failed;
            noteClientBytes(buffer, size_t(n));
            for (ssize_t done = 0; done < n;) {
                if (!waitFor(m_server, POLLOUT, deadline))
                    return Step::TimedOut;
                const ssize_t w = send(m_server, buffer + done, size_t(n - done), MSG_NOSIGNAL);
                if (w < 0 && errno != EAGAIN && errno != EINTR)
                    return Step::Failed;
                done += std::max<ssize_t>(w, 0);
            }
        }
    }

    // Hands libpq the server's next answer: one byte to a request for
    // encryption (after 'S' or 'G' the server's socket goes back to libpq
    // unread), else one whole message. A request for the cleartext password
    // is refused here.
    Step receiveServerBytes(int libpqFd, Clock::time_point deadline)
    {
        if (m_serverClosed)
            return Step::Go;
        if (!waitFor(m_server, POLLIN, deadline))
            return Step::TimedOut;
        if (m_expectByteAnswer) {
            char answer = 0;
            const ssize_t n = recv(m_server, &answer, 1, MSG_PEEK);
            if (n < 0)
                return errno == EAGAIN || errno == EINTR ? Step::Go : Step::Failed;
            if (n == 0)
                return endOfServer(std::string());
            m_expectByteAnswer = false;
            if (answer == 'S' || answer == 'G') {
                handBack(libpqFd);
                return Step::Go;
            }
            if (answer == 'N') {
                recv(m_server, &answer, 1, 0);
                return handOn(std::string(1, 'N'), deadline);
            }
            // Anything else (an old server's error) is a message.
        }
        std::string message;
        if (!readExactly(&message, 5, deadline))
            return message.size() < 5 && m_serverGone ? endOfServer(message) : Step::TimedOut;
        const uint32_t length = bigEndian32(reinterpret_cast<const unsigned char *>(message.data()) + 1);
        if (length < 4 || length > k_maxMessage)
            return Step::Failed;
        if (!readExactly(&message, 1 + length, deadline))
            return m_serverGone ? endOfServer(message) : Step::TimedOut;
        if (message[0] == 'R' && length >= 8) {
            const uint32_t kind = bigEndian32(reinterpret_cast<const unsigned char *>(message.data()) + 5);
            if (kind == k_authCleartextPassword)
                return Step::Refused;
            m_authenticated = kind == k_authOk;
        }
        return handOn(message, deadline);
    }

private:
    struct State
    {
        int server = -1;
        int ours = -1;
        int libpqFd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
    };
    Relay &operator=(const State &s)
    {
        m_server = s.server;
        m_ours = s.ours;
        m_libpqFd = s.libpqFd;
        m_dev = s.dev;
        m_ino = s.ino;
        m_clientStart.clear();
        m_clientStarted = m_expectByteAnswer = m_authenticated = m_serverClosed = m_serverGone = false;
        return *this;
    }

    // libpq's first messages have no type byte: an 8-byte request for
    // encryption, which the server answers with one byte, or the startup
    // message, after which every message is typed.
    void noteClientBytes(const char *bytes, size_t n)
    {
        if (m_clientStarted)
            return;
        m_clientStart.append(bytes, n);
        while (!m_clientStarted && m_clientStart.size() >= 8) {
            const auto *p = reinterpret_cast<const unsigned char *>(m_clientStart.data());
            const uint32_t length = bigEndian32(p), code = bigEndian32(p + 4);
            if (length == 8 && (code == k_sslRequest || code == k_gssEncRequest)) {
                m_expectByteAnswer = true;
                m_clientStart.erase(0, 8);
            } else {
                m_clientStarted = true;
            }
        }
    }

    // Appends to `*out` until it holds `size` bytes; false when the server
    // closed (m_serverGone) or the deadline passed first.
    bool readExactly(std::string *out, size_t size, Clock::time_point deadline)
    {
        char buffer[4096];
        while (out->size() < size) {
            if (!waitFor(m_server, POLLIN, deadline))
                return false;
            const ssize_t n = recv(m_server, buffer, std::min(sizeof buffer, size - out->size()), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                m_serverGone = true;
                return false;
            }
            out->append(buffer, size_t(std::max<ssize_t>(n, 0)));
        }
        return true;
    }

    Step handOn(const std::string &bytes, Clock::time_point deadline)
    {
        for (size_t done = 0; done < bytes.size();) {
            if (!waitFor(m_ours, POLLOUT, deadline))
                return Step::TimedOut;
            const ssize_t w = send(m_ours, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                return Step::Failed;
            done += size_t(std::max<ssize_t>(w, 0));
        }
        return Step::Go;
    }

    // The server closed: libpq gets what came (never a whole request for
    // the password) and then the end, and reports the lost connection.
    Step endOfServer(const std::string &partial)
    {
        const Step step = handOn(partial, Clock::now() + std::chrono::seconds(1));
        shutdown(m_ours, SHUT_WR);
        m_serverClosed = true;
        return step;
    }

    int m_server = -1;  // the server's socket while relaying
    int m_ours = -1;    // our end of the pair
    int m_libpqFd = -1; // libpq's descriptor, holding the pair's other end
    dev_t m_dev = 0;    // which socket that descriptor held when taken over
    ino_t m_ino = 0;
    std::string m_clientStart;     // libpq's untyped first bytes, not yet read
    bool m_clientStarted = false;  // libpq sent its startup message
    bool m_expectByteAnswer = false;
    bool m_authenticated = false;  // the server accepted the sign-in (handed on)
    bool m_serverClosed = false;   // libpq was given the end of the stream
    bool m_serverGone = false;
};

QString reasonFor(Step step)
{
    switch (step) {
    case Step::Refused:
        return ds_cleartext_refusal_reason();
    case Step::TimedOut:
        return QStringLiteral("timeout expired\n");
    default:
        return QStringLiteral("the server sent a message that was not understood before the sign-in\n");
    }
}

} // namespace

pg_conn *ds_pgsql_connect(const char *const *keys, const char *const *values, int timeoutSeconds, QString *failure)
{
    PGconn *connection = PQconnectStartParams(keys, values, 0);
    if (!connection || PQstatus(connection) == CONNECTION_BAD)
        return connection;
    const auto timeout = std::chrono::seconds(std::max(timeoutSeconds, 1));
    auto deadline = Clock::now() + timeout;
    Relay relay;
    // As the manual says: start as if the last poll had asked for writing.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    for (;;) {
        const int fd = PQsocket(connection);
        if (relay.active() && relay.lostBy(fd))
            relay.drop();
        if (polling == PGRES_POLLING_FAILED)
            return connection;
        if (relay.active() && relay.authenticated() && relay.drained(fd))
            relay.handBack(fd);
        if (polling == PGRES_POLLING_OK && !relay.active())
            return connection;
        Step step = Step::Go;
        if (polling == PGRES_POLLING_OK) {
            step = Step::Failed; // signed in before the relay knew: never so with libpq 15
        } else if (!relay.active() && PQstatus(connection) == CONNECTION_MADE && !PQsslInUse(connection) &&
                   !PQgssEncInUse(connection)) {
            // The TCP connection of a new attempt, nothing sent on it yet.
            // (After a TLS or GSS handshake libpq comes back to this state
            // on its encrypted link, which needs no relay.)
            if (!relay.takeOver(fd))
                step = Step::Failed;
            deadline = Clock::now() + timeout;
        }
        if (step == Step::Go && relay.active()) {
            step = relay.sendClientBytes(deadline);
            if (step == Step::Go && polling == PGRES_POLLING_READING)
                step = relay.receiveServerBytes(fd, deadline);
        } else if (step == Step::Go &&
                   !waitFor(fd, polling == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
            step = Step::TimedOut;
        }
        if (step != Step::Go) {
            relay.drop();
            PQfinish(connection);
            if (failure)
                *failure = reasonFor(step);
            return nullptr;
        }
        polling = PQconnectPoll(connection);
    }
}
