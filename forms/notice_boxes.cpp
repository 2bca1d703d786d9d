// The module protocol's notices in the window's message boxes (or on standard error while
// messages go there).
#include "forms/messages.h"
#include "usr/usr_notices.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    usr::set_notice_handler([](usr::Notice_kind kind, const QString &text) {
        if (kind == usr::Notice_kind::failure)
            report_failure(text);
        else
            show_message(text, QMessageBox::Warning);
    });
    return true;
}();

} // namespace
