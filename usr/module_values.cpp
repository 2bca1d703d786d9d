#include "usr/module_values.h"

#include "usr/usr_frames.h"

#include <QSet>

#include <exception>

namespace usr {

QList<Search_reply> decode_search_replies(const QStringList &replies_hex,
                                          const QList<QHostAddress> &senders,
                                          const QList<int> &interfaces)
{
    QList<Search_reply> found;
    for (qsizetype i = 0; i < replies_hex.size(); ++i) {
        try {
            const QByteArray reply = from_hex(replies_hex[i]);
            QHostAddress sender = senders.value(i);
            bool ok = false;
            const quint32 v4 = sender.toIPv4Address(&ok);
            if (ok)
                sender = QHostAddress(v4);
            const QByteArray name_field = search_reply_name_field(reply);
            found.append({sender.toString(), to_hex(search_reply_mac(reply)),
                          decode_name(name_field), interfaces.value(i), replies_hex[i],
                          search_reply_ip(reply), to_hex(name_field)});
        } catch (const std::exception &) {
            continue;
        }
    }
    QSet<QString> seen;
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        const QString key = found[i].address + '\t' + found[i].name + '\t' + found[i].mac_hex;
        if (seen.contains(key))
            found.removeAt(i);
        else
            seen.insert(key);
    }
    return found;
}

const Search_reply *reply_from(const QList<Search_reply> &replies, const QString &address)
{
    const QHostAddress wanted(address);
    const Search_reply *last = nullptr;
    for (const Search_reply &reply : replies) {
        if (QHostAddress(reply.address).isEqual(wanted, QHostAddress::ConvertV4MappedToIPv4))
            last = &reply;
    }
    return last;
}

Login_outcome::Kind login_reply_kind(const QByteArray &reply)
{
    if (reply.size() == login_accepted_size)
        return Login_outcome::Kind::accepted;
    if (reply.size() == login_refused_size)
        return Login_outcome::Kind::refused;
    return Login_outcome::Kind::no_answer;
}

Login_outcome login_outcome(const Search_reply &found, const QString &username,
                            const QString &password, const QByteArray &reply)
{
    Login_outcome outcome;
    USR_module_record &module = outcome.module;
    module.address = found.address;
    module.MAC_hex = found.mac_hex;
    module.interface = found.interface_index;
    module.name = found.name;
    module.username = username;
    module.password = password;
    outcome.kind = login_reply_kind(reply);
    if (outcome.kind == Login_outcome::Kind::accepted) {
        module.ip_allocation = ip_allocation_from_login_reply(reply);
        module.static_IP = address_from_login_reply(reply, login_reply_ip_offset);
        module.gateway = address_from_login_reply(reply, login_reply_gateway_offset);
        module.subnet_mask = address_from_login_reply(reply, login_reply_subnet_mask_offset);
    }
    return outcome;
}

} // namespace usr
