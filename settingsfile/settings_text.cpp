#include "settingsfile/settings_text.h"

#include <algorithm>

const std::array<const char *, settings_line_count> settings_file_labels = {
    "KM Control: ",
    "USB Control: ",
    "Limit Ports: ",
    "Cursor Rolling: ",
    "Resolution channel 1: ",
    "Resolution channel 2: ",
    "Resolution channel 3: ",
    "Resolution channel 4: ",
    "Custom mouse movement setting 1: ",
    "Custom mouse movement setting 2: ",
    "Custom mouse movement setting 3: ",
    "Custom mouse movement setting 4: ",
    "Data from mouse movement label 1: ",
    "Data from mouse movement label 2: ",
    "Data from mouse movement label 3: ",
    "Data from mouse movement label 4: ",
    "Grid settings: ",
    "Coordinates channel 1: ",
    "Coordinates channel 2: ",
    "Coordinates channel 3: ",
    "Coordinates channel 4: ",
    "Buzzer: ",
    "Mouse Mode: ",
};

namespace {

// Entry id -> line number (from 0) of its label.
constexpr std::array<std::size_t, 19> entry_lines = {0, 1, 22, 2,  3,  8,  9,  10, 11, 4,
                                                     5, 6, 7,  16, 21, 12, 13, 14, 15};

} // namespace

const char *settings_entry_label(int id)
{
    if (id < 0 || id >= int(entry_lines.size()))
        return "";
    return settings_file_labels[entry_lines[std::size_t(id)]];
}

std::string coordinates_label(int channel)
{
    return "Coordinates channel " + std::to_string(channel) + ": ";
}

std::string normalise_line_ends(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            result += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            result += '\n';
        }
    }
    return result;
}

std::string single_line(const std::string &value)
{
    std::string result = value;
    result.erase(
        std::remove_if(result.begin(), result.end(), [](char c) { return c == '\r' || c == '\n'; }),
        result.end());
    return result;
}

std::string settings_line(const std::string &label, const std::string &value)
{
    return label + single_line(value) + '\n';
}

std::string entry_value_in(const std::string &text, const std::string &label)
{
    // Only at the start of a line: a value may hold another entry's label (a custom label is
    // whatever the device reported), and that entry's own line comes later in the file.
    std::size_t at = text.find(label);
    while (at != std::string::npos && at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r')
        at = text.find(label, at + 1);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + label.size();
    const std::size_t end = text.find_first_of("\r\n", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool holds_any_setting(const std::string &text)
{
    return std::any_of(settings_file_labels.begin(), settings_file_labels.end(),
                       [&](const char *label) { return text.find(label) != std::string::npos; });
}

int number_after_key(const std::string &value, const std::string &key)
{
    const std::size_t at = value.find(key);
    if (at == std::string::npos || at + key.size() >= value.size())
        return 0;
    return std::stoi(value.substr(at + key.size()));
}

std::pair<std::string, std::string> coordinate_texts(const std::string &value)
{
    const std::size_t space = value.find(' ');
    std::string row = value.substr(0, space);
    std::string column = space == std::string::npos ? std::string() : value.substr(space + 1);
    if (row.empty())
        row = "0";
    if (column.empty())
        column = "0";
    return {row, column};
}

std::string coordinates_text(int row, int column)
{
    // The value has room for 9 characters, as the file has always stored it.
    return (std::to_string(row) + ' ' + std::to_string(column)).substr(0, 9);
}
