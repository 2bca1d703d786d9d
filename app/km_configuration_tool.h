#pragma once

#include "app/layout_cell.h"
#include "app/link_object_bin.h"
#include "app/settings_file.h"
#include "device/device_session.h"
#include "device/layout_code.h"
#include "device/reply_text.h"
#include "usr/usr_module_record.h"
#include "wizard/select_connection_method_dialog.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QUdpSocket;

namespace Ui {
class XNT_Mobile_Setter_UI;
}

// The main window: owns the form, the device link, the reply texts and the flags of the
// query cycle. Its members are defined in one source file per subsystem (see the section
// comments); byte strings (commands, replies) are std::string holding UTF-8.
class KM_Configuration_Tool_Quorin : public QMainWindow
{
    Q_OBJECT

public:
    explicit KM_Configuration_Tool_Quorin(QWidget *parent = nullptr);
    ~KM_Configuration_Tool_Quorin() override;

    // Closes the open link and writes the event log's stop line; once, also when called
    // before the destructor (which calls it).
    void end_session();

    // Makes the shown window fit the given part of the screen when it is larger: the pages
    // then scroll, and each page needs only its own room, not the largest page's.
    void fit_to_screen(const QRect &available);

    // The device the window shows and acts on.
    DeviceSession &session() { return device_session; }

private slots:
    void send_initial_command();
    void scroll_Cursor_to_the_end();
    void refresh_UI();
    void onReadyRead();
    void serialRecieve();
    void is_not_Connected_Message();
    void on_pushButton_Mouse_Speed_Settings_clicked();
    void on_TopologyAndDisplayBtn_clicked();
    void on_comboBox_SelectPort_currentIndexChanged();
    void on_pushButton_OFF_Connection_clicked();
    void on_pushButton_ON_Connection_clicked();
    void on_ConfigurationBtn_clicked();
    void on_pushButton_Create_Settings_File_clicked();
    void on_pushButton_Load_Settings_File_clicked();
    void load_second_part_of_settings();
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
    void get_data_from_XNT_by_serial_port();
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
    void set_current_layout_from_buff();

private:
    // Frame: app/km_configuration_tool.cpp
    // Sets up the main form and puts the controls into the not-connected state; once.
    void build_form();
    void show_connected_state();
    void show_disconnected_state();
    void disable_device_actions();
    void enable_device_actions();
    void disable_setting_controls();
    void enable_setting_controls();
    void show_page(int index);
    QList<QWidget *> device_action_widgets() const;
    QList<QWidget *> setting_control_widgets() const;
    void show_indicator_text(bool connected);
    void return_focus_to_refresh();

    // Serial link: app/main_window_serial_link.cpp
    void fill_port_list();
    void open_serial_link(const std::string &port_name);
    void close_serial_link();
    void close_link();
    void update_port_list();
    QString port_failure_text(QSerialPort::SerialPortError error) const;
    void note_port_problem(const QString &problem);
    // After the first query on a newly opened port: says so when the device stays silent.
    void arm_answer_check();

    // Network link: app/main_window_network_link.cpp
    void open_network_link();
    void close_network_link();
    QString usr_name() const;
    // The 7000 ms check after ON: each ON over the network starts a new one, which a later
    // ON or a new link from the wizard supersedes; it ends the program only when the device
    // has not answered since its ON.
    void arm_connection_check();
    qint32 connection_check_number = 0;
    bool answered_since_check = false;

    // Connection wizard: app/main_window_wizard.cpp
    // The network branch: false when the user ended it before its link opened.
    bool set_up_network_link(const Select_connection_method_Dialog::Choice &wanted);
    // Records the method whose link is being opened.
    void take_method(const Select_connection_method_Dialog::Choice &choice);

    // Command transmission: app/main_window_transmission.cpp
    void send_command(std::string &command);
    void write_bytes(const QByteArray &bytes);

    // Status query cycle: app/main_window_query_cycle.cpp
    // The settings, status and layout queries ("//rl", "//??", "//BP"), in this order.
    void send_start_queries();
    void send_status_query();
    // "//rl" alone, as the save sends it: it opens no reply cycle.
    void send_lone_settings_query();
    void send_layout_query();
    void append_to_terminal(const QString &piece);
    void receive_serial_piece(const QString &piece);
    void receive_datagram(const QString &piece);
    void show_received(const QString &piece);
    void gather_network_reply(const std::string &text);
    void apply_network_replies();
    void keep_controls_off_without_link();
    // The network replies of the current query cycle: the device sends each in a datagram
    // of its own, so the full update waits until all three are in or the wait runs out.
    NetworkReplies network_replies;
    bool network_cycle_open = false;
    int network_cycle_number = 0; // tells a cycle's wait from a later cycle's

    // Reply parsing: app/main_window_replies.cpp
    std::string find_value(const std::string &key, const std::string &text);
    std::string find_first_word(const std::string &key, const std::string &text);
    std::string find_layout_code(const std::string &key);
    void set_combo_from_number(QComboBox *combo, const std::string &text);
    void set_label_text(QLabel *label, const std::string &text);
    bool detect_connection(const std::string &text);
    void check_layout_saved(const std::string &text);
    void parse_km_control(const std::string &text);
    void parse_usb_control(const std::string &text);
    void parse_mode_control(const std::string &text);
    void apply_status_reply();
    void apply_settings_reply();
    void apply_port_limit(int n);
    void apply_channel_resolutions();
    void apply_device_replies();

    // Configuration commands: app/main_window_config_commands.cpp
    std::string km_control_command() const;
    std::string usb_control_command() const;
    std::string active_ports_command() const;
    std::string mouse_mode_command() const;
    std::string cursor_rolling_command() const;
    std::string buzzer_command() const;
    void apply_mouse_mode(const std::string &value);
    void apply_cursor_rolling(const std::string &value);
    void apply_buzzer_state(const std::string &value);
    // Shows the state on the ON/OFF pair (the one that would change it is enabled).
    void set_buzzer_buttons(bool on);
    bool buzzer_on = false; // as the device last reported or was told

    // Layout grid: app/main_window_layout_grid.cpp
    void set_grid_cell(int row, int column, const QString &text, const QBrush &brush);
    void init_layout_grid();
    void add_layout_cell(int row, int column, const QString &text, const QBrush &brush);
    void place_channels(std::pair<int, int> p1, std::pair<int, int> p2, std::pair<int, int> p3,
                        std::pair<int, int> p4);
    void apply_active_ports(int index);
    void set_cell_colour(int i, const QBrush &brush);
    void redraw_grid();
    void scan_grid();
    void select_grid_cell(int row, int column);
    void deselect_grid_cell(int row, int column);
    void enable_cell_drag();
    void disable_cell_drag();
    void move_grid_cell(int row, int column, int to_row, int to_column);
    // The cells of a hidden page are hidden from screen readers too.
    void show_grid_rows(bool shown);

    // Topology commands: app/main_window_topology.cpp
    QString topology_command(); // refills channel_topology_text
    void update_layout_from_reply();
    // Each channel's cell in the grid; nothing while a channel has none.
    std::optional<ChannelLayout> grid_layout() const;

    // Custom mouse movement settings: app/main_window_mouse_settings.cpp
    void show_custom_setting(int index);
    void show_slot_text(int index, const std::string &text);
    bool validate_custom_setting();
    bool check_range(QLineEdit *line_edit, int min, int max);
    // Throws std::out_of_range, adding nothing, when text is shorter than offset.
    void add_custom_resolution_items(const std::string &text, std::size_t offset);
    // Takes the four custom items out of every resolution list; only a full set.
    void remove_custom_resolution_items();
    std::string custom_setting_command(int n) const;

    // Channel resolution settings: app/main_window_resolutions.cpp
    std::string resolution_command(char channel_digit, const QComboBox *list) const;
    void send_resolution(char channel_digit, const QComboBox *list);

    // Settings file: app/main_window_settings_loading.cpp
    // Puts one entry into the page and sends it; false when it was skipped (not in its
    // command's shape, or the page has no state for it): then nothing is sent.
    bool apply_settings_entry(int id, const std::string &value);
    // The object of the open link of the recorded method; null while none is open.
    QObject *open_link_object() const;
    // Puts one entry into the page with nothing sent meanwhile. False when the page has no
    // state for it or putting it in failed.
    bool apply_entry_to_page(int id, const std::string &value);
    bool put_entry_into_page(int id, const std::string &value);
    bool custom_names_complete() const; // all four custom settings of the file carry a name

    // Fields, in this order: construction follows it, and method_dialog's constructor
    // opens the event log before anything below the form can fail.
    std::string status_reply_text;
    std::string settings_reply_text;
    std::string layout_reply_text;
    QString reply_buffer;
    std::string value_buffer;
    bool write_enabled = false;
    bool controls_live = false;
    bool refresh_enabled = true;
    bool expect_status_reply = false;
    bool expect_layout_reply = false;
    bool layout_saved = false;
    bool is_connected = false;
    bool reply_consumed = false;
    bool expect_settings_reply = false;
    qint32 serial_open_count = 0;
    qint32 socket_open_count = 0;
    qint32 apply_retry_count = 0;
    qint32 failed_update_count = 0; // updates given up after their retries
    QList<QSerialPortInfo> available_ports;
    // The link objects are children of the window, so one still waiting for its deletion
    // goes with it; released into link_bin (see app/link_object_bin.h).
    LinkObjectBin link_bin;
    link_object_ptr<QSerialPort> serial_port{nullptr, ReleaseToBin{&link_bin}};
    QList<QLabel *> custom_labels;
    // The custom slots' texts as the device reported them or a file set them; the labels
    // show them.
    std::array<std::string, 4> custom_slot_texts;
    QList<QComboBox *> resolution_combos;
    bool custom_submit_ready = true;
    link_object_ptr<QUdpSocket> udp_socket{nullptr, ReleaseToBin{&link_bin}};
    QList<LayoutCell> layout_cells;
    QList<LayoutCell> scanned_cells;
    bool grid_busy = true;
    qint32 cell_change_count = 0;
    qint32 saved_active_ports_index = 0;
    std::array<QString, 4> channel_topology_text;
    QString usr_ip;
    SettingsFile settings_file;
    Select_connection_method_Dialog method_dialog;
    // The method of the open link (or of the last one): taken when its link opens.
    Select_connection_method_Dialog::Choice link_method;
    // The module of the network link: what it reported or confirmed. Set by the wizard when
    // its link opens; empty before the first network set-up.
    std::optional<USR_module_record> usr_module;
    int wizard_runs = 0; // the first is the start-up's
    DeviceSession device_session;
    std::unique_ptr<Ui::XNT_Mobile_Setter_UI> ui;
    bool form_built = false;
    bool session_ended = false;
    bool pages_scroll = false;
    // Why the last serial port could not be opened or stopped; empty once one opens.
    QString port_problem;
    bool indicator_connected = false; // the indicator shows the connected state
    // Where the focus went when Refresh disabled itself; it comes back when Refresh does.
    QPointer<QWidget> focus_left_by_refresh;
    qint32 answer_check_number = 0; // tells a port's first-answer wait from a later port's

    friend class SettingsFile;    // reads the pages and applies the entries it loads
    friend class MainWindowProbe; // tests read and drive the window's state
};
