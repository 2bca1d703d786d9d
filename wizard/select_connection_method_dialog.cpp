#include "wizard/select_connection_method_dialog.h"

#include "forms/desktop_look.h"
#include "forms/messages.h"
#include "forms/resource_images.h"
#include "ui_select_connection_method_dialog.h"

#include <QCloseEvent>

Select_connection_method_Dialog::Select_connection_method_Dialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Select_connection_method_Dialog>())
{
    use_application_look();
    ui->setupUi(this);
    ui->frame_2->setAccessibleName(QStringLiteral("Connection method"));
    setFixedSize(405, 170);
    setWindowTitle(QStringLiteral("Quorin® Pylora Utility"));
    setWindowIcon(resource_png_icon(QStringLiteral(":/img/logos/Pylora_app_icon.png")));
    ui->radioButton_TCP_IP->setChecked(true);
}

Select_connection_method_Dialog::~Select_connection_method_Dialog() = default;

void Select_connection_method_Dialog::on_pushButton_continue_clicked()
{
    if (ui->radioButton_RS232->isChecked()) {
        tcp_ip_chosen = false;
        rs232_chosen = true;
    } else if (ui->radioButton_TCP_IP->isChecked()) {
        tcp_ip_chosen = true;
        rs232_chosen = false;
    } else {
        show_message(QStringLiteral("Select connection method"), QMessageBox::Warning);
        return;
    }
    closed_by_user = false;
    hide();
}

Select_connection_method_Dialog::Choice Select_connection_method_Dialog::choice() const
{
    return {tcp_ip_chosen, rs232_chosen, ui->radioButton_TCP_IP->isChecked()};
}

void Select_connection_method_Dialog::restore(const Choice &choice)
{
    tcp_ip_chosen = choice.tcp_ip;
    rs232_chosen = choice.rs232;
    if (choice.tcp_ip_checked)
        ui->radioButton_TCP_IP->setChecked(true);
    else
        ui->radioButton_RS232->setChecked(true);
}

void Select_connection_method_Dialog::closeEvent(QCloseEvent *event)
{
    closed_by_user = true;
    QDialog::closeEvent(event);
}

void Select_connection_method_Dialog::reject()
{
    closed_by_user = true;
    QDialog::reject();
}
