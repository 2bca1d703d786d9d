#include "app/km_configuration_tool.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    KM_Configuration_Tool_Quorin window;
    window.show();
    return app.exec();
}
