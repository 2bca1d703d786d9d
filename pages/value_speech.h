// What screen readers say for the values the window shows in labels: a label is read by its
// text alone, so a value label is named after what it shows.
#pragma once

class QLabel;
class QString;

// The text of a caption label, without its mnemonic and closing colon.
QString caption_text(const QLabel *caption);

// Shows the value in the label and names it "caption: value" for screen readers.
void show_captioned_value(QLabel *value, const QLabel *caption, const QString &text);

// A custom slot's text as said: the slot, then each field after its column's heading
// ("C1: X 050, Y 050, NAME SLOW"); "empty" for a slot without text.
QString spoken_custom_slot(const QLabel *slot, const QLabel *x_heading, const QLabel *y_heading,
                           const QLabel *name_heading, const QString &slot_text);
