#include "app/desktop_look.h"
#include "app/km_configuration_tool.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    adapt_look_to_platform();
    KM_Configuration_Tool_Quorin window;
    window.show();
    if (const QScreen *screen = window.screen())
        fit_window_to(window, screen->availableGeometry());
    return app.exec();
}
