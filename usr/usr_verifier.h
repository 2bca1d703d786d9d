#pragma once

#include "usr/usr_configurator.h"

#include <QString>

// Confirms after a change that the module holds what was written: finds it again by its
// MAC and tries a login, each within a bounded time, so that a module that is gone or
// ignored the change never keeps the program waiting long.
class USR_verifier : public USR_configurator
{
public:
    using USR_configurator::USR_configurator;

    // 12 lowercase hex digits; empty until a search reply identified the module.
    QString get_MAC_hex() const { return MAC_hex; }

    // Searches until a reply carries the module's MAC or timeout_ms have passed (at least
    // one search). On true, found_IP and found_name hold what that reply says.
    bool find_again(int timeout_ms);
    QString get_found_IP() const { return found_IP; }
    QString get_found_name() const { return found_name; }

    enum class Login { accepted, refused, no_answer };
    // Logs in with the given credentials, repeating until a decisive reply or timeout_ms.
    // Shows nothing: the caller tells the user what it means.
    Login try_login(const QString &login_username, const QString &login_password, int timeout_ms);

private:
    QString found_IP;
    QString found_name;
};
