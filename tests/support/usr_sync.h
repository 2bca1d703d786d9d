// The module client's operations run to their finishing signal, for tests that check the
// frames and results of one operation after another: each call returns what the operation
// finished with, as the readers of the stored login reply do.
#pragma once

#include "usr/usr_configurator.h"

#include <QSignalSpy>

#include <optional>

namespace usr_sync {

// Generous: the longest operation (a hundred login attempts) is not run to its end by a test.
constexpr int operation_limit_ms = 60000;

template <typename Object, typename Signal, typename Start>
QList<QVariant> finish(Object &object, Signal signal, Start start)
{
    QSignalSpy spy(&object, signal);
    start();
    if (!spy.wait(operation_limit_ms) || spy.isEmpty())
        return {};
    return spy.first();
}

} // namespace usr_sync

class Sync_searcher : public USR_searcher
{
public:
    int search_USR_in_network()
    {
        const QList<QVariant> result =
            usr_sync::finish(*this, &USR_searcher::search_finished,
                             [this] { USR_searcher::search_USR_in_network(); });
        return result.isEmpty() ? 0 : result.first().toInt();
    }
};

class Sync_configurator : public USR_configurator
{
public:
    using USR_configurator::USR_configurator;

    int search_USR_in_network()
    {
        const QList<QVariant> result =
            usr_sync::finish(*this, &USR_searcher::search_finished,
                             [this] { USR_searcher::search_USR_in_network(); });
        return result.isEmpty() ? 0 : result.first().toInt();
    }
    // The search of a login, without the login.
    void get_data_from_USR()
    {
        search_USR_in_network();
        take_module_data();
    }
    using Kind = usr::Login_outcome::Kind;

    Kind log_in()
    {
        const QList<QVariant> result = usr_sync::finish(
            *this, &USR_configurator::login_finished, [this] { USR_configurator::login_to_USR(); });
        return result.isEmpty() ? Kind::no_answer : result.first().value<Kind>();
    }
    // "1" logged in, "-1" refused or no decisive reply.
    QString login_to_USR() { return log_in() == Kind::accepted ? "1" : "-1"; }
    Kind try_login(const QString &login_username, const QString &login_password, int timeout_ms)
    {
        const QList<QVariant> result =
            usr_sync::finish(*this, &USR_configurator::login_finished, [&] {
                USR_configurator::try_login(login_username, login_password, timeout_ms);
            });
        return result.isEmpty() ? Kind::no_answer : result.first().value<Kind>();
    }

    // The readers log in only while no decisive login reply is stored.
    QString get_ip_allocation()
    {
        if (decisive_reply.isEmpty())
            log_in();
        return USR_configurator::get_ip_allocation();
    }
    QString get_static_IP()
    {
        if (decisive_reply.isEmpty())
            log_in();
        return USR_configurator::get_static_IP();
    }
    QString get_subnet_mask()
    {
        if (decisive_reply.isEmpty())
            log_in();
        return USR_configurator::get_subnet_mask();
    }
    QString get_gateway()
    {
        if (decisive_reply.isEmpty())
            log_in();
        return USR_configurator::get_gateway();
    }
    QString get_name_of_USR()
    {
        if (replies.isEmpty())
            log_in();
        return USR_configurator::get_name_of_USR();
    }

    int setup_USR()
    {
        const QList<QVariant> result = usr_sync::finish(*this, &USR_configurator::setup_finished,
                                                        [this] { USR_configurator::setup_USR(); });
        return result.isEmpty() ? 0 : result.first().toInt();
    }
    int change_username_password_and_name(const QString &u, const QString &p, const QString &n)
    {
        const QList<QVariant> result =
            usr_sync::finish(*this, &USR_configurator::change_finished,
                             [&] { USR_configurator::change_username_password_and_name(u, p, n); });
        return result.isEmpty() ? 0 : result.first().toInt();
    }
    bool find_again(int timeout_ms, const std::optional<QString> &wanted_name = std::nullopt)
    {
        const QList<QVariant> result = usr_sync::finish(*this, &USR_configurator::found_again, [&] {
            USR_configurator::find_again(timeout_ms, wanted_name);
        });
        return !result.isEmpty() && result.first().toBool();
    }
    // The address the module answers under now, found by its MAC in one search; empty when
    // it is silent.
    QString get_IP_after_hanging() { return find_again(0) ? get_found_IP() : QString(); }
};
