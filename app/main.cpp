#include "app/accessible_widgets.h"
#include "app/command_line.h"
#include "app/desktop_look.h"
#include "app/km_configuration_tool.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    // Decided before any application object: a run from the command line creates no window
    // and loads no platform plugin.
    if (command_line_requested(argc, argv))
        return run_command_line(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("km-config"));
    QApplication::setApplicationVersion(QStringLiteral(KM_VERSION));
    adapt_look_to_platform();
    install_accessible_widgets();
    KM_Configuration_Tool_Quorin window;
    window.show();
    if (const QScreen *screen = window.screen())
        window.fit_to_screen(screen->availableGeometry());
    return app.exec();
}
