#include "usr/select_hardware_dialog.h"

#include "app/messages.h"
#include "app/screen_reader_notice.h"
#include "ui_select_hardware_dialog.h"
#include "usr/dialog_frame.h"
#include "usr/module_list.h"
#include "usr/usr_frames.h"

#include <QAbstractItemView>
#include <QCloseEvent>

#include <cstdlib>

Select_hardware_Dialog::Select_hardware_Dialog(bool ending_program, QWidget *parent)
    : QDialog(parent), ending_program(ending_program),
      ui(std::make_unique<Ui::Select_hardware_Dialog>())
{
    ui->setupUi(this);
    // Screen readers name the dialog by its heading; the title is the same in every dialog.
    setAccessibleName(QStringLiteral("Discovery of Hardware (Select One)"));
    set_dialog_frame(this, 405, 341);
    connect(&searcher, &USR_searcher::search_finished, this, &Select_hardware_Dialog::fill);
    search_and_fill();
}

Select_hardware_Dialog::~Select_hardware_Dialog() = default;

void Select_hardware_Dialog::search_and_fill()
{
    list_ready = false;
    ui->pushButton_Refresh->setEnabled(false);
    ui->pushButton_Continue->setEnabled(false);
    ui->comboBox->clear();
    ui->comboBox->setPlaceholderText(QStringLiteral("Searching for modules…"));
    // On the first search the dialog is not up yet: the list's value says it as the dialog opens.
    if (isVisible())
        announce_to_screen_reader(this, QStringLiteral("Searching for modules…"));
    searcher.search_USR_in_network();
}

void Select_hardware_Dialog::fill(int result)
{
    ui->comboBox->setPlaceholderText(QString());
    if (result != 1) {
        show_message(QStringLiteral("No hardware online"), QMessageBox::Warning);
        if (ending_program) {
            // Without a module the network method cannot work; like the other fatal ends
            // this leaves the event log without its stop line.
            std::exit(1);
        }
        // A later run: it ends as cancelled, and the link that is open stays.
        reject();
        return;
    }

    const QStringList replies = searcher.get_replies();
    const QList<QHostAddress> senders = searcher.get_senders();
    const QList<int> interfaces = searcher.get_reply_interfaces();
    reply_interfaces.clear();
    QList<usr::Module_entry> received;
    for (int i = 0; i < replies.size(); ++i) {
        // The search keeps only whole replies, so every field is there.
        const QByteArray reply = usr::from_hex(replies[i]);
        const QString address = senders[i].toString();
        const QString name = usr::decode_name(usr::search_reply_name_field(reply));
        received.append({address + QStringLiteral("   ") + name, address});
        reply_interfaces.insert(address, interfaces.value(i, -1));
    }
    for (const usr::Module_entry &entry : usr::unique_module_entries(received))
        ui->comboBox->addItem(entry.label, entry.address);

    // The open list is as wide as its longest entry, even where the closed box cuts it.
    ui->comboBox->view()->setMinimumWidth(ui->comboBox->view()->sizeHintForColumn(0) + 8);

    ui->pushButton_Refresh->setEnabled(true);
    ui->pushButton_Continue->setEnabled(true);
    list_ready = true;
    const int found = ui->comboBox->count();
    announce_to_screen_reader(this, found == 1 ? QStringLiteral("1 module found")
                                               : QStringLiteral("%1 modules found").arg(found));
    chosen_IP = ui->comboBox->currentData().toString();
}

void Select_hardware_Dialog::on_comboBox_currentIndexChanged(int index)
{
    if (list_ready)
        chosen_IP = ui->comboBox->itemData(index).toString();
}

void Select_hardware_Dialog::on_pushButton_Refresh_clicked()
{
    if (searcher.is_busy())
        return;
    search_and_fill();
    closed_by_user = false;
}

void Select_hardware_Dialog::on_pushButton_Continue_clicked()
{
    if (searcher.is_busy())
        return;
    closed_by_user = false;
    hide();
}

void Select_hardware_Dialog::reject()
{
    searcher.cancel();
    closed_by_user = true;
    QDialog::reject();
}

void Select_hardware_Dialog::closeEvent(QCloseEvent *event)
{
    searcher.cancel();
    closed_by_user = true;
    QDialog::closeEvent(event);
}
