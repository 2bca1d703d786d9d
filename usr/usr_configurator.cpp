#include "usr/usr_configurator.h"

#include "app/messages.h"
#include "usr/usr_frames.h"

#include <stdexcept>

namespace {

constexpr int login_wait_ms = 500;
constexpr int max_login_attempts = 100;

// What the dialogs let a user type; the fields are sized in bytes.
constexpr int max_username_length = 6;
constexpr int max_password_length = 6;
constexpr int max_name_length = 16;

} // namespace

USR_configurator::USR_configurator(const QString &target_IP, const QString &username,
                                   const QString &password)
    : target_IP(target_IP), username(username), password(password), new_username(username),
      new_password(password)
{
}

USR_configurator::USR_configurator(const QString &target_IP, const QString &IP,
                                   const QString &subnet_mask, const QString &gateway,
                                   const QString &ip_allocation, const QString &username,
                                   const QString &password)
    : target_IP(target_IP), IP(IP), subnet_mask(subnet_mask), gateway(gateway),
      ip_allocation(ip_allocation), username(username), password(password), new_username(username),
      new_password(password)
{
}

void USR_configurator::get_data_from_USR()
{
    search_USR_in_network();
    try {
        // Of several replies with the same address the last one counts.
        for (qsizetype i = 0; i < replies.size(); ++i) {
            const QByteArray reply = usr::from_hex(replies[i]);
            if (usr::search_reply_ip(reply) != target_IP)
                continue;
            const QByteArray name_field = usr::search_reply_name_field(reply);
            MAC_hex = usr::to_hex(usr::search_reply_mac(reply));
            name_hex = usr::to_hex(name_field);
            name_of_USR = usr::decode_name(name_field);
            module_interface = reply_interfaces.value(i);
        }
    } catch (const std::exception &) {
        report_failure(QStringLiteral("Error in getting data from the USR"));
        throw;
    }
}

QString USR_configurator::login_to_USR()
{
    try {
        return log_in();
    } catch (const std::exception &) {
        return QStringLiteral("-1");
    }
}

QString USR_configurator::log_in()
{
    for (;;) {
        get_data_from_USR();
        // Identification keeps the MAC of an earlier search, so a module that has just
        // moved to another address is still named correctly.
        const QByteArray mac = module_mac();
        bind_config_socket();
        send_frame_out_of(config_socket, usr::login_frame(mac, username, password),
                          module_interface);

        QByteArray reply;
        for (const QNetworkDatagram &datagram :
             receive_datagrams(config_socket, QDeadlineTimer(login_wait_ms)))
            reply += datagram.data();
        login_reply = usr::to_hex(reply);
        ++login_attempts;

        if (reply.size() == usr::login_refused_size) {
            login_attempts = 0;
            show_message(QStringLiteral("Bad credentials"), QMessageBox::Warning);
            return QStringLiteral("-1");
        }
        if (reply.size() == usr::login_accepted_size) {
            login_attempts = 0;
            return QStringLiteral("1");
        }
        if (login_attempts >= max_login_attempts) {
            // Only a decisive reply is kept, so the next reader logs in afresh instead of
            // reading settings out of whatever the last attempt caught.
            login_attempts = 0;
            login_reply.clear();
            throw std::runtime_error("no decisive login reply");
        }
    }
}

QString USR_configurator::get_ip_allocation()
{
    try {
        ip_allocation.clear();
        if (login_reply.isEmpty() && log_in() == QLatin1String("-1"))
            return QStringLiteral("-1");
        ip_allocation = usr::ip_allocation_from_login_reply(usr::from_hex(login_reply));
        return ip_allocation;
    } catch (const std::exception &) {
        report_failure(QStringLiteral("Get ip allocation error"));
        return QStringLiteral("-1");
    }
}

QString USR_configurator::read_login_address(int offset, QString &field,
                                             const QString &error_message)
{
    try {
        // A refusal is not checked here: its short reply fails the read below.
        if (login_reply.isEmpty())
            log_in();
        field = usr::address_from_login_reply(usr::from_hex(login_reply), offset);
        return field;
    } catch (const std::exception &) {
        report_failure(error_message);
        return QStringLiteral("-1");
    }
}

QString USR_configurator::get_static_IP()
{
    return read_login_address(usr::login_reply_ip_offset, IP,
                              QStringLiteral("Get static IP error"));
}

QString USR_configurator::get_subnet_mask()
{
    return read_login_address(usr::login_reply_subnet_mask_offset, subnet_mask,
                              QStringLiteral("Get subnet mask error"));
}

QString USR_configurator::get_gateway()
{
    return read_login_address(usr::login_reply_gateway_offset, gateway,
                              QStringLiteral("Get gateway error"));
}

QString USR_configurator::get_name_of_USR()
{
    if (replies.isEmpty())
        login_to_USR();
    return name_of_USR;
}

int USR_configurator::setup_USR()
{
    try {
        get_data_from_USR();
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
        return 1;
    } catch (const std::exception &) {
        report_failure(QStringLiteral("Error in the setup of USR"));
        return -1;
    }
}

int USR_configurator::change_username_password_and_name(const QString &next_username,
                                                        const QString &next_password,
                                                        const QString &next_name)
{
    if (next_username.size() > max_username_length || next_password.size() > max_password_length ||
        next_name.size() > max_name_length)
        return -1;
    try {
        const QString next_name_hex = usr::to_hex(usr::text_field(next_name, usr::name_width));
        new_username = next_username;
        new_password = next_password;
        new_name_hex = next_name_hex;
        name_changed = true;
        if (setup_USR() == 1) {
            username = new_username;
            password = new_password;
            name_hex = new_name_hex;
            return 1;
        }
    } catch (const std::exception &) {
        report_failure(QStringLiteral("Error changing username, password and name of USR"));
    }
    new_username = username;
    new_password = password;
    new_name_hex = name_hex;
    return -1;
}

QString USR_configurator::get_IP_after_hanging()
{
    try {
        search_USR_in_network();
        for (qsizetype i = 0; i < replies.size(); ++i) {
            const QByteArray reply = usr::from_hex(replies[i]);
            if (usr::to_hex(usr::search_reply_mac(reply)) != MAC_hex)
                continue;
            // Where it answers now is where its next frames go.
            module_interface = reply_interfaces.value(i);
            return usr::search_reply_ip(reply);
        }
        return {};
    } catch (const std::exception &) {
        report_failure(QStringLiteral("Get IP after hanging error"));
        return {};
    }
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
