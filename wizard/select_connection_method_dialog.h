#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Select_connection_method_Dialog;
}

// Asks for the connection method. The main window keeps one for the whole run: its last
// recorded choice says which link is in use. Constructing it opens the event log.
class Select_connection_method_Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Select_connection_method_Dialog(QWidget *parent = nullptr);
    ~Select_connection_method_Dialog() override;

    bool is_closed_by_user() const { return closed_by_user; }
    bool network_method_chosen() const { return tcp_ip_chosen; }
    bool serial_method_chosen() const { return rs232_chosen; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButton_continue_clicked();

private:
    bool closed_by_user = false;
    bool tcp_ip_chosen = false;
    bool rs232_chosen = false;
    std::unique_ptr<Ui::Select_connection_method_Dialog> ui;
};
