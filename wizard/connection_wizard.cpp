#include "wizard/connection_wizard.h"

#include "wizard/credentials_dialog.h"
#include "wizard/ip_settings_dialog.h"
#include "wizard/select_hardware_dialog.h"

#include <QTimer>

#include <memory>

namespace {

// Long enough for the method dialog to have been painted: work done while it waits then
// holds up neither the dialog nor the step after it.
constexpr int while_asked_after_ms = 150;

} // namespace

Connection_wizard::Connection_wizard() = default;

Wizard_outcome Connection_wizard::run(const std::function<void()> &while_asked)
{
    ++runs;
    bool asked_work_done = !while_asked;
    const auto do_asked_work = [&] {
        if (asked_work_done)
            return;
        asked_work_done = true;
        while_asked();
    };
    QTimer asked_timer;
    asked_timer.setSingleShot(true);
    QObject::connect(&asked_timer, &QTimer::timeout, do_asked_work);
    asked_timer.start(while_asked_after_ms);

    // The dialog's method is the method in use: the one chosen now is taken only when the
    // run ends with it.
    const Select_connection_method_Dialog::Choice in_use = method_dialog.choice();
    method_dialog.exec();
    asked_timer.stop();
    do_asked_work();
    const Select_connection_method_Dialog::Choice wanted = method_dialog.choice();
    method_dialog.restore(in_use);
    if (method_dialog.is_closed_by_user())
        return {};

    Wizard_outcome outcome;
    if (wanted.rs232)
        outcome.result = Wizard_outcome::Result::serial;
    else if (wanted.tcp_ip)
        outcome = set_up_module();
    if (outcome.result != Wizard_outcome::Result::cancelled)
        method_dialog.restore(wanted);
    return outcome;
}

Wizard_outcome Connection_wizard::set_up_module()
{
    // At the first start the program ends when no module answers; a later run ends as
    // cancelled.
    const auto hardware = std::make_unique<Select_hardware_Dialog>(runs == 1);
    hardware->exec();
    if (hardware->is_closed_by_user())
        return {};
    const QString module_ip = hardware->get_chosen_IP();

    // Asked again, without a limit, until a login succeeds or the user gives up; the same
    // dialog keeps the username after a refusal.
    const auto login = std::make_unique<Credentials_Dialog>(module_ip);
    do {
        login->exec();
        if (login->is_closed_by_user())
            return {};
        // A dialog that ended without a login at all counts as given up.
        if (login->get_ip_allocation_result().isEmpty())
            return {};
    } while (login->get_outcome().kind != usr::Login_outcome::Kind::accepted);

    USR_module_record chosen;
    chosen.address = module_ip;
    chosen.interface = hardware->get_chosen_interface();
    chosen.username = login->get_username();
    chosen.password = login->get_password();
    chosen.ip_allocation = login->get_outcome().module.ip_allocation;
    const auto settings = std::make_unique<IP_Settings_Dialog>(chosen);
    settings->exec();
    if (settings->is_closed_by_user())
        return {};
    return {Wizard_outcome::Result::network, settings->module_record()};
}
