#include "app/port_combo_box.h"

void PortComboBox::showPopup()
{
    emit popup_about_to_show();
    QComboBox::showPopup();
}
