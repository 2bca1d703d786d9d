// Fonts and colours where the platform lacks what the forms were drawn with.
#pragma once

// Called once, after the application object exists and before any window is built.
// Where "Segoe UI" is missing, its place (and the application font's) goes to the first
// installed family of similar width, and "Arial" goes to its metric twin; disabled buttons
// get a text colour that stays readable on the buttons' grey.
void adapt_look_to_platform();

class QRect;
class QWidget;

// Shrinks a fixed-size window that is larger than the given part of the screen (with the
// window frame counted) to fit it, down to what its layouts need at least, and moves it to
// that part's corner; a window that fits is left alone. For large scale factors, where the
// designed size exceeds a common screen.
void fit_window_to(QWidget &window, const QRect &available);

class QString;

// The focus mark: a dashed black frame (thin, on a light yellow fill, for combo boxes), unlike
// the selected page button's blue fill. Returns
// the style sheet with a rule for the focused state of class_name (a Qt class the widget
// inherits) added last, so that it wins over the sheet's own states; a sheet of bare
// declarations keeps applying as before.
QString with_focus_mark(const QString &sheet, const QString &class_name);
// Gives every widget under root that takes focus with Tab the focus mark.
void add_focus_marks(QWidget *root);
