// Runs from the command line: the serial link opened without the wizard, a settings file
// saved or applied through the members the buttons use, and the device read back.
#include "app/command_line.h"
#include "app/km_configuration_tool.h"
#include "app/messages.h"
#include "settingsfile/settings_text.h"
#include "ui_km_configuration_tool.h"
#include "usr/usr_configurator.h"
#include "usr/usr_searcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Replies are gathered for a second and a failed update is retried five times: a device
// that answers at all is done well within this.
constexpr int device_answer_limit_ms = 10000;
// Stage two follows stage one after 2 s.
constexpr int stage_two_limit_ms = 5000;
// After stage two the device confirms the topology and its layout is read again.
constexpr int settle_after_load_ms = 1500;
constexpr int poll_ms = 20;
// Bound for the settings query of a save to leave the serial port.
constexpr int write_flush_ms = 500;

// Calls then(true) from the event loop once done() holds, or then(false) once timeout_ms
// have passed; the checks stop when context goes.
void when(QObject *context, std::function<bool()> done, int timeout_ms,
          std::function<void(bool)> then)
{
    auto *timer = new QTimer(context);
    QElapsedTimer clock;
    clock.start();
    timer->setInterval(poll_ms);
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        const bool held = done();
        if (!held && !clock.hasExpired(timeout_ms))
            return;
        timer->stop();
        timer->deleteLater();
        then(held);
    });
    timer->start();
}

// Runs the event loop until an operation started by start() calls its done(code).
int run_to_end(const std::function<void(std::function<void(int)>)> &start)
{
    int code = -1;
    QEventLoop loop;
    start([&](int result) {
        code = result;
        loop.quit();
    });
    if (code < 0)
        loop.exec();
    return code;
}

// Runs the event loop until the operation's finishing signal; the command line has no
// window to keep alive, but the operation runs on the same readyRead and timers.
template <typename Object, typename Signal> void wait_for_signal(Object *object, Signal signal)
{
    QEventLoop loop;
    QObject::connect(object, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

// The discovery search of the module list, asked for one address.
bool module_answers(const QString &address)
{
    USR_searcher search;
    int result = -1;
    QObject::connect(&search, &USR_searcher::search_finished, [&](int r) { result = r; });
    search.search_USR_in_network();
    wait_for_signal(&search, &USR_searcher::search_finished);
    const QHostAddress wanted(address);
    const QList<QHostAddress> senders = search.get_senders();
    return result == 1 &&
           std::any_of(senders.begin(), senders.end(), [&](const QHostAddress &sender) {
               return sender.isEqual(wanted, QHostAddress::ConvertV4MappedToIPv4);
           });
}

enum class Module_login { accepted, refused };

// The login of the wizard's login dialog: accepted when the module reports its IP
// allocation, as the dialog requires. The one place the command line asks the module.
Module_login log_into_module(const KM_Configuration_Tool_Quorin::UnattendedLink &link)
{
    USR_configurator configurator(link.address, link.username, link.password);
    USR_configurator::Login result = USR_configurator::Login::no_answer;
    QObject::connect(&configurator, &USR_configurator::login_finished,
                     [&](USR_configurator::Login r) { result = r; });
    configurator.login_to_USR();
    wait_for_signal(&configurator, &USR_configurator::login_finished);
    if (result != USR_configurator::Login::accepted)
        return Module_login::refused;
    const QString allocation = configurator.get_ip_allocation();
    return allocation == QLatin1String("00") || allocation == QLatin1String("80")
               ? Module_login::accepted
               : Module_login::refused;
}

} // namespace

void KM_Configuration_Tool_Quorin::progress(const QString &text) const
{
    std::fprintf(stderr, "km-config: %s%s\n", progress_prefix.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void KM_Configuration_Tool_Quorin::when_device_updated(int timeout_ms,
                                                       std::function<void(bool)> then)
{
    const qint32 failures_before = failed_update_count;
    // The update has run once every query is answered and the controls are live again.
    when(
        this,
        [this, failures_before] {
            return failed_update_count != failures_before ||
                   (is_connected && controls_live && !expect_settings_reply &&
                    !expect_status_reply && !expect_layout_reply);
        },
        timeout_ms,
        [this, failures_before, then](bool done) {
            then(done && failed_update_count == failures_before);
        });
}

int KM_Configuration_Tool_Quorin::open_network_link_unattended(const UnattendedLink &link)
{
    // The wizard's network branch with the module given: found by the discovery search,
    // logged into, and its IP settings left as they are.
    // A run over several modules has found and logged into this one already.
    if (!link.one_of_many) {
        if (!module_answers(link.address)) {
            progress(QStringLiteral("no module answers at %1").arg(link.address));
            return exit_code::module_not_found;
        }
        if (log_into_module(link) != Module_login::accepted) {
            progress(QStringLiteral("login to the module at %1 refused").arg(link.address));
            return exit_code::module_not_found;
        }
    }
    Select_connection_method_Dialog::Choice network;
    network.tcp_ip = true;
    take_method(network);
    show_disconnected_state();
    usr_ip = link.address;
    remove_custom_resolution_items(9, 12);
    open_network_link(); // a socket that cannot connect ends the program, as in the wizard
    return exit_code::success;
}

void KM_Configuration_Tool_Quorin::connect_unattended(const UnattendedLink &link,
                                                      std::function<void(int)> done)
{
    const bool serial = !link.serial_port.isEmpty();
    const QString where = serial ? link.serial_port : link.address;
    if (link.one_of_many)
        progress_prefix = link.address + QStringLiteral(": ");
    if (serial) {
        // The wizard's serial branch, with the port given instead of the first one listed.
        remove_custom_resolution_items(9, 12);
        show_disconnected_state();
        open_serial_link(link.serial_port.toStdString());
        if (serial_open_count != 1) {
            progress(QStringLiteral("cannot open serial port %1: %2")
                         .arg(where, serial_port ? serial_port->errorString() : QString()));
            return done(exit_code::no_device);
        }
    } else if (const int code = open_network_link_unattended(link)) {
        return done(code);
    }
    send_start_queries();
    when_device_updated(device_answer_limit_ms, [this, where, done](bool updated) {
        if (!updated) {
            progress(QStringLiteral("no usable answer from the device on %1 within %2 s")
                         .arg(where)
                         .arg(device_answer_limit_ms / 1000));
            return done(exit_code::no_device);
        }
        progress(QStringLiteral("connected on %1").arg(where));
        done(exit_code::success);
    });
}

int KM_Configuration_Tool_Quorin::save_settings_unattended(const UnattendedLink &link,
                                                           const QString &file)
{
    if (const int code = run_to_end([&](auto done) { connect_unattended(link, done); }))
        return code;
    settings_file.path_without_dialog = file;
    on_pushButton_Create_Settings_File_clicked();
    settings_file.path_without_dialog.clear();
    if (serial_port)
        serial_port->waitForBytesWritten(write_flush_ms); // the "//rl" of the button
    if (!settings_file.saved)
        return exit_code::file_refused;
    progress(QStringLiteral("saved %1").arg(file));
    return exit_code::success;
}

int KM_Configuration_Tool_Quorin::apply_settings_unattended(const UnattendedLink &link,
                                                            const QString &file)
{
    return run_to_end([&](auto done) { start_applying_unattended(link, file, done); });
}

void KM_Configuration_Tool_Quorin::start_applying_unattended(const UnattendedLink &link,
                                                             const QString &file,
                                                             std::function<void(int)> done)
{
    // The loader's own checks, before the device is touched.
    settings_file.load_path = file;
    if (!settings_file.read_file())
        return done(exit_code::file_refused);
    connect_unattended(link, [this, file, done](int code) {
        if (code)
            return done(code);
        apply_after_connecting(file, done);
    });
}

void KM_Configuration_Tool_Quorin::apply_after_connecting(const QString &file,
                                                          std::function<void(int)> done)
{
    settings_file.path_without_dialog = file;
    on_pushButton_Load_Settings_File_clicked();
    settings_file.path_without_dialog.clear();
    if (!settings_file.loaded)
        return done(exit_code::file_refused);
    progress(QStringLiteral("stage one sent"));
    using Outcome = SettingsFile::Outcome;
    when(
        this, [this] { return settings_file.outcome != Outcome::stage_two_due; },
        stage_two_limit_ms,
        [this, done](bool ran) {
            if (!ran) {
                progress(QStringLiteral("stage two did not run"));
                return done(exit_code::no_device);
            }
            if (settings_file.outcome != Outcome::applied) {
                progress(QStringLiteral("stage two not sent: the link to the device closed"));
                return done(exit_code::no_device);
            }
            progress(QStringLiteral("stage two sent"));
            QTimer::singleShot(settle_after_load_ms, this,
                               [this, done] { verify_after_stage_two(done); });
        });
}

void KM_Configuration_Tool_Quorin::verify_after_stage_two(std::function<void(int)> done)
{
    refresh_UI();
    when_device_updated(device_answer_limit_ms, [this, done](bool updated) {
        if (!updated) {
            progress(QStringLiteral("no usable answer from the device when reading it again"));
            return done(exit_code::no_device);
        }
        done(verify_against_file());
    });
}

int KM_Configuration_Tool_Quorin::verify_against_file()
{
    // The entries that are sent; the labels are only shown, and the coordinates follow the
    // grid command.
    const auto device = settings_file.current_entries(*this);
    const std::vector<int> &skipped = settings_file.skipped;
    int differences = 0;
    for (int id = 0; id < 15; ++id) {
        const std::string label = settings_entry_label(id);
        if (!settings_file.holds(label))
            continue; // not in the file: left as the device has it
        const std::string wanted = settings_file.entry_value(label);
        if (std::find(skipped.begin(), skipped.end(), id) != skipped.end()) {
            // Not sent, so the device cannot be expected to hold it.
            progress(QStringLiteral("skipped: %1file has \"%2\"")
                         .arg(QString::fromStdString(label), QString::fromStdString(wanted)));
            continue;
        }
        for (const auto &[device_label, value] : device) {
            if (device_label == label && value != wanted) {
                progress(QStringLiteral("differs: %1file has \"%2\", device has \"%3\"")
                             .arg(QString::fromStdString(label), QString::fromStdString(wanted),
                                  QString::fromStdString(value)));
                ++differences;
            }
        }
    }
    for (const std::string &line : settings_file.unrecognised)
        progress(QStringLiteral("not recognised: ") + QString::fromStdString(line));
    if (differences > 0)
        return exit_code::differences;
    if (!skipped.empty() || !settings_file.unrecognised.empty()) {
        progress(QStringLiteral("verified: the device's settings agree with the entries sent"));
        return exit_code::file_refused; // in part: entries skipped or lines not recognised
    }
    progress(QStringLiteral("verified: the device's settings agree with the file"));
    return exit_code::success;
}
