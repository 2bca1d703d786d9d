#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include "usr/usr_module_record.h"

#include <memory>

class QLabel;
class QTimer;
class USR_configurator;

namespace usr {
class Module_change;
struct Login_outcome;
struct Module_change_outcome;
} // namespace usr

namespace Ui {
class IP_Settings_Dialog;
}

// Shows the module's IP settings, writes changed ones and finds the module again. It opens
// at once and fills its fields when the module's login reply is in; a change shows its
// progress inside the dialog. It works on its own copy of the module's record, which it
// updates only from what the module reports; the mode buttons change the view and the next
// change, never the record.
class IP_Settings_Dialog : public QDialog
{
    Q_OBJECT

public:
    // Starts reading the settings of the module at record.address (a search and a login)
    // with the record's credentials; the record's allocation is the one its login reported.
    explicit IP_Settings_Dialog(const USR_module_record &record, QWidget *parent = nullptr);
    ~IP_Settings_Dialog() override;

    // The module as it reported itself last. Its address is never empty (a module lost
    // after a change keeps the last address it was known under).
    const USR_module_record &module_record() const { return record; }
    bool is_closed_by_user() const { return closed_by_user; }
    // True while the settings are read or a change is under way.
    bool is_busy() const { return configurator != nullptr || change != nullptr; }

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
    void change_finished(const usr::Module_change_outcome &outcome);
    void on_pushButton_Connect_clicked();

private:
    void show_DHCP_view();
    void show_static_view();
    void lock_controls();
    void unlock_controls();
    void set_controls_enabled(bool enabled);
    void read_from_module();
    void settings_read();
    // Takes the module's report from a login's outcome.
    void take_report(const usr::Login_outcome &outcome);
    void stop_reading();
    void focus_checked_mode();
    // The address the module answers under, named for screen readers, which reach it with Tab
    // (a DHCP module's fields, which do not hold it, are disabled).
    void show_address();
    // The warning for the first field of the static view that is not an address; empty
    // when all can be sent.
    QString unusable_field() const;
    void end_change(const QString &message, QMessageBox::Icon icon);
    void show_waiting();
    void refuse_cancel();

    bool closed_by_user = false;
    USR_module_record record;
    bool reading = false; // the settings are being read: a cancel stops the read
    QLabel *status = nullptr;
    QTimer *countdown = nullptr;
    qint64 change_ends_ms = 0; // when a change under way is expected to end (monotonic)
    std::unique_ptr<USR_configurator> configurator; // reads the settings as the dialog opens
    std::unique_ptr<usr::Module_change> change;
    std::unique_ptr<Ui::IP_Settings_Dialog> ui;
};
