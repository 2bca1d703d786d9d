// A module record as the wizard hands it to the IP settings dialog after a login.
#pragma once

#include "usr/usr_module_record.h"

inline USR_module_record logged_in_record(const QString &address, const QString &username,
                                          const QString &password, const QString &allocation)
{
    USR_module_record record;
    record.address = address;
    record.username = username;
    record.password = password;
    record.ip_allocation = allocation;
    return record;
}
