#include "cli/cli_report.h"

#include "cli/exit_codes.h"
#include "settingsfile/settings_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

void print(const QString &text)
{
    std::fprintf(stdout, "%s", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Higher is more severe; a code outside the table outranks them all.
int severity(int code)
{
    static const int order[] = {exit_code::success, exit_code::file_refused, exit_code::differences,
                                exit_code::no_device, exit_code::module_not_found};
    const auto at = std::find(std::begin(order), std::end(order), code);
    return at == std::end(order) ? int(std::size(order)) : int(at - std::begin(order));
}

QStringList skipped_names(const Device_outcome &outcome)
{
    QStringList names;
    for (const SettingsEntry entry : outcome.skipped)
        names << QString::fromStdString(settings_entry_name(entry));
    return names;
}

QJsonObject device_json(const Device_target &target, const Device_outcome &outcome)
{
    QJsonObject device;
    if (!target.serial_port.isEmpty()) {
        device[QStringLiteral("port")] = target.serial_port;
    } else {
        device[QStringLiteral("address")] = target.address;
        device[QStringLiteral("name")] = target.found ? target.found->name : QString();
        device[QStringLiteral("mac")] = target.found ? target.found->mac_hex : target.missing_mac;
    }
    device[QStringLiteral("outcome")] = outcome.outcome;
    device[QStringLiteral("exit_code")] = outcome.code;
    QJsonArray differences;
    for (const EntryDifference &d : outcome.differences)
        differences.append(
            QJsonObject{{QStringLiteral("entry"), QString::fromStdString(d.entry)},
                        {QStringLiteral("file"), QString::fromStdString(d.file)},
                        {QStringLiteral("device"), QString::fromStdString(d.device)}});
    device[QStringLiteral("differences")] = differences;
    device[QStringLiteral("skipped")] = QJsonArray::fromStringList(skipped_names(outcome));
    QJsonArray not_recognised;
    for (const std::string &line : outcome.not_recognised)
        not_recognised.append(QString::fromStdString(line));
    device[QStringLiteral("not_recognised")] = not_recognised;
    if (outcome.held_back)
        device[QStringLiteral("held_back")] = true;
    return device;
}

} // namespace

int run_exit_code(const std::vector<int> &codes)
{
    int worst = exit_code::success;
    for (const int code : codes) {
        if (severity(code) > severity(worst))
            worst = code;
    }
    return worst;
}

int print_run_report(const Run_report &report)
{
    std::vector<int> codes;
    int good = 0;
    for (const Device_outcome &outcome : report.outcomes) {
        codes.push_back(outcome.code);
        // One held back that holds the file already was not applied.
        good += outcome.code == exit_code::success && !outcome.held_back;
    }
    // Fewer modules than expected answered: that is a module not found, named or not.
    const int short_by =
        report.expected_count < 0 ? 0 : std::max(0, report.expected_count - report.answered);
    if (short_by > 0)
        codes.push_back(exit_code::module_not_found);
    // No module at all for every module: nothing was reached.
    if (report.outcomes.empty() && report.many)
        codes.push_back(exit_code::module_not_found);
    const int code = run_exit_code(codes);

    if (report.json) {
        QJsonArray devices;
        for (std::size_t i = 0; i < report.outcomes.size(); ++i)
            devices.append(device_json(report.targets[i], report.outcomes[i]));
        QJsonObject document{{QStringLiteral("devices"), devices},
                             {QStringLiteral("exit_code"), code}};
        if (report.expected_count >= 0 || !report.expected_names.isEmpty()) {
            document[QStringLiteral("expected")] = report.expected_count >= 0
                                                       ? report.expected_count
                                                       : int(report.expected_names.size());
            document[QStringLiteral("answered")] = report.answered;
            document[QStringLiteral("missing")] = QJsonArray::fromStringList(report.missing);
        }
        print(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
        return code;
    }
    const bool check = report.mode == Run_mode::check;
    if (report.many || check) {
        for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
            const Device_target &target = report.targets[i];
            const Device_outcome &outcome = report.outcomes[i];
            QString line = (!target.serial_port.isEmpty() ? target.serial_port
                            : target.address.isEmpty()    ? target.missing_mac
                                                          : target.address) +
                           '\t' + outcome.outcome;
            QStringList details;
            if (check && !outcome.differences.empty()) {
                for (const EntryDifference &d : outcome.differences)
                    details << QString::fromStdString(d.entry);
            } else if (check && outcome.code == exit_code::file_refused) {
                details = skipped_names(outcome);
            }
            if (!details.isEmpty())
                line += QStringLiteral(": ") + details.join(QStringLiteral(", "));
            print(line + '\t' + QString::number(outcome.code) + '\n');
        }
    }
    if (short_by > 0)
        print(QStringLiteral("%1 of the %2 expected modules did not answer the search\n")
                  .arg(short_by)
                  .arg(report.expected_count));
    if (report.many)
        print(check
                  ? QStringLiteral("%1 of %2 devices agree\n").arg(good).arg(report.outcomes.size())
                  : QStringLiteral("%1 of %2 devices applied\n")
                        .arg(good)
                        .arg(report.outcomes.size()));
    return code;
}
