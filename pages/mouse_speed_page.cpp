#include "pages/mouse_speed_page.h"

#include "device/device_rules.h"
#include "device/mouse_text.h"
#include "forms/desktop_look.h"
#include "forms/scoped_flag.h"
#include "forms/screen_reader_notice.h"
#include "pages/list_selection.h"
#include "pages/value_speech.h"
#include "session/device_session.h"
#include "ui_mouse_speed_page.h"

#include <utility>

namespace {

// Screen readers name a list by its label: where the label is a bare "1" or "№", the label
// says what the list's own name says.
void name_labels_by_their_lists(const QWidget *part)
{
    for (QLabel *label : part->findChildren<QLabel *>()) {
        auto *list = qobject_cast<QComboBox *>(label->buddy());
        if (list && !list->accessibleName().isEmpty() && label->text().trimmed().size() <= 2)
            label->setAccessibleName(list->accessibleName());
    }
}

} // namespace

MouseSpeedPage::MouseSpeedPage(DeviceSession &session, QWidget *parent)
    : QWidget(parent), session(session), ui(std::make_unique<Ui::Mouse_Speed_Page>())
{
    set_up_form([this] { ui->setupUi(this); });
    name_labels_by_their_lists(this);
    resolution_combos = {ui->comboBox_mouse_movement_resolution_setting_1,
                         ui->comboBox_mouse_movement_resolution_setting_2,
                         ui->comboBox_mouse_movement_resolution_setting_3,
                         ui->comboBox_mouse_movement_resolution_setting_4};
    custom_labels = {ui->label_Custom_1, ui->label_Custom_2, ui->label_Custom_3,
                     ui->label_Custom_4};
    // The slots' values, readable in the Tab order.
    for (QLabel *value : std::as_const(custom_labels))
        value->setFocusPolicy(Qt::TabFocus);
}

MouseSpeedPage::~MouseSpeedPage() = default;

void MouseSpeedPage::show_settings(const DeviceSettings &settings)
{
    const ScopedFlag quiet(controls_live, false);
    for (int i = 0; i < 4; ++i) {
        const QString text = QString::fromStdString(settings.slot_texts[std::size_t(i)]);
        custom_labels[i]->setText(text);
        custom_labels[i]->setAccessibleName(spoken_custom_slot(i, text));
    }
    show_resolution_items(settings);
    for (int i = 0; i < 4; ++i)
        select_number(resolution_combos[i], settings.resolutions[std::size_t(i)]);
    show_custom_setting(ui->comboBox_number_of_setting->currentIndex());
}

void MouseSpeedPage::set_live(bool live)
{
    controls_live = live;
}

void MouseSpeedPage::enable_device_actions(bool enabled)
{
    ui->pushButton_Submit_Custom_Mouse_Movement_Settings->setEnabled(enabled);
}

void MouseSpeedPage::enable_setting_controls(bool enabled)
{
    for (QComboBox *list : std::as_const(resolution_combos))
        list->setEnabled(enabled);
}

void MouseSpeedPage::on_comboBox_number_of_setting_currentIndexChanged(int index)
{
    show_custom_setting(index);
}

void MouseSpeedPage::show_custom_setting(int index)
{
    const auto &texts = session.settings().slot_texts;
    if (index < 0 || index >= int(texts.size()))
        return;
    const CustomSettingFields fields =
        custom_setting_fields(QString::fromStdString(texts[std::size_t(index)]));
    ui->lineEdit_Mouse_Movement_X->setText(fields.x);
    ui->lineEdit_Mouse_Movement_Y->setText(fields.y);
    ui->lineEdit_Mouse_Movement_Name->setText(fields.name);
}

void MouseSpeedPage::on_pushButton_Submit_Custom_Mouse_Movement_Settings_clicked()
{
    const int slot_index = ui->comboBox_number_of_setting->currentIndex();
    const QString x = ui->lineEdit_Mouse_Movement_X->text();
    const QString y = ui->lineEdit_Mouse_Movement_Y->text();
    const QString name = ui->lineEdit_Mouse_Movement_Name->text();
    if (!session.submit_custom_slot(slot_index + 1, x, y, name))
        return;
    submitted_slot = slot_index;
    announce_to_screen_reader(window(), QStringLiteral("Custom setting %1 sent")
                                            .arg(ui->comboBox_number_of_setting->currentText()));
    // The lists show the new name at once; the update after the submit reads it back.
    const int item = device_rules::fixed_resolution_items + slot_index;
    const ScopedFlag quiet(controls_live, false);
    for (QComboBox *list : std::as_const(resolution_combos)) {
        if (item < list->count())
            list->setItemText(item, name);
    }
}

QString MouseSpeedPage::take_read_back()
{
    const int slot = std::exchange(submitted_slot, -1);
    const auto &texts = session.settings().slot_texts;
    if (slot < 0 || slot >= int(texts.size()))
        return QString();
    return QStringLiteral("The device reports ") +
           spoken_custom_slot(slot, QString::fromStdString(texts[std::size_t(slot)]));
}

void MouseSpeedPage::forget_submit()
{
    submitted_slot = -1;
}

QString MouseSpeedPage::spoken_custom_slot(int index, const QString &text) const
{
    const QLabel *const slot_captions[] = {ui->label_9, ui->label_17, ui->label_21, ui->label_22};
    return ::spoken_custom_slot(slot_captions[index], ui->label_23, ui->label_27, ui->label_28,
                                text);
}

void MouseSpeedPage::show_resolution_items(const DeviceSettings &settings)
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

void MouseSpeedPage::remove_custom_resolution_items()
{
    if (ui->comboBox_mouse_movement_resolution_setting_1->count() <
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

void MouseSpeedPage::send_resolution(int channel, const QComboBox *list)
{
    // The program changes the lists itself only with the flag cleared.
    if (controls_live)
        session.set_resolution(channel, list->currentIndex() + 1);
}

void MouseSpeedPage::on_comboBox_mouse_movement_resolution_setting_1_currentIndexChanged()
{
    send_resolution(1, ui->comboBox_mouse_movement_resolution_setting_1);
}

void MouseSpeedPage::on_comboBox_mouse_movement_resolution_setting_2_currentIndexChanged()
{
    send_resolution(2, ui->comboBox_mouse_movement_resolution_setting_2);
}

void MouseSpeedPage::on_comboBox_mouse_movement_resolution_setting_3_currentIndexChanged()
{
    send_resolution(3, ui->comboBox_mouse_movement_resolution_setting_3);
}

void MouseSpeedPage::on_comboBox_mouse_movement_resolution_setting_4_currentIndexChanged()
{
    send_resolution(4, ui->comboBox_mouse_movement_resolution_setting_4);
}
