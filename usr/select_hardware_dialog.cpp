#include "usr/select_hardware_dialog.h"

#include <QCloseEvent>

namespace Ui {
class Select_hardware_Dialog
{
};
} // namespace Ui

Select_hardware_Dialog::Select_hardware_Dialog(QWidget *parent) : QDialog(parent) {}

Select_hardware_Dialog::~Select_hardware_Dialog() = default;

void Select_hardware_Dialog::closeEvent(QCloseEvent *event)
{
    closed_by_user = true;
    QDialog::closeEvent(event);
}

void Select_hardware_Dialog::on_comboBox_currentIndexChanged(int) {}
void Select_hardware_Dialog::on_pushButton_Refresh_clicked() {}
void Select_hardware_Dialog::on_pushButton_Continue_clicked() {}
void Select_hardware_Dialog::search_and_fill() {}
