#pragma once

#include "usr/ip_allocation.h"

#include <QString>

#include <tuple>

// What the connected module holds, as it reported or confirmed it: its address, identity,
// credentials, name and IP settings. The main window owns one per network link; dialogs get
// copies and hand back what the module confirmed.
struct USR_module_record
{
    QString address;    // where the module answers now
    QString MAC_hex;    // 12 lowercase hex digits; empty while the module was never read
    int interface = -1; // index of the interface its search reply came in on; -1 unknown
    QString username;
    QString password;
    QString name;
    QString static_IP;
    QString subnet_mask;
    QString gateway;
    // As the module's login reported it; a record never logged in says DHCP.
    usr::Ip_allocation ip_allocation = usr::Ip_allocation::dhcp;
};

inline bool operator==(const USR_module_record &a, const USR_module_record &b)
{
    const auto fields = [](const USR_module_record &r) {
        return std::tie(r.address, r.MAC_hex, r.interface, r.username, r.password, r.name,
                        r.static_IP, r.subnet_mask, r.gateway, r.ip_allocation);
    };
    return fields(a) == fields(b);
}

inline bool operator!=(const USR_module_record &a, const USR_module_record &b)
{
    return !(a == b);
}
