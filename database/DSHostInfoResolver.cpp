#include "database/DSHostInfoResolver.h"

#include <QHostInfo>
#include <QNetworkInterface>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether the routing table leads to the address: a datagram socket's
// connect() only chooses a route.
bool hasRoute(const QHostAddress &address)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(9);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *in;
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(9);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::copy(std::begin(bytes.c), std::end(bytes.c), in6->sin6_addr.s6_addr);
        length = sizeof *in6;
    } else {
        return false;
    }
    const int fd = ::socket(storage.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool routed = ::connect(fd, reinterpret_cast<sockaddr *>(&storage), length) == 0;
    ::close(fd);
    return routed;
}

} // namespace

DSHostInfoResolver::DSHostInfoResolver() : m_receiver(std::make_unique<QObject>()) {}

DSHostInfoResolver::~DSHostInfoResolver() = default;

DSHostReachability DSHostInfoResolver::reachabilityOfAddresses(const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        return DSHostReachability::Error;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses)
        if (address.isLoopback() || own.contains(address))
            return DSHostReachability::Local;
    for (const QHostAddress &address : addresses)
        if (hasRoute(address))
            return DSHostReachability::Reachable;
    return DSHostReachability::NotReachable;
}

int DSHostInfoResolver::startResolution(const QString &host, Done done)
{
    return QHostInfo::lookupHost(host, m_receiver.get(), [done = std::move(done)](const QHostInfo &info) {
        done(info.error() == QHostInfo::NoError ? reachabilityOfAddresses(info.addresses())
                                                 : DSHostReachability::Error);
    });
}

void DSHostInfoResolver::cancelResolution(int id)
{
    QHostInfo::abortHostLookup(id);
}
