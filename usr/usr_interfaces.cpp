#include "usr/usr_interfaces.h"

#include <QNetworkInterface>

namespace usr {

QList<Interface_info> local_interfaces()
{
    QList<Interface_info> result;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        Interface_info info;
        info.index = interface.index();
        info.up =
            flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        info.broadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.ipv4 << entry.ip();
        result << info;
    }
    return result;
}

QList<int> search_interfaces(const QList<Interface_info> &interfaces)
{
    QList<int> result;
    for (const Interface_info &info : interfaces)
        if (info.index > 0 && info.up && info.broadcast && !info.loopback && !info.ipv4.isEmpty())
            result << info.index;
    return result;
}

int reply_interface(const QList<Interface_info> &interfaces, int arrival_index,
                    const QHostAddress &destination)
{
    for (const Interface_info &info : interfaces)
        if (arrival_index > 0 && info.index == arrival_index && !info.loopback)
            return arrival_index;
    for (const Interface_info &info : interfaces)
        if (!info.loopback && info.ipv4.contains(destination))
            return info.index;
    return 0;
}

} // namespace usr
