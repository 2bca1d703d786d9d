#pragma once

#include <QComboBox>

// A list box of the forms that makes its open list only when the list is first needed.
// QComboBox makes the list as soon as the box is given a font, to pass the font on; a list
// made later takes the box's font when it is made, so a font given to a box that has no list
// yet, before its first show, needs nothing beyond what any widget does.
class FormComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    void changeEvent(QEvent *event) override;

private:
    bool has_list() const;
};
