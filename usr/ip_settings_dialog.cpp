#include "usr/ip_settings_dialog.h"

#include "app/messages.h"
#include "ui_ip_settings_dialog.h"
#include "usr/dialog_frame.h"
#include "usr/usr_verifier.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>

#include <regex>

namespace {

// Lets the waiting box be painted before the blocking write starts.
constexpr int paint_delay_ms = 50;
// How long the module takes up new settings before it is looked for again.
constexpr int static_restart_ms = 3500;
constexpr int dhcp_restart_ms = 6000;

bool is_dotted_address(const QString &text)
{
    static const std::regex pattern(R"(^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$)",
                                    std::regex::ECMAScript);
    return std::regex_match(text.toStdString(), pattern);
}

} // namespace

IP_Settings_Dialog::IP_Settings_Dialog(const QString &usr_IP, const QString &username,
                                       const QString &password, const QString &ip_allocation,
                                       QWidget *parent)
    : QDialog(parent), usr_IP(usr_IP), ip_allocation(ip_allocation), username(username),
      password(password), waiting_box(std::make_unique<QMessageBox>(this)),
      ui(std::make_unique<Ui::IP_Settings_Dialog>())
{
    ui->setupUi(this);
    set_dialog_frame(this, 500, 450);
    read_from_module();
}

IP_Settings_Dialog::~IP_Settings_Dialog() = default;

void IP_Settings_Dialog::read_from_module()
{
    if (ip_allocation == QLatin1String("80"))
        show_static_view();
    else
        show_DHCP_view();
    ui->label_IP->setText(usr_IP);

    auto reader = std::make_unique<USR_verifier>(usr_IP, username, password);
    // The first reader logs in; the others answer from the stored login reply.
    ui->lineEdit_IPv4_Address->setText(reader->get_static_IP());
    ui->lineEdit_Subnet_Mask->setText(reader->get_subnet_mask());
    ui->lineEdit_Default_Gateway->setText(reader->get_gateway());
    static_IP = reader->get_static_IP();
    subnet_mask = reader->get_subnet_mask();
    gateway = reader->get_gateway();
    name_of_USR = reader->get_name_of_USR();
    MAC_hex = reader->get_MAC_hex();
}

void IP_Settings_Dialog::show_DHCP_view()
{
    ui->lineEdit_IPv4_Address->setEnabled(false);
    ui->lineEdit_Subnet_Mask->setEnabled(false);
    ui->lineEdit_Default_Gateway->setEnabled(false);
    ui->radioButton_DHCP->setChecked(true);
    ui->radioButton_Static->setChecked(false);
}

void IP_Settings_Dialog::show_static_view()
{
    ui->lineEdit_IPv4_Address->setEnabled(true);
    ui->lineEdit_Subnet_Mask->setEnabled(true);
    ui->lineEdit_Default_Gateway->setEnabled(true);
    ui->radioButton_DHCP->setChecked(false);
    ui->radioButton_Static->setChecked(true);
}

void IP_Settings_Dialog::lock_controls()
{
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_Apply_IP),
                       static_cast<QWidget *>(ui->pushButton_Connect),
                       static_cast<QWidget *>(ui->radioButton_DHCP),
                       static_cast<QWidget *>(ui->radioButton_Static)})
        w->setEnabled(false);
}

void IP_Settings_Dialog::unlock_controls()
{
    for (QWidget *w : {static_cast<QWidget *>(ui->pushButton_Apply_IP),
                       static_cast<QWidget *>(ui->pushButton_Connect),
                       static_cast<QWidget *>(ui->radioButton_DHCP),
                       static_cast<QWidget *>(ui->radioButton_Static)})
        w->setEnabled(true);
}

void IP_Settings_Dialog::on_radioButton_DHCP_clicked()
{
    ip_allocation = QStringLiteral("00");
    show_DHCP_view();
}

void IP_Settings_Dialog::on_radioButton_Static_clicked()
{
    ip_allocation = QStringLiteral("80");
    show_static_view();
}

void IP_Settings_Dialog::showMessage_for_waiting()
{
    show_waiting_box(waiting_box.get());
}

void IP_Settings_Dialog::on_pushButton_Apply_IP_clicked()
{
    lock_controls();
    showMessage_for_waiting();
    QTimer::singleShot(paint_delay_ms, this, &IP_Settings_Dialog::apply_IP);
}

void IP_Settings_Dialog::apply_IP()
{
    const QString new_IP = ui->lineEdit_IPv4_Address->text();
    const QString new_subnet_mask = ui->lineEdit_Subnet_Mask->text();
    const QString new_gateway = ui->lineEdit_Default_Gateway->text();
    configurator = std::make_unique<USR_verifier>(usr_IP, new_IP, new_subnet_mask, new_gateway,
                                                  ip_allocation, username, password);

    const bool dhcp = ui->radioButton_DHCP->isChecked();
    const bool fixed = ui->radioButton_Static->isChecked();
    if (!dhcp && !fixed) {
        show_message(QStringLiteral("Select IP allocation"), QMessageBox::Warning);
        configurator.reset();
        unlock_controls();
        closed_by_user = false;
        return;
    }
    // DHCP sends the fields as they stand: the module ignores them then.
    const bool valid = dhcp || (is_dotted_address(new_IP) && is_dotted_address(new_subnet_mask) &&
                                is_dotted_address(new_gateway));
    if (!valid || configurator->setup_USR() != 1) {
        show_message(QStringLiteral("Error in applying IP"), QMessageBox::Warning);
        configurator.reset();
        unlock_controls();
        closed_by_user = false;
        return;
    }
    // Precise: a coarse timer of this length may fire some hundred milliseconds early.
    QTimer::singleShot(dhcp ? dhcp_restart_ms : static_restart_ms, Qt::PreciseTimer, this,
                       &IP_Settings_Dialog::search_USR_in_network_after_changing);
    closed_by_user = false;
}

void IP_Settings_Dialog::search_USR_in_network_after_changing()
{
    const QString found_IP = configurator->get_IP_after_hanging();
    if (found_IP.isEmpty()) {
        // The module does not answer under its MAC: the readers would each log in to a
        // module that is gone. The last address it was known under stays.
        module_found = false;
        configurator.reset();
        waiting_box->close();
        show_message(QStringLiteral("The module was not found at its new address"),
                     QMessageBox::Warning);
        unlock_controls();
        return;
    }
    module_found = true;
    usr_IP = found_IP;
    name_of_USR = configurator->get_name_of_USR();
    static_IP = configurator->get_static_IP();
    subnet_mask = configurator->get_subnet_mask();
    gateway = configurator->get_gateway();
    ui->label_IP->setText(usr_IP);
    configurator.reset();
    waiting_box->close();
    show_message(QStringLiteral("The IP was applied successfully"), QMessageBox::Information);
    unlock_controls();
}

void IP_Settings_Dialog::on_pushButton_Connect_clicked()
{
    closed_by_user = false;
    hide();
}

void IP_Settings_Dialog::closeEvent(QCloseEvent *event)
{
    closed_by_user = true;
    QDialog::closeEvent(event);
}
