#include "device/device_state.h"

#include <algorithm>

namespace km_sim {

DeviceState default_state()
{
    DeviceState s;
    s.custom = {CustomSlot{50, 50, "SLOW"}, CustomSlot{100, 100, "MEDIUM"},
                CustomSlot{200, 200, "FAST"}, CustomSlot{400, 400, "TURBO"}};
    s.hotkey = "Scroll Lock + Scroll Lock";
    return s;
}

QByteArray slot_text(const CustomSlot &slot)
{
    return QByteArray::number(slot.x).rightJustified(3, '0') + ' ' +
           QByteArray::number(slot.y).rightJustified(3, '0') + ' ' + slot.name;
}

QByteArray resolution_code(int value)
{
    if (value >= 10)
        return "C" + QByteArray::number(value - 9);
    return QByteArray::number(value);
}

int parse_resolution_code(const QByteArray &code)
{
    int n = 0;
    if (code.size() == 2 && (code[0] == 'C' || code[0] == 'c') && parse_int(code.mid(1), 1, 4, &n))
        return n + 9;
    if (parse_int(code, 1, 13, &n))
        return n;
    return 0;
}

QByteArray settings_reply(const DeviceState &s)
{
    QByteArray t = "//RL\n";
    t += "KM Port Limit: " + QByteArray::number(s.port_limit) + '\n';
    t += QByteArray("KM Cursor Rolling: ") + (s.cursor_rolling ? "Enabled" : "Disabled") + '\n';
    t += QByteArray("KM tracking mode: ") +
         (s.relative_mouse ? "Relative Mouse Mode" : "Absolute Mouse Mode") + '\n';
    t += "Custom mouse movement:\n";
    for (int i = 0; i < 4; ++i)
        t += 'C' + QByteArray::number(i + 1) + '\t' + slot_text(s.custom[i]) + '\n';
    t += "Channels resolution:";
    for (int value : s.resolution)
        t += ' ' + resolution_code(value);
    t += '\n';
    t += QByteArray("Buzzer: ") + (s.buzzer ? "on" : "off") + '\n';
    return t;
}

QByteArray status_reply(const DeviceState &s)
{
    return "Current Hotkey Trigger: " + s.hotkey + '\n' +
           "Current KM Control: " + QByteArray::number(s.km_channel) + '\n' +
           "Current USB Control " + QByteArray::number(s.usb_channel) + '\n';
}

QByteArray layout_fragments(const std::array<int, 4> &cells)
{
    QByteArray t;
    for (int ch = 0; ch < 4; ++ch)
        t += "FF0" + QByteArray::number(ch + 1) + 'B' +
             QByteArray::number(cells[ch]).rightJustified(2, '0');
    return t;
}

QByteArray layout_reply(const DeviceState &s)
{
    return "//" + layout_fragments(s.layout) + '\n';
}

QByteArray layout_saved_notice(const DeviceState &s)
{
    int top = 3, bottom = 0, left = 3, right = 0;
    for (int cell : s.layout) {
        const int row = (cell - 1) / 4, column = (cell - 1) % 4;
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, column);
        right = std::max(right, column);
    }
    return "Saving horizontal dimension as " + QByteArray::number(right - left + 1) + '\n' +
           "Saving vertical dimension as " + QByteArray::number(bottom - top + 1) + '\n';
}

bool parse_layout_fragments(const QByteArray &text, std::array<int, 4> *cells)
{
    QByteArray rest = text.startsWith("//") ? text.mid(2) : text;
    if (rest.isEmpty() || rest.size() % 7 != 0)
        return false;
    std::array<int, 4> result = *cells;
    for (int at = 0; at < rest.size(); at += 7) {
        const QByteArray fragment = rest.mid(at, 7);
        int channel = 0, cell = 0;
        if (!fragment.startsWith("FF0") || fragment[4] != 'B' ||
            !parse_int(fragment.mid(3, 1), 1, 4, &channel) ||
            !parse_int(fragment.mid(5, 2), 1, 16, &cell))
            return false;
        result[channel - 1] = cell;
    }
    *cells = result;
    return true;
}

bool parse_int(const QByteArray &text, int min, int max, int *value)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    const int n = text.toInt();
    if (n < min || n > max)
        return false;
    *value = n;
    return true;
}

} // namespace km_sim
