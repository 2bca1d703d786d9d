// Mouse clicks on buttons where the button really takes them, whatever the fonts and styles
// make of its size: a radio button or check box takes clicks on its indicator and label only,
// which a click at the widget's centre can miss when the widget is wider than those.
#pragma once

#include <QPoint>

#include <optional>

class QAbstractButton;

// The centre of the area where the button takes clicks (its hit test), or the centre of the
// widget when that is part of it; none when no point of the widget is.
std::optional<QPoint> click_point(const QAbstractButton *button);

// Waits until the button's window is exposed, then presses and releases the left mouse button
// at click_point(). False (with a warning) when the window is not exposed or the button takes
// clicks nowhere.
bool click_button(QAbstractButton *button);
