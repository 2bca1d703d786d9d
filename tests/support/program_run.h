// Runs the program under test (KM_CONFIG_BIN) as a child process and collects what it wrote.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct Run
{
    int exit_code = -1; // -1: did not finish in time, -2: crashed
    QString out;
    QString err;
    qint64 ms = 0;
};

// Starts the program with the arguments, writes input to its standard input and closes it,
// and waits for the end; a run past timeout_ms is killed.
Run run_program(const QStringList &arguments, const QByteArray &input = {}, int timeout_ms = 30000);
