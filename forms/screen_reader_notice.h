// Notices for screen readers about changes away from the focus, which they do not speak.
#pragma once

class QString;
class QWidget;

// Shows text to screen readers as a notification of the window: an object of the
// notification role, with no look of its own, appears with the text as its name (they
// announce a notification as it appears). The last notice stays readable in review mode.
void announce_to_screen_reader(QWidget *window, const QString &text);
