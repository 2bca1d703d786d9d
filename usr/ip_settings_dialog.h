#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <memory>

class QLabel;
class QTimer;
class USR_configurator;

namespace Ui {
class IP_Settings_Dialog;
}

// Shows the module's IP settings, writes changed ones and finds the module again. It opens
// at once and fills its fields when the module's login reply is in; a change shows its
// progress inside the dialog. The main window keeps the object after the wizard as the
// store of the module's address, credentials, name and IP settings.
class IP_Settings_Dialog : public QDialog
{
    Q_OBJECT

public:
    // Starts reading the module's settings (a search and a login).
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
    // True while the settings are read or a change is under way.
    bool is_busy() const { return configurator != nullptr; }

    void set_username(const QString &text) { username = text; }
    void set_password(const QString &text) { password = text; }
    void set_name_of_USR(const QString &text) { name_of_USR = text; }

public slots:
    // Escape: the same cancel as the close button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_radioButton_DHCP_clicked();
    void on_radioButton_Static_clicked();
    void on_pushButton_Apply_IP_clicked();
    void apply_IP();
    void search_USR_in_network_after_changing();
    void read_settings_after_changing();
    void on_pushButton_Connect_clicked();

private:
    void show_DHCP_view();
    void show_static_view();
    void lock_controls();
    void unlock_controls();
    void set_controls_enabled(bool enabled);
    void read_from_module();
    void settings_read();
    void stop_reading();
    void focus_checked_mode();
    void end_change(const QString &message, QMessageBox::Icon icon);
    void show_waiting();
    void refuse_cancel();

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
    bool reading = false; // the settings are being read: a cancel stops the read
    QLabel *status = nullptr;
    QTimer *countdown = nullptr;
    qint64 change_ends_ms = 0; // when a change under way is expected to end (monotonic)
    std::unique_ptr<USR_configurator> configurator;
    std::unique_ptr<Ui::IP_Settings_Dialog> ui;
};
