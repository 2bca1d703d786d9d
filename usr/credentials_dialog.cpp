#include "usr/credentials_dialog.h"

#include <QCloseEvent>

namespace Ui {
class Credentials_Dialog
{
};
} // namespace Ui

Credentials_Dialog::Credentials_Dialog(const QString &usr_IP, QWidget *parent)
    : QDialog(parent), usr_IP(usr_IP)
{
}

Credentials_Dialog::~Credentials_Dialog() = default;

QString Credentials_Dialog::get_username() const
{
    return {};
}

QString Credentials_Dialog::get_password() const
{
    return {};
}

void Credentials_Dialog::closeEvent(QCloseEvent *event)
{
    closed_by_user = true;
    QDialog::closeEvent(event);
}

void Credentials_Dialog::on_pushButton_ip_allocation_clicked() {}

bool Credentials_Dialog::validate()
{
    return false;
}
