#include "app/messages.h"

#include "app/event_log.h"

#include <QAbstractButton>
#include <QFont>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

bool to_stderr = false;
QStringList written;

void write_to_stderr(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    written << line;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void set_messages_to_stderr(bool on)
{
    to_stderr = on;
}

bool messages_to_stderr()
{
    return to_stderr;
}

QStringList messages_written()
{
    return written;
}

void configure_message_box(const QString &text, const QMessageBox::Icon &icon, QMessageBox *box)
{
    box->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    box->setWindowTitle(QStringLiteral("Information"));
    box->setWindowIcon(QIcon(QStringLiteral(":/img/logos/Pylora_app_icon.png")));
    box->setIcon(icon);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    // A button polished by the application's sheet keeps the font it had then.
    for (QAbstractButton *button : box->buttons())
        button->setFont(box->font());
    box->show();
}

void show_message(const QString &text, const QMessageBox::Icon &icon)
{
    if (to_stderr) {
        write_to_stderr(text);
        return;
    }
    QMessageBox box;
    configure_message_box(text, icon, &box);
    box.exec();
}

void report_failure(const QString &message)
{
    write_log_line(message.toStdString());
    show_message(message, QMessageBox::Warning);
}

void show_error_box(QWidget *parent, const QString &title, const QString &text)
{
    if (to_stderr) {
        write_to_stderr(text);
        return;
    }
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void fatal_warning(QWidget *parent, const QString &text)
{
    if (to_stderr) {
        write_to_stderr(text);
        std::exit(1);
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral(" "), text, QMessageBox::Ok, parent);
    box.setDefaultButton(static_cast<QPushButton *>(nullptr));
    box.exec();
    // exit() runs the static destructors (the log stream is flushed and closed) but not
    // the destructors of objects on the stack, so the log keeps no stop line.
    std::exit(1);
}
