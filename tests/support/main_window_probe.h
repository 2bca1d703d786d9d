#pragma once

#include "app/km_configuration_tool.h"
#include "ui_km_configuration_tool.h"

// Test access to the main window's private state and members (the class names this one as
// its friend). Fields are returned by reference, so a test can also set them.
class MainWindowProbe
{
public:
    explicit MainWindowProbe(KM_Configuration_Tool_Quorin &window) : w(window) {}

    Ui::XNT_Mobile_Setter_UI &ui() const { return *w.ui; }
    KM_Configuration_Tool_Quorin &window() const { return w; }

#define KM_PROBE_FIELD(name)                                                                       \
    auto &name() const                                                                             \
    {                                                                                              \
        return w.name;                                                                             \
    }
    KM_PROBE_FIELD(status_reply_text)
    KM_PROBE_FIELD(settings_reply_text)
    KM_PROBE_FIELD(layout_reply_text)
    KM_PROBE_FIELD(reply_buffer)
    KM_PROBE_FIELD(value_buffer)
    KM_PROBE_FIELD(write_enabled)
    KM_PROBE_FIELD(controls_live)
    KM_PROBE_FIELD(refresh_enabled)
    KM_PROBE_FIELD(expect_status_reply)
    KM_PROBE_FIELD(expect_layout_reply)
    KM_PROBE_FIELD(layout_saved)
    KM_PROBE_FIELD(is_connected)
    KM_PROBE_FIELD(reply_consumed)
    KM_PROBE_FIELD(expect_settings_reply)
    KM_PROBE_FIELD(serial_open_count)
    KM_PROBE_FIELD(socket_open_count)
    KM_PROBE_FIELD(apply_retry_count)
    KM_PROBE_FIELD(available_ports)
    KM_PROBE_FIELD(serial_port)
    KM_PROBE_FIELD(custom_labels)
    KM_PROBE_FIELD(custom_slot_texts)
    KM_PROBE_FIELD(buzzer_on)
    KM_PROBE_FIELD(resolution_combos)
    KM_PROBE_FIELD(custom_submit_ready)
    KM_PROBE_FIELD(udp_socket)
    KM_PROBE_FIELD(layout_cells)
    KM_PROBE_FIELD(scanned_cells)
    KM_PROBE_FIELD(grid_busy)
    KM_PROBE_FIELD(cell_change_count)
    KM_PROBE_FIELD(saved_active_ports_index)
    KM_PROBE_FIELD(channel_topology_text)
    KM_PROBE_FIELD(usr_ip)
    KM_PROBE_FIELD(settings_file)
    KM_PROBE_FIELD(method_dialog)
    KM_PROBE_FIELD(network_replies)
    KM_PROBE_FIELD(network_cycle_open)
    KM_PROBE_FIELD(usr_module)
#undef KM_PROBE_FIELD

    // Members, by subsystem. Forwarders are added here as tests need them.
#define KM_PROBE_CALL(name)                                                                        \
    template <typename... Args> decltype(auto) name(Args &&...args) const                          \
    {                                                                                              \
        return w.name(std::forward<Args>(args)...);                                                \
    }
    // Frame and link
    KM_PROBE_CALL(show_connected_state)
    KM_PROBE_CALL(show_disconnected_state)
    KM_PROBE_CALL(device_action_widgets)
    KM_PROBE_CALL(setting_control_widgets)
    KM_PROBE_CALL(fill_port_list)
    KM_PROBE_CALL(open_serial_link)
    KM_PROBE_CALL(close_serial_link)
    KM_PROBE_CALL(close_link)
    KM_PROBE_CALL(open_network_link)
    KM_PROBE_CALL(close_network_link)
    KM_PROBE_CALL(take_method)
    KM_PROBE_CALL(send_command)
    KM_PROBE_CALL(write_bytes)
    // Query cycle and reply parsing
    KM_PROBE_CALL(send_initial_command)
    KM_PROBE_CALL(send_status_query)
    KM_PROBE_CALL(send_layout_query)
    KM_PROBE_CALL(refresh_UI)
    KM_PROBE_CALL(serialRecieve)
    KM_PROBE_CALL(onReadyRead)
    KM_PROBE_CALL(get_data_from_XNT_by_serial_port)
    KM_PROBE_CALL(receive_serial_piece)
    KM_PROBE_CALL(receive_datagram)
    KM_PROBE_CALL(append_to_terminal)
    KM_PROBE_CALL(on_pushButton_Refresh_clicked)
    KM_PROBE_CALL(set_label_text)
    KM_PROBE_CALL(find_value)
    KM_PROBE_CALL(find_first_word)
    KM_PROBE_CALL(find_layout_code)
    KM_PROBE_CALL(set_combo_from_number)
    KM_PROBE_CALL(detect_connection)
    KM_PROBE_CALL(check_layout_saved)
    KM_PROBE_CALL(parse_km_control)
    KM_PROBE_CALL(parse_usb_control)
    KM_PROBE_CALL(parse_mode_control)
    KM_PROBE_CALL(apply_status_reply)
    KM_PROBE_CALL(apply_settings_reply)
    KM_PROBE_CALL(apply_port_limit)
    KM_PROBE_CALL(apply_channel_resolutions)
    KM_PROBE_CALL(apply_device_replies)
    // Configuration commands
    KM_PROBE_CALL(km_control_command)
    KM_PROBE_CALL(usb_control_command)
    KM_PROBE_CALL(active_ports_command)
    KM_PROBE_CALL(mouse_mode_command)
    KM_PROBE_CALL(cursor_rolling_command)
    KM_PROBE_CALL(buzzer_command)
    KM_PROBE_CALL(apply_mouse_mode)
    KM_PROBE_CALL(apply_cursor_rolling)
    KM_PROBE_CALL(apply_buzzer_state)
    // Layout grid and topology
    KM_PROBE_CALL(init_layout_grid)
    KM_PROBE_CALL(place_channels)
    KM_PROBE_CALL(apply_active_ports)
    KM_PROBE_CALL(redraw_grid)
    KM_PROBE_CALL(scan_grid)
    KM_PROBE_CALL(topology_command)
    KM_PROBE_CALL(update_layout_from_reply)
    KM_PROBE_CALL(set_current_layout_from_buff)
    // Mouse and resolution settings
    KM_PROBE_CALL(show_custom_setting)
    KM_PROBE_CALL(validate_custom_setting)
    KM_PROBE_CALL(check_range)
    KM_PROBE_CALL(add_custom_resolution_items)
    KM_PROBE_CALL(remove_custom_resolution_items)
    KM_PROBE_CALL(custom_setting_command)
    KM_PROBE_CALL(resolution_command)
    // Settings file
    KM_PROBE_CALL(on_pushButton_Create_Settings_File_clicked)
    KM_PROBE_CALL(on_pushButton_Load_Settings_File_clicked)
    KM_PROBE_CALL(load_second_part_of_settings)
    KM_PROBE_CALL(apply_settings_entry)
    KM_PROBE_CALL(apply_entry_to_page)
#undef KM_PROBE_CALL

private:
    KM_Configuration_Tool_Quorin &w;
};
