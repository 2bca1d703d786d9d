#include "app/accessible_widgets.h"
#include "app/window_program.h"
#include "cli/command_line.h"
#include "forms/desktop_look.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define KM_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KM_LEAK_CHECK_AT_EXIT 1
#endif
#endif
#ifdef KM_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

#ifdef KM_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>
#endif

namespace {
// Never deleted: at exit the process's memory goes back at once, while the window's
// destructors would take a good part of the start-up's time. Reachable from here, so that
// leak checkers do not count it.
KM_Configuration_Tool_Quorin *main_window = nullptr;

// Ends the process once everything it owns is written and closed. The teardown of the
// application object is skipped: its only work that outlives the process is handing the
// clipboard's text to a clipboard manager, and the rest is round trips to the display server
// that took longer than showing the main window.
int end_process(int status)
{
    if (QGuiApplication::clipboard()->ownsClipboard())
        return status;
    std::fflush(nullptr);
#ifdef KM_LEAK_CHECK_AT_EXIT
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

QtMessageHandler toolkit_messages = nullptr;

// While the application object starts: the toolkit ends the process with abort(), and so a
// core, when the window cannot start (no display, no platform plugin). This says why and ends
// it with 1, as the window's fatal warnings do.
void window_start_messages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        toolkit_messages(type, context, text);
        return;
    }
    std::fprintf(stderr,
                 "%s\nkm-config: the window cannot start. Runs without a window need no "
                 "display: km-config --help\n",
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}
} // namespace

int main(int argc, char *argv[])
{
    // Decided before any application object: a run from the command line creates no window
    // and loads no platform plugin.
    if (command_line_requested(argc, argv))
        return run_command_line(argc, argv);
    toolkit_messages = qInstallMessageHandler(window_start_messages);
#ifdef KM_HAVE_FONTCONFIG
    // Reading the font configuration is a large part of the start-up; the first font the
    // program looks up needs it, the platform plugin's start does not. Joined before that
    // lookup, so that fontconfig never loads it twice.
    std::thread font_configuration([] { FcInit(); });
    QApplication app(argc, argv);
    font_configuration.join();
#else
    QApplication app(argc, argv);
#endif
    qInstallMessageHandler(toolkit_messages);
    // The window class on X11 ("km-config", the desktop file's StartupWMClass) and the
    // application id on Wayland name the launcher, so that docks group the window with it.
    QApplication::setApplicationName(QStringLiteral("km-config"));
    QApplication::setDesktopFileName(QStringLiteral("com.quorin.KmConfig"));
    QApplication::setApplicationVersion(QStringLiteral(KM_VERSION));
    adapt_look_to_platform();
    install_accessible_widgets();
    const int status = run_window_program(&main_window);
    return end_process(status);
}
