#include "forms/yes_no_dialog.h"

#include "forms/desktop_look.h"
#include "ui_yes_no_dialog.h"

#include <QCloseEvent>
#include <QIcon>

Yes_No_Dialog::Yes_No_Dialog(const QString &message, const QString &ok_text,
                             const QString &cancel_text, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::Yes_No_Dialog>())
{
    use_application_look();
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Quorin® Pylora Utility"));
    setWindowIcon(QIcon(QStringLiteral(":/img/logos/Pylora_app_icon.png")));
    setFixedSize(312, 100);
    ui->label_message->setText(message);
    ui->pushButton_OK->setText(ok_text);
    ui->pushButton_Cancel->setText(cancel_text);
    // The safe answer is the default and has the focus: Return confirms only once the OK button
    // has been chosen with Tab.
    ui->pushButton_Cancel->setFocus(Qt::OtherFocusReason);
}

Yes_No_Dialog::~Yes_No_Dialog() = default;

void Yes_No_Dialog::on_pushButton_OK_clicked()
{
    result_text = QStringLiteral("OK");
    hide();
}

void Yes_No_Dialog::on_pushButton_Cancel_clicked()
{
    result_text = QStringLiteral("Cancel");
    hide();
}

void Yes_No_Dialog::closeEvent(QCloseEvent *event)
{
    result_text = QStringLiteral("Cancel");
    QDialog::closeEvent(event);
}
