// The settings file's dialogs: where to save and what to load; the text is the settings
// document's.
#include "app/settings_file.h"

#include "forms/desktop_look.h"
#include "forms/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
const QString text_files_filter = QStringLiteral("Text files (*.txt)");
} // namespace

QString SettingsFile::dialog_folder() const
{
    return last_folder.isEmpty() ? QDir::homePath() : last_folder;
}

QString SettingsFile::ask_save_path()
{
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

QString SettingsFile::ask_load_path()
{
    QFileDialog dialog(nullptr);
    dialog.setWindowTitle(QStringLiteral("Load Settings File"));
    dialog.setNameFilter(text_files_filter);
    dialog.setDirectory(dialog_folder());
    show_file_columns_whole(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString path = dialog.selectedFiles().value(0);
    if (!path.isEmpty())
        last_folder = QFileInfo(path).absolutePath();
    return path;
}

bool SettingsFile::save(const DeviceSettings &settings)
{
    const QString path = ask_save_path();
    if (path.isEmpty())
        return false;
    const SettingsFileSaving saving = write_settings_file(path, settings);
    if (!saving.saved) {
        report_failure(saving.message);
        return false;
    }
    show_message(saving.message, QMessageBox::Information);
    return true;
}

std::optional<SettingsFileReading> SettingsFile::load()
{
    const QString path = ask_load_path();
    if (path.isEmpty())
        return std::nullopt;
    const SettingsFileContent content = read_settings_file(path);
    if (!content.text) {
        report_failure(content.refusal);
        return std::nullopt;
    }
    return read_settings_text(*content.text);
}
