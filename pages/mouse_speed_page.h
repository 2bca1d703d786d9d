// The mouse speed page: the four custom slots as the session reports them, a slot's submit,
// and the per-channel resolution lists with the custom names the settings give.
#pragma once

#include "device/device_settings.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class DeviceSession;
class QComboBox;
class QLabel;

namespace Ui {
class Mouse_Speed_Page;
}

class MouseSpeedPage : public QWidget
{
    Q_OBJECT

public:
    MouseSpeedPage(DeviceSession &session, QWidget *parent);
    ~MouseSpeedPage() override;

    // Puts the slots and the resolutions into the page; nothing shown is sent.
    void show_settings(const DeviceSettings &settings);
    // The resolution lists send the user's changes only while live.
    void set_live(bool live);
    // The slot's submit.
    void enable_device_actions(bool enabled);
    // The resolution lists.
    void enable_setting_controls(bool enabled);
    // Takes the four custom items out of every resolution list; only a full set.
    void remove_custom_resolution_items();

    // What the update after a submit read of the slot submitted, as said ("The device reports
    // C1: ..."); empty when none was submitted since the last call.
    QString take_read_back();
    // A slot submitted on a link that closed is not read back on the next.
    void forget_submit();

private slots:
    void on_pushButton_Submit_Custom_Mouse_Movement_Settings_clicked();
    void on_comboBox_mouse_movement_resolution_setting_1_currentIndexChanged();
    void on_comboBox_mouse_movement_resolution_setting_2_currentIndexChanged();
    void on_comboBox_mouse_movement_resolution_setting_3_currentIndexChanged();
    void on_comboBox_mouse_movement_resolution_setting_4_currentIndexChanged();
    void on_comboBox_number_of_setting_currentIndexChanged(int index);

private:
    void show_custom_setting(int index);
    // Slot index's text as screen readers say it, after the page's captions.
    QString spoken_custom_slot(int index, const QString &text) const;
    // The resolution lists: the fixed items and the custom names the settings give.
    void show_resolution_items(const DeviceSettings &settings);
    void send_resolution(int channel, const QComboBox *list);

    DeviceSession &session;
    std::unique_ptr<Ui::Mouse_Speed_Page> ui;
    QList<QLabel *> custom_labels;
    QList<QComboBox *> resolution_combos;
    // False while the program itself changes the lists, and until the first update has been
    // shown: a change then is not the user's and is not sent.
    bool controls_live = false;
    // The slot of the last custom setting submitted, whose read-back is announced (-1: none).
    int submitted_slot = -1;
};
