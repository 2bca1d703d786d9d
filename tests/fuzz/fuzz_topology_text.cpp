// The layout reply and the cell number texts without a window.
#include "device/layout_code.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A position is inside the grid exactly when its text is a cell number 1 to 16 (one leading
// zero dropped, then what std::stoi reads), and the number text of that cell reads back to it.
void check_cell_text(const std::string &text)
{
    const std::pair<int, int> position = cell_from_number_text(text);
    if (!is_inside_grid(position))
        return;
    const QString number =
        QString::fromStdString(cell_number_code(position.first, position.second));
    if (number.size() != 2 || cell_from_number_text(number.toStdString()) != position)
        __builtin_trap();
    const std::string digits = !text.empty() && text.front() == '0' ? text.substr(1) : text;
    std::size_t i = 0;
    while (i < digits.size() && std::isspace(static_cast<unsigned char>(digits[i])))
        ++i;
    if (i < digits.size() && digits[i] == '+')
        ++i;
    while (i < digits.size() && digits[i] == '0')
        ++i;
    std::size_t end = i;
    while (end < digits.size() && is_digit(digits[end]))
        ++end;
    if (std::stoi(digits.substr(i, end - i)) != position.first * grid_size + position.second + 1)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char *>(data), size);
    try {
        const auto positions = layout_positions(reply);
        static const char *const keys[] = {"01B", "02B", "03B", "04B"};
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const std::string code = layout_code_in(reply, keys[i]);
            if (code.size() != (reply.empty() ? 0 : 2) ||
                positions[i] != cell_from_number_text(code))
                __builtin_trap();
            check_cell_text(code);
        }
    } catch (const std::out_of_range &) {
        // Refused only when a key is missing or its line is too short.
        bool short_code = false;
        for (const char *key : {"01B", "02B", "03B", "04B"}) {
            const std::size_t at = reply.find(key);
            const std::size_t end = at == std::string::npos ? at : reply.find('\n', at);
            short_code =
                short_code || at == std::string::npos || std::min(end, reply.size()) - (at + 3) < 2;
        }
        if (reply.empty() || !short_code)
            __builtin_trap();
    }
    // A channel's fragment names its cell.
    if (size >= 2) {
        const int row = int(std::int8_t(data[0]));
        const int column = int(std::int8_t(data[1]));
        const int channel = data[0] % 4 + 1;
        const std::string fragment = topology_fragment_code(channel, row, column);
        if (fragment.rfind("FF0", 0) != 0 ||
            (is_inside_grid({row, column}) &&
             cell_from_number_text(fragment.substr(5)) != std::pair<int, int>{row, column}))
            __builtin_trap();
    }
    check_cell_text(reply.substr(0, 24));
    return 0;
}
