// The module protocol as values: a search gives the decoded replies, de-duplicated once; a
// login, made by a client built from a search reply, gives one outcome.
#pragma once

#include "usr/usr_configurator.h"
#include "usr/usr_module_record.h"
#include "usr/usr_searcher.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

namespace usr {

struct Search_reply
{
    QString address; // the reply's sender
    QString mac_hex; // 12 lowercase hex digits
    QString name;
    int interface_index = 0; // where the reply came in; the module's frames leave by it
    QString reply_hex;       // the whole reply, for the login built from it
};

// The replies of one search in arrival order, decoded; of identical answers (address, name
// and MAC) only the one received last stays, at its own place. A reply that cannot be
// decoded is left out.
QList<Search_reply> decode_search_replies(const QStringList &replies_hex,
                                          const QList<QHostAddress> &senders,
                                          const QList<int> &interfaces);

// The last reply from the address, or none.
const Search_reply *reply_from(const QList<Search_reply> &replies, const QString &address);

// One search, as the module list makes it.
class Module_search : public QObject
{
    Q_OBJECT

public:
    explicit Module_search(QObject *parent = nullptr);
    void start();

signals:
    // From the event loop; empty when nothing answered or the search failed.
    void finished(const QList<usr::Search_reply> &replies);

private:
    USR_searcher searcher;
};

struct Login_outcome
{
    enum class Kind { accepted, refused, no_answer };
    Kind kind = Kind::no_answer;
    USR_module_record module; // with the module's IP settings when accepted
};

// The one rule: a reply of the accepted length is an acceptance carrying the module's
// settings, one of the refused length a refusal; anything else, or none, no answer.
Login_outcome login_outcome(const Search_reply &found, const QString &username,
                            const QString &password, const QByteArray &reply);

// Logs into the module of a search reply, on a socket of its own, without searching again;
// so that the logins of several modules run at once.
class Module_login : public USR_configurator
{
    Q_OBJECT

public:
    Module_login(const Search_reply &found, const QString &username, const QString &password,
                 QObject *parent = nullptr);
    // Repeats the login until a decisive reply or timeout_ms; finished follows.
    void start(int timeout_ms);

signals:
    void finished(const usr::Login_outcome &outcome);

private:
    Search_reply found;
};

} // namespace usr
