// Comparing the main window's pages with the simulated device's state.
#pragma once

#include "support/sim_client.h"
#include "support/window_view.h"

#include <QString>

// Every control of the three pages against the simulated device's state; empty when they
// agree, otherwise the names of the controls that differ.
QString device_mismatch(const WindowView &view, SimClient &sim);

// Both control groups enabled; of the beep buttons one is always disabled (the buzzer state).
bool both_groups_enabled(const WindowView &view);

// A state unlike the factory one in every setting.
bool change_every_setting(SimClient &sim);
