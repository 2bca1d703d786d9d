#include "support/device_check.h"

#include <QBrush>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

#include <algorithm>

QString device_mismatch(const WindowView &view, SimClient &sim)
{
    QStringList wrong;
    auto expect = [&](bool same, const char *what) {
        if (!same)
            wrong << QString::fromLatin1(what);
    };
    expect(view.combo("comboBox_KM_Control")->currentIndex() == sim.get("km").toInt() - 1,
           "KM control");
    expect(view.combo("comboBox_USB_Control")->currentIndex() == sim.get("usb").toInt() - 1,
           "USB control");
    expect(view.combo("comboBox_Select_Display_Mode")->currentIndex() ==
               (sim.get("mouse_mode") == "relative" ? 1 : 0),
           "mouse mode");
    expect(view.combo("comboBox_Enable_or_Disable_Cursor_Roll")->currentIndex() ==
               (sim.get("rolling") == "on" ? 1 : 0),
           "cursor rolling");
    const bool buzzer = sim.get("buzzer") == "on";
    expect(view.button("pushButton_ON_Beep")->isEnabled() != buzzer &&
               view.button("pushButton_OFF_Beep")->isEnabled() == buzzer,
           "buzzer");
    expect(view.label("label_Current_Hotkey_Trigger_Data")->text() ==
               QString::fromUtf8(sim.get("hotkey")),
           "hotkey");

    const int ports = sim.get("port_limit").toInt();
    expect(view.combo("comboBox_Select_active_port")->currentIndex() == ports - 2, "active ports");
    const QByteArray fragments = sim.get("layout");
    const std::optional<ChannelLayout> layout = view.grid_layout();
    expect(layout.has_value(), "layout cells");
    for (int channel = 1; layout && channel <= 4; ++channel) {
        const auto [row, column] = (*layout)[std::size_t(channel - 1)];
        const int number = fragments.mid((channel - 1) * 7 + 5, 2).toInt();
        expect(row == (number - 1) / 4 && column == (number - 1) % 4, "layout");
        const QTableWidgetItem *item = view.grid()->item(row, column);
        expect((item->background() == QBrush(Qt::gray)) == (channel > ports), "inactive channels");
        expect(item->text().endsWith(QLatin1String("INACTIVE")) == (channel > ports),
               "inactive mark");
    }

    for (int n = 1; n <= 4; ++n) {
        const QByteArray slot = sim.get("slot " + QByteArray::number(n));
        expect(view.custom_labels()[n - 1]->text() == QString::fromUtf8(slot), "custom labels");
        const QString name = QString::fromUtf8(slot.mid(8)).remove(u' ');
        const QByteArray code = sim.get("resolution " + QByteArray::number(n));
        const int index = code.startsWith('C') ? 8 + code.mid(1).toInt() : code.toInt() - 1;
        for (QComboBox *list : view.resolution_lists())
            expect(list->count() == 13 && list->itemText(8 + n) == name, "custom items");
        expect(view.resolution_lists()[n - 1]->currentIndex() == index, "resolution");
    }
    wrong.removeDuplicates();
    return wrong.join(QStringLiteral(", "));
}

bool both_groups_enabled(const WindowView &view)
{
    QList<QWidget *> widgets = view.device_actions() + view.setting_controls();
    widgets.removeAll(view.button("pushButton_ON_Beep"));
    widgets.removeAll(view.button("pushButton_OFF_Beep"));
    return std::all_of(widgets.begin(), widgets.end(), [](QWidget *w) { return w->isEnabled(); });
}

bool change_every_setting(SimClient &sim)
{
    return sim.set("port_limit", "3") && sim.set("rolling", "on") &&
           sim.set("mouse_mode", "relative") && sim.set("buzzer", "off") && sim.set("km", "3") &&
           sim.set("usb", "2") && sim.set("hotkey", "Ctrl + Alt + K") &&
           sim.set("slot", "2 120 80 SLOW MOVE") && sim.set("resolution", "1 C2") &&
           sim.set("resolution", "2 1") && sim.set("resolution", "3 9") &&
           sim.set("resolution", "4 C1") && sim.set("layout", "5 6 7 8");
}
