#include "wizard/ip_settings_dialog.h"

#include "forms/messages.h"
#include "log/event_log.h"
#include "ui_ip_settings_dialog.h"
#include "usr/module_change.h"
#include "usr/usr_configurator.h"
#include "usr/usr_limits.h"
#include "wizard/dialog_frame.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>

#include <utility>

IP_Settings_Dialog::IP_Settings_Dialog(const USR_module_record &record, QWidget *parent)
    : QDialog(parent), record(record), ui(std::make_unique<Ui::IP_Settings_Dialog>())
{
    ui->setupUi(this);
    // The two modes are one group named by the label before them, not labelled by it.
    ui->label_9->setBuddy(nullptr);
    ui->frame_4->setAccessibleName(QStringLiteral("IP Allocation"));
    // Screen readers name the dialog by its heading; the title is the same in every dialog.
    setAccessibleName(QStringLiteral("IP Settings"));
    ui->label_IP->setFocusPolicy(Qt::TabFocus);
    set_dialog_frame(this, 500, 450);
    status = add_status_label(this);
    countdown = new QTimer(this);
    countdown->setInterval(250);
    connect(countdown, &QTimer::timeout, this, &IP_Settings_Dialog::show_waiting);
    read_from_module();
}

IP_Settings_Dialog::~IP_Settings_Dialog() = default;

void IP_Settings_Dialog::read_from_module()
{
    if (record.ip_allocation == usr::Ip_allocation::static_ip)
        show_static_view();
    else
        show_DHCP_view();
    show_address();

    lock_controls();
    reading = true;
    set_status(status, QStringLiteral("Reading the module's settings…"));
    configurator =
        std::make_unique<USR_configurator>(record.address, record.username, record.password);
    connect(configurator.get(), &USR_configurator::login_finished, this,
            &IP_Settings_Dialog::settings_read);
    connect(configurator.get(), &USR_searcher::failed, this, &report_failure);
    configurator->login_to_USR();
}

void IP_Settings_Dialog::take_report(const usr::Login_outcome &outcome)
{
    // One login answers all the fields; a login that failed is told once.
    using Kind = usr::Login_outcome::Kind;
    if (outcome.kind == Kind::refused)
        show_message(QStringLiteral("Bad credentials"), QMessageBox::Warning);
    if (outcome.kind == Kind::accepted) {
        record.static_IP = outcome.module.static_IP;
        record.subnet_mask = outcome.module.subnet_mask;
        record.gateway = outcome.module.gateway;
        record.ip_allocation = outcome.module.ip_allocation;
    } else {
        report_failure(QStringLiteral("Get static IP error"));
        record.static_IP = QStringLiteral("-1");
        record.subnet_mask = record.static_IP;
        record.gateway = record.static_IP;
    }
    record.name = outcome.module.name;
    record.MAC_hex = outcome.module.MAC_hex;
}

void IP_Settings_Dialog::settings_read()
{
    take_report(configurator->last_login());
    ui->lineEdit_IPv4_Address->setText(record.static_IP);
    ui->lineEdit_Subnet_Mask->setText(record.subnet_mask);
    ui->lineEdit_Default_Gateway->setText(record.gateway);
    configurator.release()->deleteLater();
    reading = false;
    set_status(status, QString());
    unlock_controls();
    focus_checked_mode();
}

void IP_Settings_Dialog::show_address()
{
    ui->label_IP->setText(record.address);
    ui->label_IP->setAccessibleName(QStringLiteral("Module address: ") + record.address);
}

void IP_Settings_Dialog::focus_checked_mode()
{
    (ui->radioButton_Static->isChecked() ? ui->radioButton_Static : ui->radioButton_DHCP)
        ->setFocus();
}

void IP_Settings_Dialog::stop_reading()
{
    if (!reading)
        return;
    configurator->cancel();
    configurator.release()->deleteLater();
    reading = false;
    clear_status(status);
    unlock_controls();
    focus_checked_mode();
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
    set_controls_enabled(false);
}

void IP_Settings_Dialog::unlock_controls()
{
    set_controls_enabled(true);
}

void IP_Settings_Dialog::set_controls_enabled(bool enabled)
{
    // The line edits keep their state: it belongs to the view.
    ui->pushButton_Apply_IP->setEnabled(enabled);
    ui->pushButton_Connect->setEnabled(enabled);
    ui->radioButton_DHCP->setEnabled(enabled);
    ui->radioButton_Static->setEnabled(enabled);
}

void IP_Settings_Dialog::on_radioButton_DHCP_clicked()
{
    show_DHCP_view();
}

void IP_Settings_Dialog::on_radioButton_Static_clicked()
{
    show_static_view();
}

void IP_Settings_Dialog::show_waiting()
{
    show_change_countdown(status, change_ends_ms);
}

void IP_Settings_Dialog::refuse_cancel()
{
    set_status(status, QStringLiteral("The change is under way and cannot be cancelled; "
                                      "please wait"));
}

QString IP_Settings_Dialog::unusable_field() const
{
    // The static view's fields go to the module as they stand; DHCP ignores them.
    if (!ui->radioButton_Static->isChecked())
        return QString();
    const std::pair<const QLabel *, const QLineEdit *> fields[] = {
        {ui->label_11, ui->lineEdit_IPv4_Address},
        {ui->label_10, ui->lineEdit_Subnet_Mask},
        {ui->label_12, ui->lineEdit_Default_Gateway}};
    for (const auto &[label, edit] : fields) {
        const QString text = edit->text();
        if (usr::is_ipv4_address(text))
            continue;
        QString name = label->text().trimmed();
        if (name.endsWith(u':'))
            name.chop(1);
        return text.isEmpty() ? QStringLiteral("Error in applying IP: the %1 is empty").arg(name)
                              : QStringLiteral("Error in applying IP: the %1 %2 is not an address")
                                    .arg(name, text);
    }
    return QString();
}

void IP_Settings_Dialog::on_pushButton_Apply_IP_clicked()
{
    if (is_busy())
        return;
    // Refused before anything starts: the dialog stays as it is.
    const QString problem = unusable_field();
    if (!problem.isEmpty()) {
        show_message(problem, QMessageBox::Warning);
        return;
    }
    lock_controls();
    apply_IP();
}

void IP_Settings_Dialog::apply_IP()
{
    const bool dhcp = ui->radioButton_DHCP->isChecked();
    const bool fixed = ui->radioButton_Static->isChecked();
    if (!dhcp && !fixed) {
        end_change(QStringLiteral("Select IP allocation"), QMessageBox::Warning);
        return;
    }
    // The mode the buttons show goes to the module; the record keeps what it holds until it
    // reports the change.
    usr::Module_change_request request;
    request.address = record.address;
    request.username = record.username;
    request.password = record.password;
    request.IP = ui->lineEdit_IPv4_Address->text();
    request.subnet_mask = ui->lineEdit_Subnet_Mask->text();
    request.gateway = ui->lineEdit_Default_Gateway->text();
    request.ip_allocation = dhcp ? usr::Ip_allocation::dhcp : usr::Ip_allocation::static_ip;
    change = std::make_unique<usr::Module_change>(request);
    connect(change.get(), &usr::Module_change::failed, this, &report_failure);
    connect(change.get(), &usr::Module_change::finished, this,
            &IP_Settings_Dialog::change_finished);
    closed_by_user = false;
    change->start();
    // One deadline for the whole change: the seconds shown only go down.
    change_ends_ms = change->ends_ms();
    show_waiting();
    countdown->start();
}

void IP_Settings_Dialog::change_finished(const usr::Module_change_outcome &outcome)
{
    change.release()->deleteLater();
    using Result = usr::Module_change_outcome::Result;
    switch (outcome.result) {
    case Result::not_written:
        if (!outcome.failure.isEmpty())
            report_failure(outcome.failure);
        end_change(QStringLiteral("Error in applying IP"), QMessageBox::Warning);
        return;
    case Result::not_found_again:
        // A login would go to a module that is gone. The last address it was known under
        // stays.
        write_log_line("The module was not found again after the change");
        end_change(QStringLiteral("The module was not found again after the change"),
                   QMessageBox::Warning);
        return;
    case Result::found_again:
        record.address = outcome.found.reported_ip;
        show_address();
        take_report(outcome.login);
        end_change(QStringLiteral("The IP was applied successfully"), QMessageBox::Information);
        return;
    }
}

void IP_Settings_Dialog::end_change(const QString &message, QMessageBox::Icon icon)
{
    countdown->stop();
    clear_status(status); // the box says how it ended
    show_message(message, icon);
    unlock_controls();
    closed_by_user = false;
}

void IP_Settings_Dialog::on_pushButton_Connect_clicked()
{
    closed_by_user = false;
    hide();
}

void IP_Settings_Dialog::reject()
{
    stop_reading();
    if (change) {
        refuse_cancel();
        return;
    }
    closed_by_user = true;
    QDialog::reject();
}

void IP_Settings_Dialog::closeEvent(QCloseEvent *event)
{
    // The close button ends the dialog from idle only: a change under way would go on
    // behind a wizard that took the close for a cancel.
    stop_reading();
    if (change) {
        refuse_cancel();
        event->ignore();
        return;
    }
    closed_by_user = true;
    QDialog::closeEvent(event);
}
