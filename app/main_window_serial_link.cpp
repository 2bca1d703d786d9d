// The RS232 link: the port list, opening the chosen port through the session, closing, port
// change.
#include "app/km_configuration_tool.h"

#include "forms/messages.h"
#include "pages/mouse_speed_page.h"
#include "ui_km_configuration_tool.h"

#include <QScopeGuard>
#include <QSerialPortInfo>

void KM_Configuration_Tool_Quorin::fill_port_list()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty())
        fatal_warning(this, QStringLiteral("No available port"));
    ui->comboBox_SelectPort->clear();
    for (const QSerialPortInfo &port : ports)
        ui->comboBox_SelectPort->addItem(port.portName());
}

void KM_Configuration_Tool_Quorin::open_serial_link(const QString &port_name)
{
    if (device_session.network()) {
        disable_device_actions();
        disable_setting_controls();
    }
    // An empty name is the list being refilled, not a port that failed.
    if (port_name.isEmpty()) {
        device_session.close();
        return;
    }
    // A port that cannot be opened gets no message box: commands are then dropped, and the
    // reason goes to the event log and the indicator's tooltip.
    device_session.open_serial(port_name);
}

// Called as the port list opens: ports plugged in since the last look are added and those
// gone are removed. The selection stays and nothing is sent; the port-change slot does not
// run. The session closes a link whose port is gone.
void KM_Configuration_Tool_Quorin::update_port_list()
{
    QStringList names;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        names << port.portName();
    QComboBox *const list = ui->comboBox_SelectPort;
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemText(i);
    if (names == shown)
        return;

    const QString current = list->currentText();
    {
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(names);
        list->setCurrentIndex(int(names.indexOf(current)));
    }
    device_session.ports_listed(names);
}

void KM_Configuration_Tool_Quorin::close_link()
{
    disable_device_actions();
    disable_setting_controls();
    device_session.close();
}

void KM_Configuration_Tool_Quorin::on_pushButton_OFF_Connection_clicked()
{
    close_link();
}

void KM_Configuration_Tool_Quorin::on_comboBox_SelectPort_currentIndexChanged()
{
    // Quiet while the lists change, live after.
    set_pages_live(false);
    const auto live_after = qScopeGuard([this] { set_pages_live(true); });
    disable_device_actions();
    disable_setting_controls();
    mouse_speed_page->remove_custom_resolution_items();
    open_serial_link(ui->comboBox_SelectPort->currentText());
    device_session.refresh();
}
