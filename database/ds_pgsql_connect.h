#pragma once

#include <QString>

struct pg_conn;

// Opens a libpq connection from keyword/value parameters as
// PQconnectdbParams does, except that the password never crosses a link
// without encryption as it is.
//
// libpq 15 answers a server's request for the password in clear
// (AuthenticationCleartextPassword) with the password, whether or not the
// link is encrypted, and has no `require_auth` to forbid it. So until the
// server has either agreed to TLS (or GSS encryption) or accepted the
// sign-in, libpq's socket is swapped for one end of a socket pair and the
// server's messages are handed to libpq one at a time: a request for the
// cleartext password on a link that stayed in clear ends the connection
// before libpq has seen it. After that the server's socket is put back in
// libpq's place, so the connection then runs as libpq made it, at full
// speed. SCRAM and MD5 sign-ins, which send no password, go on in clear.
//
// `timeoutSeconds` bounds each attempt (a server that stops answering ends
// it). Answers the connection, whose status the caller checks and which it
// owns (PQfinish); or null when this function ended it, with `*failure` set
// to ds_cleartext_refusal_reason() or to "timeout expired\n" (libpq's own
// words for a server that did not answer in time).
pg_conn *ds_pgsql_connect(const char *const *keys, const char *const *values, int timeoutSeconds,
                          QString *failure);
