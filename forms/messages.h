#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The shared notification box: title "Information" for every icon, OK only.
void configure_message_box(const QString &text, const QMessageBox::Icon &icon, QMessageBox *box);

// Shows a modal notification box and returns once the user has closed it.
void show_message(const QString &text, const QMessageBox::Icon &icon);

// Writes the message to the event log, then shows it with the warning icon: the report
// of every caught failure.
void report_failure(const QString &message);

// The toolkit's standard warning box with the given parent and title, OK only.
void show_error_box(QWidget *parent, const QString &title, const QString &text);

// The warning after which the program cannot go on: title " ", OK only, then the
// process ends with exit code 1 without running the main window's destructor.
[[noreturn]] void fatal_warning(QWidget *parent, const QString &text);

// The module protocol's notices in these boxes: a failure is reported (logged, then shown), a
// warning shown. The window's program installs it; without it the notices go to standard
// error.
void install_notice_boxes();
