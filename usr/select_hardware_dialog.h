#pragma once

#include "usr/usr_searcher.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Select_hardware_Dialog;
}

// Lists the modules that answer the discovery search and lets the user pick one. The
// search runs while the dialog is constructed; when no module answers, the program ends.
class Select_hardware_Dialog : public QDialog, public USR_searcher
{
    Q_OBJECT

public:
    explicit Select_hardware_Dialog(QWidget *parent = nullptr);
    ~Select_hardware_Dialog() override;

    // Sender address of the entry that is current in the list.
    QString get_chosen_IP() const { return chosen_IP; }
    bool is_closed_by_user() const { return closed_by_user; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_pushButton_Refresh_clicked();
    void on_pushButton_Continue_clicked();

private:
    void search_and_fill();

    bool closed_by_user = false;
    bool list_ready = false;
    QString chosen_IP;
    std::unique_ptr<Ui::Select_hardware_Dialog> ui;
};
