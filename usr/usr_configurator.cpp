#include "usr/usr_configurator.h"

#include "usr/usr_frames.h"
#include "usr/usr_limits.h"
#include "usr/usr_notices.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <stdexcept>

namespace {

constexpr int login_wait_ms = 500;
constexpr int max_login_attempts = 100;
constexpr int quick_failure_ms = 100; // a search that ran takes its whole receive window

using Kind = usr::Login_outcome::Kind;

} // namespace

USR_configurator::USR_configurator(const QString &target_IP, const QString &username,
                                   const QString &password, QObject *parent)
    : USR_searcher(parent), target_IP(target_IP), username(username), password(password),
      new_username(username), new_password(password)
{
}

USR_configurator::USR_configurator(const QString &target_IP, const QString &IP,
                                   const QString &subnet_mask, const QString &gateway,
                                   usr::Ip_allocation ip_allocation, const QString &username,
                                   const QString &password, QObject *parent)
    : USR_searcher(parent), target_IP(target_IP), IP(IP), subnet_mask(subnet_mask),
      gateway(gateway), ip_allocation(ip_allocation), username(username), password(password),
      new_username(username), new_password(password)
{
}

void USR_configurator::stop_io()
{
    USR_searcher::stop_io();
    confirm_socket.reset();
}

void USR_configurator::take_module_data()
{
    // Of several replies with the same address the last one counts. A module found again
    // after a change is known by its MAC: another module may answer at its old address by
    // now.
    for (const usr::Search_reply &reply :
         usr::decode_search_replies(replies, senders, reply_interfaces)) {
        if (found_by_MAC ? reply.mac_hex != MAC_hex : reply.reported_ip != target_IP)
            continue;
        take_identity(reply);
    }
}

void USR_configurator::take_identity(const usr::Search_reply &reply)
{
    MAC_hex = reply.mac_hex;
    name_hex = reply.name_field_hex;
    name_of_USR = reply.name;
    module_interface = reply.interface_index;
}

void USR_configurator::login_to_USR()
{
    begin_operation();
    run_login({username, password, true, 0});
}

void USR_configurator::try_login(const QString &login_username, const QString &login_password,
                                 int timeout_ms)
{
    begin_operation();
    run_login({login_username, login_password, false, timeout_ms});
}

void USR_configurator::run_login(const Login_bounds &bounds)
{
    emit progress(QStringLiteral("Logging in…"));
    decisive_reply.clear();
    login_username = bounds.username;
    login_password = bounds.password;
    const QDeadlineTimer deadline(bounds.timeout_ms, Qt::PreciseTimer);
    if (!bounds.search_each_attempt) {
        // A fresh socket: nothing but answers to this login can be pending on it.
        confirm_socket = std::make_unique<QUdpSocket>();
        if (MAC_hex.isEmpty() || !confirm_socket->bind(QHostAddress::AnyIPv4, 0)) {
            after(0, [this] { finish_login(Kind::no_answer); });
            return;
        }
    }
    login_attempt(bounds, deadline);
}

void USR_configurator::login_attempt(const Login_bounds &bounds, const QDeadlineTimer &deadline)
{
    const auto send_and_wait = [this, bounds, deadline] {
        QUdpSocket *socket = bounds.search_each_attempt ? &config_socket : confirm_socket.get();
        try {
            // Identification keeps the MAC of an earlier search, so a module that has just
            // moved to another address is still named correctly.
            const QByteArray frame =
                usr::login_frame(module_mac(), bounds.username, bounds.password);
            if (bounds.search_each_attempt)
                bind_config_socket();
            send_frame_out_of(*socket, frame, module_interface);
        } catch (const std::exception &) {
            finish_login(Kind::no_answer);
            return;
        }
        receive_datagrams(
            *socket, login_wait_ms,
            [this, bounds, deadline](const QList<QNetworkDatagram> &datagrams, bool ok) {
                if (!ok) {
                    finish_login(Kind::no_answer);
                    return;
                }
                // Every datagram of the window counts.
                QByteArray reply;
                for (const QNetworkDatagram &datagram : datagrams)
                    reply += datagram.data();
                if (bounds.search_each_attempt)
                    ++login_attempts;
                const Kind kind = usr::login_reply_kind(reply);
                if (kind != Kind::no_answer) {
                    decisive_reply = reply;
                    login_attempts = 0;
                    finish_login(kind);
                    return;
                }
                if (bounds.search_each_attempt && login_attempts >= max_login_attempts) {
                    login_attempts = 0;
                    finish_login(Kind::no_answer);
                    return;
                }
                if (!bounds.search_each_attempt && deadline.hasExpired()) {
                    finish_login(Kind::no_answer);
                    return;
                }
                login_attempt(bounds, deadline);
            });
    };
    if (!bounds.search_each_attempt) {
        send_and_wait();
        return;
    }
    run_search([this, send_and_wait](int) {
        take_module_data();
        send_and_wait();
    });
}

void USR_configurator::finish_login(Kind result)
{
    confirm_socket.reset();
    end_operation();
    emit login_finished(result);
}

usr::Login_outcome USR_configurator::last_login() const
{
    usr::Search_reply module;
    module.address = found_by_MAC && !found_IP.isEmpty() ? found_IP : target_IP;
    module.mac_hex = MAC_hex;
    module.name = name_of_USR;
    module.interface_index = module_interface;
    return usr::login_outcome(module, login_username, login_password, decisive_reply);
}

QString USR_configurator::get_ip_allocation()
{
    const usr::Login_outcome outcome = last_login();
    if (outcome.kind == Kind::refused)
        return QStringLiteral("-1");
    if (outcome.kind != Kind::accepted) {
        usr::notify(usr::Notice_kind::failure, QStringLiteral("Get ip allocation error"));
        return QStringLiteral("-1");
    }
    ip_allocation = outcome.module.ip_allocation;
    return usr::ip_allocation_text(ip_allocation);
}

QString USR_configurator::read_login_address(const QString &read, QString &field,
                                             const QString &error_message)
{
    if (last_login().kind != Kind::accepted) {
        usr::notify(usr::Notice_kind::failure, error_message);
        return QStringLiteral("-1");
    }
    field = read;
    return field;
}

QString USR_configurator::get_static_IP()
{
    return read_login_address(last_login().module.static_IP, IP,
                              QStringLiteral("Get static IP error"));
}

QString USR_configurator::get_subnet_mask()
{
    return read_login_address(last_login().module.subnet_mask, subnet_mask,
                              QStringLiteral("Get subnet mask error"));
}

QString USR_configurator::get_gateway()
{
    return read_login_address(last_login().module.gateway, gateway,
                              QStringLiteral("Get gateway error"));
}

void USR_configurator::setup_USR()
{
    begin_operation();
    failure_reason.clear();
    run_setup([this](int result) {
        end_operation();
        emit setup_finished(result);
    });
}

void USR_configurator::run_setup(std::function<void(int)> then)
{
    run_search([this, then](int) {
        try {
            take_module_data();
            const QByteArray mac = module_mac();
            bind_config_socket();

            // Both frames are built before either is sent: a bad field sends nothing.
            usr::Settings_frame_fields fields;
            fields.mac = mac;
            fields.username = username;
            fields.password = password;
            fields.ip_allocation = ip_allocation;
            fields.ip = IP;
            fields.gateway = gateway;
            fields.subnet_mask = subnet_mask;
            fields.name_field = usr::from_hex(name_changed ? new_name_hex : name_hex);
            fields.new_username = new_username;
            fields.new_password = new_password;
            const QByteArray settings = usr::settings_frame(fields);
            name_changed = false;
            const QByteArray commit = usr::commit_frame(mac, username, password);

            send_frame_out_of(config_socket, settings, module_interface);
            send_frame_out_of(config_socket, commit, module_interface);
        } catch (const std::exception &) {
            failure_reason = QStringLiteral("Error in the setup of USR");
            then(-1);
            return;
        }
        then(1);
    });
}

void USR_configurator::change_username_password_and_name(const QString &next_username,
                                                         const QString &next_password,
                                                         const QString &next_name)
{
    begin_operation();
    failure_reason.clear();
    const auto finish = [this](int result) {
        if (result != 1) {
            new_username = username;
            new_password = password;
            new_name_hex = name_hex;
        }
        end_operation();
        emit change_finished(result);
    };
    if (usr::too_long(next_username, usr::username_width) ||
        usr::too_long(next_password, usr::password_width) ||
        usr::too_long(next_name, usr::name_width)) {
        after(0, [finish] { finish(-1); });
        return;
    }
    try {
        const QString next_name_hex = usr::to_hex(usr::text_field(next_name, usr::name_width));
        new_username = next_username;
        new_password = next_password;
        new_name_hex = next_name_hex;
        name_changed = true;
    } catch (const std::exception &) {
        failure_reason = QStringLiteral("Error changing username, password and name of USR");
        after(0, [finish] { finish(-1); });
        return;
    }
    run_setup([this, finish](int result) {
        if (result == 1) {
            username = new_username;
            password = new_password;
            name_hex = new_name_hex;
        }
        finish(result);
    });
}

void USR_configurator::find_again(int timeout_ms, const std::optional<QString> &wanted_name)
{
    begin_operation();
    found_IP.clear();
    found_name.clear();
    found_reply = usr::Search_reply();
    if (MAC_hex.isEmpty()) {
        after(0, [this] {
            end_operation();
            emit found_again(false);
        });
        return;
    }
    find_run(QDeadlineTimer(timeout_ms, Qt::PreciseTimer), wanted_name, false);
}

void USR_configurator::find_run(const QDeadlineTimer &deadline, std::optional<QString> wanted_name,
                                bool found)
{
    auto search_time = std::make_shared<QElapsedTimer>();
    search_time->start();
    run_search([this, deadline, wanted_name, found, search_time](int result) mutable {
        const auto finish = [this](bool answered) {
            end_operation();
            emit found_again(answered);
        };
        if (result != 1) {
            // A search that could not even be sent fails at once, and one whose port another
            // program kept through the whole wait: both would only fail again.
            if (search_time->elapsed() < quick_failure_ms || search_port_was_unavailable) {
                finish(found);
                return;
            }
        } else {
            for (const usr::Search_reply &reply :
                 usr::decode_search_replies(replies, senders, reply_interfaces)) {
                if (reply.mac_hex != MAC_hex)
                    continue;
                found = true;
                found_by_MAC = true;
                // Where it answers now is where its next frames go.
                module_interface = reply.interface_index;
                found_IP = reply.reported_ip;
                found_name = reply.name;
                found_reply = reply;
                if (!wanted_name || found_name == *wanted_name) {
                    finish(true);
                    return;
                }
                break;
            }
        }
        if (deadline.hasExpired()) {
            finish(found);
            return;
        }
        find_run(deadline, wanted_name, found);
    });
}

QByteArray USR_configurator::module_mac() const
{
    if (MAC_hex.isEmpty())
        throw std::runtime_error("no search reply carries the module's address");
    return usr::from_hex(MAC_hex);
}

void USR_configurator::bind_config_socket()
{
    if (config_socket.state() == QAbstractSocket::BoundState)
        return;
    if (!config_socket.bind(QHostAddress::AnyIPv4, 0))
        throw std::runtime_error("configuration socket not bound");
}
