// The RS232 link: port list, opening with the device's line settings, closing, port change.
#include "app/km_configuration_tool.h"

#include "app/messages.h"
#include "link/guarded.h"
#include "ui_km_configuration_tool.h"

#include <QSerialPort>

void KM_Configuration_Tool_Quorin::fill_port_list()
{
    available_ports = QSerialPortInfo::availablePorts();
    if (available_ports.isEmpty())
        fatal_warning(this, QStringLiteral("No available port"));
    ui->comboBox_SelectPort->clear();
    for (const QSerialPortInfo &port : std::as_const(available_ports))
        ui->comboBox_SelectPort->addItem(port.portName());
}

void KM_Configuration_Tool_Quorin::open_serial_link(const std::string &port_name)
{
    run_guarded(QStringLiteral("Connection to serial port error"), [&] {
        if (serial_open_count == 1) {
            serial_port->close();
            serial_port.reset();
            serial_open_count = 0;
        }
        close_network_link();

        // The name ends at its first zero byte.
        const QString name = QString::fromUtf8(port_name.c_str());
        serial_port = std::make_unique<QSerialPort>(name);
        serial_port->setBaudRate(QSerialPort::Baud115200);
        serial_port->setDataBits(QSerialPort::Data8);
        serial_port->setParity(QSerialPort::NoParity);
        serial_port->setStopBits(QSerialPort::OneStop);
        serial_port->setFlowControl(QSerialPort::NoFlowControl);
        // A port that cannot be opened is not reported: commands are then dropped.
        if (serial_port->open(QIODevice::ReadWrite))
            serial_open_count = 1;
        connect(serial_port.get(), &QSerialPort::readyRead, this,
                &KM_Configuration_Tool_Quorin::serialRecieve);
    });
}

void KM_Configuration_Tool_Quorin::close_serial_link()
{
    if (!serial_port)
        return;
    run_guarded(QStringLiteral("Close serial error"), [&] {
        disable_device_actions();
        disable_setting_controls();
        serial_open_count = 0;
        serial_port->close();
        serial_port.reset();
    });
}

void KM_Configuration_Tool_Quorin::close_link()
{
    if (!method_dialog.network_method_chosen() && serial_port)
        close_serial_link();
    else if (method_dialog.network_method_chosen() && udp_socket)
        close_network_link();
}

void KM_Configuration_Tool_Quorin::on_pushButton_OFF_Connection_clicked()
{
    close_link();
    // Also after a Refresh, which clears is_connected while the indicator stays green.
    show_disconnected_state();
}

void KM_Configuration_Tool_Quorin::on_comboBox_SelectPort_currentIndexChanged()
{
    controls_live = false;
    disable_device_actions();
    disable_setting_controls();
    show_disconnected_state();
    reply_buffer.clear();
    remove_custom_resolution_items(9, 12);
    open_serial_link(ui->comboBox_SelectPort->currentText().toStdString());
    send_initial_command();
    send_status_query();
    send_layout_query();
    controls_live = true;
}
