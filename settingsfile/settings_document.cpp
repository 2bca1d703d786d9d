#include "settingsfile/settings_document.h"

#include "settingsfile/settings_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

std::string settings_file_text(const DeviceSettings &settings)
{
    std::array<std::string, settings_line_count> lines;
    // A setting the device never gave has no value, and the file no entry for it.
    const auto put = [&](std::size_t line, const std::string &label, const std::string &value) {
        if (!value.empty())
            lines[line] = settings_line(label, value);
    };
    for (const SettingsEntryRow &row : settings_entries) {
        put(row.line, row.label, row.value(settings, row.number));
        for (int k = 1; k <= row.following; ++k)
            put(row.line + std::size_t(k), row.following_label(k),
                row.following_value(settings, k));
    }
    std::string text;
    for (const std::string &line : lines)
        text += line;
    return text;
}

std::string settings_entry_value(const DeviceSettings &settings, SettingsEntry entry)
{
    const SettingsEntryRow &row = settings_entry(entry);
    return single_line(row.value(settings, row.number));
}

SettingsFileReading read_settings_text(const std::string &raw)
{
    SettingsFileReading reading;
    reading.text = normalise_line_ends(raw);
    const std::string &text = reading.text;
    reading.not_recognised = unrecognised_lines(text);
    for (const SettingsEntryRow &row : settings_entries) {
        if (!holds_entry(text, row.label))
            continue;
        const std::string value = entry_value_in(text, row.label);
        if (row.recognises(value, row.number) &&
            row.take(reading.settings, value, text, row.number))
            reading.value(row.entry) = value;
        else
            reading.skipped.push_back(row.entry);
    }
    return reading;
}

DeviceSettings settings_with_entries(DeviceSettings s, const SettingsFileReading &file,
                                     const std::vector<SettingsEntry> &entries)
{
    for (const SettingsEntry entry : entries) {
        const SettingsEntryRow &row = settings_entry(entry);
        if (const std::optional<std::string> &value = file.value(entry))
            row.take(s, *value, file.text, row.number);
    }
    return s;
}

bool entry_fits_device(const SettingsEntryRow &row, const std::string &value,
                       const DeviceSettings &device)
{
    return !row.fits || row.fits(device, value, row.number);
}

void skip_entry(SettingsFileReading &file, SettingsEntry entry)
{
    file.value(entry).reset();
    auto &skipped = file.skipped;
    // In load order, each once.
    const auto at = std::lower_bound(skipped.begin(), skipped.end(), entry);
    if (at == skipped.end() || *at != entry)
        skipped.insert(at, entry);
}

SettingsFileReading reading_for_device(SettingsFileReading file, const DeviceSettings &device)
{
    DeviceSettings next = device;
    for (const SettingsEntryRow &row : settings_entries) {
        const std::optional<std::string> &value = file.value(row.entry);
        if (value && !entry_fits_device(row, *value, next))
            skip_entry(file, row.entry);
        next = settings_with_entries(next, file, {row.entry});
    }
    return file;
}

std::vector<EntryDifference> settings_differences(const SettingsFileReading &file,
                                                  const DeviceSettings &device)
{
    std::vector<EntryDifference> differences;
    for (const SettingsEntryRow &row : settings_entries) {
        const std::optional<std::string> &wanted = file.value(row.entry);
        if (!row.sent || !wanted)
            continue;
        const std::string held = settings_entry_value(device, row.entry);
        if (held != *wanted)
            differences.push_back({row.entry, settings_entry_name(row.entry), *wanted, held});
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

SettingsFileSaving write_settings_file(const QString &path, const DeviceSettings &settings)
{
    QSaveFile out(path);
    const std::string text = settings_file_text(settings);
    // Text mode: the platform's own line ends. The old file stays until commit() succeeds.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) ||
        out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.commit())
        return {false, QStringLiteral("Could not save the settings file %1: %2")
                           .arg(QDir::toNativeSeparators(path), out.errorString())};
    return {true, QStringLiteral("File saved: ") + QDir::toNativeSeparators(path)};
}
