#include "device/layout_code.h"

#include "device/reply_text.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

bool is_inside_grid(std::pair<int, int> position)
{
    return position.first >= 0 && position.first < grid_size && position.second >= 0 &&
           position.second < grid_size;
}

bool is_showable_layout(const std::array<std::pair<int, int>, 4> &positions)
{
    std::array<std::pair<int, int>, 4> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    return std::all_of(positions.begin(), positions.end(), is_inside_grid) &&
           std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

std::string cell_number_code(int row, int column)
{
    const int number = row * grid_size + column + 1;
    const std::string digits = std::to_string(number);
    return number >= 0 && number <= 9 ? '0' + digits : digits;
}

std::string topology_fragment_code(int channel, int row, int column)
{
    return "FF0" + std::to_string(channel) + 'B' + cell_number_code(row, column);
}

std::pair<int, int> cell_from_number_text(const std::string &text)
{
    const std::string digits = !text.empty() && text.front() == '0' ? text.substr(1) : text;
    long long number = 0;
    try {
        number = std::stoi(digits);
    } catch (const std::invalid_argument &e) {
        std::cout << "Invalid argument: " << e.what() << '\n' << std::flush;
        return {-1, -1};
    } catch (const std::out_of_range &e) {
        std::cout << "Out of range: " << e.what() << '\n' << std::flush;
        return {-1, -1};
    }
    // Truncating division, so that 0 and negative numbers land outside the grid.
    return {static_cast<int>((number - 1) / grid_size), static_cast<int>((number - 1) % grid_size)};
}

std::string layout_code_in(const std::string &layout_reply, const std::string &key)
{
    if (layout_reply.empty())
        return {};
    const std::string value = value_after_key(key, layout_reply);
    if (value.size() < 2)
        throw std::out_of_range("layout code of " + key);
    return value.substr(0, 2);
}

std::array<std::pair<int, int>, 4> layout_positions(const std::string &layout_reply)
{
    static const std::array<std::string, 4> keys{"01B", "02B", "03B", "04B"};
    std::array<std::pair<int, int>, 4> positions;
    for (std::size_t i = 0; i < keys.size(); ++i)
        positions[i] = cell_from_number_text(layout_code_in(layout_reply, keys[i]));
    return positions;
}
