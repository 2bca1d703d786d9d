#pragma once

#include "usr/usr_configurator.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;

namespace Ui {
class Credentials_Dialog;
}

// Asks for the module's username and password and logs in ("Logging in…" while it runs);
// the login also yields the module's IP allocation mode. Hides after every login, accepted
// or not; a cancel stops a login under way at once.
class Credentials_Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Credentials_Dialog(const QString &usr_IP, QWidget *parent = nullptr);
    ~Credentials_Dialog() override;

    // "00" DHCP, "80" static, "-1" failed; empty until a login was made.
    QString get_ip_allocation_result() const { return ip_allocation_result; }
    QString get_username() const;
    QString get_password() const;
    bool is_closed_by_user() const { return closed_by_user; }
    bool is_logging_in() const { return configurator != nullptr; }
    // What the last login said: the module with its settings when accepted.
    const usr::Login_outcome &get_outcome() const { return outcome; }

    // Escape: the same cancel as the close button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_ip_allocation_clicked();

private:
    bool validate();
    void take_login_result();
    // Ends the login under way; the wait's end is said only after a login.
    void stop_login(bool logged_in);

    std::unique_ptr<USR_configurator> configurator;
    QLabel *status = nullptr;

    bool closed_by_user = false;
    QString usr_IP;
    QString ip_allocation_result;
    usr::Login_outcome outcome;
    std::unique_ptr<Ui::Credentials_Dialog> ui;
};
