#include "wizard/credentials_dialog.h"

#include "forms/messages.h"
#include "ui_credentials_dialog.h"
#include "usr/usr_frames.h"
#include "usr/usr_limits.h"
#include "wizard/dialog_frame.h"

#include <QCloseEvent>

Credentials_Dialog::Credentials_Dialog(const QString &usr_IP, QWidget *parent)
    : QDialog(parent), usr_IP(usr_IP), ui(std::make_unique<Ui::Credentials_Dialog>())
{
    ui->setupUi(this);
    // Screen readers name the dialog by its heading; the title is the same in every dialog.
    setAccessibleName(QStringLiteral("KM Login"));
    set_dialog_frame(this, 405, 205);
    ui->label_current_ip->setText(usr_IP);
    ui->lineEdit_password->setEchoMode(QLineEdit::Password);
    status = add_status_label(this);
}

Credentials_Dialog::~Credentials_Dialog() = default;

QString Credentials_Dialog::get_username() const
{
    return ui->lineEdit_username->text();
}

QString Credentials_Dialog::get_password() const
{
    return ui->lineEdit_password->text();
}

bool Credentials_Dialog::validate()
{
    // The lengths first: a too long username with an empty password is too long.
    const QString username = get_username();
    const QString password = get_password();
    QString problem;
    if (usr::too_long(username, usr::username_width))
        problem = QStringLiteral("Username is too long");
    else if (usr::too_long(password, usr::password_width))
        problem = QStringLiteral("Password is too long");
    else if (username.isEmpty())
        problem = QStringLiteral("Enter username");
    else if (password.isEmpty())
        problem = QStringLiteral("Enter password");
    if (problem.isEmpty())
        return true;
    show_message(problem, QMessageBox::Warning);
    return false;
}

void Credentials_Dialog::on_pushButton_ip_allocation_clicked()
{
    if (configurator || !validate())
        return;
    ip_allocation_result.clear();
    outcome = usr::Login_outcome();
    configurator = std::make_unique<USR_configurator>(usr_IP, get_username(), get_password());
    connect(configurator.get(), &USR_configurator::login_finished, this,
            &Credentials_Dialog::take_login_result);
    connect(configurator.get(), &USR_searcher::failed, this, &report_failure);
    ui->pushButton_ip_allocation->setEnabled(false);
    ui->lineEdit_username->setEnabled(false);
    ui->lineEdit_password->setEnabled(false);
    set_status(status, QStringLiteral("Logging in…"));
    configurator->login_to_USR();
}

void Credentials_Dialog::take_login_result()
{
    outcome = configurator->last_login();
    using Kind = usr::Login_outcome::Kind;
    if (outcome.kind == Kind::refused)
        show_message(QStringLiteral("Bad credentials"), QMessageBox::Warning);
    else if (outcome.kind == Kind::no_answer)
        report_failure(QStringLiteral("Get ip allocation error"));
    ip_allocation_result = outcome.kind == Kind::accepted
                               ? usr::ip_allocation_text(outcome.module.ip_allocation)
                               : QStringLiteral("-1");
    // A refusal has been said by its box; "Done" would sound like a login.
    stop_login(outcome.kind == Kind::accepted);
    if (outcome.kind == Kind::refused) {
        // Asked again with the username kept: only the password needs typing.
        ui->lineEdit_password->clear();
        ui->lineEdit_password->setFocus();
    }
    // Hidden after every login: the caller asks again after a failed one.
    hide();
    closed_by_user = false;
}

void Credentials_Dialog::stop_login(bool logged_in)
{
    if (configurator) {
        configurator->cancel();
        configurator.release()->deleteLater();
    }
    if (logged_in)
        set_status(status, QString());
    else
        clear_status(status);
    ui->pushButton_ip_allocation->setEnabled(true);
    ui->lineEdit_username->setEnabled(true);
    ui->lineEdit_password->setEnabled(true);
}

void Credentials_Dialog::reject()
{
    stop_login(false);
    closed_by_user = true;
    QDialog::reject();
}

void Credentials_Dialog::closeEvent(QCloseEvent *event)
{
    stop_login(false);
    closed_by_user = true;
    QDialog::closeEvent(event);
}
