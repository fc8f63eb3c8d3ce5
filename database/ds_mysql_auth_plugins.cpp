#include "database/ds_mysql_auth_plugins.h"

#include <mysql.h>
#include <mysql/plugin_auth.h>

#include <cstring>
#include <mutex>

namespace {

// From the library's mysql/client_plugin.h, which Debian 12's package
// cannot compile (it includes a ma_compress.h that the package lacks).
constexpr int k_authenticationPlugin = 2;
constexpr unsigned k_authenticationInterface = 0x0100;

struct AuthenticationPlugin
{
    MYSQL_CLIENT_PLUGIN_HEADER
    int (*authenticate_user)(MYSQL_PLUGIN_VIO *vio, MYSQL *mysql);
};

// The handle whose sign-in this thread refused last; the sign-in runs on
// the thread that called mysql_real_connect.
thread_local const MYSQL *t_refused = nullptr;

bool encrypted(MYSQL *mysql)
{
    return mysql_get_ssl_cipher(mysql) != nullptr;
}

int refuse(MYSQL *mysql)
{
    t_refused = mysql;
    return CR_ERROR;
}

int sendPassword(MYSQL_PLUGIN_VIO *vio, MYSQL *mysql)
{
    const char *password = mysql->passwd ? mysql->passwd : "";
    // The password and its terminating zero, as the server reads it.
    return vio->write_packet(vio, reinterpret_cast<const unsigned char *>(password), int(std::strlen(password) + 1))
               ? CR_ERROR
               : CR_OK;
}

int clearPassword(MYSQL_PLUGIN_VIO *vio, MYSQL *mysql)
{
    return encrypted(mysql) ? sendPassword(vio, mysql) : refuse(mysql);
}

// The server sends questions, each a type byte (bit 0: the last one; the
// rest 2 for a password, 1 for other text) and a prompt. Nobody can be
// asked anything here: only a first question for the password is answered.
int dialog(MYSQL_PLUGIN_VIO *vio, MYSQL *mysql)
{
    if (!encrypted(mysql))
        return refuse(mysql);
    for (bool first = true;; first = false) {
        unsigned char *packet = nullptr;
        const int length = vio->read_packet(vio, &packet);
        if (length < 0)
            return CR_ERROR;
        const int type = length > 0 ? packet[0] : 0;
        // An OK or another switch: the dialog is over.
        if (type == 0 || type == 254)
            return CR_OK_HANDSHAKE_COMPLETE;
        if ((type >> 1) != 2 || !first || sendPassword(vio, mysql) != CR_OK)
            return CR_ERROR;
        if (type & 1)
            return CR_OK;
    }
}

AuthenticationPlugin k_clearPassword = {
    k_authenticationPlugin, k_authenticationInterface, "mysql_clear_password", "Ostrel",
    "The password as it is, over TLS only", {1, 0, 0}, "GPL", nullptr, nullptr, nullptr, nullptr, clearPassword};
AuthenticationPlugin k_dialog = {
    k_authenticationPlugin, k_authenticationInterface, "dialog", "Ostrel",
    "The password as the answer to the server's question, over TLS only", {1, 0, 0}, "GPL", nullptr, nullptr,
    nullptr, nullptr, dialog};

// The sign-ins that send no password as it is, for a library that keeps
// its own clear ones (its check finds a name anywhere in the list).
constexpr const char *k_withoutClearPasswords =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password";

} // namespace

void ds_mysql_guard_cleartext_password(MYSQL *connection)
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [connection] {
        registered = mysql_client_register_plugin(connection, reinterpret_cast<st_mysql_client_plugin *>(&k_clearPassword)) &&
                     mysql_client_register_plugin(connection, reinterpret_cast<st_mysql_client_plugin *>(&k_dialog));
    });
    if (!registered)
        mysql_optionsv(connection, MARIADB_OPT_RESTRICTED_AUTH, k_withoutClearPasswords);
    t_refused = nullptr;
}

bool ds_mysql_cleartext_was_refused(const MYSQL *connection)
{
    const bool refused = t_refused == connection;
    t_refused = nullptr;
    return refused;
}
