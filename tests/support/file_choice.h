// Answers to the program's file dialogs, and reading back what a save wrote.
#pragma once

#include "support/modal_driver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// How the answered file dialog was set up.
struct DialogSeen
{
    QString title;
    QString directory;
    QStringList filters;
    bool save_mode = false;
};

// Answers the next file dialog with path, recording how it was set up in *seen (when given).
// With make_folder, a folder appears at the path once the dialog has taken it, as if made
// meanwhile: a file dialog never hands back a folder itself.
ModalDriver::Action choose_file(const QString &path, DialogSeen *seen = nullptr,
                                bool make_folder = false);

// The file's bytes; empty when it cannot be read.
QByteArray read_all(const QString &path);
