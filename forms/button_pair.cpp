#include "forms/button_pair.h"

#include <QPushButton>

void swap_enabled(QPushButton *enabled, QPushButton *disabled)
{
    const bool had_focus = disabled->hasFocus();
    enabled->setEnabled(true);
    disabled->setEnabled(false);
    if (had_focus)
        enabled->setFocus(Qt::TabFocusReason);
}
