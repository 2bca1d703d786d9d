#pragma once

#include "app/settings_file.h"
#include "device/device_settings.h"
#include "device/layout_code.h"
#include "session/device_session.h"
#include "usr/usr_module_record.h"
#include "wizard/connection_wizard.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QScrollArea;

namespace Ui {
class XNT_Mobile_Setter_UI;
class Mouse_Speed_Page;
class Layout_Page;
} // namespace Ui

// The main window: a view of one device session. It shows the settings, the connection and
// what the device sends as the session reports them, and turns the user's actions into the
// session's requests; the device's state is the session's, never a widget's. Its members are
// defined in one source file per page or step (see the section comments).
class KM_Configuration_Tool_Quorin : public QMainWindow
{
    Q_OBJECT

public:
    explicit KM_Configuration_Tool_Quorin(QWidget *parent = nullptr);
    ~KM_Configuration_Tool_Quorin() override;

    // Closes the open link and writes the event log's stop line; once, also when called
    // before the destructor (which calls it).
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

    // The mouse speed page is built when first shown; this builds it now, for whoever looks
    // for its controls before (tools that find them by name).
    void build_pages();

protected:
    bool focusNextPrevChild(bool next) override;

private slots:
    void scroll_Cursor_to_the_end();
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
    void on_comboBox_Select_Display_Mode_currentIndexChanged();
    void on_comboBox_Enable_or_Disable_Cursor_Roll_currentIndexChanged();
    void on_comboBox_KM_Control_currentIndexChanged();
    void on_comboBox_USB_Control_currentIndexChanged();
    void on_comboBox_Select_active_port_currentIndexChanged();
    void on_pushButton_Factory_Reset_clicked();
    void on_pushButton_Soft_Reset_clicked();
    void on_pushButton_ON_Beep_clicked();
    void on_pushButton_OFF_Beep_clicked();
    void on_pushButton_Submit_Custom_Mouse_Movement_Settings_clicked();
    void on_comboBox_mouse_movement_resolution_setting_1_currentIndexChanged();
    void on_comboBox_mouse_movement_resolution_setting_2_currentIndexChanged();
    void on_comboBox_mouse_movement_resolution_setting_3_currentIndexChanged();
    void on_comboBox_mouse_movement_resolution_setting_4_currentIndexChanged();
    void on_comboBox_number_of_setting_currentIndexChanged(int index);
    void on_pushButtonSubmit_clicked();
    void on_tableWidget_cellChanged(int row, int column);
    void on_tableWidget_cellPressed(int row, int column);

private:
    // Frame: app/km_configuration_tool.cpp
    // Sets up the main form and puts the controls into the not-connected state; once.
    void build_form();
    void show_connection();
    void disable_device_actions();
    void enable_device_actions();
    void disable_setting_controls();
    void enable_setting_controls();
    void show_page(int index);
    void fit_pages_to_width();
    void build_page(int index);
    void build_mouse_speed_page();
    void build_layout_page();
    QList<QWidget *> device_action_widgets() const;
    QList<QWidget *> setting_control_widgets() const;

    // The session's reports: app/main_window_session.cpp
    void bind_session();
    // Puts the settings into the pages built so far; nothing shown is sent back.
    void show_settings(const DeviceSettings &settings);
    // The settings the pages show, as a save writes them: the session's, with the layout on
    // the grid (a drag not submitted included).
    DeviceSettings settings_as_shown() const;
    void show_mouse_speed_settings(const DeviceSettings &settings);
    void on_connection_changed(bool connected);
    void on_session_message(DeviceSession::Severity severity, const QString &text);
    void on_session_failure(DeviceSession::Failure failure, const QString &reason);
    void on_update_finished(bool applied);
    void show_received(const QString &piece);
    void announce_update(bool applied);
    void append_to_terminal(const QString &piece);

    // Serial link: app/main_window_serial_link.cpp
    void fill_port_list();
    void open_serial_link(const QString &port_name);
    void close_link();
    void update_port_list();

    // Network link: app/main_window_network_link.cpp
    void open_network_link(const USR_module_record &module);

    // Configuration page: app/main_window_config_commands.cpp
    // Shows the state on the ON/OFF pair (the one that would change it is enabled).
    void set_buzzer_buttons(Toggle state);

    // Layout grid: app/main_window_layout_grid.cpp
    void init_layout_grid();
    // Draws grid_channels with the active ports' colours; the cells' changes are not a drag.
    void draw_grid();
    void apply_active_ports(int index);
    // The channel (1 to 4) drawn in the cell; 0 for an empty one.
    int channel_in_cell(int row, int column) const;
    // Takes where a drag left the channels' labels; false, keeping grid_channels, when a
    // channel's label is gone (dropped onto another channel).
    bool take_moved_channels();
    void select_grid_cell(int row, int column);
    void deselect_grid_cell(int row, int column);
    void enable_cell_drag();
    void disable_cell_drag();
    void move_grid_cell(int row, int column, int to_row, int to_column);
    // The cells of a hidden page are hidden from screen readers too.
    void show_grid_rows(bool shown);

    // Mouse speed page: app/main_window_mouse_settings.cpp
    void show_custom_setting(int index);
    // Slot index's text as screen readers say it, after the page's captions.
    QString spoken_custom_slot(int index, const QString &text) const;
    // The resolution lists: the fixed items and the custom names the settings give.
    void show_resolution_items(const DeviceSettings &settings);
    // Takes the four custom items out of every resolution list; only a full set.
    void remove_custom_resolution_items();
    void send_resolution(int channel, const QComboBox *list);

    // Fields, in this order: construction follows it, and the wizard's constructor (its
    // method dialog's) opens the event log before anything below the form can fail.
    DeviceSession device_session;
    // False while the program itself changes the controls, and until the first update has
    // been shown: a change then is not the user's and is not sent.
    bool controls_live = false;
    // The settings last shown, and whether each control group is enabled: a page built later
    // starts from them.
    std::optional<DeviceSettings> shown_settings;
    bool device_actions_enabled = false;
    bool setting_controls_enabled = false;
    bool refresh_enabled = true;
    QList<QLabel *> custom_labels;
    QList<QComboBox *> resolution_combos;
    // The grid: each channel's cell as drawn, which a drag changes until Submit sends it, and
    // the active ports it is coloured by. Before the device reports a layout the channels
    // stand in the first row.
    ChannelLayout grid_channels{{{0, 0}, {0, 1}, {0, 2}, {0, 3}}};
    int grid_active_ports = device_rules::channel_count;
    // The grid shows a drag, not the layout last reported.
    bool grid_moved = false;
    // The layout and ports last reported, drawn over a drag only when they change.
    std::optional<std::pair<std::optional<ChannelLayout>, int>> grid_reported;
    bool grid_busy = false;
    qint32 cell_change_count = 0;
    SettingsFile settings_file;
    // Run from the constructor and by Connection Settings: app/main_window_wizard.cpp
    Connection_wizard connection_wizard;
    std::unique_ptr<Ui::XNT_Mobile_Setter_UI> ui;
    // Null until the page is built (the layout page: with the frame).
    std::unique_ptr<Ui::Mouse_Speed_Page> mouse_ui;
    std::unique_ptr<Ui::Layout_Page> layout_ui;
    bool form_built = false;
    bool session_ended = false;
    // The window's content, once the window had to be made smaller than it.
    QScrollArea *window_scroll = nullptr;
    bool terminal_at_end = true; // the terminal shows its last line
    // Set while a control that has the focus is disabled: it keeps the focus.
    bool keep_focus_on_disable = false;
    // A Refresh pressed by the user, whose update is announced; the slot of the last custom
    // setting submitted, whose read-back is announced (-1: none).
    bool refresh_pressed = false;
    int submitted_slot = -1;
};
