#pragma once

#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QString>

#include "app/messages.h"

// The look every dialog shares once its form is built: fixed size, title and icon.
inline void set_dialog_frame(QDialog *dialog, int width, int height)
{
    dialog->setFixedSize(width, height);
    dialog->setWindowTitle(QStringLiteral("Quorin® Pylora Utility"));
    dialog->setWindowIcon(QIcon(QStringLiteral(":/img/logos/Pylora_app_icon.png")));
}

// Shows a box that tells the user to wait, without blocking: the caller's work goes on
// while it stays up. Not modal: a child of the caller's modal dialog still takes input.
inline void show_waiting_box(QMessageBox *box)
{
    box->setWindowModality(Qt::NonModal);
    configure_message_box(QStringLiteral("Please wait for changes to be made"),
                          QMessageBox::Information, box);
}
