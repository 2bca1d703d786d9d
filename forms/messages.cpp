#include "forms/messages.h"

#include "log/event_log.h"
#include "usr/usr_notices.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QSpacerItem>

#include <cstdlib>

namespace {

// A short text makes a narrow box, whose title the window manager then cuts: the box is kept
// as wide as its title needs beside the title bar's icon and buttons.
void keep_title_whole(QMessageBox *box)
{
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid || box->property("km_title_room").toBool())
        return;
    box->setProperty("km_title_room", true);
    const QFontMetrics metrics(box->font());
    const int width = metrics.horizontalAdvance(box->windowTitle()) + 8 * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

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
    keep_title_whole(box);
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

void show_error_box(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    keep_title_whole(&box);
    box.exec();
}

void fatal_warning(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral(" "), text, QMessageBox::Ok, parent);
    box.setDefaultButton(static_cast<QPushButton *>(nullptr));
    // Screen readers name the box by its title, which is blank: they say this instead.
    box.setAccessibleName(QStringLiteral("Warning"));
    box.setAccessibleDescription(QStringLiteral("The program ends when this message is closed"));
    keep_title_whole(&box);
    box.exec();
    // exit() runs the static destructors (the log stream is flushed and closed) but not
    // the destructors of objects on the stack, so the log keeps no stop line.
    std::exit(1);
}

void install_notice_boxes()
{
    usr::set_notice_handler([](usr::Notice_kind kind, const QString &text) {
        if (kind == usr::Notice_kind::failure)
            report_failure(text);
        else
            show_message(text, QMessageBox::Warning);
    });
}
