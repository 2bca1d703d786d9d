#include "usr/credentials_dialog.h"

#include "app/messages.h"
#include "ui_credentials_dialog.h"
#include "usr/dialog_frame.h"
#include "usr/usr_configurator.h"

#include <QCloseEvent>

namespace {
constexpr int max_username_length = 6;
constexpr int max_password_length = 6;
} // namespace

Credentials_Dialog::Credentials_Dialog(const QString &usr_IP, QWidget *parent)
    : QDialog(parent), usr_IP(usr_IP), ui(std::make_unique<Ui::Credentials_Dialog>())
{
    ui->setupUi(this);
    set_dialog_frame(this, 405, 205);
    ui->label_current_ip->setText(usr_IP);
    ui->lineEdit_password->setEchoMode(QLineEdit::Password);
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
    if (username.size() > max_username_length)
        problem = QStringLiteral("Username is too long");
    else if (password.size() > max_password_length)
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
    if (!validate())
        return;
    ip_allocation_result.clear();
    USR_configurator configurator(usr_IP, get_username(), get_password());
    ip_allocation_result = configurator.get_ip_allocation();
    // Hidden after every login: the caller asks again after a failed one.
    hide();
    closed_by_user = false;
}

void Credentials_Dialog::closeEvent(QCloseEvent *event)
{
    closed_by_user = true;
    QDialog::closeEvent(event);
}
