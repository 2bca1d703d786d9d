#include "app/messages.h"

#include "app/event_log.h"

#include <QFont>
#include <QIcon>

#include <cstdlib>

void configure_message_box(const QString &text, const QMessageBox::Icon &icon, QMessageBox *box)
{
    box->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    box->setWindowTitle(QStringLiteral("Information"));
    box->setWindowIcon(QIcon(QStringLiteral(":/img/logos/Pylora_app_icon.png")));
    box->setIcon(icon);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    box->show();
}

void show_message(const QString &text, const QMessageBox::Icon &icon)
{
    QMessageBox box;
    configure_message_box(text, icon, &box);
    box.exec();
}

void report_failure(const QString &message)
{
    write_log_line(message.toStdString());
    show_message(message, QMessageBox::Warning);
}

void fatal_warning(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral(" "), text, QMessageBox::Ok, parent);
    box.setDefaultButton(static_cast<QPushButton *>(nullptr));
    box.exec();
    // exit() runs the static destructors (the log stream is flushed and closed) but not
    // the destructors of objects on the stack, so the log keeps no stop line.
    std::exit(1);
}
