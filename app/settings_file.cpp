// The settings file: the 23 labelled lines, the save and open dialogs, reading and the two
// load stages.
#include "app/settings_file.h"

#include "app/event_log.h"
#include "app/km_configuration_tool.h"
#include "app/messages.h"
#include "settingsfile/settings_document.h"
#include "settingsfile/settings_text.h"
#include "ui_km_configuration_tool.h"

#include "app/desktop_look.h"
#include <QDir>
#include <QFile>

#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString text_files_filter = QStringLiteral("Text files (*.txt)");

} // namespace

template <typename Ids>
void SettingsFile::apply_entries(KM_Configuration_Tool_Quorin &window, const Ids &ids)
{
    for (int id : ids) {
        const char *const label = settings_entry_label(id);
        if (holds(label) && !window.apply_settings_entry(id, entry_value(label)))
            skipped.push_back(id);
    }
}

QString SettingsFile::dialog_folder() const
{
    return last_folder.isEmpty() ? QDir::homePath() : last_folder;
}

QString SettingsFile::ask_save_path()
{
    if (!path_without_dialog.isEmpty())
        return path_without_dialog;
    QFileDialog dialog(nullptr, QStringLiteral("Save Settings File"), dialog_folder(),
                       text_files_filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".txt", so that the load dialog's filter shows it;
    // the dialog asks before replacing that file.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    show_file_columns_whole(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    last_folder = QFileInfo(path).absolutePath();
    return path;
}

bool SettingsFile::ask_load_path(QString *path)
{
    if (!path_without_dialog.isEmpty()) {
        *path = path_without_dialog;
        return true;
    }
    QFileDialog dialog(nullptr);
    dialog.setWindowTitle(QStringLiteral("Load Settings File"));
    dialog.setNameFilter(text_files_filter);
    dialog.setDirectory(dialog_folder());
    show_file_columns_whole(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *path = dialog.selectedFiles().value(0);
    if (!path->isEmpty())
        last_folder = QFileInfo(*path).absolutePath();
    return true;
}

void SettingsFile::save(KM_Configuration_Tool_Quorin &window)
{
    save_path.clear();
    saved = false;
    const QString path = ask_save_path();
    if (path.isEmpty())
        return;
    save_path = path;
    QString reason;
    saved = write_settings(window, &reason);
    if (saved)
        show_message(QStringLiteral("File saved: ") + QDir::toNativeSeparators(save_path),
                     QMessageBox::Information);
    else
        report_failure(QStringLiteral("Could not save the settings file: ") + reason);
}

bool SettingsFile::write_settings(KM_Configuration_Tool_Quorin &window, QString *reason)
{
    out.setFileName(save_path);
    // Text mode: the platform's own line ends. The old file stays until commit() succeeds.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *reason = out.errorString();
        return false;
    }
    for (const auto &[label, value] : current_entries(window))
        write_entry(label, value);
    if (!out.commit()) {
        *reason = out.errorString();
        return false;
    }
    return true;
}

void SettingsFile::write_entry(const std::string &label, const std::string &value)
{
    // A value is one line: a line end inside it would start another entry.
    const std::string line = settings_line(label, value);
    out.write(line.data(), qint64(line.size()));
}

std::vector<std::pair<std::string, std::string>>
SettingsFile::current_entries(KM_Configuration_Tool_Quorin &w) const
{
    std::vector<std::string> values;
    values.push_back(w.km_control_command());
    values.push_back(w.usb_control_command());
    values.push_back(w.active_ports_command());
    values.push_back(w.cursor_rolling_command());
    for (int n = 0; n < 4; ++n)
        values.push_back(w.resolution_command(char('1' + n), w.resolution_combos[n]));
    for (int n = 1; n <= 4; ++n)
        values.push_back(w.custom_setting_command(n));
    for (const std::string &slot : w.custom_slot_texts)
        values.push_back(slot);
    values.push_back(w.topology_command().toStdString());
    for (int n = 1; n <= 4; ++n) {
        std::string value;
        const QString channel = QStringLiteral("Channel %1").arg(n);
        for (const LayoutCell &cell : std::as_const(w.layout_cells)) {
            if (cell.text == channel) {
                value = coordinates_text(cell.row, cell.column);
                break;
            }
        }
        values.push_back(value);
    }
    values.push_back(w.buzzer_command());
    values.push_back(w.mouse_mode_command());

    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < settings_line_count; ++i)
        entries.emplace_back(settings_file_labels[i], values[i]);
    return entries;
}

void SettingsFile::load(KM_Configuration_Tool_Quorin &window, int stage)
{
    if (stage == 2) {
        if (!loaded || outcome != Outcome::stage_two_due)
            return;
        const QObject *const link = window.open_link_object();
        if (link != stage_link_address || (link && stage_link.isNull())) {
            // The entries were meant for the device of the link that stage one used.
            outcome = Outcome::dropped;
            report_failure(QStringLiteral("Settings file not applied completely: the link to the "
                                          "device closed before the second part was sent"));
            return;
        }
        apply_entries(window, settings_stage_two);
        outcome = Outcome::applied;
        const bool whole = skipped.empty() && unrecognised.empty();
        show_message(summary(), whole ? QMessageBox::Information : QMessageBox::Warning);
        return;
    }

    if (outcome == Outcome::stage_two_due)
        write_log_line("Settings file: the second part of the previous load is dropped, a new "
                       "load has started");
    ++load_number;
    outcome = Outcome::none;
    skipped.clear();
    unrecognised.clear();
    loaded = false;
    load_path.clear();
    QString path;
    if (!ask_load_path(&path))
        return;
    load_path = path;
    if (load_path.isEmpty() || !read_file())
        return;
    QObject *const link = window.open_link_object();
    stage_link = link;
    stage_link_address = link;
    unrecognised = unrecognised_lines(text);
    for (const std::string &line : unrecognised)
        write_log_line("Settings file line not recognised: " + line);
    apply_entries(window, settings_stage_one);
    loaded = true;
    outcome = Outcome::stage_two_due;
}

QString SettingsFile::summary() const
{
    std::vector<std::string> names;
    for (int id : skipped)
        names.push_back(settings_entry_name(id));
    const std::string log_path =
        QDir::toNativeSeparators(QString::fromStdString(log_file_path())).toStdString();
    return QString::fromStdString(load_summary(names, unrecognised.size(), log_path));
}

bool SettingsFile::read_file()
{
    SettingsFileContent content = read_settings_file(load_path);
    text = content.text.value_or(std::string());
    if (!content.text)
        report_failure(content.refusal);
    return content.text.has_value();
}

std::string SettingsFile::entry_value(const std::string &label) const
{
    return entry_value_in(text, label);
}

bool SettingsFile::holds(const std::string &label) const
{
    return holds_entry(text, label);
}
