#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The settings file's text without widgets: its line ends, values and numbers. Its labels
// are its entries' (settings_entries.h).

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

// The number after the first occurrence of key in value, as std::stoi reads it (leading
// blanks and a sign allowed, stops at the first non-digit); 0 when the key does not occur or
// nothing follows it. Throws std::invalid_argument or std::out_of_range from the conversion.
int number_after_key(const std::string &value, const std::string &key);

// Row and column texts of a coordinates value "row column": the row up to the first space,
// the column after it; each "0" when absent.
std::pair<std::string, std::string> coordinate_texts(const std::string &value);

// "row column" in decimal, as the file stores a channel's cell.
std::string coordinates_text(int row, int column);
