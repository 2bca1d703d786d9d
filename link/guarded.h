#pragma once

#include "app/messages.h"

#include <QString>

// Runs one operation of a link; an exception raised inside it is reported with the
// operation's fixed message (event log and warning box) and the program goes on.
// Returns false when the operation failed.
template <typename Operation> bool run_guarded(const QString &failure_message, Operation &&op)
{
    try {
        op();
        return true;
    } catch (...) {
        report_failure(failure_message);
        return false;
    }
}
