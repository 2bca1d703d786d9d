#include "usr/usr_lan.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace usr_sim {

namespace {

QString block_text(const QPair<quint32, int> &block)
{
    return QHostAddress(block.first).toString() + '/' + QString::number(block.second);
}

} // namespace

bool run_ip(const QStringList &args, QString *error)
{
    static const QString tool = [] {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("ip"));
        return found.isEmpty()
                   ? QStandardPaths::findExecutable(QStringLiteral("ip"),
                                                    {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
                   : found;
    }();
    if (tool.isEmpty()) {
        *error = QStringLiteral("the ip tool is not installed");
        return false;
    }
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error =
            QStringLiteral("ip %1: %2")
                .arg(args.join(' '), QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool is_lan_interface(const QString &name)
{
    return name.startsWith(QLatin1String("kmlan"));
}

bool lan_present(const QString &name)
{
    return is_lan_interface(name) && QNetworkInterface::interfaceFromName(name).isValid();
}

QString arrival_lan(const QNetworkDatagram &datagram, bool *self_sent)
{
    *self_sent = false;
    const int index = int(datagram.interfaceIndex());
    if (index <= 0)
        return {};
    const QString name = QNetworkInterface::interfaceNameFromIndex(index);
    if (!is_lan_interface(name))
        return {};
    for (const QNetworkAddressEntry &entry :
         QNetworkInterface::interfaceFromIndex(index).addressEntries())
        if (entry.ip() == datagram.senderAddress())
            *self_sent = true;
    return name;
}

QList<QPair<quint32, int>> covering_blocks(quint32 first, quint32 last)
{
    QList<QPair<quint32, int>> blocks;
    quint64 at = first;
    while (at <= last) {
        int prefix = 32;
        // Grow the block while it stays aligned and inside the range.
        while (prefix > 0) {
            const quint64 size = quint64(1) << (32 - (prefix - 1));
            if (at % size != 0 || at + size - 1 > last)
                break;
            --prefix;
        }
        blocks.append({quint32(at), prefix});
        at += quint64(1) << (32 - prefix);
    }
    return blocks;
}

bool add_local_range(quint32 first, quint32 last, const QString &lan, QString *error)
{
    if (!lan_present(lan)) {
        *error = QStringLiteral("no interface %1").arg(lan);
        return false;
    }
    for (const auto &block : covering_blocks(first, last))
        if (!run_ip({"route", "add", "local", block_text(block), "dev", lan}, error))
            return false;
    return true;
}

void remove_local_range(quint32 first, quint32 last, const QString &lan)
{
    QString ignored;
    for (const auto &block : covering_blocks(first, last))
        run_ip({"route", "del", "local", block_text(block), "dev", lan}, &ignored);
}

bool send_from(int fd, quint32 source, const QByteArray &data, const QHostAddress &to, quint16 port)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(to.toIPv4Address());
    iovec piece{const_cast<char *>(data.constData()), size_t(data.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &destination;
    message.msg_namelen = sizeof destination;
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(source); // the sender address; no interface is forced
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    for (int tries = 0; tries < 100; ++tries) {
        if (::sendmsg(fd, &message, 0) == ssize_t(data.size()))
            return true;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS)
            return false;
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, 10);
    }
    return false;
}

} // namespace usr_sim
