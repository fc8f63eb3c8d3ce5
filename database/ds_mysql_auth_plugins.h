#pragma once

struct st_mysql;

// Keeps a MySQL connection from sending the password as it is on a link
// without TLS. The client library answers a server's switch to the
// "mysql_clear_password" or "dialog" (PAM) sign-in with the password
// itself, encrypted or not, so the process registers its own client side of
// those two, which sends the password only over TLS and otherwise ends the
// sign-in without writing anything. Over TLS they behave as the library's
// own (dialog answers the one password question it can). Where the library
// will not take them (a build that has its own built in), the connection's
// allowed sign-ins leave the two out altogether instead.
//
// Call on every new handle before mysql_real_connect. Challenge-response
// sign-ins (mysql_native_password, ed25519, caching_sha2_password) are
// unaffected.
void ds_mysql_guard_cleartext_password(st_mysql *connection);

// Whether the last sign-in of `connection` on this thread was ended
// because the server asked for the password in clear; reading clears it.
bool ds_mysql_cleartext_was_refused(const st_mysql *connection);
