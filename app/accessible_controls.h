// Accessible interfaces of the toolkit's line edits and push buttons, where what this toolkit
// version reports misleads screen readers.
#pragma once

class QAccessibleInterface;
class QLineEdit;
class QPushButton;

// A line edit whose text has one attribute run from its start to its end. The toolkit's
// reports an empty run at every offset; screen readers that join the runs into the text they
// speak then lose its last character (a field holding 10.99.0.20 is read as 10.99.0.2).
QAccessibleInterface *line_edit_interface(QLineEdit *edit);

// A push button as the toolkit reports it, except that a checkable one stays a push button
// (checked while it is), where the bridge would make it a check box.
QAccessibleInterface *push_button_interface(QPushButton *button);
