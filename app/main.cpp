#include "app/command_line.h"
#include "app/km_configuration_tool.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const bool unattended = command_line_requested(argc, argv);
    // A run from the command line shows nothing and needs no display.
    if (unattended)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("km-config"));
    QApplication::setApplicationVersion(QStringLiteral(KM_VERSION));
    if (unattended)
        return run_command_line(app);
    KM_Configuration_Tool_Quorin window;
    window.show();
    return app.exec();
}
