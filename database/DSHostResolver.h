#pragma once

#include <QString>

#include <functional>
#include <memory>

// How a host name resolved.
enum class DSHostReachability
{
    Reachable,     // an address other than the computer's own, with a route to it
    NotReachable,  // resolved, but no route leads to any address
    Local,         // an address is the computer's own (loopback included)
    Error,         // the name did not resolve
};

// The non-blocking resolution behind the host-name field: answers on the
// main thread's event loop, starts no thread of its own that the caller
// sees, and never answers a resolution that was cancelled.
//
// Main thread only.
class DSHostResolver
{
public:
    using Done = std::function<void(DSHostReachability)>;
    virtual ~DSHostResolver() = default;

    // Whether a resolution can be made of the text at all (a host name or an
    // address); the field reports an invalid host name otherwise.
    static bool isHostName(const QString &text);

    // Starts resolving the host; the id to cancel it with.
    virtual int startResolution(const QString &host, Done done) = 0;
    // Drops the resolution: done is never called. Unknown ids are ignored.
    virtual void cancelResolution(int id) = 0;

    // The application's resolver (QHostInfo), made on first use.
    static DSHostResolver &standardResolver();
    // Replaces it (tests: a fake); null restores QHostInfo.
    static void setStandardResolver(std::unique_ptr<DSHostResolver> resolver);
};
