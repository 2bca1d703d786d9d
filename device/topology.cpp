// Topology commands: the layout as a device command and back from the layout reply.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

// TODO(topology): not written yet.
QString KM_Configuration_Tool_Quorin::topology_command() const
{
    return {};
}
void KM_Configuration_Tool_Quorin::update_layout_from_reply() {}
void KM_Configuration_Tool_Quorin::on_pushButtonSubmit_clicked() {}
void KM_Configuration_Tool_Quorin::set_current_layout_from_buff() {}
