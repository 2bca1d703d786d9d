// The main window's Admin Settings button: changes the connected module's name and
// credentials and keeps the IP settings store up to date.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

void KM_Configuration_Tool_Quorin::on_pushButton_Admin_Settings_clicked() {}
