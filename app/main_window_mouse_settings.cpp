// Custom mouse movement settings: the four slots, their validation and their names in the
// resolution lists.
#include "app/km_configuration_tool.h"

#include "app/messages.h"
#include "app/scoped_flag.h"
#include "device/device_settings.h"
#include "device/mouse_text.h"
#include "ui_km_configuration_tool.h"

#include <QTimer>

namespace {

// Index of the first custom item in the resolution lists; slot C<n> sits at n + 8.
constexpr int first_custom_item = device_rules::fixed_resolution_items;
// Wait after a custom setting is sent before the device is read again.
constexpr int custom_setting_refresh_ms = 800;

std::string field_bytes(const QLineEdit *field)
{
    return field->text().toStdString(); // UTF-8
}

} // namespace

void KM_Configuration_Tool_Quorin::on_comboBox_number_of_setting_currentIndexChanged(int index)
{
    show_custom_setting(index);
}

void KM_Configuration_Tool_Quorin::show_custom_setting(int index)
{
    if (index < 0 || index >= int(custom_slot_texts.size()))
        return;
    const CustomSettingFields fields =
        custom_setting_fields(QString::fromStdString(custom_slot_texts[std::size_t(index)]));
    ui->lineEdit_Mouse_Movement_X->setText(fields.x);
    ui->lineEdit_Mouse_Movement_Y->setText(fields.y);
    ui->lineEdit_Mouse_Movement_Name->setText(fields.name);
}

void KM_Configuration_Tool_Quorin::show_slot_text(int index, const std::string &text)
{
    custom_slot_texts.at(std::size_t(index)) = text;
    set_label_text(custom_labels[index], text);
}

bool KM_Configuration_Tool_Quorin::validate_custom_setting()
{
    const auto refuse = [](const char *text) {
        show_message(QString::fromUtf8(text), QMessageBox::Warning);
        return false;
    };
    if (ui->lineEdit_Mouse_Movement_Name->text().isEmpty())
        return refuse("Enter name of setting");
    if (ui->lineEdit_Mouse_Movement_X->text().isEmpty())
        return refuse("Enter X for setting");
    if (ui->lineEdit_Mouse_Movement_Y->text().isEmpty())
        return refuse("Enter Y for setting");

    // Only the upper-cased name is compared, so "4k" meets the fixed "4K" while "1080p"
    // never meets "1080p". The slot's own item may hold the name: resubmitting is allowed.
    const QString wanted = ui->lineEdit_Mouse_Movement_Name->text().toUpper();
    const QComboBox *list = ui->comboBox_mouse_movement_resolution_setting_1;
    const int own_item = first_custom_item + ui->comboBox_number_of_setting->currentIndex();
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == wanted) {
            if (i != own_item)
                return refuse("This custom name already exists");
            break;
        }
    }
    using namespace device_rules;
    return check_range(ui->lineEdit_Mouse_Movement_X, speed_min, speed_max) &&
           check_range(ui->lineEdit_Mouse_Movement_Y, speed_min, speed_max);
}

bool KM_Configuration_Tool_Quorin::check_range(QLineEdit *line_edit, int min, int max)
{
    const int value = line_edit->text().toInt(); // 0 when not a number or out of int range
    if (min <= value && value <= max)
        return true;
    show_message(QStringLiteral("Mouse Speed Range is between %1-%2").arg(min).arg(max),
                 QMessageBox::Warning);
    return false;
}

void KM_Configuration_Tool_Quorin::on_pushButton_Submit_Custom_Mouse_Movement_Settings_clicked()
{
    if (!validate_custom_setting() || !custom_submit_ready)
        return;
    // Held until the update that follows the refresh below has read the device back.
    custom_submit_ready = false;

    const int slot_index = ui->comboBox_number_of_setting->currentIndex();
    std::string command = custom_movement_command(
        slot_index + 1, field_bytes(ui->lineEdit_Mouse_Movement_X),
        field_bytes(ui->lineEdit_Mouse_Movement_Y), field_bytes(ui->lineEdit_Mouse_Movement_Name));
    send_command(command);

    const QString name = ui->lineEdit_Mouse_Movement_Name->text();
    const int item = first_custom_item + slot_index;
    for (QComboBox *list : std::as_const(resolution_combos)) {
        if (item < list->count())
            list->setItemText(item, name);
    }
    QTimer::singleShot(custom_setting_refresh_ms, this, &KM_Configuration_Tool_Quorin::refresh_UI);
}

void KM_Configuration_Tool_Quorin::add_custom_resolution_items(const std::string &text,
                                                               std::size_t offset)
{
    // Throws before any list is touched when the text is too short.
    const QString name = QString::fromStdString(custom_item_name(text, offset));
    for (QComboBox *list : std::as_const(resolution_combos))
        list->addItem(name);
}

void KM_Configuration_Tool_Quorin::remove_custom_resolution_items()
{
    if (ui->comboBox_mouse_movement_resolution_setting_1->count() <
        device_rules::all_resolution_items)
        return;
    // Removing the selected item moves the index; that must not reach the device.
    const ScopedFlag quiet(controls_live, false, true);
    for (int i = device_rules::all_resolution_items - 1; i >= first_custom_item; --i) {
        for (QComboBox *list : std::as_const(resolution_combos))
            list->removeItem(i);
    }
}

std::string KM_Configuration_Tool_Quorin::custom_setting_command(int n) const
{
    if (settings_reply_text.empty() || n < 1 || n > 4)
        return {};
    const QComboBox *list = ui->comboBox_mouse_movement_resolution_setting_1;
    const int item = first_custom_item + n - 1;
    const std::string name = item < list->count() ? list->itemText(item).toStdString() : "";
    return stored_custom_setting_command(n, slot_text_in_reply(settings_reply_text, n), name);
}
