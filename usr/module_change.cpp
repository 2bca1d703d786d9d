#include "usr/module_change.h"

#include "usr/module_protocol.h"
#include "usr/usr_configurator.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace usr {

int Module_change::restart_ms(Ip_allocation allocation)
{
    return allocation == Ip_allocation::dhcp ? dhcp_restart_ms : static_restart_ms;
}

int Module_change::longest_ms(Ip_allocation allocation)
{
    return write_search_ms + restart_ms(allocation) + find_again_bound_ms + confirm_login_bound_ms;
}

Module_change::Module_change(const Module_change_request &request, QObject *parent)
    : QObject(parent), request(request)
{
}

Module_change::~Module_change() = default;

void Module_change::start()
{
    deadline_ms = QDeadlineTimer(longest_ms(request.ip_allocation)).deadline();
    configurator = std::make_unique<USR_configurator>(
        request.address, request.IP, request.subnet_mask, request.gateway, request.ip_allocation,
        request.username, request.password);
    connect(configurator.get(), &USR_searcher::failed, this, &Module_change::failed);
    connect(configurator.get(), &USR_configurator::setup_finished, this, &Module_change::written);
    connect(configurator.get(), &USR_configurator::change_finished, this, &Module_change::written);
    if (request.identity) {
        configurator->change_username_password_and_name(
            request.identity->username, request.identity->password, request.identity->name);
    } else {
        configurator->setup_USR();
    }
}

void Module_change::written(int result)
{
    if (result != 1) {
        Module_change_outcome outcome;
        outcome.failure = configurator->failure();
        finish(outcome);
        return;
    }
    // Precise: a coarse timer of this length may fire some hundred milliseconds early.
    QTimer::singleShot(restart_ms(request.ip_allocation), Qt::PreciseTimer, configurator.get(),
                       [this] { find_again(); });
}

void Module_change::find_again()
{
    connect(configurator.get(), &USR_configurator::found_again, this, [this](bool found) {
        if (!found) {
            Module_change_outcome outcome;
            outcome.result = Module_change_outcome::Result::not_found_again;
            finish(outcome);
            return;
        }
        confirm(configurator->get_found_reply());
    });
    // A module that answers under its old name may not have taken the new one yet: with a new
    // name it is asked again within the bound.
    std::optional<QString> wanted_name;
    if (request.identity)
        wanted_name = request.identity->name;
    configurator->find_again(find_again_bound_ms, wanted_name);
}

void Module_change::confirm(const Search_reply &found)
{
    // The module as the search found it again, by its MAC: another one may answer at its
    // old address by now.
    const QString &username = request.identity ? request.identity->username : request.username;
    const QString &password = request.identity ? request.identity->password : request.password;
    login = std::make_unique<Module_login>(found, username, password);
    connect(login.get(), &Module_login::finished, this, [this, found](const Login_outcome &result) {
        Module_change_outcome outcome;
        outcome.result = Module_change_outcome::Result::found_again;
        outcome.found = found;
        outcome.login = result;
        finish(outcome);
    });
    login->start(confirm_login_bound_ms);
}

void Module_change::finish(const Module_change_outcome &outcome)
{
    // Ended here from inside their own signals: they go once control is back in the loop.
    if (configurator) {
        configurator->cancel();
        configurator.release()->deleteLater();
    }
    if (login) {
        login->cancel();
        login.release()->deleteLater();
    }
    emit finished(outcome);
}

} // namespace usr
