#include "usr/change_setting_for_usr_dialog.h"

#include "app/messages.h"
#include "ui_change_setting_for_usr_dialog.h"
#include "usr/dialog_frame.h"
#include "usr/usr_verifier.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QTimer>

namespace {

constexpr int max_name_length = 16;
constexpr int max_username_length = 6;
constexpr int max_password_length = 6;

// Lets the waiting box be painted before the blocking write starts.
constexpr int paint_delay_ms = 50;
// The module stores the change and restarts; it is looked for again after this long, and
// then for at most the search bound, and a login with the new credentials is tried for at
// most the login bound.
constexpr int restart_ms = 3500;
constexpr int search_bound_ms = 6000;
constexpr int login_bound_ms = 2000;

} // namespace

Change_setting_for_USR_Dialog::Change_setting_for_USR_Dialog(
    const QString &usr_IP, const QString &static_IP, const QString &subnet_mask,
    const QString &gateway, const QString &ip_allocation, const QString &username,
    const QString &password, const QString &name_of_USR, QWidget *parent)
    : QDialog(parent), usr_IP(usr_IP), static_IP(static_IP), subnet_mask(subnet_mask),
      gateway(gateway), ip_allocation(ip_allocation), username(username), password(password),
      name_of_USR(name_of_USR), waiting_box(std::make_unique<QMessageBox>(this)),
      ui(std::make_unique<Ui::Change_setting_for_USR_Dialog>())
{
    ui->setupUi(this);
    set_dialog_frame(this, 425, 341);
    ui->lineEdit_Password->setEchoMode(QLineEdit::Password);
}

Change_setting_for_USR_Dialog::~Change_setting_for_USR_Dialog() = default;

bool Change_setting_for_USR_Dialog::validate()
{
    const QString name = ui->lineEdit_Name->text();
    const QString typed_username = ui->lineEdit_Username->text();
    const QString typed_password = ui->lineEdit_Password->text();
    QString problem;
    if (name.size() > max_name_length)
        problem = QStringLiteral("Name of USR is too long");
    else if (typed_username.size() > max_username_length)
        problem = QStringLiteral("Username is too long");
    else if (typed_password.size() > max_password_length)
        problem = QStringLiteral("Password is too long");
    if (!problem.isEmpty()) {
        show_message(problem, QMessageBox::Warning);
        return false;
    }
    // A blank field keeps the current value.
    new_name = name.isEmpty() ? name_of_USR : name;
    new_username = typed_username.isEmpty() ? username : typed_username;
    new_password = typed_password.isEmpty() ? password : typed_password;
    return true;
}

void Change_setting_for_USR_Dialog::on_pushButton_Apply_clicked()
{
    if (busy)
        return;
    // A refused input leaves `applied` alone: it may stand for credentials the module
    // already confirmed in an earlier, partly confirmed change.
    if (!validate())
        return;
    busy = true;
    ui->pushButton_Apply->setEnabled(false);
    show_waiting_box(waiting_box.get());
    QTimer::singleShot(paint_delay_ms, this, &Change_setting_for_USR_Dialog::write_settings);
}

void Change_setting_for_USR_Dialog::write_settings()
{
    configurator = std::make_unique<USR_verifier>(usr_IP, static_IP, subnet_mask, gateway,
                                                  ip_allocation, username, password);
    if (configurator->change_username_password_and_name(new_username, new_password, new_name) !=
        1) {
        // The protocol has told the user why; nothing was changed.
        end_change();
        return;
    }
    QTimer::singleShot(restart_ms, Qt::PreciseTimer, this,
                       &Change_setting_for_USR_Dialog::confirm_settings);
}

void Change_setting_for_USR_Dialog::confirm_settings()
{
    // Nothing counts as applied before the module shows it: its search reply must carry the
    // new name and it must accept a login with the new credentials. A module that answers
    // with its old name may not have restarted yet, so it is asked again within the bound.
    if (!configurator->find_again(search_bound_ms, new_name)) {
        end_change();
        show_message(QStringLiteral("The module did not answer after the change: the new name "
                                    "and credentials could not be confirmed"),
                     QMessageBox::Warning);
        return;
    }
    const bool name_confirmed = configurator->get_found_name() == new_name;
    const bool credentials_confirmed =
        configurator->try_login(new_username, new_password, login_bound_ms) ==
        USR_verifier::Login::accepted;

    // Keep what the module is known to hold: the name it reports, and the new credentials
    // only once it accepted them.
    const QString reported_name = configurator->get_found_name();
    if (reported_name != name_of_USR) {
        name_of_USR = reported_name;
        applied = true;
    }
    if (credentials_confirmed && (new_username != username || new_password != password)) {
        username = new_username;
        password = new_password;
        applied = true;
    }
    end_change();

    if (name_confirmed && credentials_confirmed) {
        applied = true;
        show_message(QStringLiteral("Settings were applied successfully"),
                     QMessageBox::Information);
        hide();
        return;
    }
    QStringList unconfirmed;
    if (!name_confirmed)
        unconfirmed << QStringLiteral("the module does not report the new name");
    if (!credentials_confirmed)
        unconfirmed << QStringLiteral("the module does not accept the new username and password");
    show_message(QStringLiteral("The settings could not be confirmed: ") +
                     unconfirmed.join(QStringLiteral("; ")),
                 QMessageBox::Warning);
}

void Change_setting_for_USR_Dialog::end_change()
{
    configurator.reset();
    waiting_box->close();
    ui->pushButton_Apply->setEnabled(true);
    busy = false;
}

void Change_setting_for_USR_Dialog::reject()
{
    if (!busy)
        QDialog::reject();
}

void Change_setting_for_USR_Dialog::closeEvent(QCloseEvent *event)
{
    // A change under way ends within its bounds; leaving before would lose what the module
    // now holds.
    if (busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
