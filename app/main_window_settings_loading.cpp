// Settings file buttons and the entries of a loaded file put back into the pages and sent.
#include "app/km_configuration_tool.h"

#include "app/event_log.h"
#include "app/guarded.h"
#include "app/messages.h"
#include "app/scoped_flag.h"
#include "app/topology_text.h"
#include "device/device_settings.h"
#include "device/mouse_text.h"
#include "settingsfile/settings_text.h"
#include "ui_km_configuration_tool.h"

#include <QSerialPort>
#include <QTimer>
#include <QUdpSocket>

#include <array>

namespace {

constexpr int second_stage_delay_ms = 2000;
constexpr std::size_t custom_command_name_offset = 15;
constexpr int first_custom_item = device_rules::fixed_resolution_items;
constexpr int custom_items_end = device_rules::all_resolution_items;

// A channel number from an entry: 0 leaves the list as it is; a number the list has no
// item for would leave it without a current item.
enum class Choice { keep, take, refuse };

Choice channel_choice(int number, int items)
{
    if (number == 0)
        return Choice::keep;
    return number >= 1 && number <= items ? Choice::take : Choice::refuse;
}

} // namespace

void KM_Configuration_Tool_Quorin::on_pushButton_Create_Settings_File_clicked()
{
    send_lone_settings_query();
    settings_file.save(*this);
}

void KM_Configuration_Tool_Quorin::on_pushButton_Load_Settings_File_clicked()
{
    controls_live = false;
    settings_file.load(*this, 1);
    if (!settings_file.loaded) {
        // Nothing was applied: read the device again, its custom names with the rest.
        remove_custom_resolution_items();
        reply_buffer.clear();
        send_start_queries();
        controls_live = true;
        return;
    }
    // One load, one stage two: a later load supersedes this one's timer. A precise timer: a
    // coarse one may fire up to 5 % early.
    const int load = settings_file.load_number;
    QTimer::singleShot(second_stage_delay_ms, Qt::PreciseTimer, this, [this, load] {
        if (load == settings_file.load_number)
            load_second_part_of_settings();
    });
}

void KM_Configuration_Tool_Quorin::load_second_part_of_settings()
{
    settings_file.load(*this, 2);
}

QObject *KM_Configuration_Tool_Quorin::open_link_object() const
{
    if (link_method.tcp_ip)
        return socket_open_count == 1 ? udp_socket.get() : nullptr;
    return serial_open_count == 1 ? serial_port.get() : nullptr;
}

bool KM_Configuration_Tool_Quorin::apply_settings_entry(int id, const std::string &value)
{
    // Only the command the entry's label stands for goes to the device; anything else in its
    // place is neither shown nor sent.
    if (!is_entry_command(id, value) || !apply_entry_to_page(id, value)) {
        write_log_line("Settings file entry skipped: " + std::string(settings_entry_label(id)) +
                       value);
        return false;
    }
    if (id < 15) {
        std::string command = value;
        send_command(command);
    }
    return true;
}

bool KM_Configuration_Tool_Quorin::apply_entry_to_page(int id, const std::string &value)
{
    // Nothing the controls do while the entry goes in may reach the device.
    bool taken = true;
    // The flags are back before a failure is reported.
    const bool completed = run_guarded(QStringLiteral("Error in setting the interface"), [&] {
        const ScopedFlag quiet(controls_live, false, true);
        const ScopedFlag no_writes(write_enabled, false, true);
        taken = put_entry_into_page(id, value);
    });
    return completed && taken;
}

bool KM_Configuration_Tool_Quorin::custom_names_complete() const
{
    for (int id = 5; id <= 8; ++id) {
        if (!is_entry_command(id, settings_file.entry_value(settings_entry_label(id))))
            return false;
    }
    return true;
}

bool KM_Configuration_Tool_Quorin::put_entry_into_page(int id, const std::string &value)
{
    // The value has its command's shape: the number is there. A channel the list has no
    // item for (a custom resolution whose name was not added) is skipped.
    const auto read_channel = [&](QComboBox *combo, const char *key) {
        const int number = number_after_key(value, key);
        switch (channel_choice(number, combo->count())) {
        case Choice::keep:
            return true;
        case Choice::take:
            combo->setCurrentIndex(number - 1);
            return true;
        case Choice::refuse:
            break;
        }
        return false;
    };

    switch (id) {
    case 0:
        return read_channel(ui->comboBox_KM_Control, "//c");
    case 1:
        return read_channel(ui->comboBox_USB_Control, "//u");
    case 2:
        apply_mouse_mode(value);
        show_custom_setting(ui->comboBox_number_of_setting->currentIndex());
        return true;
    case 3: {
        const int count = number_after_key(value, "//D"); // 2 to 4, as the shape allows
        ui->comboBox_Select_active_port->setCurrentIndex(count - 2);
        apply_active_ports(count - 2);
        return true;
    }
    case 4:
        apply_cursor_rolling(value);
        return true;
    case 5:
    case 6:
    case 7:
    case 8: {
        // The lists hold all four custom names or none: a refresh removes only a full set,
        // so a partial one would stay behind and pile up. Names the device gave are
        // replaced one by one, so a slot the file does not name keeps the device's.
        const std::string name = custom_item_name(value, custom_command_name_offset);
        if (ui->comboBox_mouse_movement_resolution_setting_1->count() >= custom_items_end) {
            for (QComboBox *list : std::as_const(resolution_combos))
                list->setItemText(first_custom_item + id - 5, QString::fromStdString(name));
        } else if (custom_names_complete()) {
            add_custom_resolution_items(value, custom_command_name_offset);
        }
        return true;
    }
    case 9:
    case 10:
    case 11:
    case 12: {
        const int channel = id - 8;
        const std::string key = "//CE " + std::to_string(channel) + ' ';
        return read_channel(resolution_combos[channel - 1], key.c_str());
    }
    case 13: {
        // The grid shows one channel per cell: a layout it cannot show (a line missing or not
        // "row column" inside the grid, two channels in one cell) is left out whole.
        std::array<std::pair<int, int>, 4> positions;
        for (int channel = 1; channel <= 4; ++channel) {
            const auto position =
                grid_position(settings_file.entry_value(coordinates_label(channel)));
            if (!position)
                return false;
            positions[std::size_t(channel - 1)] = *position;
        }
        if (!is_showable_layout(positions))
            return false;
        place_channels(positions[0], positions[1], positions[2], positions[3]);
        return true;
    }
    case 14:
        apply_buzzer_state(value);
        return true;
    case 15:
    case 16:
    case 17:
    case 18:
        show_slot_text(id - 15, value);
        return true;
    default:
        return false;
    }
}
