#pragma once

#include "usr/usr_searcher.h"

#include <QString>

// Client for one module: finds it by its current address, logs in, reads its IP settings,
// writes new settings and credentials, and finds it again by MAC after a change.
// Created for one piece of work; every operation blocks while it waits for the module.
class USR_configurator : public USR_searcher
{
public:
    // For reading.
    USR_configurator(const QString &target_IP, const QString &username, const QString &password);
    // For writing.
    USR_configurator(const QString &target_IP, const QString &IP, const QString &subnet_mask,
                     const QString &gateway, const QString &ip_allocation, const QString &username,
                     const QString &password);

    // Searches and takes MAC and name from the last reply that carries target_IP. A reply
    // that cannot be decoded is reported and then thrown on to the calling operation.
    void get_data_from_USR();
    // "1" logged in, "-1" refused, module not found or no decisive reply.
    QString login_to_USR();

    // The readers log in only while no login reply is stored.
    QString get_ip_allocation(); // "00" DHCP, "80" static, "-1"
    QString get_static_IP();     // dotted text or "-1"
    QString get_subnet_mask();
    QString get_gateway();
    QString get_name_of_USR(); // empty when the module was not found

    // Sends the settings frame and the commit frame; 1, or -1 with nothing sent.
    int setup_USR();
    // Over-long texts give -1 without a message; after a failure the current credentials
    // and name are kept.
    int change_username_password_and_name(const QString &next_username,
                                          const QString &next_password, const QString &next_name);
    // The address the module answers under now, found by its MAC; empty when it is silent.
    QString get_IP_after_hanging();

protected:
    const QString target_IP;
    QString IP;
    QString subnet_mask;
    QString gateway;
    QString MAC_hex;
    QString ip_allocation;
    QString name_of_USR;
    QString name_hex;
    QString new_name_hex;
    QString username;
    QString password;
    QString new_username;
    QString new_password;
    bool name_changed = false;
    int login_attempts = 0;
    QString login_reply;
    QUdpSocket config_socket;
    // The interface the module's reply came in on; its later frames leave by it (0: routing).
    int module_interface = 0;

private:
    // The login itself: "1" or "-1" (refused, already shown); throws when the module is
    // unknown or never gives a decisive reply, so that the calling reader reports it.
    QString log_in();
    QString read_login_address(int offset, QString &field, const QString &error_message);
    // The MAC that names the module in a frame; throws while no search reply carried it.
    QByteArray module_mac() const;
    void bind_config_socket();
};
