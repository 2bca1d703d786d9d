// Reply parsing: from the device's keyed reply texts to the controls of the pages.
#include "app/km_configuration_tool.h"

#include "app/event_log.h"
#include "app/messages.h"
#include "app/scoped_flag.h"
#include "app/topology_text.h"
#include "device/device_settings.h"
#include "device/reply_text.h"
#include "ui_km_configuration_tool.h"

#include <QMessageBox>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int apply_retry_limit = 5;

bool contains(const std::string &text, const char *key)
{
    return text.find(key) != std::string::npos;
}

} // namespace

std::string KM_Configuration_Tool_Quorin::find_value(const std::string &key,
                                                     const std::string &text)
{
    value_buffer = value_after_key(key, text);
    return value_buffer.empty() ? "0" : value_buffer;
}

std::string KM_Configuration_Tool_Quorin::find_first_word(const std::string &key,
                                                          const std::string &text)
{
    std::string word = find_value(key, text);
    word.erase(std::min(word.find(' '), word.size()));
    return word.empty() ? "0" : word;
}

std::string KM_Configuration_Tool_Quorin::find_layout_code(const std::string &key)
{
    if (!layout_reply_text.empty())
        find_value(key, layout_reply_text);
    return layout_code_in(layout_reply_text, key);
}

void KM_Configuration_Tool_Quorin::set_combo_from_number(QComboBox *combo, const std::string &text)
{
    if (text.empty())
        return;
    try {
        // Every number below 1 selects nothing, as -1 does; clamped, the lowest cannot overflow.
        combo->setCurrentIndex(std::max(std::stoi(text), 0) - 1);
    } catch (const std::exception &e) {
        write_log_line(e.what());
    }
}

void KM_Configuration_Tool_Quorin::set_label_text(QLabel *label, const std::string &text)
{
    label->setText(QString::fromStdString(text));
}

bool KM_Configuration_Tool_Quorin::detect_connection(const std::string &text)
{
    if (is_connected)
        return true;
    if (!contains(text, "//RL") && !contains(text, "KM"))
        return false;
    is_connected = true;
    answered_since_check = true;
    enable_device_actions();
    enable_setting_controls();
    show_connected_state();
    settings_reply_text = text;
    return true;
}

void KM_Configuration_Tool_Quorin::check_layout_saved(const std::string &text)
{
    if (!contains(text, "Saving horizontal dimension as"))
        return;
    layout_saved = true;
    reply_buffer.clear();
    send_layout_query();
}

void KM_Configuration_Tool_Quorin::parse_km_control(const std::string &text)
{
    // A text holding "**CE" also holds "**C", but reports no channel change.
    if (contains(text, "**CE"))
        return;
    const std::string short_form = find_value("**C", text);
    const std::string keyed = find_value("Current KM Control: ", text);
    if (short_form == "0" && keyed == "0")
        return;
    const ScopedFlag quiet(controls_live, false, true);
    if (short_form != "0")
        set_combo_from_number(ui->comboBox_KM_Control, short_form);
    if (keyed != "0")
        set_combo_from_number(ui->comboBox_KM_Control, keyed);
    reply_consumed = true;
}

void KM_Configuration_Tool_Quorin::parse_usb_control(const std::string &text)
{
    const std::string short_form = find_value("**U", text);
    const std::string keyed = find_value("Current USB Control: ", text);
    if (short_form == "0" && keyed == "0")
        return;
    const ScopedFlag quiet(controls_live, false, true);
    if (short_form != "0")
        set_combo_from_number(ui->comboBox_USB_Control, short_form);
    if (keyed != "0")
        set_combo_from_number(ui->comboBox_USB_Control, keyed);
    reply_consumed = true;
}

void KM_Configuration_Tool_Quorin::parse_mode_control(const std::string &text)
{
    const std::string channel = find_value("**M", text);
    if (channel == "0")
        return;
    const ScopedFlag quiet(controls_live, false, true);
    set_combo_from_number(ui->comboBox_USB_Control, channel);
    set_combo_from_number(ui->comboBox_KM_Control, channel);
    reply_consumed = true;
}

void KM_Configuration_Tool_Quorin::apply_status_reply()
{
    if (status_reply_text.empty())
        return;
    set_label_text(ui->label_Current_Hotkey_Trigger_Data,
                   find_value("Current Hotkey Trigger: ", status_reply_text));
    const std::string km = find_value("Current KM Control: ", status_reply_text);
    if (km != "0")
        set_combo_from_number(ui->comboBox_KM_Control, km);
    const std::string usb = find_value("Current USB Control ", status_reply_text);
    if (usb != "0")
        set_combo_from_number(ui->comboBox_USB_Control, usb);
}

void KM_Configuration_Tool_Quorin::apply_settings_reply()
{
    if (settings_reply_text.empty())
        return;
    const std::string &text = settings_reply_text;
    controls_live = false;
    apply_port_limit(std::stoi(find_value("KM Port Limit: ", text)));
    apply_cursor_rolling(find_value("KM Cursor Rolling: ", text));
    apply_mouse_mode(find_value("KM tracking mode: ", text));

    const char *const slot_keys[] = {"C1\t", "C2\t", "C3\t", "C4\t"};
    // A slot text too short to reach its name (an absent slot reads "0") fails the step
    // before any name is added: names added by a failed update would never be removed,
    // since the refresh removes only a full set of four.
    std::string slot_texts[4];
    for (int i = 0; i < 4; ++i) {
        slot_texts[i] = find_value(slot_keys[i], text);
        if (slot_texts[i].size() < device_rules::slot_name_offset)
            throw std::out_of_range(std::string("custom slot ") + slot_keys[i]);
    }
    // One set of names: any that an earlier update left (one no refresh took out) goes first.
    for (QComboBox *list : std::as_const(resolution_combos)) {
        while (list->count() > device_rules::fixed_resolution_items)
            list->removeItem(list->count() - 1);
    }
    for (const std::string &slot : slot_texts)
        add_custom_resolution_items(slot, device_rules::slot_name_offset);
    for (int i = 0; i < 4; ++i)
        show_slot_text(i, slot_texts[i]);

    apply_channel_resolutions();
    apply_buzzer_state(find_value("Buzzer: ", text));
    show_custom_setting(ui->comboBox_number_of_setting->currentIndex());
}

void KM_Configuration_Tool_Quorin::apply_port_limit(int n)
{
    // Below zero every limit selects nothing and greys every channel: clamped there, the
    // arithmetic below cannot overflow.
    n = std::max(n, 0);
    set_combo_from_number(ui->comboBox_Select_active_port, std::to_string(n - 1));
    apply_active_ports(n - 2);
}

void KM_Configuration_Tool_Quorin::apply_channel_resolutions()
{
    const std::vector<std::string> selections = resolution_selections(settings_reply_text);
    for (std::size_t k = 0; k < selections.size(); ++k)
        set_combo_from_number(resolution_combos[static_cast<int>(k)], selections[k]);
}

void KM_Configuration_Tool_Quorin::apply_device_replies()
{
    controls_live = false;
    try {
        apply_status_reply();
        apply_settings_reply();
        update_layout_from_reply();
    } catch (const std::exception &) {
        if (apply_retry_count < apply_retry_limit) {
            ++apply_retry_count;
            refresh_UI();
            return;
        }
        ++failed_update_count;
        show_error_box(this, QStringLiteral("Error"),
                       QStringLiteral("Setting data from XNT error"));
        custom_submit_ready = true;
        write_enabled = true;
        controls_live = true;
        refresh_enabled = true;
        apply_retry_count = 0;
        return;
    }
    custom_submit_ready = true;
    controls_live = true;
    apply_retry_count = 0;
}
