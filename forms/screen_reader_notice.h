// Notices for screen readers about changes away from the focus, which they do not speak.
#pragma once

class QString;
class QWidget;

// Shows text to screen readers as a notification of the window: an object of the
// notification role, with no look of its own, appears with the text as its name (they
// announce a notification as it appears). It reports the application as its parent, so that
// readers say it alone, not after the name and description of the dialog it belongs to. The
// last notice stays readable in review mode.
void announce_to_screen_reader(QWidget *window, const QString &text);

// The same, once the window is active and its accessibility events have paused for a moment
// (at most a few seconds after the call): a reader that falls behind in a burst of events (a
// connection that fills the pages and the terminal, a window that opens) drops the notices
// queued before the burst's focus change. A later call for the window replaces a notice that
// still waits.
void announce_after_burst(QWidget *window, const QString &text);

// Counts an accessibility event that goes out to screen readers, for the pause above.
void note_accessibility_event();
