// The session's reports: its settings into the pages, the connection into the indicator and
// the two control groups, its messages into boxes, what the device sends into the terminal.
// The pages are told in a fixed order; none binds the session itself.
#include "app/km_configuration_tool.h"

#include "forms/messages.h"
#include "forms/screen_reader_notice.h"
#include "pages/configuration_page.h"
#include "pages/layout_page.h"
#include "pages/mouse_speed_page.h"
#include "ui_km_configuration_tool.h"

#include <utility>

void KM_Configuration_Tool_Quorin::bind_session()
{
    DeviceSession *const s = &device_session;
    connect(s, &DeviceSession::settings_changed, this,
            &KM_Configuration_Tool_Quorin::show_settings);
    connect(s, &DeviceSession::connection_changed, this,
            &KM_Configuration_Tool_Quorin::on_connection_changed);
    connect(s, &DeviceSession::message, this, &KM_Configuration_Tool_Quorin::on_session_message);
    connect(s, &DeviceSession::failure, this, &KM_Configuration_Tool_Quorin::on_session_failure);
    connect(s, &DeviceSession::update_finished, this,
            &KM_Configuration_Tool_Quorin::on_update_finished);
    connect(s, &DeviceSession::received, this, [this](const QString &piece) {
        if (form_built)
            configuration_page->show_received(piece);
    });
    connect(s, &DeviceSession::refresh_started, this, &KM_Configuration_Tool_Quorin::refresh_UI);
    // Every answer to a refresh enables the actions again, Refresh among them.
    connect(s, &DeviceSession::answered, this, [this] {
        if (!form_built)
            return;
        enable_device_actions();
        enable_setting_controls();
    });
    connect(s, &DeviceSession::port_problem_changed, this, [this] {
        if (form_built)
            show_connection();
    });
    connect(s, &DeviceSession::port_silent, this,
            [this](const QString &notice) { announce_to_screen_reader(this, notice); });
}

void KM_Configuration_Tool_Quorin::show_settings(const DeviceSettings &settings)
{
    if (!form_built)
        return;
    configuration_page->show_settings(settings);
    mouse_speed_page->show_settings(settings);
    layout_page->show_settings(settings);
}

DeviceSettings KM_Configuration_Tool_Quorin::settings_as_shown() const
{
    DeviceSettings settings = device_session.settings();
    if (const std::optional<ChannelLayout> layout = layout_page->shown_layout())
        settings.layout = *layout;
    return settings;
}

void KM_Configuration_Tool_Quorin::refresh_UI()
{
    if (form_built)
        mouse_speed_page->remove_custom_resolution_items();
}

void KM_Configuration_Tool_Quorin::on_connection_changed(bool connected)
{
    if (!form_built)
        return;
    if (!connected) {
        disable_device_actions();
        disable_setting_controls();
        // What the user asked of the link before is not said of the next one.
        refresh_pressed = false;
        mouse_speed_page->forget_submit();
    }
    show_connection();
}

void KM_Configuration_Tool_Quorin::on_update_finished(bool applied)
{
    if (!form_built)
        return;
    // An update shows what the device gave, also when some of it could not be read, and
    // its layout also over a drag not submitted. Every page first, then the box and the
    // notice, and the pages send again only after all that.
    const DeviceSettings &settings = device_session.settings();
    configuration_page->show_settings(settings);
    mouse_speed_page->show_settings(settings);
    layout_page->show_update(settings);
    if (!applied) {
        show_error_box(this, QStringLiteral("Error"),
                       QStringLiteral("Setting data from XNT error"));
        refresh_enabled = true;
    }
    announce_update(applied);
    set_pages_live(true);
    // Replies gathered before the link closed are still shown, but nothing can be sent.
    if (!device_session.link_open()) {
        disable_device_actions();
        disable_setting_controls();
    }
}

// The update that follows the user's Refresh or custom setting: what it read is said.
void KM_Configuration_Tool_Quorin::announce_update(bool applied)
{
    const QString read_back = mouse_speed_page->take_read_back();
    const bool refreshed = std::exchange(refresh_pressed, false);
    if (!applied)
        return; // its box says so
    if (!read_back.isEmpty())
        announce_after_burst(this, read_back);
    else if (refreshed)
        announce_after_burst(this, QStringLiteral("Settings read"));
}

void KM_Configuration_Tool_Quorin::on_session_message(DeviceSession::Severity severity,
                                                      const QString &text)
{
    // A failure comes with the signal that tells what failed; it is shown from there.
    if (severity == DeviceSession::Severity::failure)
        return;
    show_message(text, severity == DeviceSession::Severity::information ? QMessageBox::Information
                                                                        : QMessageBox::Warning);
}

void KM_Configuration_Tool_Quorin::on_session_failure(DeviceSession::Failure failure,
                                                      const QString &reason)
{
    switch (failure) {
    case DeviceSession::Failure::port_not_opened:
    case DeviceSession::Failure::link_lost:
        // The indicator shows it, from the session's port problem and connection.
        break;
    case DeviceSession::Failure::no_connection:
        fatal_warning(this, reason);
        break;
    case DeviceSession::Failure::no_answer:
        is_not_Connected_Message();
        break;
    case DeviceSession::Failure::stage_two_dropped:
        show_message(reason, QMessageBox::Warning);
        break;
    }
}

void KM_Configuration_Tool_Quorin::is_not_Connected_Message()
{
    fatal_warning(this, QStringLiteral("Check if the device is on the same network as the PC"));
}
