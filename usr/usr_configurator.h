#pragma once

#include "usr/module_values.h"
#include "usr/usr_searcher.h"

#include <QDeadlineTimer>
#include <QString>

#include <optional>

// Client for one module: finds it by its current address, logs in, reads its IP settings,
// writes new settings and credentials, finds it again by MAC after a change and confirms
// a login with the credentials written. One operation at a time per object; each one
// finishes with its signal. Objects for several modules may run at once: each logs in on a
// socket of its own.
class USR_configurator : public USR_searcher
{
    Q_OBJECT

public:
    // For reading.
    USR_configurator(const QString &target_IP, const QString &username, const QString &password,
                     QObject *parent = nullptr);
    // For writing.
    USR_configurator(const QString &target_IP, const QString &IP, const QString &subnet_mask,
                     const QString &gateway, usr::Ip_allocation ip_allocation,
                     const QString &username, const QString &password, QObject *parent = nullptr);

    // Searches, takes MAC and name from the last reply that carries target_IP (after
    // find_again: the module's MAC) and logs in:
    // each attempt searches again, at most max_login_attempts of them, until a decisive reply.
    // login_finished follows; last_login then tells the outcome.
    void login_to_USR();
    // The confirming login: the given credentials on a fresh socket, repeated until a
    // decisive reply or timeout_ms. login_finished follows.
    void try_login(const QString &login_username, const QString &login_password, int timeout_ms);

    // The outcome of the last login, by the one rule, with the module as last found.
    usr::Login_outcome last_login() const;

    // The last login's settings, without I/O; a login not accepted is reported and gives
    // "-1" (after a refusal the allocation gives "-1" silently).
    QString get_ip_allocation(); // "00" DHCP, "80" static, "-1"
    QString get_static_IP();     // dotted text or "-1"
    QString get_subnet_mask();
    QString get_gateway();
    QString get_name_of_USR() const { return name_of_USR; } // empty until found
    // 12 lowercase hex digits; empty until a search reply identified the module.
    QString get_MAC_hex() const { return MAC_hex; }

    // Searches for the module, then sends the settings frame and the commit frame;
    // setup_finished(1), or -1 with nothing sent.
    void setup_USR();
    // Over-long texts give -1 without a reason; after a failure the current credentials
    // and name are kept. change_finished follows.
    void change_username_password_and_name(const QString &next_username,
                                           const QString &next_password, const QString &next_name);

    // Searches until a reply carries the module's MAC (and, when given, the wanted name) or
    // timeout_ms have passed; at least one search. found_again(true) when the module answered
    // at all; found_IP and found_name then hold what its last reply said, and its next frames
    // leave by the interface that reply came in on.
    // Why the last setup or change failed, for the user; empty when it did not fail or the
    // caller's input was refused.
    QString failure() const { return failure_reason; }

    void find_again(int timeout_ms, const std::optional<QString> &wanted_name = std::nullopt);
    QString get_found_IP() const { return found_IP; }
    QString get_found_name() const { return found_name; }
    // The reply that find_again found the module by; empty address when none.
    const usr::Search_reply &get_found_reply() const { return found_reply; }

signals:
    void login_finished(usr::Login_outcome::Kind result);
    void setup_finished(int result);
    void change_finished(int result);
    void found_again(bool found);

protected:
    void stop_io() override;
    // Takes MAC, name and interface from the last search reply that carries target_IP, or
    // the module's MAC once find_again found it.
    void take_module_data();
    void take_identity(const usr::Search_reply &reply);

    const QString target_IP;
    QString IP;
    QString subnet_mask;
    QString gateway;
    QString MAC_hex;
    usr::Ip_allocation ip_allocation = usr::Ip_allocation::dhcp;
    QString name_of_USR;
    QString name_hex;
    QString new_name_hex;
    QString username;
    QString password;
    QString new_username;
    QString new_password;
    bool name_changed = false;
    int login_attempts = 0;
    QByteArray decisive_reply; // the refusal or acceptance of the last login, of either kind
    QString login_username;    // the credentials of the last login
    QString login_password;
    QUdpSocket config_socket;
    // The interface the module's reply came in on; its later frames leave by it (0: routing).
    int module_interface = 0;

private:
    // The one login. With search_each_attempt the module is looked up by target_IP before
    // every attempt and at most max_attempts are made; otherwise attempts repeat until
    // timeout_ms. Each attempt waits one login window for its reply.
    struct Login_bounds
    {
        QString username;
        QString password;
        bool search_each_attempt = true;
        int timeout_ms = 0;
    };
    void run_login(const Login_bounds &bounds);
    void login_attempt(const Login_bounds &bounds, const QDeadlineTimer &deadline);
    void finish_login(usr::Login_outcome::Kind result);
    void run_setup(std::function<void(int)> then);
    void find_run(const QDeadlineTimer &deadline, std::optional<QString> wanted_name, bool found);
    QString read_login_address(const QString &read, QString &field, const QString &error_message);
    // The MAC that names the module in a frame; throws while no search reply carried it.
    QByteArray module_mac() const;
    void bind_config_socket();

    QString found_IP;
    QString found_name;
    usr::Search_reply found_reply;
    bool found_by_MAC = false; // find_again found the module: later searches look for its MAC
    std::unique_ptr<QUdpSocket> confirm_socket;
    QString failure_reason;
};
