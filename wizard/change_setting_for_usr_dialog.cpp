#include "wizard/change_setting_for_usr_dialog.h"

#include "forms/messages.h"
#include "ui_change_setting_for_usr_dialog.h"
#include "usr/module_change.h"
#include "usr/usr_frames.h"
#include "usr/usr_limits.h"
#include "wizard/dialog_frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

Change_setting_for_USR_Dialog::Change_setting_for_USR_Dialog(
    const QString &usr_IP, const QString &static_IP, const QString &subnet_mask,
    const QString &gateway, usr::Ip_allocation ip_allocation, const QString &username,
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
    // The settings frame carries the IP settings too: those the module holds, so that they
    // stay.
    usr::Module_change_request request;
    request.address = usr_IP;
    request.username = username;
    request.password = password;
    request.IP = static_IP;
    request.subnet_mask = subnet_mask;
    request.gateway = gateway;
    request.ip_allocation = ip_allocation;
    request.identity = usr::Module_change_request::Identity{new_username, new_password, new_name};
    change = std::make_unique<usr::Module_change>(request);
    connect(change.get(), &usr::Module_change::failed, this, &report_failure);
    connect(change.get(), &usr::Module_change::finished, this,
            &Change_setting_for_USR_Dialog::change_finished);
    change->start();
    // One deadline for the whole change, so that the seconds shown only go down.
    change_ends_ms = change->ends_ms();
    show_waiting();
    countdown->start();
}

void Change_setting_for_USR_Dialog::change_finished(const usr::Module_change_outcome &outcome)
{
    change.release()->deleteLater();
    using Result = usr::Module_change_outcome::Result;
    if (outcome.result == Result::not_written) {
        // Nothing was changed; the reason, when there is one, is shown.
        const bool reported = !outcome.failure.isEmpty();
        if (reported)
            report_failure(outcome.failure);
        end_change(reported);
        return;
    }
    if (outcome.result == Result::not_found_again) {
        end_change();
        show_message(QStringLiteral("The module did not answer after the change: the new "
                                    "name and credentials could not be confirmed"),
                     QMessageBox::Warning);
        return;
    }

    // Nothing counts as applied before the module shows it: its search reply must carry the
    // new name and it must accept a login with the new credentials. Keep what the module is
    // known to hold: the name it reports, and the new credentials only once it accepted
    // them.
    const QString reported_name = outcome.found.name;
    const bool name_confirmed = reported_name == new_name;
    const bool credentials_confirmed = outcome.login.kind == usr::Login_outcome::Kind::accepted;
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
