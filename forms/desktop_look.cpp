#include "forms/desktop_look.h"

#include "platform/platform.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QWidget>

namespace {

QString first_installed(const QStringList &families)
{
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return QString();
}

void choose_fonts()
{
    const QString segoe = QStringLiteral("Segoe UI");
    if (platform::has_form_fonts() || QFontDatabase::hasFamily(segoe))
        return;
    // Humanist sans families no wider than the one the forms were laid out with.
    const QString ui_family = first_installed(
        {QStringLiteral("PT Sans"), QStringLiteral("Carlito"), QStringLiteral("Cantarell")});
    if (!ui_family.isEmpty()) {
        QFont::insertSubstitution(segoe, ui_family);
        QFont::insertSubstitution(QStringLiteral("Segoe UI Emoji"), ui_family);
        // The forms give point sizes only: the family is the application's, 9 pt as on the
        // desktop the forms were drawn on.
        QFont font(ui_family, 9);
        QApplication::setFont(font);
    }
    const QString arial = QStringLiteral("Arial");
    const QString liberation = QStringLiteral("Liberation Sans");
    if (!QFontDatabase::hasFamily(arial) && QFontDatabase::hasFamily(liberation))
        QFont::insertSubstitution(arial, liberation);
}

void make_disabled_text_readable()
{
    // The style's own disabled grey nearly equals the buttons' background; this one keeps a
    // contrast above 3:1 on every button background of the forms (the greys rgb 180 and 189
    // and the selected page button's blue) and leaves enabled text as it is.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(72, 72, 72));
    QApplication::setPalette(palette);
}

// The colours of the look, each named once; the sheet below refers to them as @name.
struct Colour
{
    const char *name;
    const char *value;
};
constexpr Colour colours[] = {
    {"panel", "rgb(210, 210, 210)"},
    {"accent", "rgb(77, 156, 238)"},
    {"button", "rgb(189,189,189)"},
    {"dialog_button", "rgb(180, 180, 180)"},
    {"text", "rgb(0, 0, 0)"},
    {"hint", "rgb(0, 120, 215)"},
    {"white", "rgb(255, 255, 255)"},
    {"field", "rgb(168, 168, 168)"},
    {"grid", "rgb(109, 109, 105)"},
    {"grid_line", "rgb(159, 159, 159)"},
    {"grid_selection", "rgba(239, 255, 96, 50)"},
    {"clear", "rgba(255, 255, 255, 0)"},
    {"focus", "rgb(0, 0, 0)"},
    {"focus_fill", "rgb(255, 236, 150)"},
    {"disabled_text", "rgb(85, 85, 85)"},
    {"disabled_text_on_accent", "rgb(40, 40, 40)"},
    {"disabled_frame", "rgb(150, 150, 150)"},
    {"disabled_field", "rgb(228, 228, 228)"},
};

// Every rule names its window first: the dialogs reuse object names of the main window's
// widgets. A container's look reaches what it holds through the names of its parts, listed
// one by one: a rule that ends in a name is tried on that widget alone, one that ends in a
// class or "*" on every widget of that class, so the parts of a widget are reached through
// their parents (">"), where such a rule fails at once on any other widget. Of two rules of
// equal weight the later one wins, so containers come before what they hold, and states after
// the looks they change. "solid@clear" without a blank is the forms' own text, and the look
// depends on it.
const char *const sheet_template = R"(
#XNT_Mobile_Setter_UI QPushButton { font-size: 14px; height: 45px; width: 100px; }
#XNT_Mobile_Setter_UI #centralwidget, #XNT_Mobile_Setter_UI #leftMenu_2,
#XNT_Mobile_Setter_UI #label_52, #XNT_Mobile_Setter_UI #frame, #XNT_Mobile_Setter_UI #label,
#XNT_Mobile_Setter_UI #label_2, #XNT_Mobile_Setter_UI #label_26, #XNT_Mobile_Setter_UI #frame_2,
#XNT_Mobile_Setter_UI #frame_9, #XNT_Mobile_Setter_UI #label_10,
#XNT_Mobile_Setter_UI #pushButton_Connection_Indicator, #XNT_Mobile_Setter_UI #pushButton_Refresh,
#XNT_Mobile_Setter_UI #label_current_Ip, #XNT_Mobile_Setter_UI #label_name_of_USR,
#XNT_Mobile_Setter_UI #ConfigurationBtn, #XNT_Mobile_Setter_UI #pushButton_Mouse_Speed_Settings,
#XNT_Mobile_Setter_UI #TopologyAndDisplayBtn, #XNT_Mobile_Setter_UI #label_Select_port,
#XNT_Mobile_Setter_UI #comboBox_SelectPort, #XNT_Mobile_Setter_UI #label_11,
#XNT_Mobile_Setter_UI #widget_3, #XNT_Mobile_Setter_UI #pushButton_ON_Connection,
#XNT_Mobile_Setter_UI #pushButton_OFF_Connection, #XNT_Mobile_Setter_UI #frame_3,
#XNT_Mobile_Setter_UI #pushButton_Create_Settings_File,
#XNT_Mobile_Setter_UI #pushButton_Load_Settings_File,
#XNT_Mobile_Setter_UI #pushButton_Admin_Settings,
#XNT_Mobile_Setter_UI #pushButton_Connection_Settings, #XNT_Mobile_Setter_UI #stackedWidget,
#XNT_Mobile_Setter_UI #page_1, #XNT_Mobile_Setter_UI #frame_4, #XNT_Mobile_Setter_UI #scrollArea_pages,
#XNT_Mobile_Setter_UI #scrollArea_pages > #qt_scrollarea_viewport { background-color: @panel; }
#XNT_Mobile_Setter_UI #frame_26,
#XNT_Mobile_Setter_UI #label_6, #XNT_Mobile_Setter_UI #label_4,
#XNT_Mobile_Setter_UI #comboBox_KM_Control, #XNT_Mobile_Setter_UI #label_18,
#XNT_Mobile_Setter_UI #comboBox_USB_Control, #XNT_Mobile_Setter_UI #frame_7,
#XNT_Mobile_Setter_UI #label_19, #XNT_Mobile_Setter_UI #label_20,
#XNT_Mobile_Setter_UI #label_Current_Hotkey_Trigger_Data, #XNT_Mobile_Setter_UI #label_5,
#XNT_Mobile_Setter_UI #comboBox_Select_Display_Mode, #XNT_Mobile_Setter_UI #label_7,
#XNT_Mobile_Setter_UI #comboBox_Select_active_port, #XNT_Mobile_Setter_UI #label_3,
#XNT_Mobile_Setter_UI #comboBox_Enable_or_Disable_Cursor_Roll, #XNT_Mobile_Setter_UI #frame_11,
#XNT_Mobile_Setter_UI #pushButton_Factory_Reset, #XNT_Mobile_Setter_UI #pushButton_Soft_Reset,
#XNT_Mobile_Setter_UI #widget_4, #XNT_Mobile_Setter_UI #pushButton_ON_Beep,
#XNT_Mobile_Setter_UI #pushButton_OFF_Beep, #XNT_Mobile_Setter_UI #line,
#XNT_Mobile_Setter_UI #frame_5, #XNT_Mobile_Setter_UI #widget,
#XNT_Mobile_Setter_UI #textEdit_Main_Terminal, #XNT_Mobile_Setter_UI #page_2,
#XNT_Mobile_Setter_UI #widget_5, #XNT_Mobile_Setter_UI #frame_8, #XNT_Mobile_Setter_UI #frame_10,
#XNT_Mobile_Setter_UI #label_8, #XNT_Mobile_Setter_UI #label_29, #XNT_Mobile_Setter_UI #frame_13,
#XNT_Mobile_Setter_UI #frame_22, #XNT_Mobile_Setter_UI #label_16,
#XNT_Mobile_Setter_UI #comboBox_number_of_setting, #XNT_Mobile_Setter_UI #frame_15,
#XNT_Mobile_Setter_UI #label_12, #XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_Name,
#XNT_Mobile_Setter_UI #frame_16, #XNT_Mobile_Setter_UI #label_13,
#XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_X, #XNT_Mobile_Setter_UI #frame_17,
#XNT_Mobile_Setter_UI #label_14, #XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_Y,
#XNT_Mobile_Setter_UI #frame_20,
#XNT_Mobile_Setter_UI #pushButton_Submit_Custom_Mouse_Movement_Settings,
#XNT_Mobile_Setter_UI #frame_19, #XNT_Mobile_Setter_UI #frame_18, #XNT_Mobile_Setter_UI #label_15,
#XNT_Mobile_Setter_UI #frame_12, #XNT_Mobile_Setter_UI #label_47, #XNT_Mobile_Setter_UI #label_48,
#XNT_Mobile_Setter_UI #label_49, #XNT_Mobile_Setter_UI #label_50,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_1,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_2,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_3,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_4,
#XNT_Mobile_Setter_UI #frame_21, #XNT_Mobile_Setter_UI #frame_24, #XNT_Mobile_Setter_UI #frame_28,
#XNT_Mobile_Setter_UI #label_23, #XNT_Mobile_Setter_UI #label_27, #XNT_Mobile_Setter_UI #label_28,
#XNT_Mobile_Setter_UI #frame_27, #XNT_Mobile_Setter_UI #frame_23, #XNT_Mobile_Setter_UI #label_9,
#XNT_Mobile_Setter_UI #label_17, #XNT_Mobile_Setter_UI #label_21, #XNT_Mobile_Setter_UI #label_22,
#XNT_Mobile_Setter_UI #frame_25, #XNT_Mobile_Setter_UI #label_Custom_1,
#XNT_Mobile_Setter_UI #label_Custom_2, #XNT_Mobile_Setter_UI #label_Custom_3,
#XNT_Mobile_Setter_UI #label_Custom_4, #XNT_Mobile_Setter_UI #page_4,
#XNT_Mobile_Setter_UI #frame_14, #XNT_Mobile_Setter_UI #label_24, #XNT_Mobile_Setter_UI #label_25,
#XNT_Mobile_Setter_UI #tableWidget, #XNT_Mobile_Setter_UI #frame_6,
#XNT_Mobile_Setter_UI #pushButtonSubmit {
    background-color: @panel; }

#XNT_Mobile_Setter_UI #frame_26, #XNT_Mobile_Setter_UI #label_6, #XNT_Mobile_Setter_UI #label_4,
#XNT_Mobile_Setter_UI #comboBox_KM_Control, #XNT_Mobile_Setter_UI #label_18,
#XNT_Mobile_Setter_UI #comboBox_USB_Control, #XNT_Mobile_Setter_UI #frame_7,
#XNT_Mobile_Setter_UI #label_19, #XNT_Mobile_Setter_UI #label_20,
#XNT_Mobile_Setter_UI #label_Current_Hotkey_Trigger_Data, #XNT_Mobile_Setter_UI #label_5,
#XNT_Mobile_Setter_UI #comboBox_Select_Display_Mode, #XNT_Mobile_Setter_UI #label_7,
#XNT_Mobile_Setter_UI #comboBox_Select_active_port, #XNT_Mobile_Setter_UI #label_3,
#XNT_Mobile_Setter_UI #comboBox_Enable_or_Disable_Cursor_Roll {
    border: 2px solid @accent; border-radius: 13px; }
#XNT_Mobile_Setter_UI #frame_8, #XNT_Mobile_Setter_UI #frame_10, #XNT_Mobile_Setter_UI #label_8,
#XNT_Mobile_Setter_UI #label_29, #XNT_Mobile_Setter_UI #frame_13, #XNT_Mobile_Setter_UI #frame_22,
#XNT_Mobile_Setter_UI #label_16, #XNT_Mobile_Setter_UI #comboBox_number_of_setting,
#XNT_Mobile_Setter_UI #frame_15, #XNT_Mobile_Setter_UI #label_12,
#XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_Name, #XNT_Mobile_Setter_UI #frame_16,
#XNT_Mobile_Setter_UI #label_13, #XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_X,
#XNT_Mobile_Setter_UI #frame_17, #XNT_Mobile_Setter_UI #label_14,
#XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_Y, #XNT_Mobile_Setter_UI #frame_20,
#XNT_Mobile_Setter_UI #pushButton_Submit_Custom_Mouse_Movement_Settings {
    border: 2px solid @accent; border: 5px solid@clear; border-radius: 13px; }
#XNT_Mobile_Setter_UI #frame_13, #XNT_Mobile_Setter_UI #frame_22, #XNT_Mobile_Setter_UI #label_16,
#XNT_Mobile_Setter_UI #comboBox_number_of_setting, #XNT_Mobile_Setter_UI #frame_15,
#XNT_Mobile_Setter_UI #label_12, #XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_Name,
#XNT_Mobile_Setter_UI #frame_16, #XNT_Mobile_Setter_UI #label_13,
#XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_X, #XNT_Mobile_Setter_UI #frame_17,
#XNT_Mobile_Setter_UI #label_14, #XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_Y,
#XNT_Mobile_Setter_UI #frame_20,
#XNT_Mobile_Setter_UI #pushButton_Submit_Custom_Mouse_Movement_Settings {
    border: 5px solid@clear; }
#XNT_Mobile_Setter_UI #frame_28, #XNT_Mobile_Setter_UI #label_23, #XNT_Mobile_Setter_UI #label_27,
#XNT_Mobile_Setter_UI #label_28 {
    border-bottom: 4px solid @accent; }
#XNT_Mobile_Setter_UI #label_23, #XNT_Mobile_Setter_UI #label_27,
#XNT_Mobile_Setter_UI #label_28 { border-bottom: 2px solid @clear; }
#XNT_Mobile_Setter_UI #frame_23, #XNT_Mobile_Setter_UI #label_9, #XNT_Mobile_Setter_UI #label_17,
#XNT_Mobile_Setter_UI #label_21, #XNT_Mobile_Setter_UI #label_22 {
    border-right: 4px solid @accent; }
#XNT_Mobile_Setter_UI #label_9, #XNT_Mobile_Setter_UI #label_17,
#XNT_Mobile_Setter_UI #label_21, #XNT_Mobile_Setter_UI #label_22 {
    border-right: 2px solid @clear; }

#XNT_Mobile_Setter_UI #label_6, #XNT_Mobile_Setter_UI #label_4,
#XNT_Mobile_Setter_UI #label_18, #XNT_Mobile_Setter_UI #label_19,
#XNT_Mobile_Setter_UI #label_20, #XNT_Mobile_Setter_UI #label_Current_Hotkey_Trigger_Data,
#XNT_Mobile_Setter_UI #label_5, #XNT_Mobile_Setter_UI #label_7, #XNT_Mobile_Setter_UI #label_3,
#XNT_Mobile_Setter_UI #label_13, #XNT_Mobile_Setter_UI #label_14 {
    border: 5px solid@clear; color: @text; }
#XNT_Mobile_Setter_UI #label_8, #XNT_Mobile_Setter_UI #label_16,
#XNT_Mobile_Setter_UI #label_12, #XNT_Mobile_Setter_UI #label_15,
#XNT_Mobile_Setter_UI #label_47, #XNT_Mobile_Setter_UI #label_48,
#XNT_Mobile_Setter_UI #label_49, #XNT_Mobile_Setter_UI #label_50 { color: @text; }
#XNT_Mobile_Setter_UI #label_29, #XNT_Mobile_Setter_UI #label_25 { color: @hint; }

#XNT_Mobile_Setter_UI #comboBox_KM_Control, #XNT_Mobile_Setter_UI #comboBox_KM_Control > QFrame,
#XNT_Mobile_Setter_UI #comboBox_KM_Control > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_KM_Control > QFrame > QAbstractItemView,
#XNT_Mobile_Setter_UI #comboBox_USB_Control, #XNT_Mobile_Setter_UI #comboBox_USB_Control > QFrame,
#XNT_Mobile_Setter_UI #comboBox_USB_Control > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_USB_Control > QFrame > QAbstractItemView,
#XNT_Mobile_Setter_UI #comboBox_Select_Display_Mode,
#XNT_Mobile_Setter_UI #comboBox_Select_Display_Mode > QFrame,
#XNT_Mobile_Setter_UI #comboBox_Select_Display_Mode > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_Select_Display_Mode > QFrame > QAbstractItemView,
#XNT_Mobile_Setter_UI #comboBox_Select_active_port,
#XNT_Mobile_Setter_UI #comboBox_Select_active_port > QFrame,
#XNT_Mobile_Setter_UI #comboBox_Select_active_port > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_Select_active_port > QFrame > QAbstractItemView,
#XNT_Mobile_Setter_UI #comboBox_Enable_or_Disable_Cursor_Roll,
#XNT_Mobile_Setter_UI #comboBox_Enable_or_Disable_Cursor_Roll > QFrame,
#XNT_Mobile_Setter_UI #comboBox_Enable_or_Disable_Cursor_Roll > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_Enable_or_Disable_Cursor_Roll > QFrame > QAbstractItemView {
    background-color: @white; border: 5px solid@clear; color: @text; }
#XNT_Mobile_Setter_UI #comboBox_number_of_setting,
#XNT_Mobile_Setter_UI #comboBox_number_of_setting > QFrame,
#XNT_Mobile_Setter_UI #comboBox_number_of_setting > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_number_of_setting > QFrame > QAbstractItemView {
    color: @text; background-color: @field; border-radius: 0px; }
#XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_Name,
#XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_X,
#XNT_Mobile_Setter_UI #lineEdit_Mouse_Movement_Y {
    color: @text; background-color: @field; border: 5px solid@clear; }
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_1,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_1 > QFrame,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_1 > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_1 > QFrame > QAbstractItemView,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_2,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_2 > QFrame,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_2 > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_2 > QFrame > QAbstractItemView,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_3,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_3 > QFrame,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_3 > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_3 > QFrame > QAbstractItemView,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_4,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_4 > QFrame,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_4 > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_4 > QFrame > QAbstractItemView {
    color: @text; background-color: @field; }
#XNT_Mobile_Setter_UI #comboBox_SelectPort, #XNT_Mobile_Setter_UI #comboBox_SelectPort > QFrame,
#XNT_Mobile_Setter_UI #comboBox_SelectPort > QFrame > QFrame,
#XNT_Mobile_Setter_UI #comboBox_SelectPort > QFrame > QAbstractItemView {
    background-color: @button; }
#XNT_Mobile_Setter_UI #comboBox_SelectPort > QFrame > QAbstractItemView {
    color: @text; selection-background-color: @accent; selection-color: @text; }
#XNT_Mobile_Setter_UI QComboBox::item:selected, #Select_hardware_Dialog QComboBox::item:selected {
    color: @text; background-color: @accent; }
#XNT_Mobile_Setter_UI #comboBox_SelectPort::item { color: @text; }
#XNT_Mobile_Setter_UI #comboBox_SelectPort::item:selected {
    color: @text; background-color: @accent; }

#XNT_Mobile_Setter_UI #textEdit_Main_Terminal,
#XNT_Mobile_Setter_UI #textEdit_Main_Terminal > #qt_scrollarea_viewport {
    background-color: @white; border: 2px solid @accent; border-radius: 13px;
    padding-left: 10; padding-top: 10; padding-bottom: 10; padding-right: 10; }
#XNT_Mobile_Setter_UI #tableWidget, #XNT_Mobile_Setter_UI #tableWidget > *,
#XNT_Mobile_Setter_UI #tableWidget > * > *, #XNT_Mobile_Setter_UI #tableWidget > * > * > * {
    background-color: @grid; selection-background-color: @grid_selection;
    gridline-color: @grid_line; }

#XNT_Mobile_Setter_UI #pushButton_Connection_Indicator {
    border-radius: 10px; height: 20px; width: 20px; }
#XNT_Mobile_Setter_UI #pushButton_Refresh, #XNT_Mobile_Setter_UI #pushButton_ON_Connection,
#XNT_Mobile_Setter_UI #pushButton_OFF_Connection,
#XNT_Mobile_Setter_UI #pushButton_Create_Settings_File,
#XNT_Mobile_Setter_UI #pushButton_Load_Settings_File,
#XNT_Mobile_Setter_UI #pushButton_Admin_Settings,
#XNT_Mobile_Setter_UI #pushButton_Connection_Settings,
#XNT_Mobile_Setter_UI #pushButton_Factory_Reset, #XNT_Mobile_Setter_UI #pushButton_Soft_Reset,
#XNT_Mobile_Setter_UI #pushButton_ON_Beep, #XNT_Mobile_Setter_UI #pushButton_OFF_Beep,
#XNT_Mobile_Setter_UI #pushButton_Submit_Custom_Mouse_Movement_Settings,
#XNT_Mobile_Setter_UI #pushButtonSubmit,
#XNT_Mobile_Setter_UI #ConfigurationBtn, #XNT_Mobile_Setter_UI #pushButton_Mouse_Speed_Settings,
#XNT_Mobile_Setter_UI #TopologyAndDisplayBtn {
    background-color: @button; border: 2.5px solid @accent; border-radius: 10px; }
#XNT_Mobile_Setter_UI #pushButton_Refresh:hover,
#XNT_Mobile_Setter_UI #pushButton_ON_Connection:hover,
#XNT_Mobile_Setter_UI #pushButton_OFF_Connection:hover,
#XNT_Mobile_Setter_UI #pushButton_Create_Settings_File:hover,
#XNT_Mobile_Setter_UI #pushButton_Load_Settings_File:hover,
#XNT_Mobile_Setter_UI #pushButton_Admin_Settings:hover,
#XNT_Mobile_Setter_UI #pushButton_Connection_Settings:hover,
#XNT_Mobile_Setter_UI #pushButton_Factory_Reset:hover,
#XNT_Mobile_Setter_UI #pushButton_Soft_Reset:hover,
#XNT_Mobile_Setter_UI #pushButton_ON_Beep:hover, #XNT_Mobile_Setter_UI #pushButton_OFF_Beep:hover,
#XNT_Mobile_Setter_UI #pushButton_Submit_Custom_Mouse_Movement_Settings:hover,
#XNT_Mobile_Setter_UI #pushButtonSubmit:hover {
    background-color: @accent; border: 2.5px solid @button; }
#XNT_Mobile_Setter_UI #ConfigurationBtn:hover,
#XNT_Mobile_Setter_UI #pushButton_Mouse_Speed_Settings:hover,
#XNT_Mobile_Setter_UI #TopologyAndDisplayBtn:hover { background-color: @accent; }
#XNT_Mobile_Setter_UI #pushButton_Refresh:pressed,
#XNT_Mobile_Setter_UI #pushButton_ON_Connection:pressed,
#XNT_Mobile_Setter_UI #pushButton_OFF_Connection:pressed,
#XNT_Mobile_Setter_UI #pushButton_Create_Settings_File:pressed,
#XNT_Mobile_Setter_UI #pushButton_Load_Settings_File:pressed,
#XNT_Mobile_Setter_UI #pushButton_Admin_Settings:pressed,
#XNT_Mobile_Setter_UI #pushButton_Connection_Settings:pressed,
#XNT_Mobile_Setter_UI #pushButton_Factory_Reset:pressed,
#XNT_Mobile_Setter_UI #pushButton_Soft_Reset:pressed,
#XNT_Mobile_Setter_UI #pushButton_ON_Beep:pressed,
#XNT_Mobile_Setter_UI #pushButton_OFF_Beep:pressed,
#XNT_Mobile_Setter_UI #pushButton_Submit_Custom_Mouse_Movement_Settings:pressed,
#XNT_Mobile_Setter_UI #pushButtonSubmit:pressed,
#XNT_Mobile_Setter_UI #ConfigurationBtn:pressed,
#XNT_Mobile_Setter_UI #pushButton_Mouse_Speed_Settings:pressed,
#XNT_Mobile_Setter_UI #TopologyAndDisplayBtn:pressed {
    background-color: @button; border: 2.5px solid @accent; }
#XNT_Mobile_Setter_UI #ConfigurationBtn:checked,
#XNT_Mobile_Setter_UI #pushButton_Mouse_Speed_Settings:checked,
#XNT_Mobile_Setter_UI #TopologyAndDisplayBtn:checked {
    background-color: @accent; border: 2.5px solid @button; }

#Select_connection_method_Dialog #label_2, #Select_hardware_Dialog #label_2,
#Select_hardware_Dialog #label_3, #Credentials_Dialog #label_5, #IP_Settings_Dialog #label_2,
#IP_Settings_Dialog #label_3, #Change_setting_for_USR_Dialog #label_5,
#Change_setting_for_USR_Dialog #label_6 { color: @hint; }
#Select_connection_method_Dialog QPushButton, #Select_hardware_Dialog QPushButton,
#Credentials_Dialog QPushButton, #IP_Settings_Dialog QPushButton,
#Change_setting_for_USR_Dialog QPushButton {
    background-color: @dialog_button; border: 2.5px solid @accent; border-radius: 0px;
    color: @text; }
#Select_connection_method_Dialog QPushButton:hover, #Select_hardware_Dialog QPushButton:hover,
#Credentials_Dialog QPushButton:hover, #IP_Settings_Dialog QPushButton:hover,
#Change_setting_for_USR_Dialog QPushButton:hover {
    background-color: @accent; border: 2.5px solid @button; }
#Select_connection_method_Dialog QPushButton:pressed,
#Select_hardware_Dialog QPushButton:pressed, #Credentials_Dialog QPushButton:pressed,
#IP_Settings_Dialog QPushButton:pressed, #Change_setting_for_USR_Dialog QPushButton:pressed {
    background-color: @button; border: 2.5px solid @accent; }

#XNT_Mobile_Setter_UI #pushButton_Refresh:disabled,
#XNT_Mobile_Setter_UI #pushButton_ON_Connection:disabled,
#XNT_Mobile_Setter_UI #pushButton_OFF_Connection:disabled,
#XNT_Mobile_Setter_UI #pushButton_Create_Settings_File:disabled,
#XNT_Mobile_Setter_UI #pushButton_Load_Settings_File:disabled,
#XNT_Mobile_Setter_UI #pushButton_Admin_Settings:disabled,
#XNT_Mobile_Setter_UI #pushButton_Connection_Settings:disabled,
#XNT_Mobile_Setter_UI #pushButton_Factory_Reset:disabled,
#XNT_Mobile_Setter_UI #pushButton_Soft_Reset:disabled,
#XNT_Mobile_Setter_UI #pushButton_ON_Beep:disabled,
#XNT_Mobile_Setter_UI #pushButton_OFF_Beep:disabled,
#XNT_Mobile_Setter_UI #pushButton_Submit_Custom_Mouse_Movement_Settings:disabled,
#XNT_Mobile_Setter_UI #pushButtonSubmit:disabled,
#XNT_Mobile_Setter_UI #ConfigurationBtn:disabled,
#XNT_Mobile_Setter_UI #pushButton_Mouse_Speed_Settings:disabled,
#XNT_Mobile_Setter_UI #TopologyAndDisplayBtn:disabled,
#Select_connection_method_Dialog QPushButton:disabled, #Select_hardware_Dialog QPushButton:disabled,
#Credentials_Dialog QPushButton:disabled, #IP_Settings_Dialog QPushButton:disabled,
#Change_setting_for_USR_Dialog QPushButton:disabled {
    color: @disabled_text; border-color: @disabled_frame; }
#XNT_Mobile_Setter_UI #ConfigurationBtn:checked:disabled,
#XNT_Mobile_Setter_UI #pushButton_Mouse_Speed_Settings:checked:disabled,
#XNT_Mobile_Setter_UI #TopologyAndDisplayBtn:checked:disabled { color: @disabled_text_on_accent; }
#XNT_Mobile_Setter_UI #comboBox_KM_Control:disabled,
#XNT_Mobile_Setter_UI #comboBox_USB_Control:disabled,
#XNT_Mobile_Setter_UI #comboBox_Select_Display_Mode:disabled,
#XNT_Mobile_Setter_UI #comboBox_Select_active_port:disabled,
#XNT_Mobile_Setter_UI #comboBox_Enable_or_Disable_Cursor_Roll:disabled,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_1:disabled,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_2:disabled,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_3:disabled,
#XNT_Mobile_Setter_UI #comboBox_mouse_movement_resolution_setting_4:disabled {
    color: @disabled_text; background-color: @disabled_field; }

#XNT_Mobile_Setter_UI #centralwidget QPushButton:focus,
#XNT_Mobile_Setter_UI #centralwidget QLabel:focus,
#XNT_Mobile_Setter_UI #centralwidget QLineEdit:focus,
#XNT_Mobile_Setter_UI #centralwidget QTextEdit:focus,
#XNT_Mobile_Setter_UI #centralwidget QTableView:focus,
#Select_connection_method_Dialog QPushButton:focus,
#Select_connection_method_Dialog QRadioButton:focus, #Select_hardware_Dialog QPushButton:focus,
#Credentials_Dialog QPushButton:focus, #Credentials_Dialog QLineEdit:focus,
#IP_Settings_Dialog QPushButton:focus, #IP_Settings_Dialog QRadioButton:focus,
#IP_Settings_Dialog QLineEdit:focus, #IP_Settings_Dialog QLabel:focus,
#Change_setting_for_USR_Dialog QPushButton:focus,
#Change_setting_for_USR_Dialog QLineEdit:focus, #Yes_No_Dialog QPushButton:focus {
    border: 3px dashed @focus; }
#XNT_Mobile_Setter_UI #centralwidget QComboBox:focus, #Select_hardware_Dialog QComboBox:focus {
    border: 1px dashed @focus; background-color: @focus_fill; }
#XNT_Mobile_Setter_UI #pushButton_Connection_Indicator:focus { height: 14px; width: 14px; }
#Select_connection_method_Dialog QRadioButton, #IP_Settings_Dialog QRadioButton { padding: 3px; }
#Select_connection_method_Dialog QRadioButton:focus, #IP_Settings_Dialog QRadioButton:focus {
    padding: 0px; }
)";

QString application_style_sheet()
{
    QString sheet;
    const QLatin1String text(sheet_template);
    const auto in_name = [](char c) {
        return (c >= 'a' && c <= 'z') || c == '_';
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('@')) {
            sheet += text[i];
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && in_name(text[end].toLatin1()))
            ++end;
        const QLatin1String name = text.sliced(i + 1, end - i - 1);
        for (const Colour &colour : colours) {
            if (name == QLatin1String(colour.name))
                sheet += QLatin1String(colour.value);
        }
        i = end - 1;
    }
    return sheet;
}

} // namespace

void use_application_look()
{
    if (qApp->property("km_look").toBool())
        return;
    qApp->setProperty("km_look", true);
    qApp->setStyleSheet(application_style_sheet());
}

namespace {
// Holds back a style change of a widget not yet polished whose style is still the
// application's: nothing was computed from the old style that the new one would change.
class UnchangedStyleFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::StyleChange || !watched->isWidgetType())
            return false;
        const auto *widget = static_cast<const QWidget *>(watched);
        return !widget->testAttribute(Qt::WA_WState_Polished) &&
               widget->style() == QApplication::style();
    }
};
} // namespace

void set_up_form(const std::function<void()> &setup)
{
    UnchangedStyleFilter filter;
    qApp->installEventFilter(&filter);
    setup();
    qApp->removeEventFilter(&filter);
}

void adapt_look_to_platform()
{
    choose_fonts();
    make_disabled_text_readable();
    use_application_look();
}

namespace {

class ReturnPressesButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return QObject::eventFilter(watched, event);
        // The key comes here when the focused widget did not take it.
        auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (!button || !button->isEnabled() || button->window() != watched)
            return QObject::eventFilter(watched, event);
        button->animateClick();
        return true;
    }
};

} // namespace

void press_focused_button_on_return(QWidget &window)
{
    window.installEventFilter(new ReturnPressesButton(&window));
}

void show_file_columns_whole(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    dialog.resize(dialog.size().expandedTo(QSize(800, 460)));
}
