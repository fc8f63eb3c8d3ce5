#pragma once

#include "database/DSHostResolver.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

// Resolution through QHostInfo's lookup. An address that is a loopback
// address or one of the computer's interfaces' is local; another counts as
// reachable when the routing table has a way to it (asked by connecting a
// datagram socket, which sends nothing and does not wait).
class DSHostInfoResolver : public DSHostResolver
{
public:
    DSHostInfoResolver();
    ~DSHostInfoResolver() override;

    int startResolution(const QString &host, Done done) override;
    void cancelResolution(int id) override;

    // How a list of resolved addresses counts (none: an error).
    static DSHostReachability reachabilityOfAddresses(const QList<QHostAddress> &addresses);

private:
    // Receives the lookups' answers on the main thread.
    std::unique_ptr<QObject> m_receiver;
};
