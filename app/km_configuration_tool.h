#pragma once

#include "app/settings_file.h"
#include "device/device_settings.h"
#include "session/device_session.h"
#include "usr/usr_module_record.h"
#include "wizard/connection_wizard.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class ConfigurationPage;
class LayoutPage;
class MouseSpeedPage;
class QScrollArea;

namespace Ui {
class XNT_Mobile_Setter_UI;
} // namespace Ui

// The main window: the frame around the pages of one device session. It holds the side menu
// (the connection, Refresh, the page buttons), the link controls, the settings file buttons
// and the stack of the three pages; it binds the session's reports and hands each page its
// part in a fixed order, and turns the frame's buttons into the session's requests. The device's
// state is the session's, never a widget's. Its members are defined in one source file per
// step (see the section comments).
class KM_Configuration_Tool_Quorin : public QMainWindow
{
    Q_OBJECT

public:
    explicit KM_Configuration_Tool_Quorin(QWidget *parent = nullptr);
    ~KM_Configuration_Tool_Quorin() override;

    // Closes the open link; once, also when called before the destructor (which calls it).
    void end_session();

    // Keeps the shown window inside the available area of its screen (fit_to_screen), also
    // once the window manager has framed it and when it goes to another screen.
    void keep_on_screen();
    // Makes the shown window fit the given part of the screen when it is larger: the window's
    // content then scrolls up and down, each page needs only its own room, not the largest
    // page's, and the pages give way in width so that none needs scrolling sideways.
    void fit_to_screen(const QRect &available);

    // The device the window shows and acts on.
    DeviceSession &session() { return device_session; }

protected:
    bool focusNextPrevChild(bool next) override;

private slots:
    void refresh_UI();
    void is_not_Connected_Message();
    void on_pushButton_Mouse_Speed_Settings_clicked();
    void on_TopologyAndDisplayBtn_clicked();
    void on_comboBox_SelectPort_currentIndexChanged();
    void on_pushButton_OFF_Connection_clicked();
    void on_pushButton_ON_Connection_clicked();
    void on_ConfigurationBtn_clicked();
    void on_pushButton_Create_Settings_File_clicked();
    void on_pushButton_Load_Settings_File_clicked();
    void on_pushButton_Refresh_clicked();
    void on_pushButton_Connection_Settings_clicked();
    void on_pushButton_Admin_Settings_clicked();
    void enable_refresh_button();
    void disable_refresh_button();

private:
    // Frame: app/km_configuration_tool.cpp
    // Sets up the main form and its pages and puts the controls into the not-connected state;
    // once.
    void build_form();
    void show_connection();
    void disable_device_actions();
    void enable_device_actions();
    void disable_setting_controls();
    void enable_setting_controls();
    void set_device_actions_enabled(bool enabled);
    void set_setting_controls_enabled(bool enabled);
    // The pages send the user's changes only while live.
    void set_pages_live(bool live);
    void show_page(int index);
    void fit_pages_to_width();

    // The session's reports: app/main_window_session.cpp
    void bind_session();
    // Puts the settings into the pages; nothing shown is sent back.
    void show_settings(const DeviceSettings &settings);
    // The settings the pages show, as a save writes them: the session's, with the layout on
    // the grid (a drag not submitted included).
    DeviceSettings settings_as_shown() const;
    void on_connection_changed(bool connected);
    void on_session_message(DeviceSession::Severity severity, const QString &text);
    void on_session_failure(DeviceSession::Failure failure, const QString &reason);
    void on_update_finished(bool applied);
    void announce_update(bool applied);

    // Serial link: app/main_window_serial_link.cpp
    void fill_port_list();
    void open_serial_link(const QString &port_name);
    void close_link();
    void update_port_list();

    // Network link: app/main_window_network_link.cpp
    void open_network_link(const USR_module_record &module);

    // Fields, in the order of construction.
    DeviceSession device_session;
    bool refresh_enabled = true;
    SettingsFile settings_file;
    // Run from the constructor and by Connection Settings: app/main_window_wizard.cpp
    Connection_wizard connection_wizard;
    std::unique_ptr<Ui::XNT_Mobile_Setter_UI> ui;
    // The pages of the stack, in its order; null until the form is built, then owned by it.
    ConfigurationPage *configuration_page = nullptr;
    MouseSpeedPage *mouse_speed_page = nullptr;
    LayoutPage *layout_page = nullptr;
    bool form_built = false;
    bool session_ended = false;
    // The window's content, once the window had to be made smaller than it.
    QScrollArea *window_scroll = nullptr;
    // Set while a control that has the focus is disabled: it keeps the focus.
    bool keep_focus_on_disable = false;
    // A Refresh pressed by the user, whose update is announced.
    bool refresh_pressed = false;
};
