#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Runs without a window (from the command line) show no box: each message goes to standard
// error as one line with the box's text, and is kept for the caller to inspect.
void set_messages_to_stderr(bool on);
bool messages_to_stderr();
QStringList messages_written();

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
