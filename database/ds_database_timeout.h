#pragma once

#include <QString>

#include <atomic>
#include <chrono>

// The connect timeout, in seconds, of every connection the connectors and
// the SQL importers open: 60 unless a test shortens it.
inline std::atomic<int> &ds_database_connect_timeout()
{
    static std::atomic<int> seconds{60};
    return seconds;
}

// Why a wait ended, for the import's messages: "the server sent nothing
// for 60 seconds".
inline QString ds_database_timeout_reason()
{
    return QStringLiteral("the server sent nothing for %1 seconds").arg(ds_database_connect_timeout().load());
}

// Whether a wait that began at `started` has lasted the connect timeout (a
// quarter of a second short of it, for the clock's and the poll's
// granularity): a connection the client library reports lost after that
// long ran out of time.
inline bool ds_database_waited_for_timeout(std::chrono::steady_clock::time_point started)
{
    using namespace std::chrono;
    return steady_clock::now() - started >= seconds(ds_database_connect_timeout().load()) - milliseconds(250);
}
