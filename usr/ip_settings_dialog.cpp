#include "usr/ip_settings_dialog.h"

#include "usr/usr_configurator.h"

#include <QCloseEvent>
#include <QMessageBox>

namespace Ui {
class IP_Settings_Dialog
{
};
} // namespace Ui

IP_Settings_Dialog::IP_Settings_Dialog(const QString &usr_IP, const QString &username,
                                       const QString &password, const QString &ip_allocation,
                                       QWidget *parent)
    : QDialog(parent), usr_IP(usr_IP), ip_allocation(ip_allocation), username(username),
      password(password)
{
}

IP_Settings_Dialog::~IP_Settings_Dialog() = default;

void IP_Settings_Dialog::showMessage_for_waiting() {}

void IP_Settings_Dialog::closeEvent(QCloseEvent *event)
{
    closed_by_user = true;
    QDialog::closeEvent(event);
}

void IP_Settings_Dialog::on_radioButton_DHCP_clicked() {}
void IP_Settings_Dialog::on_radioButton_Static_clicked() {}
void IP_Settings_Dialog::on_pushButton_Apply_IP_clicked() {}
void IP_Settings_Dialog::apply_IP() {}
void IP_Settings_Dialog::search_USR_in_network_after_changing() {}
void IP_Settings_Dialog::on_pushButton_Connect_clicked() {}
void IP_Settings_Dialog::show_DHCP_view() {}
void IP_Settings_Dialog::show_static_view() {}
void IP_Settings_Dialog::lock_controls() {}
void IP_Settings_Dialog::unlock_controls() {}
void IP_Settings_Dialog::read_from_module() {}
