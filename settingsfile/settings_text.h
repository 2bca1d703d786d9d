#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The settings file's text without widgets: its labels, line ends, values and numbers.

constexpr std::size_t settings_line_count = 23;

// The labels in file order.
extern const std::array<const char *, settings_line_count> settings_file_labels;

// The label of an entry id (0 to 18, the order in which a load applies them).
const char *settings_entry_label(int id);

// The label as messages name the entry: without its ": ".
std::string settings_entry_name(int id);

// True when value is the command that entry id (0 to 14) stands for, in the shape the program
// itself writes it: "//c1" to "//c4", "//B0" or "//B1", a complete topology command, a
// custom setting as the device reported its slot, ... A settings file is outside input: only
// such a value may reach the device. The shown-only
// entries (15 to 18) take any value; an unknown id takes none.
bool is_entry_command(int id, const std::string &value);

// The cell a coordinates value "row column" names, each 0 to 3; nothing for any other text.
std::optional<std::pair<int, int>> grid_position(const std::string &value);

// The closing message of a load: "Settings file applied", or, when entries were skipped or
// lines not recognised, that text with the names of the skipped entries (in alphabetical
// order), the number of those lines and where the event log that lists them is.
std::string load_summary(std::vector<std::string> skipped_names, std::size_t unrecognised_lines,
                         const std::string &log_path);

// The label of channel n's (1 to 4) coordinates line.
std::string coordinates_label(int channel);

// Files move between systems: every CR LF and every lone CR becomes LF, so that no value
// read from the text ever carries a carriage return.
std::string normalise_line_ends(const std::string &text);

// A value as one line of the file: carriage returns and line feeds taken out.
std::string single_line(const std::string &value);

// One line of the file: label, the value as single_line makes it, a line feed.
std::string settings_line(const std::string &label, const std::string &value);

// The text after the first occurrence of label at the start of a line, up to the next line
// end; empty when no line starts with the label.
std::string entry_value_in(const std::string &text, const std::string &label);

// True when a line of text starts with label: the file holds that entry, even without a value.
bool holds_entry(const std::string &text, const std::string &label);

// True when a line of text starts with one of the file's labels.
bool holds_any_setting(const std::string &text);

// The lines of text that start with none of the file's labels, in file order; blank lines
// (nothing but spaces and tabs) are left out.
std::vector<std::string> unrecognised_lines(const std::string &text);

// The number after the first occurrence of key in value, as std::stoi reads it (leading
// blanks and a sign allowed, stops at the first non-digit); 0 when the key does not occur or
// nothing follows it. Throws std::invalid_argument or std::out_of_range from the conversion.
int number_after_key(const std::string &value, const std::string &key);

// Row and column texts of a coordinates value "row column": the row up to the first space,
// the column after it; each "0" when absent.
std::pair<std::string, std::string> coordinate_texts(const std::string &value);

// "row column" in decimal, as the file stores a channel's cell.
std::string coordinates_text(int row, int column);
