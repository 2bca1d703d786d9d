// The settings file's dialogs: where to save and what to load; the text is the settings
// document's.
#include "app/settings_file.h"

#include "forms/desktop_look.h"
#include "forms/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString text_files_filter = QStringLiteral("Text files (*.txt)");

// Through a temporary file that replaces the old one only once it is complete. False with the
// reason in *reason when it could not.
bool write_text(const QString &path, const std::string &text, QString *reason)
{
    QSaveFile out(path);
    // Text mode: the platform's own line ends. The old file stays until commit() succeeds.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) ||
        out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.commit()) {
        *reason = out.errorString();
        return false;
    }
    return true;
}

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
    QString reason;
    if (!write_text(path, settings_file_text(settings), &reason)) {
        report_failure(QStringLiteral("Could not save the settings file: ") + reason);
        return false;
    }
    show_message(QStringLiteral("File saved: ") + QDir::toNativeSeparators(path),
                 QMessageBox::Information);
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
