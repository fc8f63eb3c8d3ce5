#pragma once

#include <QString>

// What the sheets say when a connection was ended because the server asked
// for the password as it is on a link without encryption. Whoever answers
// in the server's place (or strips the offer of TLS on the way) would read
// it; challenge-response sign-ins (SCRAM, MD5, mysql_native_password) send
// no password and go on in clear.
inline QString ds_cleartext_refusal_reason()
{
    return QStringLiteral("The server asked for the password without encryption; it was not sent.");
}
