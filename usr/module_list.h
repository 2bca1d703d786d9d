#pragma once

#include <QList>
#include <QString>

namespace usr {

// One entry of the module list: its label (address, three blanks, name) and the address.
struct Module_entry
{
    QString label;
    QString address;
    bool operator==(const Module_entry &other) const
    {
        return label == other.label && address == other.address;
    }
};

// The entries in arrival order, where of entries with the same label only the one received
// last stays, at its own place: A, B, A lists as B, A.
QList<Module_entry> unique_module_entries(const QList<Module_entry> &received);

} // namespace usr
