#include "settingsfile/settings_text.h"

#include "device/device_settings.h"

#include <algorithm>
#include <regex>
#include <set>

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

std::string settings_entry_name(int id)
{
    std::string name = settings_entry_label(id);
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, ": ") == 0)
        name.resize(name.size() - 2);
    return name;
}

namespace {

// The shape of each command entry, by id; whole-value matches (ECMAScript grammar).
const std::array<const char *, 15> entry_shapes = {
    R"(//c[1-4])",                              // 0 KM Control
    R"(//u[1-4])",                              // 1 USB Control
    R"(//k[sm])",                               // 2 Mouse Mode
    R"(//D[2-4])",                              // 3 Limit Ports
    R"(//o[01])",                               // 4 Cursor Rolling
    R"(//MM C1 ([0-9]{3}) ([0-9]{3}) ([^ ]*))", // 5-8 custom settings: X, Y, name
    R"(//MM C2 ([0-9]{3}) ([0-9]{3}) ([^ ]*))",
    R"(//MM C3 ([0-9]{3}) ([0-9]{3}) ([^ ]*))",
    R"(//MM C4 ([0-9]{3}) ([0-9]{3}) ([^ ]*))",
    R"(//CE 1 ([1-9]|1[0-3]))", // 9-12 resolutions: 9 fixed, 4 custom
    R"(//CE 2 ([1-9]|1[0-3]))",
    R"(//CE 3 ([1-9]|1[0-3]))",
    R"(//CE 4 ([1-9]|1[0-3]))",
    R"(//FF01B([0-9]{2})FF02B([0-9]{2})FF03B([0-9]{2})FF04B([0-9]{2}))", // 13 Grid
    R"(//B[01])",                                                        // 14 Buzzer
};

// X and Y as the device reported them, whatever their value (a slot it holds unset reads
// "000 000"): the 1 to 500 of a speed typed on the page is not asked of a stored slot, so
// that every slot the save writes loads back. The name is the device's own, as the
// resolution lists show it: no blanks; any other byte but a zero.
bool custom_setting_fits(const std::smatch &match, const std::string &value)
{
    const std::string name = match[3].str();
    return value.size() <= device_rules::stored_slot_limit && name.find('\0') == std::string::npos;
}

bool topology_fits(const std::smatch &match)
{
    // Four different cells of the 4 x 4 grid, numbered 01 to 16.
    std::set<int> cells;
    for (std::size_t i = 1; i <= 4; ++i) {
        const int cell = std::stoi(match[i].str());
        if (cell < 1 || cell > 16)
            return false;
        cells.insert(cell);
    }
    return cells.size() == 4;
}

} // namespace

bool is_entry_command(int id, const std::string &value)
{
    if (id >= 15 && id <= 18)
        return true;
    if (id < 0 || id >= int(entry_shapes.size()))
        return false;
    static const auto shapes = [] {
        std::array<std::regex, 15> compiled;
        for (std::size_t i = 0; i < compiled.size(); ++i)
            compiled[i] = std::regex(entry_shapes[i]);
        return compiled;
    }();
    std::smatch match;
    if (!std::regex_match(value, match, shapes[std::size_t(id)]))
        return false;
    if (id >= 5 && id <= 8)
        return custom_setting_fits(match, value);
    if (id == 13)
        return topology_fits(match);
    return true;
}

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

bool is_blank(const std::string &line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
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

bool holds_any_setting(const std::string &text)
{
    return std::any_of(settings_file_labels.begin(), settings_file_labels.end(),
                       [&](const char *label) { return holds_entry(text, label); });
}

std::vector<std::string> unrecognised_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
        const std::string line = text.substr(from, end - from);
        const bool labelled =
            std::any_of(settings_file_labels.begin(), settings_file_labels.end(),
                        [&](const char *label) { return line.rfind(label, 0) == 0; });
        if (!labelled && !is_blank(line))
            lines.push_back(line);
        from = end + 1;
    }
    return lines;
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
