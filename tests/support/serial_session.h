#pragma once

#include "app/km_configuration_tool.h"
#include "support/modal_driver.h"
#include "support/sim_client.h"
#include "support/window_view.h"

#include <memory>

// The main window started as a user starts it with the serial method: the wizard's method
// dialog gets RS232 and Continue, and the program opens the first port, where the simulator
// listens (inside the test namespace). One session per test function.
class SerialSession
{
public:
    SerialSession();
    ~SerialSession();

    // Resets the simulator, then constructs and shows the window. False when the simulator
    // cannot be reached.
    bool start();
    // Waits until the simulator has received the three queries of the start-up.
    bool wait_for_queries(int timeout_ms = 5000);
    // Waits until the device is recognised and the full update has run (controls live).
    bool wait_until_live(int timeout_ms = 8000);
    // Drops what the simulator has recorded so far.
    void forget_commands() { sim.clear(); }

    KM_Configuration_Tool_Quorin &window() { return *main_window; }
    WindowView view() { return WindowView(*main_window); }

    ModalDriver driver;
    SimClient sim;

private:
    std::unique_ptr<KM_Configuration_Tool_Quorin> main_window;
};
