// Windows on screens smaller than they were drawn for: the window fits the screen's available
// area (in the screen's logical pixels, whatever its scale factor), its content scrolls up and
// down, and its parts give way in width so that nothing needs scrolling sideways.
#pragma once

#include <functional>

class QAbstractItemView;
class QMainWindow;
class QRect;
class QScrollArea;
class QString;
class QWidget;

// Shrinks a fixed-size window that is larger than the given part of the screen (with the
// window frame counted) to fit it, down to what its layouts need at least, and moves it to
// that part's corner; a window that fits is left alone.
void fit_window_to(QWidget &window, const QRect &available);

// Puts the window's central widget into a scroll area of the given object name, once, so that
// the window can be smaller than its content: the content then scrolls, up and down, and
// sideways only where it cannot be made narrow enough. Returns that scroll area.
QScrollArea *scroll_central_widget(QMainWindow &window, const QString &name);

// Lets the layouts of part give way until part needs no more than width: fixed horizontal
// spacers shrink, wide side margins narrow, and a row that still does not fit becomes a column
// (its vertical lines turn horizontal). A part that fits is left as it is; what gave way stays
// so.
void fit_to_width(QWidget &part, int width);

// Runs fit with the available area of the window's screen now, and again whenever the window
// manager's frame around the window changes (it is known only some time after the window is
// shown), the window goes to another screen, or that screen's available area changes.
void keep_fitted_to_screen(QWidget &window, const std::function<void(const QRect &)> &fit);

// The view draws each item's text in the item's font, or, in a cell too narrow for the text's
// longest word or too short for its lines, in the largest smaller size of that font that fits.
// The items keep their fonts.
void fit_cell_texts(QAbstractItemView &view);
