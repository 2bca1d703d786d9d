#pragma once

#include <string>

// Replies of a device in a typical state, written here apart from the simulator: three
// active ports, relative mouse mode, four custom slots, mixed resolutions, buzzer on,
// keyboard/mouse on channel 3, USB on channel 2, the channels in the second row.
inline const std::string typical_settings = "//RL\n"
                                            "KM Port Limit: 3\n"
                                            "KM Cursor Rolling: Enabled\n"
                                            "KM tracking mode: Relative Mouse Mode\n"
                                            "Custom mouse movement:\n"
                                            "C1\t050 050 SLOW\n"
                                            "C2\t120 080 SLOW MOVE\n"
                                            "C3\t200 200 FAST\n"
                                            "C4\t400 400 TURBO\n"
                                            "Channels resolution: C2 1 9 C1\n"
                                            "Buzzer: on\n";
inline const std::string typical_status = "Current Hotkey Trigger: Scroll Lock + Scroll Lock\n"
                                          "Current KM Control: 3\n"
                                          "Current USB Control 2\n";
inline const std::string typical_layout = "//FF01B05FF02B06FF03B07FF04B08\n";
