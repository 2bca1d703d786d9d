#pragma once

#include <QPointer>
#include <QSaveFile>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class KM_Configuration_Tool_Quorin;

// Saves the settings shown on the pages as 23 labelled lines and brings them back in two
// stages. Embedded in the main window, which it reads and drives.
class SettingsFile
{
public:
    // The save dialog and the writer; reports "File saved" or why the file could not be saved.
    void save(KM_Configuration_Tool_Quorin &window);
    // Writes the 23 lines to save_path through a temporary file that replaces the old one
    // only once it is complete. False with the reason in *reason when it could not.
    bool write_settings(KM_Configuration_Tool_Quorin &window, QString *reason);
    void write_entry(const std::string &label, const std::string &value);
    // Stage 1: the open dialog, reading and the first entries; stage 2: the other entries.
    void load(KM_Configuration_Tool_Quorin &window, int stage);
    // Reads load_path into text (line ends made LF). False, with a message shown, when the
    // file cannot be read or is not a settings file; text is then empty.
    bool read_file();
    std::string entry_value(const std::string &label) const;
    // True when the file being loaded holds the entry's line; an entry it does not hold is
    // left as the device has it.
    bool holds(const std::string &label) const;
    // The 23 labels with the values the pages give now, in file order.
    std::vector<std::pair<std::string, std::string>>
    current_entries(KM_Configuration_Tool_Quorin &window) const;

    // The closing message of a load, from the entries it skipped and the lines it did not
    // recognise.
    QString summary() const;

    bool loaded = false;
    bool saved = false; // the last save wrote its file
    // What became of the last load; the window's message and the command line's exit code
    // both follow it.
    enum class Outcome { none, stage_two_due, applied, dropped };
    Outcome outcome = Outcome::none;
    std::vector<int> skipped; // ids of the entries the last load skipped
    // Lines of the last load's file that start with none of its labels (blank lines aside).
    std::vector<std::string> unrecognised;
    int load_number = 0; // tells a load's stage-two timer from an earlier load's
    // The open link stage one went to: stage two goes only to that link, still open.
    QPointer<QObject> stage_link;
    const QObject *stage_link_address = nullptr;
    // Both file dialogs open where the last one chose a file; the home folder at first.
    QString last_folder;
    QString save_path;
    QString load_path;
    std::string text;
    QSaveFile out;
    // Set by tests: used in place of what the file dialogs would ask.
    QString path_without_dialog;

private:
    // Applies the entries the file holds, in the order given; those not taken go to skipped.
    template <typename Ids>
    void apply_entries(KM_Configuration_Tool_Quorin &window, const Ids &ids);
    QString dialog_folder() const;
    QString ask_save_path();
    bool ask_load_path(QString *path);
};
