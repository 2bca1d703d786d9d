#include "usr/usr_interfaces.h"

namespace usr {

QList<Interface_info> local_interfaces()
{
    QList<Interface_info> result;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        QList<QHostAddress> ipv4;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                ipv4 << entry.ip();
        result << interface_info(interface.index(), interface.flags(), ipv4);
    }
    return result;
}

Interface_info interface_info(int index, QNetworkInterface::InterfaceFlags flags,
                              const QList<QHostAddress> &ipv4)
{
    Interface_info info;
    info.index = index;
    info.up =
        flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
    info.broadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
    info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
    info.ipv4 = ipv4;
    return info;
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
