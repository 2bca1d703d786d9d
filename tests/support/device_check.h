// Comparing the main window's pages with the simulated device's state.
#pragma once

#include "support/main_window_probe.h"
#include "support/sim_client.h"

#include <QString>

// Channel number of a layout cell ("Channel 3" -> 3).
int channel_of(const LayoutCell &cell);

// Every control of the three pages against the simulated device's state; empty when they
// agree, otherwise the names of the controls that differ.
QString device_mismatch(MainWindowProbe p, SimClient &sim);

// Both control groups enabled; of the beep buttons one is always disabled (the buzzer state).
bool both_groups_enabled(MainWindowProbe p);

// A state unlike the factory one in every setting.
bool change_every_setting(SimClient &sim);
