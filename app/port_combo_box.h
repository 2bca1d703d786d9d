#pragma once

#include <QComboBox>

// The serial port list: says when its list is about to open, so that the list can be
// brought up to date with the ports the system has now.
class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    void popup_about_to_show();
};
