// A module record as the wizard hands it to the IP settings dialog after a login.
#pragma once

#include "usr/usr_module_record.h"

#include <QMetaType>

Q_DECLARE_METATYPE(usr::Ip_allocation)

inline USR_module_record logged_in_record(const QString &address, const QString &username,
                                          const QString &password, usr::Ip_allocation allocation)
{
    USR_module_record record;
    record.address = address;
    record.username = username;
    record.password = password;
    record.ip_allocation = allocation;
    return record;
}
