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

// The text without the line that begins with line_start (unchanged when there is none).
inline std::string without_line(std::string text, const std::string &line_start)
{
    const std::size_t at = text.find(line_start);
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}

// The text with the first from replaced by to (unchanged when there is none).
inline std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
