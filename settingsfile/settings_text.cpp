#include "settingsfile/settings_text.h"

#include <algorithm>

std::optional<std::pair<int, int>> grid_position(const std::string &value)
{
    if (value.size() != 3 || value[1] != ' ' || value[0] < '0' || value[0] > '3' ||
        value[2] < '0' || value[2] > '3')
        return std::nullopt;
    return std::make_pair(value[0] - '0', value[2] - '0');
}

std::string load_summary(std::vector<std::string> skipped_names, std::size_t unrecognised_lines,
                         const std::string &log_path)
{
    std::string summary = "Settings file applied";
    if (skipped_names.empty() && unrecognised_lines == 0)
        return summary;
    if (!skipped_names.empty()) {
        std::sort(skipped_names.begin(), skipped_names.end());
        summary += ", " + std::to_string(skipped_names.size()) +
                   (skipped_names.size() == 1 ? " entry skipped: " : " entries skipped: ");
        for (std::size_t i = 0; i < skipped_names.size(); ++i)
            summary += (i ? ", " : "") + skipped_names[i];
    }
    if (unrecognised_lines > 0) {
        // After the names, which commas already separate, a semicolon.
        summary += skipped_names.empty() ? ", " : "; ";
        summary += std::to_string(unrecognised_lines) +
                   (unrecognised_lines == 1 ? " line not recognised" : " lines not recognised");
    }
    return summary + " (see the event log: " + log_path + ")";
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

namespace {

// Where the first line that starts with label begins, or npos. Only at a line start: a value
// may hold another entry's label (a custom label is whatever the device reported), and that
// entry's own line comes later in the file, or not at all.
std::size_t entry_line(const std::string &text, const std::string &label)
{
    std::size_t at = text.find(label);
    while (at != std::string::npos && at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r')
        at = text.find(label, at + 1);
    return at;
}

} // namespace

std::string entry_value_in(const std::string &text, const std::string &label)
{
    const std::size_t at = entry_line(text, label);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + label.size();
    const std::size_t end = text.find_first_of("\r\n", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool holds_entry(const std::string &text, const std::string &label)
{
    return entry_line(text, label) != std::string::npos;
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
