// The 4 x 4 display layout grid: model, drawing, drag and drop, active-ports colouring.
#include "app/km_configuration_tool.h"

#include "ui_km_configuration_tool.h"

// TODO(layout grid): not written yet.
void KM_Configuration_Tool_Quorin::set_grid_cell(int, int, const QString &, const QBrush &) {}
void KM_Configuration_Tool_Quorin::init_layout_grid() {}
void KM_Configuration_Tool_Quorin::add_layout_cell(int, int, const QString &, const QBrush &) {}
void KM_Configuration_Tool_Quorin::place_channels(std::pair<int, int>, std::pair<int, int>,
                                                  std::pair<int, int>, std::pair<int, int>)
{
}
void KM_Configuration_Tool_Quorin::apply_active_ports(int) {}
void KM_Configuration_Tool_Quorin::set_cell_colour(int, const QBrush &) {}
void KM_Configuration_Tool_Quorin::redraw_grid() {}
void KM_Configuration_Tool_Quorin::scan_grid() {}
int KM_Configuration_Tool_Quorin::count_neighbours(const LayoutCell &) const
{
    return 0;
}
void KM_Configuration_Tool_Quorin::select_grid_cell(int, int) {}
void KM_Configuration_Tool_Quorin::deselect_grid_cell(int, int) {}
void KM_Configuration_Tool_Quorin::enable_cell_drag() {}
void KM_Configuration_Tool_Quorin::disable_cell_drag() {}
void KM_Configuration_Tool_Quorin::on_tableWidget_cellChanged(int, int) {}
void KM_Configuration_Tool_Quorin::on_tableWidget_cellPressed(int, int) {}
