#include "usr/select_hardware_dialog.h"

#include "app/messages.h"
#include "ui_select_hardware_dialog.h"
#include "usr/dialog_frame.h"
#include "usr/usr_frames.h"

#include <QCloseEvent>
#include <QSet>

#include <cstdlib>

Select_hardware_Dialog::Select_hardware_Dialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Select_hardware_Dialog>())
{
    ui->setupUi(this);
    set_dialog_frame(this, 405, 341);
    ui->pushButton_Refresh->setEnabled(false);
    ui->pushButton_Continue->setEnabled(false);
    search_and_fill();
    ui->pushButton_Refresh->setEnabled(true);
    ui->pushButton_Continue->setEnabled(true);
}

Select_hardware_Dialog::~Select_hardware_Dialog() = default;

void Select_hardware_Dialog::search_and_fill()
{
    list_ready = false;
    if (search_USR_in_network() != 1) {
        show_message(QStringLiteral("No hardware online"), QMessageBox::Warning);
        // Without a module the network method cannot work; like the other fatal ends
        // this leaves the event log without its stop line.
        std::exit(1);
    }

    ui->comboBox->clear();
    for (int i = 0; i < replies.size(); ++i) {
        // The search keeps only whole replies, so every field is there.
        const QByteArray reply = usr::from_hex(replies[i]);
        const QString address = senders[i].toString();
        const QString name = usr::decode_name(usr::search_reply_name_field(reply));
        ui->comboBox->addItem(address + QStringLiteral("   ") + name, address);
    }
    // Of entries with the same label the one received last stays.
    QSet<QString> seen;
    for (int i = ui->comboBox->count() - 1; i >= 0; --i) {
        const QString label = ui->comboBox->itemText(i);
        if (seen.contains(label))
            ui->comboBox->removeItem(i);
        else
            seen.insert(label);
    }

    ui->pushButton_Refresh->setEnabled(true);
    ui->pushButton_Continue->setEnabled(true);
    list_ready = true;
    chosen_IP = ui->comboBox->currentData().toString();
}

void Select_hardware_Dialog::on_comboBox_currentIndexChanged(int index)
{
    if (list_ready)
        chosen_IP = ui->comboBox->itemData(index).toString();
}

void Select_hardware_Dialog::on_pushButton_Refresh_clicked()
{
    ui->pushButton_Refresh->setEnabled(false);
    ui->pushButton_Continue->setEnabled(false);
    // The search blocks the event loop: paint the disabled buttons first.
    ui->pushButton_Refresh->repaint();
    ui->pushButton_Continue->repaint();
    search_and_fill();
    closed_by_user = false;
}

void Select_hardware_Dialog::on_pushButton_Continue_clicked()
{
    closed_by_user = false;
    hide();
}

void Select_hardware_Dialog::closeEvent(QCloseEvent *event)
{
    closed_by_user = true;
    QDialog::closeEvent(event);
}
