#include "usr/module_protocol.h"

namespace usr {

Module_search::Module_search(QObject *parent) : QObject(parent)
{
    connect(&searcher, &USR_searcher::search_finished, this, [this] {
        emit finished(decode_search_replies(searcher.get_replies(), searcher.get_senders(),
                                            searcher.get_reply_interfaces()));
    });
    connect(&searcher, &USR_searcher::progress, this, &Module_search::progress);
    connect(&searcher, &USR_searcher::failed, this, &Module_search::failed);
}

void Module_search::start()
{
    searcher.search_USR_in_network();
}

Module_login::Module_login(const Search_reply &found, const QString &username,
                           const QString &password, QObject *parent)
    : USR_configurator(found.reported_ip, username, password, parent), found(found)
{
    take_identity(found);
    connect(this, &USR_configurator::login_finished, this, [this](Login_outcome::Kind) {
        emit finished(login_outcome(this->found, this->username, this->password, decisive_reply));
    });
}

void Module_login::start(int timeout_ms)
{
    try_login(username, password, timeout_ms);
}

} // namespace usr
