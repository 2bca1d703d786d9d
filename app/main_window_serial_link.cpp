// The RS232 link: port list, opening with the device's line settings, closing, port change.
#include "app/km_configuration_tool.h"

#include "app/event_log.h"
#include "app/guarded.h"
#include "app/messages.h"
#include "app/scoped_flag.h"
#include "app/screen_reader_notice.h"
#include "link/port_failure.h"
#include "ui_km_configuration_tool.h"

#include <QSerialPort>
#include <QTimer>

namespace {
// How long the first queries on a newly opened port may go unanswered before the user is told.
constexpr int first_answer_wait_ms = 3000;
} // namespace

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
        serial_port.reset(new QSerialPort(name, this));
        serial_port->setBaudRate(QSerialPort::Baud115200);
        serial_port->setDataBits(QSerialPort::Data8);
        serial_port->setParity(QSerialPort::NoParity);
        serial_port->setStopBits(QSerialPort::OneStop);
        serial_port->setFlowControl(QSerialPort::NoFlowControl);
        // A port that cannot be opened gets no message box: commands are then dropped, and
        // the reason goes to the event log and the indicator's tooltip.
        if (serial_port->open(QIODevice::ReadWrite)) {
            serial_open_count = 1;
            port_problem.clear();
            show_indicator_text(indicator_connected);
            arm_answer_check();
        } else if (!name.isEmpty()) {
            // An empty name is the list being refilled, not a port that failed.
            note_port_problem(port_failure_text(serial_port->error()));
        }
        connect(serial_port.get(), &QSerialPort::readyRead, this,
                &KM_Configuration_Tool_Quorin::serialRecieve);
        // An adapter unplugged while open reports a resource error, a line hung up at its other
        // end read errors. Handled from the event loop: the port object is deleted there, which
        // it must not be inside its own signal.
        QSerialPort *const port = serial_port.get();
        connect(
            port, &QSerialPort::errorOccurred, this,
            [this, port](QSerialPort::SerialPortError error) {
                if (serial_port.get() != port || serial_open_count != 1)
                    return;
                if (port_error_kind(*port, error) != QSerialPort::ResourceError)
                    return;
                error = QSerialPort::ResourceError;
                const QString problem = port_failure_text(error);
                close_serial_link();
                note_port_problem(problem);
                show_disconnected_state();
            },
            Qt::QueuedConnection);
    });
}

QString KM_Configuration_Tool_Quorin::port_failure_text(QSerialPort::SerialPortError error) const
{
    const QString name = serial_port->portName();
    const bool busy = error == QSerialPort::PermissionError &&
                      port_held_elsewhere(QSerialPortInfo(*serial_port).systemLocation());
    return port_failure_line(name, port_failure_reason(error, busy, serial_port->errorString()));
}

void KM_Configuration_Tool_Quorin::arm_answer_check()
{
    const qint32 number = ++answer_check_number;
    QSerialPort *const port = serial_port.get();
    QTimer::singleShot(first_answer_wait_ms, this, [this, number, port] {
        // Only for the port it was armed for, while it is still open and silent.
        if (number != answer_check_number || serial_port.get() != port || serial_open_count != 1 ||
            is_connected || indicator_connected)
            return;
        const QString notice = no_answer_line(port->portName());
        append_to_terminal(notice + QLatin1Char('\n'));
        note_port_problem(notice);
        announce_to_screen_reader(this, notice);
    });
}

void KM_Configuration_Tool_Quorin::note_port_problem(const QString &problem)
{
    port_problem = problem;
    write_log_line(problem.toStdString());
    show_indicator_text(indicator_connected);
}

// Called as the port list opens: ports plugged in since the last look are added and those
// gone are removed. The selection stays and nothing is sent; the port-change slot does not
// run. When the open port is gone, the link is closed and the window shows it.
void KM_Configuration_Tool_Quorin::update_port_list()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    QStringList names;
    for (const QSerialPortInfo &port : ports)
        names << port.portName();
    QComboBox *const list = ui->comboBox_SelectPort;
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i);
    available_ports = ports;
    if (names == shown)
        return;

    const QString current = list->currentText();
    {
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(names);
        list->setCurrentIndex(int(names.indexOf(current)));
    }
    if (serial_port && serial_open_count == 1 && !names.contains(serial_port->portName())) {
        const QString problem = port_failure_line(serial_port->portName(),
                                                  QStringLiteral("the port is no longer there"));
        close_serial_link();
        note_port_problem(problem);
        show_disconnected_state();
    }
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
        port_problem.clear();
    });
}

void KM_Configuration_Tool_Quorin::close_link()
{
    if (!link_method.tcp_ip && serial_port)
        close_serial_link();
    else if (link_method.tcp_ip && udp_socket)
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
    const ScopedFlag quiet(controls_live, false, true);
    disable_device_actions();
    disable_setting_controls();
    show_disconnected_state();
    reply_buffer.clear();
    remove_custom_resolution_items();
    open_serial_link(ui->comboBox_SelectPort->currentText().toStdString());
    send_start_queries();
}
