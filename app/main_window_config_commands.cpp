// The configuration page: each change of a list or a button becomes the session's request.
#include "app/km_configuration_tool.h"

#include "app/button_pair.h"
#include "app/yes_no_dialog.h"
#include "forms/screen_reader_notice.h"
#include "ui_km_configuration_tool.h"

void KM_Configuration_Tool_Quorin::set_buzzer_buttons(Toggle state)
{
    // Only the button that changes the state can be reached: it tells the state too. While
    // the state is unknown, either button changes it.
    const QString text = state == Toggle::on    ? QStringLiteral("The buzzer is on")
                         : state == Toggle::off ? QStringLiteral("The buzzer is off")
                                                : QStringLiteral("The buzzer's state is not known");
    ui->pushButton_ON_Beep->setAccessibleDescription(text);
    ui->pushButton_OFF_Beep->setAccessibleDescription(text);
    if (state == Toggle::on)
        swap_enabled(ui->pushButton_OFF_Beep, ui->pushButton_ON_Beep);
    else if (state == Toggle::off)
        swap_enabled(ui->pushButton_ON_Beep, ui->pushButton_OFF_Beep);
    else {
        ui->pushButton_ON_Beep->setEnabled(true);
        ui->pushButton_OFF_Beep->setEnabled(true);
    }
}

void KM_Configuration_Tool_Quorin::on_comboBox_Select_Display_Mode_currentIndexChanged()
{
    if (controls_live)
        device_session.set_relative_mouse(ui->comboBox_Select_Display_Mode->currentIndex() != 0);
}

void KM_Configuration_Tool_Quorin::on_comboBox_Enable_or_Disable_Cursor_Roll_currentIndexChanged()
{
    if (controls_live)
        device_session.set_cursor_rolling(
            ui->comboBox_Enable_or_Disable_Cursor_Roll->currentIndex() != 0);
}

void KM_Configuration_Tool_Quorin::on_comboBox_KM_Control_currentIndexChanged()
{
    if (controls_live)
        device_session.set_km_control(ui->comboBox_KM_Control->currentIndex() + 1);
}

void KM_Configuration_Tool_Quorin::on_comboBox_USB_Control_currentIndexChanged()
{
    if (controls_live)
        device_session.set_usb_control(ui->comboBox_USB_Control->currentIndex() + 1);
}

void KM_Configuration_Tool_Quorin::on_comboBox_Select_active_port_currentIndexChanged()
{
    if (!controls_live)
        return;
    const int index = ui->comboBox_Select_active_port->currentIndex();
    device_session.set_port_limit(index + 2);
    apply_active_ports(index);
}

void KM_Configuration_Tool_Quorin::on_pushButton_Factory_Reset_clicked()
{
    Yes_No_Dialog dialog(QStringLiteral("Perform factory reset?"), QStringLiteral("Confirm"),
                         QStringLiteral("Cancel"));
    dialog.exec();
    if (dialog.get_result() == QLatin1String("OK"))
        device_session.factory_reset();
}

void KM_Configuration_Tool_Quorin::on_pushButton_Soft_Reset_clicked()
{
    device_session.soft_reset();
    announce_to_screen_reader(this, QStringLiteral("Soft reset sent"));
}

void KM_Configuration_Tool_Quorin::on_pushButton_ON_Beep_clicked()
{
    set_buzzer_buttons(Toggle::on);
    device_session.set_buzzer(true);
}

void KM_Configuration_Tool_Quorin::on_pushButton_OFF_Beep_clicked()
{
    set_buzzer_buttons(Toggle::off);
    device_session.set_buzzer(false);
}
