#include "platform/platform.h"

#include <cstdio>

#include <windows.h>

namespace platform {

QString log_file_path()
{
    // Fixed, so that every user of a meeting room's PC finds the same log.
    return QStringLiteral("C:\\Users\\Public\\Documents\\KM_log.txt");
}

QString example_port_name()
{
    return QStringLiteral("COM1");
}

bool has_form_fonts()
{
    return true;
}

void attach_to_starting_console()
{
    // A handle that is already there (a redirection, a pipe) stays as it is.
    const auto missing = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool out = missing(STD_OUTPUT_HANDLE);
    const bool err = missing(STD_ERROR_HANDLE);
    if (!(out || err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (out)
        std::freopen("CONOUT$", "w", stdout);
    if (err)
        std::freopen("CONOUT$", "w", stderr);
}

} // namespace platform
