// Fonts and colours where the platform lacks what the forms were drawn with.
#pragma once

// The fit of a window to a screen smaller than the window was drawn for goes with its look.
#include "forms/screen_fit.h"

// Called once, after the application object exists and before any window is built.
// Where "Segoe UI" is missing, its place (and the application font's) goes to the first
// installed family of similar width, and "Arial" goes to its metric twin; disabled buttons
// get a text colour that stays readable on the buttons' grey.
void adapt_look_to_platform();

// The program's one style sheet, set on the application once; every window and dialog calls
// it as it is built, so that each looks the same however it came to be made.
void use_application_look();

#include <functional>

// Runs a form's setup (after use_application_look) without the style change events that
// moving a built page into its parent sends to each widget not yet shown: under the
// application's sheet the style of such a widget is the application's before and after, and
// each of these events would rebuild a combo box's popup list. Their polish at the first
// show is untouched.
void set_up_form(const std::function<void()> &setup);

class QWidget;

// Return and Enter press the focused push button of a window that is not a dialog (dialogs
// do so themselves), as Space does.
void press_focused_button_on_return(QWidget &window);

class QFileDialog;
// The file dialog's size, type and date columns as wide as their texts, the name column taking
// the rest of a dialog wide enough for all four.
void show_file_columns_whole(QFileDialog &dialog);
