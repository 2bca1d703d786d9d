// The network link: a UDP socket connected to the USR module's port 23, which relays the
// device's serial line.
#include "app/km_configuration_tool.h"

#include "app/guarded.h"
#include "app/messages.h"
#include "ui_km_configuration_tool.h"

#include <QHostAddress>
#include <QSerialPort>
#include <QTimer>
#include <QUdpSocket>

namespace {
constexpr quint16 usr_relay_port = 23;
constexpr int connection_wait_ms = 3000;
constexpr int answer_wait_ms = 7000;
} // namespace

void KM_Configuration_Tool_Quorin::open_network_link()
{
    bool connected = false;
    const bool completed = run_guarded(QStringLiteral("Connection to socket error"), [&] {
        ui->textEdit_Main_Terminal->clear();
        if (socket_open_count == 1) {
            udp_socket->close();
            udp_socket.reset();
            show_disconnected_state();
            socket_open_count = 0;
        }
        close_serial_link();

        udp_socket.reset(new QUdpSocket(this));
        udp_socket->connectToHost(QHostAddress(usr_ip), usr_relay_port, QIODevice::ReadWrite);
        ui->label_current_Ip->setText(QStringLiteral("  IP: ") + usr_ip);
        ui->label_name_of_USR->setText(QStringLiteral("  Name: ") + usr_name());
        connect(udp_socket.get(), &QUdpSocket::readyRead, this,
                &KM_Configuration_Tool_Quorin::onReadyRead);
        connected = udp_socket->waitForConnected(connection_wait_ms);
        if (connected)
            socket_open_count = 1;
    });
    if (completed && !connected)
        fatal_warning(this, QStringLiteral("No connection"));
}

void KM_Configuration_Tool_Quorin::close_network_link()
{
    if (!udp_socket)
        return;
    run_guarded(QStringLiteral("Close socket error"), [&] {
        disable_device_actions();
        disable_setting_controls();
        socket_open_count = 0;
        udp_socket->close();
        udp_socket.reset();
    });
}

void KM_Configuration_Tool_Quorin::on_pushButton_ON_Connection_clicked()
{
    // No method chosen yet (the first dialog was closed): ask for one.
    if (!link_method.tcp_ip && !link_method.rs232) {
        on_pushButton_Connection_Settings_clicked();
        return;
    }
    if (link_method.tcp_ip) {
        open_network_link();
        arm_connection_check();
    } else {
        open_serial_link(ui->comboBox_SelectPort->currentText().toStdString());
    }
    refresh_UI();
}

void KM_Configuration_Tool_Quorin::arm_connection_check()
{
    const qint32 number = ++connection_check_number;
    answered_since_check = false;
    // Precise: a coarse timer may fire up to 5 % early.
    QTimer::singleShot(answer_wait_ms, Qt::PreciseTimer, this, [this, number] {
        if (number == connection_check_number)
            is_not_Connected_Message();
    });
}

QString KM_Configuration_Tool_Quorin::usr_name() const
{
    // Without IP settings from a network set-up the label shows the prefix alone.
    return usr_module ? usr_module->name : QString();
}
