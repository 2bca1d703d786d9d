// What the accessibility bridge reports for list boxes, fields, buttons and hidden controls.
#pragma once

class QComboBox;
class QString;

// Installs, once, before the first window is built:
// - list boxes that report their own name (the accessible name, else the text of their
//   label) and their current text as value and text, the placeholder while empty; a change
//   of the focused list's value is announced, as screen readers find no selection in it;
// - line edits and push buttons as app/accessible_controls.h describes;
// - a page stack that is a plain container, and named frames of radio buttons as groups;
// - no text event from a password field leaves the process;
// - no change of a hidden control (on a hidden page, in a window not yet shown), no output of
//   a read-only text that is not being read and no selection change of a field that the
//   focus has left or not yet reached goes onto the bus: they would only fill the screen
//   reader's queue, or be spoken out of turn.
void install_accessible_widgets();

// The list's value as spoken: its current text, or the placeholder while it has none.
QString spoken_list_value(const QComboBox *list);
