// Finds texts that a window shows cut: each visible text widget's text, measured with the
// widget's own font, against the room its style gives that text.
#pragma once

#include <QStringList>

class QWidget;

// One line per cut text under root (root included): widget, text, the size the text needs
// and the room it has. Widgets hidden, or on a page not shown, are skipped. Checked: labels,
// push, radio and check buttons, every item of a combo box (any may become current), line
// edits (their text, and a line's height when empty) and table cells (wrapped between words
// where the table wraps).
QStringList cut_texts(QWidget *root);
