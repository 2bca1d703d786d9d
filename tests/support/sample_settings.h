#pragma once

#include <QByteArray>
#include <QList>

// The settings file that a window showing the typical replies of sample_replies.h saves,
// written here by hand, with LF line ends.
inline const QByteArray typical_settings_file =
    "KM Control: //c3\n"
    "USB Control: //u2\n"
    "Limit Ports: //D3\n"
    "Cursor Rolling: //o1\n"
    "Resolution channel 1: //CE 1 11\n"
    "Resolution channel 2: //CE 2 1\n"
    "Resolution channel 3: //CE 3 9\n"
    "Resolution channel 4: //CE 4 10\n"
    "Custom mouse movement setting 1: //MM C1 050 050 SLOW\n"
    "Custom mouse movement setting 2: //MM C2 120 080 SLOWMOVE\n"
    "Custom mouse movement setting 3: //MM C3 200 200 FAST\n"
    "Custom mouse movement setting 4: //MM C4 400 400 TURBO\n"
    "Data from mouse movement label 1: 050 050 SLOW\n"
    "Data from mouse movement label 2: 120 080 SLOW MOVE\n"
    "Data from mouse movement label 3: 200 200 FAST\n"
    "Data from mouse movement label 4: 400 400 TURBO\n"
    "Grid settings: //FF01B05FF02B06FF03B07FF04B08\n"
    "Coordinates channel 1: 1 0\n"
    "Coordinates channel 2: 1 1\n"
    "Coordinates channel 3: 1 2\n"
    "Coordinates channel 4: 1 3\n"
    "Buzzer: //B1\n"
    "Mouse Mode: //km\n";

// The device state those replies describe, as km-sim's control channel sets it.
inline const QList<QByteArray> typical_device_settings = {"port_limit 3",
                                                          "rolling on",
                                                          "mouse_mode relative",
                                                          "buzzer on",
                                                          "km 3",
                                                          "usb 2",
                                                          "slot 1 50 50 SLOW",
                                                          "slot 2 120 80 SLOW MOVE",
                                                          "slot 3 200 200 FAST",
                                                          "slot 4 400 400 TURBO",
                                                          "resolution 1 C2",
                                                          "resolution 2 1",
                                                          "resolution 3 9",
                                                          "resolution 4 C1",
                                                          "layout 5 6 7 8"};

// What loading that file sends, stage by stage.
inline const QList<QByteArray> typical_stage_one = {"//c3",
                                                    "//MM C1 050 050 SLOW",
                                                    "//MM C2 120 080 SLOWMOVE",
                                                    "//MM C3 200 200 FAST",
                                                    "//MM C4 400 400 TURBO",
                                                    "//CE 1 11",
                                                    "//CE 2 1",
                                                    "//CE 3 9",
                                                    "//CE 4 10"};
inline const QList<QByteArray> typical_stage_two = {
    "//u2", "//D3", "//o1", "//FF01B05FF02B06FF03B07FF04B08", "//B1", "//km"};
