#include "support/device_check.h"

#include "ui_km_configuration_tool.h"

#include <QBrush>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

#include <algorithm>

int channel_of(const LayoutCell &cell)
{
    return cell.text.mid(8).toInt();
}

QString device_mismatch(MainWindowProbe p, SimClient &sim)
{
    auto &ui = p.ui();
    QStringList wrong;
    auto expect = [&](bool same, const char *what) {
        if (!same)
            wrong << QString::fromLatin1(what);
    };
    expect(ui.comboBox_KM_Control->currentIndex() == sim.get("km").toInt() - 1, "KM control");
    expect(ui.comboBox_USB_Control->currentIndex() == sim.get("usb").toInt() - 1, "USB control");
    expect(ui.comboBox_Select_Display_Mode->currentIndex() ==
               (sim.get("mouse_mode") == "relative" ? 1 : 0),
           "mouse mode");
    expect(ui.comboBox_Enable_or_Disable_Cursor_Roll->currentIndex() ==
               (sim.get("rolling") == "on" ? 1 : 0),
           "cursor rolling");
    const bool buzzer = sim.get("buzzer") == "on";
    expect(ui.pushButton_ON_Beep->isEnabled() != buzzer &&
               ui.pushButton_OFF_Beep->isEnabled() == buzzer,
           "buzzer");
    expect(ui.label_Current_Hotkey_Trigger_Data->text() == QString::fromUtf8(sim.get("hotkey")),
           "hotkey");

    const int ports = sim.get("port_limit").toInt();
    expect(ui.comboBox_Select_active_port->currentIndex() == ports - 2, "active ports");
    const QByteArray fragments = sim.get("layout");
    expect(p.layout_cells().size() == 4, "layout cells");
    for (const LayoutCell &cell : p.layout_cells()) {
        const int channel = channel_of(cell);
        const int number = fragments.mid((channel - 1) * 7 + 5, 2).toInt();
        expect(cell.row == (number - 1) / 4 && cell.column == (number - 1) % 4, "layout");
        expect((cell.brush == QBrush(Qt::gray)) == (channel > ports), "inactive channels");
        expect(ui.tableWidget->item(cell.row, cell.column) != nullptr, "layout table");
    }

    for (int n = 1; n <= 4; ++n) {
        const QByteArray slot = sim.get("slot " + QByteArray::number(n));
        expect(p.custom_labels()[n - 1]->text() == QString::fromUtf8(slot), "custom labels");
        const QString name = QString::fromUtf8(slot.mid(8)).remove(u' ');
        const QByteArray code = sim.get("resolution " + QByteArray::number(n));
        const int index = code.startsWith('C') ? 8 + code.mid(1).toInt() : code.toInt() - 1;
        for (QComboBox *list : p.resolution_combos())
            expect(list->count() == 13 && list->itemText(8 + n) == name, "custom items");
        expect(p.resolution_combos()[n - 1]->currentIndex() == index, "resolution");
    }
    wrong.removeDuplicates();
    return wrong.join(QStringLiteral(", "));
}

bool both_groups_enabled(MainWindowProbe p)
{
    QList<QWidget *> widgets = p.device_action_widgets() + p.setting_control_widgets();
    widgets.removeAll(p.ui().pushButton_ON_Beep);
    widgets.removeAll(p.ui().pushButton_OFF_Beep);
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
