#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Select_connection_method_Dialog;
}

// Asks for the connection method. The main window keeps one for the whole run: its last
// recorded choice says which link is in use.
class Select_connection_method_Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Select_connection_method_Dialog(QWidget *parent = nullptr);
    ~Select_connection_method_Dialog() override;

    bool is_closed_by_user() const { return closed_by_user; }
    bool network_method_chosen() const { return tcp_ip_chosen; }
    bool serial_method_chosen() const { return rs232_chosen; }

    // The recorded method with the radio button that shows it. The wizard takes a snapshot
    // before the dialog runs and puts it back until the new method's link is open, so the
    // recorded method is always the method of the open link.
    struct Choice
    {
        bool tcp_ip = false;
        bool rs232 = false;
        bool tcp_ip_checked = true;
    };
    Choice choice() const;
    void restore(const Choice &choice);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape ends the dialog like its close button.
    void reject() override;

private slots:
    void on_pushButton_continue_clicked();

private:
    bool closed_by_user = false;
    bool tcp_ip_chosen = false;
    bool rs232_chosen = false;
    std::unique_ptr<Ui::Select_connection_method_Dialog> ui;
};
