#pragma once

#include "usr/ip_allocation.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QTimer;
namespace usr {
class Module_change;
struct Module_change_outcome;
} // namespace usr

namespace Ui {
class Change_setting_for_USR_Dialog;
}

// Changes the connected module's device name, username and password. The new values are
// taken only once the module shows that it holds them; until then the dialog keeps the
// values the module is known to accept.
class Change_setting_for_USR_Dialog : public QDialog
{
    Q_OBJECT

public:
    Change_setting_for_USR_Dialog(const QString &usr_IP, const QString &static_IP,
                                  const QString &subnet_mask, const QString &gateway,
                                  usr::Ip_allocation ip_allocation, const QString &username,
                                  const QString &password, const QString &name_of_USR,
                                  QWidget *parent = nullptr);
    ~Change_setting_for_USR_Dialog() override;

    // The credentials and name the module is known to accept now.
    QString get_username() const { return username; }
    QString get_password() const { return password; }
    QString get_name_of_USR() const { return name_of_USR; }
    // Set when the values above differ from the ones given at construction, or a change
    // was confirmed: the caller then stores them.
    bool is_applied() const { return applied; }

    // Escape: the same cancel as the close button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_Apply_clicked();
    void write_settings();
    void change_finished(const usr::Module_change_outcome &outcome);

private:
    bool validate();
    // reported: a box before or after says how the change ended, and the wait ends unsaid.
    void end_change(bool reported = true);
    void show_waiting();

    QString usr_IP;
    QString static_IP;
    QString subnet_mask;
    QString gateway;
    usr::Ip_allocation ip_allocation;
    QString username;
    QString password;
    QString new_username;
    QString new_password;
    QString name_of_USR;
    QString new_name;
    bool applied = false;
    bool busy = false; // a change is being written or confirmed
    QLabel *status = nullptr;
    QTimer *countdown = nullptr;
    qint64 change_ends_ms = 0; // when the change under way ends at the latest (monotonic)
    std::unique_ptr<usr::Module_change> change;
    std::unique_ptr<Ui::Change_setting_for_USR_Dialog> ui;
};
