#include "wizard/change_setting_for_usr_dialog.h"

#include "forms/messages.h"
#include "ui_change_setting_for_usr_dialog.h"
#include "usr/module_protocol.h"
#include "usr/usr_frames.h"
#include "usr/usr_limits.h"
#include "wizard/dialog_frame.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {

// The write starts with a search that finds the module.
constexpr int write_search_ms = 1500;
// The module stores the change and restarts; it is looked for again after this long, and
// then for at most the search bound, and a login with the new credentials is tried for at
// most the login bound.
constexpr int restart_ms = 3500;
constexpr int search_bound_ms = 6000;
constexpr int login_bound_ms = 2000;

} // namespace

Change_setting_for_USR_Dialog::Change_setting_for_USR_Dialog(
    const QString &usr_IP, const QString &static_IP, const QString &subnet_mask,
    const QString &gateway, const QString &ip_allocation, const QString &username,
    const QString &password, const QString &name_of_USR, QWidget *parent)
    : QDialog(parent), usr_IP(usr_IP), static_IP(static_IP), subnet_mask(subnet_mask),
      gateway(gateway), ip_allocation(ip_allocation), username(username), password(password),
      name_of_USR(name_of_USR), ui(std::make_unique<Ui::Change_setting_for_USR_Dialog>())
{
    ui->setupUi(this);
    // Screen readers name the dialog by its heading; the title is the same in every dialog.
    setAccessibleName(QStringLiteral("Admin Settings"));
    set_dialog_frame(this, 425, 341);
    ui->lineEdit_Password->setEchoMode(QLineEdit::Password);
    status = add_status_label(this);
    countdown = new QTimer(this);
    countdown->setInterval(250);
    connect(countdown, &QTimer::timeout, this, &Change_setting_for_USR_Dialog::show_waiting);
}

Change_setting_for_USR_Dialog::~Change_setting_for_USR_Dialog() = default;

bool Change_setting_for_USR_Dialog::validate()
{
    const QString name = ui->lineEdit_Name->text();
    const QString typed_username = ui->lineEdit_Username->text();
    const QString typed_password = ui->lineEdit_Password->text();
    QString problem;
    if (usr::too_long(name, usr::name_width))
        problem = QStringLiteral("Name of USR is too long");
    else if (usr::too_long(typed_username, usr::username_width))
        problem = QStringLiteral("Username is too long");
    else if (usr::too_long(typed_password, usr::password_width))
        problem = QStringLiteral("Password is too long");
    if (!problem.isEmpty()) {
        show_message(problem, QMessageBox::Warning);
        return false;
    }
    // A blank field keeps the current value.
    new_name = name.isEmpty() ? name_of_USR : name;
    new_username = typed_username.isEmpty() ? username : typed_username;
    new_password = typed_password.isEmpty() ? password : typed_password;
    return true;
}

void Change_setting_for_USR_Dialog::on_pushButton_Apply_clicked()
{
    if (busy)
        return;
    // A refused input leaves `applied` alone: it may stand for credentials the module
    // already confirmed in an earlier, partly confirmed change.
    if (!validate())
        return;
    busy = true;
    ui->pushButton_Apply->setEnabled(false);
    write_settings();
}

void Change_setting_for_USR_Dialog::show_waiting()
{
    show_change_countdown(status, change_ends_ms);
}

void Change_setting_for_USR_Dialog::write_settings()
{
    configurator = std::make_unique<USR_configurator>(usr_IP, static_IP, subnet_mask, gateway,
                                                      ip_allocation, username, password);
    connect(configurator.get(), &USR_searcher::failed, this, &report_failure);
    // One deadline for the whole change, so that the seconds shown only go down: the search
    // of the write, the restart, then both bounds.
    change_ends_ms =
        QDeadlineTimer(write_search_ms + restart_ms + search_bound_ms + login_bound_ms).deadline();
    show_waiting();
    countdown->start();
    connect(configurator.get(), &USR_configurator::change_finished, this, [this](int result) {
        if (result != 1) {
            // Nothing was changed; the reason, when there is one, is shown.
            const bool reported = !configurator->failure().isEmpty();
            if (reported)
                report_failure(configurator->failure());
            end_change(reported);
            return;
        }
        QTimer::singleShot(restart_ms, Qt::PreciseTimer, configurator.get(),
                           [this] { confirm_settings(); });
    });
    configurator->change_username_password_and_name(new_username, new_password, new_name);
}

void Change_setting_for_USR_Dialog::confirm_settings()
{
    // Nothing counts as applied before the module shows it: its search reply must carry the
    // new name and it must accept a login with the new credentials. A module that answers
    // with its old name may not have restarted yet, so it is asked again within the bound.
    connect(configurator.get(), &USR_configurator::found_again, this, [this](bool found) {
        if (!found) {
            end_change();
            show_message(QStringLiteral("The module did not answer after the change: the new "
                                        "name and credentials could not be confirmed"),
                         QMessageBox::Warning);
            return;
        }
        confirm_login();
    });
    configurator->find_again(search_bound_ms, new_name);
}

void Change_setting_for_USR_Dialog::confirm_login()
{
    // The module as the search found it again, with the credentials just written.
    login = std::make_unique<usr::Module_login>(configurator->get_found_reply(), new_username,
                                                new_password);
    connect(login.get(), &usr::Module_login::finished, this,
            &Change_setting_for_USR_Dialog::login_confirmed);
    login->start(login_bound_ms);
}

void Change_setting_for_USR_Dialog::login_confirmed(const usr::Login_outcome &outcome)
{
    const QString reported_name = configurator->get_found_name();
    const bool name_confirmed = reported_name == new_name;
    const bool credentials_confirmed = outcome.kind == usr::Login_outcome::Kind::accepted;

    // Keep what the module is known to hold: the name it reports, and the new
    // credentials only once it accepted them.
    if (reported_name != name_of_USR) {
        name_of_USR = reported_name;
        applied = true;
    }
    if (credentials_confirmed && (new_username != username || new_password != password)) {
        username = new_username;
        password = new_password;
        applied = true;
    }
    end_change();

    if (name_confirmed && credentials_confirmed) {
        applied = true;
        show_message(QStringLiteral("Settings were applied successfully"),
                     QMessageBox::Information);
        hide();
        return;
    }
    QStringList unconfirmed;
    if (!name_confirmed)
        unconfirmed << QStringLiteral("the module does not report the new name");
    if (!credentials_confirmed)
        unconfirmed << QStringLiteral("the module does not accept the new username and password");
    show_message(QStringLiteral("The settings could not be confirmed: ") +
                     unconfirmed.join(QStringLiteral("; ")),
                 QMessageBox::Warning);
}

void Change_setting_for_USR_Dialog::end_change(bool reported)
{
    countdown->stop();
    if (reported)
        clear_status(status);
    else
        set_status(status, QString());
    if (configurator) {
        configurator->cancel();
        configurator.release()->deleteLater();
    }
    if (login) {
        login->cancel();
        login.release()->deleteLater();
    }
    ui->pushButton_Apply->setEnabled(true);
    busy = false;
}

void Change_setting_for_USR_Dialog::reject()
{
    if (busy) {
        set_status(status, QStringLiteral("The change is under way and cannot be cancelled; "
                                          "please wait"));
        return;
    }
    QDialog::reject();
}

void Change_setting_for_USR_Dialog::closeEvent(QCloseEvent *event)
{
    // A change under way ends within its bounds; leaving before would lose what the module
    // now holds.
    if (busy) {
        set_status(status, QStringLiteral("The change is under way and cannot be cancelled; "
                                          "please wait"));
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
