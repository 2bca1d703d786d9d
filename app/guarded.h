#pragma once

#include "app/messages.h"

#include <QString>

#include <exception>

// Runs one operation; an exception raised inside it is reported with the operation's
// fixed message (event log and warning box) and the program goes on. Failures that are
// reported take this form; handlers that only log or skip catch std::exception.
// Returns false when the operation failed.
template <typename Operation> bool run_guarded(const QString &failure_message, Operation &&op)
{
    try {
        op();
        return true;
    } catch (const std::exception &) {
        report_failure(failure_message);
        return false;
    } catch (...) { // anything else a library may throw gets the same report
        report_failure(failure_message);
        return false;
    }
}
