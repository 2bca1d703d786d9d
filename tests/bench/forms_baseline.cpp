// The start-up floor of the benchmark: the program's own forms on stock widgets, with none of
// the program's code but the two list widgets the forms name. The method dialog's form is
// shown and answered, then the main window's form with its three pages is shown until it is
// closed: what the program takes over this is its own work.
#include "ui_configuration_page.h"
#include "ui_km_configuration_tool.h"
#include "ui_layout_page.h"
#include "ui_mouse_speed_page.h"
#include "ui_select_connection_method_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    {
        QDialog dialog;
        Ui::Select_connection_method_Dialog method;
        method.setupUi(&dialog);
        dialog.exec();
    }
    QMainWindow window;
    Ui::XNT_Mobile_Setter_UI frame;
    frame.setupUi(&window);
    Ui::Configuration_Page configuration;
    Ui::Mouse_Speed_Page mouse_speed;
    Ui::Layout_Page layout;
    auto *configuration_page = new QWidget;
    auto *mouse_speed_page = new QWidget;
    auto *layout_page = new QWidget;
    configuration.setupUi(configuration_page);
    mouse_speed.setupUi(mouse_speed_page);
    layout.setupUi(layout_page);
    frame.stackedWidget->addWidget(configuration_page);
    frame.stackedWidget->addWidget(mouse_speed_page);
    frame.stackedWidget->addWidget(layout_page);
    window.show();
    return QApplication::exec();
}
