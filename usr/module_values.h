// The module protocol's results as values: a search reply decoded once, and the one rule that
// decides whether a login counts as accepted.
#pragma once

#include "usr/usr_module_record.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace usr {

struct Search_reply
{
    QString address; // the reply's sender
    QString mac_hex; // 12 lowercase hex digits
    QString name;
    int interface_index = 0; // where the reply came in; the module's frames leave by it
    QString reply_hex;       // the whole reply, for the login built from it
    QString reported_ip;     // the address the module gives in its reply
    QString name_field_hex;  // the name field as received, for frames that keep the name
};

// The replies of one search in arrival order, decoded; of identical answers (address, name
// and MAC) only the one received last stays, at its own place. A reply that cannot be
// decoded is left out.
QList<Search_reply> decode_search_replies(const QStringList &replies_hex,
                                          const QList<QHostAddress> &senders,
                                          const QList<int> &interfaces);

// The last reply from the address, or none.
const Search_reply *reply_from(const QList<Search_reply> &replies, const QString &address);

// What a login came to: the one account of it, for every client of the protocol.
struct Login_outcome
{
    Q_GADGET

public:
    enum class Kind { accepted, refused, no_answer };
    Q_ENUM(Kind)
    Kind kind = Kind::no_answer;
    USR_module_record module; // with the module's IP settings when accepted
};

// The one rule: a reply of the accepted length is an acceptance, one of the refused length a
// refusal; anything else, or none, no answer.
Login_outcome::Kind login_reply_kind(const QByteArray &reply);

// The outcome of a login into the module of found with the credentials; an acceptance
// carries the module's settings from its reply.
Login_outcome login_outcome(const Search_reply &found, const QString &username,
                            const QString &password, const QByteArray &reply);

} // namespace usr
