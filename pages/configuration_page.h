// The configuration page: the device's general settings, its resets and its buzzer, and the
// terminal of what the device sends. A change of a list or a button becomes the session's
// request; a change the program makes is not sent.
#pragma once

#include "device/device_settings.h"

#include <QWidget>

#include <memory>

class DeviceSession;
class QString;

namespace Ui {
class Configuration_Page;
}

class ConfigurationPage : public QWidget
{
    Q_OBJECT

public:
    ConfigurationPage(DeviceSession &session, QWidget *parent);
    ~ConfigurationPage() override;

    // Puts the settings into the lists, the hotkey and the buzzer pair; nothing shown is sent.
    void show_settings(const DeviceSettings &settings);
    // The lists send the user's changes only while live.
    void set_live(bool live);
    // The resets and the buzzer pair; enabled, the pair shows the buzzer.
    void enable_device_actions(bool enabled);
    void enable_setting_controls(bool enabled);

    // The terminal keeps the last lines the device sent and shows the newest.
    void show_received(const QString &piece);
    void clear_terminal();
    // For a page that gives way in width: the terminal keeps room for a readable line.
    void keep_terminal_lines_readable();

signals:
    // The user chose the active ports (2 to 4), which the layout grid shows too.
    void active_ports_chosen(int ports);

private slots:
    void scroll_Cursor_to_the_end();
    void on_comboBox_Select_Display_Mode_currentIndexChanged();
    void on_comboBox_Enable_or_Disable_Cursor_Roll_currentIndexChanged();
    void on_comboBox_KM_Control_currentIndexChanged();
    void on_comboBox_USB_Control_currentIndexChanged();
    void on_comboBox_Select_active_port_currentIndexChanged();
    void on_pushButton_Factory_Reset_clicked();
    void on_pushButton_Soft_Reset_clicked();
    void on_pushButton_ON_Beep_clicked();
    void on_pushButton_OFF_Beep_clicked();

private:
    // Shows the state on the ON/OFF pair (the one that would change it is enabled).
    void set_buzzer_buttons(Toggle state);
    void append_to_terminal(const QString &piece);

    DeviceSession &session;
    std::unique_ptr<Ui::Configuration_Page> ui;
    // False while the program itself changes the lists, and until the first update has been
    // shown: a change then is not the user's and is not sent.
    bool controls_live = false;
    bool terminal_at_end = true; // the terminal shows its last line
};
