// The mouse speed page: the four custom slots as the session reports them, a slot's submit,
// and the custom names in the resolution lists.
#include "app/km_configuration_tool.h"

#include "app/scoped_flag.h"
#include "app/value_speech.h"
#include "device/mouse_text.h"
#include "forms/messages.h"
#include "forms/screen_reader_notice.h"
#include "ui_mouse_speed_page.h"

void KM_Configuration_Tool_Quorin::on_comboBox_number_of_setting_currentIndexChanged(int index)
{
    show_custom_setting(index);
}

void KM_Configuration_Tool_Quorin::show_custom_setting(int index)
{
    if (!mouse_ui)
        return;
    const auto &texts = device_session.settings().slot_texts;
    if (index < 0 || index >= int(texts.size()))
        return;
    const CustomSettingFields fields =
        custom_setting_fields(QString::fromStdString(texts[std::size_t(index)]));
    mouse_ui->lineEdit_Mouse_Movement_X->setText(fields.x);
    mouse_ui->lineEdit_Mouse_Movement_Y->setText(fields.y);
    mouse_ui->lineEdit_Mouse_Movement_Name->setText(fields.name);
}

void KM_Configuration_Tool_Quorin::on_pushButton_Submit_Custom_Mouse_Movement_Settings_clicked()
{
    const int slot_index = mouse_ui->comboBox_number_of_setting->currentIndex();
    const QString x = mouse_ui->lineEdit_Mouse_Movement_X->text();
    const QString y = mouse_ui->lineEdit_Mouse_Movement_Y->text();
    const QString name = mouse_ui->lineEdit_Mouse_Movement_Name->text();
    if (!device_session.submit_custom_slot(slot_index + 1, x, y, name))
        return;
    submitted_slot = slot_index;
    announce_to_screen_reader(this, QStringLiteral("Custom setting %1 sent")
                                        .arg(mouse_ui->comboBox_number_of_setting->currentText()));
    // The lists show the new name at once; the update after the submit reads it back.
    const int item = device_rules::fixed_resolution_items + slot_index;
    const ScopedFlag quiet(controls_live, false);
    for (QComboBox *list : std::as_const(resolution_combos)) {
        if (item < list->count())
            list->setItemText(item, name);
    }
}

QString KM_Configuration_Tool_Quorin::spoken_custom_slot(int index, const QString &text) const
{
    const QLabel *const slot_captions[] = {mouse_ui->label_9, mouse_ui->label_17,
                                           mouse_ui->label_21, mouse_ui->label_22};
    return ::spoken_custom_slot(slot_captions[index], mouse_ui->label_23, mouse_ui->label_27,
                                mouse_ui->label_28, text);
}

void KM_Configuration_Tool_Quorin::show_resolution_items(const DeviceSettings &settings)
{
    QStringList items;
    for (const std::string &item : settings.resolution_items())
        items << QString::fromStdString(item);
    for (QComboBox *list : std::as_const(resolution_combos)) {
        bool same = list->count() == items.size();
        for (int i = 0; same && i < items.size(); ++i)
            same = list->itemText(i) == items[i];
        if (same)
            continue;
        while (list->count() > device_rules::fixed_resolution_items)
            list->removeItem(list->count() - 1);
        for (int i = device_rules::fixed_resolution_items; i < items.size(); ++i)
            list->addItem(items[i]);
    }
}

void KM_Configuration_Tool_Quorin::remove_custom_resolution_items()
{
    if (!mouse_ui || mouse_ui->comboBox_mouse_movement_resolution_setting_1->count() <
                         device_rules::all_resolution_items)
        return;
    // Removing the selected item moves the index; that must not reach the device.
    const ScopedFlag quiet(controls_live, false);
    for (int i = device_rules::all_resolution_items - 1; i >= device_rules::fixed_resolution_items;
         --i) {
        for (QComboBox *list : std::as_const(resolution_combos))
            list->removeItem(i);
    }
}
