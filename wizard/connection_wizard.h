#pragma once

#include "usr/usr_module_record.h"
#include "wizard/select_connection_method_dialog.h"

#include <functional>

// How a run of the connection wizard ended: the method whose link is to open now and, for
// the network, the module it goes through, as the module last reported itself.
struct Wizard_outcome
{
    enum class Result { cancelled, serial, network };
    Result result = Result::cancelled;
    USR_module_record module; // network only
};

// The connection wizard: asks for the connection method and, for the network, for the
// module, a login to it and its IP settings. It opens no link: whoever runs it opens the one
// its outcome names. Between runs it keeps the method of the last run that ended with one,
// which the method dialog shows when it opens again; a run ended at any step leaves it as
// it was.
class Connection_wizard
{
public:
    Connection_wizard();

    // Runs the dialogs. while_asked runs once while the method dialog waits for the user,
    // once that has been painted, or as soon as it is answered, before any other step.
    Wizard_outcome run(const std::function<void()> &while_asked = {});

private:
    // The network steps; cancelled when the user ended one of them.
    Wizard_outcome set_up_module();

    Select_connection_method_Dialog method_dialog;
    int runs = 0; // the first run is the start-up's: without a module the program ends
};
