#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Credentials_Dialog;
}

// Asks for the module's username and password and logs in; the login also yields the
// module's IP allocation mode. Hides after every login, accepted or not.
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

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_ip_allocation_clicked();

private:
    bool validate();

    bool closed_by_user = false;
    QString usr_IP;
    QString ip_allocation_result;
    std::unique_ptr<Ui::Credentials_Dialog> ui;
};
