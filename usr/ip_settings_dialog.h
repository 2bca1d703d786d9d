#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QMessageBox;
class USR_verifier;

namespace Ui {
class IP_Settings_Dialog;
}

// Shows the module's IP settings, writes changed ones and finds the module again. The main
// window keeps the object after the wizard as the store of the module's address,
// credentials, name and IP settings.
class IP_Settings_Dialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the module's settings before it returns (a search and a login).
    IP_Settings_Dialog(const QString &usr_IP, const QString &username, const QString &password,
                       const QString &ip_allocation, QWidget *parent = nullptr);
    ~IP_Settings_Dialog() override;

    // The address the module answers under; never empty (a module lost after a change
    // keeps the last address it was known under).
    QString get_usr_IP() const { return usr_IP; }
    QString get_ip_allocation() const { return ip_allocation; } // "00" DHCP, "80" static
    QString get_username() const { return username; }
    QString get_password() const { return password; }
    QString get_static_IP() const { return static_IP; }
    QString get_subnet_mask() const { return subnet_mask; }
    QString get_gateway() const { return gateway; }
    QString get_name_of_USR() const { return name_of_USR; }
    // The module's MAC as 12 lowercase hex digits; empty while it was never found.
    QString get_MAC_hex() const { return MAC_hex; }
    bool is_closed_by_user() const { return closed_by_user; }
    // False after a change when the module did not answer again.
    bool is_module_found() const { return module_found; }

    void set_username(const QString &text) { username = text; }
    void set_password(const QString &text) { password = text; }
    void set_name_of_USR(const QString &text) { name_of_USR = text; }

public slots:
    // Shows the waiting box without blocking.
    void showMessage_for_waiting();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_radioButton_DHCP_clicked();
    void on_radioButton_Static_clicked();
    void on_pushButton_Apply_IP_clicked();
    void apply_IP();
    void search_USR_in_network_after_changing();
    void on_pushButton_Connect_clicked();

private:
    void show_DHCP_view();
    void show_static_view();
    void lock_controls();
    void unlock_controls();
    void read_from_module();

    bool closed_by_user = false;
    QString usr_IP;
    QString static_IP;
    QString subnet_mask;
    QString gateway;
    QString ip_allocation;
    QString username;
    QString password;
    QString name_of_USR;
    QString MAC_hex;
    bool module_found = true;
    std::unique_ptr<QMessageBox> waiting_box;
    std::unique_ptr<USR_verifier> configurator;
    std::unique_ptr<Ui::IP_Settings_Dialog> ui;
};
