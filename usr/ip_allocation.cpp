#include "usr/ip_allocation.h"

#include <QByteArray>

namespace usr {

char ip_allocation_code(Ip_allocation allocation)
{
    return allocation == Ip_allocation::dhcp ? char(0x00) : char(0x80);
}

QString ip_allocation_text(Ip_allocation allocation)
{
    return QString::fromLatin1(QByteArray(1, ip_allocation_code(allocation)).toHex());
}

} // namespace usr
