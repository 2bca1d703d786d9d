#include "wizard/select_hardware_dialog.h"

#include "forms/messages.h"
#include "forms/screen_reader_notice.h"
#include "ui_select_hardware_dialog.h"
#include "usr/usr_frames.h"
#include "wizard/dialog_frame.h"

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
    connect(&search, &usr::Module_search::finished, this, &Select_hardware_Dialog::fill);
    connect(&search, &usr::Module_search::failed, this, &report_failure);
    connect(&search, &usr::Module_search::progress, this, [this](const QString &text) {
        // The search's own start is said by search_and_fill; a wait for the port is news. The
        // list is narrow: its text is short, the whole one is its tooltip and is announced.
        if (text == QStringLiteral("Searching for modules…"))
            return;
        ui->comboBox->setPlaceholderText(QStringLiteral("Another program is searching…"));
        ui->comboBox->setToolTip(text);
        announce_to_screen_reader(this, text);
    });
    connect(&search, &usr::Module_search::port_unavailable, this,
            [this](const QString &reason) { port_unavailable = reason; });
    search_and_fill();
}

Select_hardware_Dialog::~Select_hardware_Dialog() = default;

void Select_hardware_Dialog::search_and_fill()
{
    list_ready = false;
    port_unavailable.clear();
    ui->comboBox->setToolTip(QString());
    ui->pushButton_Refresh->setEnabled(false);
    ui->pushButton_Continue->setEnabled(false);
    ui->comboBox->clear();
    ui->comboBox->setPlaceholderText(QStringLiteral("Searching for modules…"));
    // On the first search the dialog is not up yet: the list's value says it as the dialog opens.
    if (isVisible())
        announce_to_screen_reader(this, QStringLiteral("Searching for modules…"));
    search.start();
}

void Select_hardware_Dialog::fill(const QList<usr::Search_reply> &replies)
{
    ui->comboBox->setPlaceholderText(QString());
    ui->comboBox->setToolTip(QString());
    last_replies = replies;
    if (!port_unavailable.isEmpty()) {
        // Not "no hardware": nothing could be asked. Refresh tries again.
        ui->comboBox->setPlaceholderText(
            QStringLiteral("UDP port %1 is in use").arg(usr::search_reply_port));
        ui->comboBox->setToolTip(port_unavailable);
        ui->pushButton_Refresh->setEnabled(true);
        show_message(port_unavailable, QMessageBox::Warning);
        return;
    }
    if (replies.isEmpty()) {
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

    for (const usr::Search_reply &reply : replies)
        ui->comboBox->addItem(reply.address + QStringLiteral("   ") + reply.name, reply.address);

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

int Select_hardware_Dialog::get_chosen_interface() const
{
    const usr::Search_reply *chosen = get_chosen_reply();
    return chosen ? chosen->interface_index : -1;
}

void Select_hardware_Dialog::on_comboBox_currentIndexChanged(int index)
{
    if (list_ready)
        chosen_IP = ui->comboBox->itemData(index).toString();
}

void Select_hardware_Dialog::on_pushButton_Refresh_clicked()
{
    if (search.is_busy())
        return;
    search_and_fill();
    closed_by_user = false;
}

void Select_hardware_Dialog::on_pushButton_Continue_clicked()
{
    if (search.is_busy())
        return;
    closed_by_user = false;
    hide();
}

void Select_hardware_Dialog::reject()
{
    search.cancel();
    closed_by_user = true;
    QDialog::reject();
}

void Select_hardware_Dialog::closeEvent(QCloseEvent *event)
{
    search.cancel();
    closed_by_user = true;
    QDialog::closeEvent(event);
}
