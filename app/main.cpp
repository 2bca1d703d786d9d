#include "app/accessible_widgets.h"
#include "app/command_line.h"
#include "app/desktop_look.h"
#include "app/km_configuration_tool.h"

#include <QApplication>
#include <QScreen>

namespace {

QtMessageHandler toolkit_handler = nullptr;

// Without a desktop login (as root from a console, in a container) the toolkit warns at start
// that it has no runtime folder; a command-line run needs none, and prints only its own text.
void without_runtime_folder_notice(QtMsgType type, const QMessageLogContext &context,
                                   const QString &message)
{
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    toolkit_handler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool unattended = command_line_requested(argc, argv);
    // A run from the command line shows nothing and needs no display.
    if (unattended) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        toolkit_handler = qInstallMessageHandler(without_runtime_folder_notice);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("km-config"));
    QApplication::setApplicationVersion(QStringLiteral(KM_VERSION));
    if (unattended)
        return run_command_line(app);
    adapt_look_to_platform();
    install_accessible_widgets();
    KM_Configuration_Tool_Quorin window;
    window.show();
    if (const QScreen *screen = window.screen())
        fit_window_to(window, screen->availableGeometry());
    return app.exec();
}
