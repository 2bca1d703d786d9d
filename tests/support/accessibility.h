// Checks of what assistive tools and keyboard users get from a window.
#pragma once

#include <QStringList>

class QWidget;

// Every visible control under root, walked through the toolkit's accessibility interface,
// that has no name to announce: no label tied to it, no accessible name of its own, and no
// name other than its current value. One line per control.
QStringList unnamed_controls(QWidget *root);

// Keyboard reach and order under root: each visible, enabled control must take focus with
// Tab, and the Tab chain must follow the layouts (left to right in a row, top to bottom in a
// column, row by row in a grid). One line per control left out and per pair out of order.
QStringList focus_order_problems(QWidget *root);
