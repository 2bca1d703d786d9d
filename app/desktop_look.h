// Fonts and colours where the platform lacks what the forms were drawn with.
#pragma once

// Called once, after the application object exists and before any window is built.
// Where "Segoe UI" is missing, its place (and the application font's) goes to the first
// installed family of similar width, and "Arial" goes to its metric twin; disabled buttons
// get a text colour that stays readable on the buttons' grey.
void adapt_look_to_platform();
