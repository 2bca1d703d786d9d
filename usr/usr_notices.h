// What the module protocol has to tell the user, without widgets: each front end installs
// the handler that shows it (a box in the window, a line on standard error on the command
// line).
#pragma once

#include <QString>

#include <functional>

namespace usr {

enum class Notice_kind {
    warning, // shown only
    failure, // written to the event log, then shown
};

using Notice_handler = std::function<void(Notice_kind, const QString &)>;

// Replaces the handler; without one a notice is one line on standard error (a failure is
// logged first).
void set_notice_handler(Notice_handler handler);
void notify(Notice_kind kind, const QString &text);

} // namespace usr
