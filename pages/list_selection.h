// How a number of the settings selects an item of its list.
#pragma once

#include <QComboBox>

#include <algorithm>

// Number n selects item n - 1; every number below 1 selects nothing.
inline void select_number(QComboBox *list, int number)
{
    list->setCurrentIndex(std::max(number, 0) - 1);
}
