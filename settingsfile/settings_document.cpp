#include "settingsfile/settings_document.h"

#include "settingsfile/settings_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <regex>

namespace {

// Index of an entry's line among the file's labels.
std::size_t line_of(int id)
{
    const std::string label = settings_entry_label(id);
    for (std::size_t i = 0; i < settings_file_labels.size(); ++i) {
        if (label == settings_file_labels[i])
            return i;
    }
    return 0;
}

std::array<std::string, settings_line_count> file_values(const DeviceSettings &s)
{
    std::array<std::string, settings_line_count> values;
    std::size_t i = 0;
    values[i++] = s.km_control_command();
    values[i++] = s.usb_control_command();
    values[i++] = s.port_limit_command();
    values[i++] = s.cursor_rolling_command();
    for (int channel = 1; channel <= 4; ++channel)
        values[i++] = s.resolution_command(channel);
    for (int n = 1; n <= 4; ++n)
        values[i++] = s.custom_slot_command(n);
    for (const std::string &slot : s.slot_texts)
        values[i++] = slot;
    values[i++] = s.layout_command();
    for (const auto &[row, column] : s.layout)
        values[i++] = coordinates_text(row, column);
    values[i++] = s.buzzer_command();
    values[i++] = s.mouse_mode_command();
    return values;
}

// A custom slot command as the save writes it from any slot the device reports: three
// digits, three digits, a name of printable bytes, within the device's buffer. The speed
// range is a rule for what is typed on the page, not for what the device holds.
bool is_slot_command(int n, const std::string &value)
{
    static const std::regex shape(R"(//MM C([1-4]) ([0-9]{3}) ([0-9]{3}) ([^ ]+))");
    std::smatch match;
    if (!std::regex_match(value, match, shape) || match[1].str() != std::to_string(n))
        return false;
    const std::string name = match[4].str();
    return value.size() <= device_rules::stored_slot_limit &&
           std::all_of(name.begin(), name.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return byte > 0x20 && byte != 0x7f;
           });
}

bool is_command(int id, const std::string &value)
{
    if (id >= 5 && id <= 8)
        return is_slot_command(id - 4, value);
    return is_entry_command(id, value);
}

int digit_after(const std::string &value, std::size_t at)
{
    return std::stoi(value.substr(at));
}

} // namespace

std::string settings_file_text(const DeviceSettings &settings)
{
    const auto values = file_values(settings);
    std::string text;
    for (std::size_t i = 0; i < settings_line_count; ++i)
        text += settings_line(settings_file_labels[i], values[i]);
    return text;
}

std::string settings_entry_value(const DeviceSettings &settings, int id)
{
    return single_line(file_values(settings)[line_of(id)]);
}

SettingsFileReading read_settings_text(const std::string &raw)
{
    const std::string text = normalise_line_ends(raw);
    SettingsFileReading reading;
    reading.text = text;

    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        const bool known =
            std::any_of(settings_file_labels.begin(), settings_file_labels.end(),
                        [&](const char *label) { return line.rfind(label, 0) == 0; });
        if (!known)
            reading.not_recognised.push_back(line);
    }
    const auto present = [&](const std::string &label) {
        std::size_t at = text.find(label);
        while (at != std::string::npos && at > 0 && text[at - 1] != '\n')
            at = text.find(label, at + 1);
        return at != std::string::npos;
    };

    std::array<std::optional<std::string>, settings_entry_count> given;
    for (int id = 0; id < settings_entry_count; ++id) {
        const std::string label = settings_entry_label(id);
        if (present(label))
            given[std::size_t(id)] = entry_value_in(text, label);
    }
    const bool slots_complete =
        std::all_of(settings_stage_one.begin() + 1, settings_stage_one.begin() + 5, [&](int id) {
            return given[std::size_t(id)] && is_command(id, *given[std::size_t(id)]);
        });
    const auto layout = [&]() -> std::optional<ChannelLayout> {
        ChannelLayout cells;
        for (int channel = 1; channel <= 4; ++channel) {
            const std::optional<std::pair<int, int>> cell =
                grid_position(entry_value_in(text, coordinates_label(channel)));
            if (!cell)
                return std::nullopt;
            cells[std::size_t(channel - 1)] = *cell;
        }
        if (!is_showable_layout(cells))
            return std::nullopt;
        return cells;
    }();

    DeviceSettings &s = reading.settings;
    for (int id = 0; id < settings_entry_count; ++id) {
        if (!given[std::size_t(id)])
            continue;
        const std::string &value = *given[std::size_t(id)];
        bool taken = is_command(id, value);
        if (taken) {
            switch (id) {
            case 0:
                s.km_control = digit_after(value, 3);
                break;
            case 1:
                s.usb_control = digit_after(value, 3);
                break;
            case 2:
                s.relative_mouse = value == "//km";
                break;
            case 3:
                s.port_limit = digit_after(value, 3);
                break;
            case 4:
                s.cursor_rolling = value == "//o1";
                break;
            case 5:
            case 6:
            case 7:
            case 8: {
                // The slot text shown comes from its own line; without one, from the command.
                const std::size_t n = std::size_t(id - 5);
                if (s.slot_texts[n].empty())
                    s.slot_texts[n] = value.substr(8);
                break;
            }
            case 9:
            case 10:
            case 11:
            case 12: {
                // A custom item may also be one the device names itself: whether its list
                // holds it is known only where the file is applied.
                const int number = digit_after(value, 7);
                taken = number <= device_rules::all_resolution_items;
                if (taken)
                    s.resolutions[std::size_t(id - 9)] = number;
                break;
            }
            case 13:
                taken = layout.has_value();
                if (taken)
                    s.layout = *layout;
                break;
            case 14:
                s.buzzer = value == "//B1";
                break;
            default:
                s.slot_texts[std::size_t(id - 15)] = value;
                break;
            }
        }
        if (taken)
            reading.entries[std::size_t(id)] = value;
        else
            reading.skipped.push_back(id);
    }
    // The lists hold the custom items the commands name; a slot text too short to carry a
    // name comes from its command then.
    for (std::size_t n = 0; slots_complete && n < 4; ++n) {
        if (s.slot_texts[n].size() < device_rules::slot_name_offset)
            s.slot_texts[n] = given[5 + n]->substr(8);
    }
    return reading;
}

DeviceSettings settings_with_entries(DeviceSettings s, const SettingsFileReading &file,
                                     const int *ids, std::size_t count)
{
    const DeviceSettings &f = file.settings;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = ids[i];
        if (id < 0 || id >= settings_entry_count || !file.entries[std::size_t(id)])
            continue;
        switch (id) {
        case 0:
            s.km_control = f.km_control;
            break;
        case 1:
            s.usb_control = f.usb_control;
            break;
        case 2:
            s.relative_mouse = f.relative_mouse;
            break;
        case 3:
            s.port_limit = f.port_limit;
            break;
        case 4:
            s.cursor_rolling = f.cursor_rolling;
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            // The slot as the command sets it: "//MM Cn " and then its text.
            s.slot_texts[std::size_t(id - 5)] = file.entries[std::size_t(id)]->substr(8);
            break;
        case 9:
        case 10:
        case 11:
        case 12:
            s.resolutions[std::size_t(id - 9)] = f.resolutions[std::size_t(id - 9)];
            break;
        case 13:
            s.layout = f.layout;
            break;
        case 14:
            s.buzzer = f.buzzer;
            break;
        default: {
            // A label line is only shown: one that would rename the slot the command set (or
            // the device holds) leaves the slot's text as it is.
            const std::size_t n = std::size_t(id - 15);
            DeviceSettings labelled = s;
            labelled.slot_texts[n] = *file.entries[std::size_t(id)];
            if (labelled.custom_name(int(n)) == s.custom_name(int(n)))
                s.slot_texts[n] = labelled.slot_texts[n];
            break;
        }
        }
    }
    return s;
}

bool entry_fits_device(const SettingsFileReading &file, int id, const DeviceSettings &device)
{
    if (id < 9 || id > 12 || device.has_custom_items())
        return true;
    return file.settings.resolutions[std::size_t(id - 9)] <= device_rules::fixed_resolution_items;
}

SettingsFileReading reading_for_device(SettingsFileReading file, const DeviceSettings &device)
{
    DeviceSettings next = device;
    const auto stage = [&](const auto &ids) {
        for (const int id : ids) {
            auto &value = file.entries[std::size_t(id)];
            if (value && !entry_fits_device(file, id, next)) {
                value.reset();
                file.skipped.insert(std::upper_bound(file.skipped.begin(), file.skipped.end(), id),
                                    id);
            }
            next = settings_with_entries(next, file, &id, 1);
        }
    };
    stage(settings_stage_one);
    stage(settings_stage_two);
    return file;
}

std::vector<EntryDifference> settings_differences(const SettingsFileReading &file,
                                                  const DeviceSettings &device)
{
    std::vector<EntryDifference> differences;
    for (int id = 0; id < sent_entry_count; ++id) {
        const std::optional<std::string> &wanted = file.entries[std::size_t(id)];
        if (!wanted)
            continue;
        const std::string held = settings_entry_value(device, id);
        if (held != *wanted)
            differences.push_back({settings_entry_name(id), *wanted, held});
    }
    return differences;
}

SettingsFileContent read_settings_file(const QString &path)
{
    const auto refuse = [](const QString &reason) {
        return SettingsFileContent{{}, reason};
    };
    // Each reason names the file: a run from the command line may read several.
    const QString name = QDir::toNativeSeparators(path);
    const QString too_large = QStringLiteral("Not a settings file: %1 is larger than %2 bytes")
                                  .arg(name)
                                  .arg(settings_file_size_limit);
    const QString unreadable = QStringLiteral("Could not read the settings file %1: ").arg(name);
    // Only a regular file: a device or a pipe could block the open or never end.
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(unreadable + QStringLiteral("no such file"));
    if (!info.isFile())
        return refuse(unreadable + QStringLiteral("not a regular file"));
    if (info.size() > settings_file_size_limit)
        return refuse(too_large);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(unreadable + file.errorString());
    // Read in binary: both line-end styles are made LF below, on every platform.
    const QByteArray bytes = file.read(settings_file_size_limit + 1);
    if (bytes.size() > settings_file_size_limit)
        return refuse(too_large);
    std::string content = normalise_line_ends(bytes.toStdString());
    if (!holds_any_setting(content))
        return refuse(QStringLiteral("Not a settings file: %1 holds no setting lines").arg(name));
    return {std::move(content), {}};
}
